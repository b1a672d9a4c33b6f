// QXReport: the process-wide report channel. Every subsystem reports start-up steps,
// warnings, errors and fatal conditions here with printf-style formats.
//
// Outside text (names from files, server strings) is never used as a format: pass it
// as an argument ("%s"). The format attribute lets the compiler check every call.
#pragma once
#include <cstdarg>
#include <cstdint>

#define QX_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

class QXReport {
public:
    enum Level : int32_t {
        LevelFatal = 63,
        LevelError = 31,
        LevelWarning = 21,
        LevelMessage = 21,
        LevelPrint = 21,
    };
    static constexpr int kBufferSize = 2048;  // a report is cut to 2047 characters

    static void start();
    static void stop();

    [[noreturn]] static void fatal(const char* format, ...) QX_PRINTF(1, 2);
    static void error(const char* format, ...) QX_PRINTF(1, 2);
    static void warning(const char* format, ...) QX_PRINTF(1, 2);
    static void message(const char* format, ...) QX_PRINTF(1, 2);
    static void print(const char* format, ...) QX_PRINTF(1, 2);

    // The shared formatter; returns the message box's result when one was shown, else 0.
    static int outputText(const char* caption, const char* format, va_list args) QX_PRINTF(2, 0);

    static int32_t getInstanceCount();

    // The text of the last report (the report buffer) and the level word it was sent with.
    static const char* lastText();
    static int32_t levelWord();

    // Observers see every formatted report; tests use one to collect reports and to turn a
    // fatal report into a test failure. A fatal handler, when set, is called instead of ending
    // the process; if it returns, fatal() still does not return (it throws FatalReport).
    using Observer = void (*)(int32_t level, const char* caption, const char* text, void* user);
    static void setObserver(Observer observer, void* user);
    using FatalHandler = void (*)(const char* text);
    static void setFatalHandler(FatalHandler handler);

    // Thrown by fatal() when a fatal handler is installed and returns (tests only).
    struct FatalReport {
        const char* text;
    };

    // Forgets started/stopped state so a test can start the channel afresh.
    static void resetForTests();
};
