#include "core/qx_report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/debug_output.h"

// FIXME: the log and errata files, the instance count through the named mutex, the
// monochrome monitor and the message box of a fatal report are still to be built.

namespace {

char g_buffer[QXReport::kBufferSize];
int32_t g_level = 0;
bool g_started = false;
bool g_stopped = false;
int32_t g_instanceCount = 0;
QXReport::Observer g_observer = nullptr;
void* g_observerUser = nullptr;
QXReport::FatalHandler g_fatalHandler = nullptr;

void Emit(int32_t level, const char* caption, const char* format, va_list args) {
    g_level = level;
    QXReport::outputText(caption, format, args);
}

}  // namespace

void QXReport::start() {
    g_started = true;
    g_stopped = false;
}

void QXReport::stop() {
    if (g_started) g_stopped = true;
}

int QXReport::outputText(const char* caption, const char* format, va_list args) {
    if (!caption && !format) return 0;
    g_buffer[0] = 0;
    if (format) std::vsnprintf(g_buffer, kBufferSize, format, args);
    g_buffer[kBufferSize - 1] = 0;
    if (!g_started) start();
    if (g_observer) g_observer(g_level, caption ? caption : "", g_buffer, g_observerUser);
    if (std::getenv("QX_DEBUG")) {
        qxp::DebugOutput(caption ? caption : "");
        qxp::DebugOutput(g_buffer);
    }
    return 0;
}

void QXReport::fatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(LevelFatal, "QXReport::fatal: ", format, args);
    va_end(args);
    if (g_fatalHandler) {
        g_fatalHandler(g_buffer);
        throw FatalReport{g_buffer};
    }
    qxp::DebugOutput("QXReport::fatal: ");
    qxp::DebugOutput(g_buffer);
    // A fatal report ends the process with a failure code, through the normal exit path so
    // the registered shutdowns run.
    std::exit(EXIT_FAILURE);
}

#define QX_DEFINE_WRITER(name, level, caption)            \
    void QXReport::name(const char* format, ...) {        \
        va_list args;                                     \
        va_start(args, format);                           \
        Emit(level, caption, format, args);               \
        va_end(args);                                     \
    }

QX_DEFINE_WRITER(error, LevelError, "QXReport::error: ")
QX_DEFINE_WRITER(warning, LevelWarning, "QXReport::warning: ")
QX_DEFINE_WRITER(message, LevelMessage, "QXReport::message: ")
QX_DEFINE_WRITER(print, LevelPrint, "")

int32_t QXReport::getInstanceCount() { return g_instanceCount; }
const char* QXReport::lastText() { return g_buffer; }
int32_t QXReport::levelWord() { return g_level; }

void QXReport::setObserver(Observer observer, void* user) {
    g_observer = observer;
    g_observerUser = user;
}

void QXReport::setFatalHandler(FatalHandler handler) { g_fatalHandler = handler; }

void QXReport::resetForTests() {
    g_started = false;
    g_stopped = false;
    g_level = 0;
    g_buffer[0] = 0;
}
