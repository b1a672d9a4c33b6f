#include "core/qx_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/monochrome_monitor.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "platform/named_mutex.h"
#include "platform/user_folders.h"

namespace {

// The channel's whole state, in one place so a test can start it afresh.
struct ReportState {
    char buffer[QXReport::kBufferSize] = {};
    int32_t level = 0;
    bool started = false;
    bool stopped = false;
    bool errata = false;
    int32_t instanceCount = 0;
    FILE* logFile = nullptr;
    std::string logFileName;
};

ReportState g_state;
// Held for the life of the process so later clients count this one.
qxp::NamedMutex g_startupMutex;

QXReport::Observer g_observer = nullptr;
void* g_observerUser = nullptr;
QXReport::FatalHandler g_fatalHandler = nullptr;
QXReport::ExitRoutine g_exitRoutine = nullptr;

constexpr int32_t kBoxBits = 0x20 | 0x08;

void Emit(int32_t level, const char* caption, const char* format, va_list args) {
    g_state.level = level;
    QXReport::outputText(caption, format, args);
}

// Opens a log file of the given pattern with the instance count and reports the outcome. The
// file goes to the user's state folder, never the folder the client was started from (which
// may be the install, a shared folder or anything else).
void OpenLogFile(const char* pattern) {
    char name[64];
    std::snprintf(name, sizeof(name), pattern, g_state.instanceCount);
    if (g_state.logFile) std::fclose(g_state.logFile);
    g_state.logFile = nullptr;
    const std::string folder = qxp::UserStateFolder();
    const std::string path = folder.empty() ? std::string(name) : folder + "/" + name;
    if (!folder.empty()) {
        // Owner-only, and never through a link someone left in its place.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            g_state.logFile = ::fdopen(fd, "w");
            if (!g_state.logFile) ::close(fd);
        }
    }
    if (g_state.logFile) {
        g_state.logFileName = path;
        QXReport::message("QXReport: created file '%s' for writing.\n", path.c_str());
    } else {
        g_state.logFileName.clear();
        QXReport::warning("QXReport: cannot open file '%s' for writing.\n", path.c_str());
    }
}

void CountInstances() {
    switch (g_startupMutex.create("QXReport::startup")) {
    case qxp::NamedMutex::CreateResult::Created: g_state.instanceCount = 0; break;
    case qxp::NamedMutex::CreateResult::AlreadyExists: g_state.instanceCount += 1; break;
    case qxp::NamedMutex::CreateResult::Failed:
        qxp::ShowMessageBox("Cannot CreateMutex.", "QXReport::startup:", qxp::MessageBoxIcon::Error);
        break;
    }
}

}  // namespace

void QXReport::start() {
    if (g_state.started && !g_state.stopped) {
        warning("QXReport::start: already started!\n");
    } else if (g_state.started && g_state.stopped) {
        if (!g_state.errata) {
            g_state.errata = true;
            char name[64];
            std::snprintf(name, sizeof(name), "QXErrata%d.log", g_state.instanceCount);
            warning("QXReport::start: already started & stopped! look in file '%s' for further information.\n", name);
            OpenLogFile("QXErrata%d.log");
        }
    } else {
        if (g_state.stopped) fatal("QXReport::start: !started && stopped => freak occurance!\n");
        g_state.started = true;
        // The name takes the count of this moment: 0 at the first start, also for a second
        // client (its count is only known after the mutex below).
        OpenLogFile("QXReport%d.log");
        message("QXReport: starting up...\n");
        CountInstances();
    }
    MonochromeMonitor::init();
    message("QXReport: started.\n");
}

void QXReport::stop() {
    if (!g_state.started) {
        warning("QXReport::stop: not started!\n");
        return;
    }
    if (g_state.stopped) {
        warning("QXReport::stop: already stopped!\n");
        return;
    }
    message("QXReport: stopping...\n");
    if (g_state.logFile) std::fclose(g_state.logFile);
    g_state.logFile = nullptr;
    g_state.logFileName.clear();
    g_state.stopped = true;
}

int QXReport::outputText(const char* caption, const char* format, va_list args) {
    if (!caption && !format) return 0;
    // Start on demand before formatting: the start-up reports use the same buffer and level
    // word, and must not replace the report being made.
    const bool needStart = !g_state.started || (g_state.stopped && !g_state.errata);
    if (needStart) {
        const int32_t level = g_state.level;
        start();
        warning("QXReport::outputText: had to call 'start'\n");
        g_state.level = level;
    }
    g_state.buffer[0] = 0;
    if (format) std::vsnprintf(g_state.buffer, kBufferSize, format, args);
    g_state.buffer[kBufferSize - 1] = 0;
    if (!caption) caption = "";
    if (g_observer) g_observer(g_state.level, caption, g_state.buffer, g_observerUser);
    if (std::getenv("QX_DEBUG")) {
        qxp::DebugOutput(caption);
        qxp::DebugOutput(g_state.buffer);
    }
    if ((g_state.level & kBoxBits) == kBoxBits) {
        // The text is shown as it is; it has been formatted already.
        return static_cast<int>(qxp::ShowMessageBox(g_state.buffer, caption, qxp::MessageBoxIcon::Error));
    }
    return 0;
}

void QXReport::fatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(LevelFatal, "QXReport::fatal: ", format, args);
    va_end(args);
    if (g_fatalHandler) {
        g_fatalHandler(g_state.buffer);
        throw FatalReport{g_state.buffer};
    }
    // A fatal report ends the process with a failure code after the registered shutdowns
    // have run. A fatal report from within one of them comes back here and goes on with the
    // ones still to run.
    if (g_exitRoutine) g_exitRoutine();
    std::exit(EXIT_FAILURE);
}

#define QX_DEFINE_WRITER(name, level, caption)     \
    void QXReport::name(const char* format, ...) { \
        va_list args;                              \
        va_start(args, format);                    \
        Emit(level, caption, format, args);        \
        va_end(args);                              \
    }

QX_DEFINE_WRITER(error, LevelError, "QXReport::error: ")
QX_DEFINE_WRITER(warning, LevelWarning, "QXReport::warning: ")
QX_DEFINE_WRITER(message, LevelMessage, "QXReport::message: ")
QX_DEFINE_WRITER(print, LevelPrint, "")

int32_t QXReport::getInstanceCount() { return g_state.instanceCount; }
const char* QXReport::logFileName() { return g_state.logFileName.c_str(); }
const char* QXReport::lastText() { return g_state.buffer; }
int32_t QXReport::levelWord() { return g_state.level; }

void QXReport::setObserver(Observer observer, void* user) {
    g_observer = observer;
    g_observerUser = user;
}

void QXReport::setFatalHandler(FatalHandler handler) { g_fatalHandler = handler; }
QXReport::FatalHandler QXReport::getFatalHandler() { return g_fatalHandler; }
void QXReport::setExitRoutine(ExitRoutine routine) { g_exitRoutine = routine; }

void QXReport::resetForTests() {
    if (g_state.logFile) std::fclose(g_state.logFile);
    g_state = ReportState();
    g_startupMutex.close();
}

void DebugTrace(const char* file, int line, const char* text) {
    char trace[256];
    std::snprintf(trace, sizeof(trace), "%s(%d): %s\n", file ? file : "", line, text ? text : "");
    qxp::DebugOutput(trace);
}
