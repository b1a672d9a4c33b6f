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

    // Opens the log file "QXReport%d.log" in the user's state folder (qxp::UserStateFolder;
    // created empty and owner-only; no report text is ever written to it; without that
    // folder there is no file) and counts the other running clients through the named mutex
    // "QXReport::startup". Called first at start-up, and by any report made before a start or
    // after a stop (then the errata file "QXErrata%d.log" is opened, once).
    static void start();
    // Closes the log file.
    static void stop();

    [[noreturn]] static void fatal(const char* format, ...) QX_PRINTF(1, 2);
    static void error(const char* format, ...) QX_PRINTF(1, 2);
    static void warning(const char* format, ...) QX_PRINTF(1, 2);
    static void message(const char* format, ...) QX_PRINTF(1, 2);
    static void print(const char* format, ...) QX_PRINTF(1, 2);

    // The shared formatter: formats into the report buffer (cut to 2047 characters), starts
    // the channel on demand, and shows a message box for a level with both 0x20 and 0x08
    // set (fatal). Returns the message box's result when one was shown, else 0.
    static int outputText(const char* caption, const char* format, va_list args) QX_PRINTF(2, 0);

    // The number of other clients running when this one started (0 or 1).
    static int32_t getInstanceCount();
    // The open log or errata file's path, empty when none is open (tests and diagnostics).
    static const char* logFileName();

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
    static FatalHandler getFatalHandler();

    // Run by fatal() just before it ends the process (when no fatal handler is set): the
    // program's shutdowns, while everything they reach still exists. Exit handlers would run
    // them only after every static made since their registration had been destroyed.
    using ExitRoutine = void (*)();
    static void setExitRoutine(ExitRoutine routine);

    // Thrown by fatal() when a fatal handler is installed and returns (tests only).
    struct FatalReport {
        const char* text;
    };

    // Forgets started/stopped/errata state, closes the log file and releases the instance
    // mutex, so a test can start the channel afresh.
    static void resetForTests();
};

// Hands "file(line): text" (cut to 255 characters) to the debugger trace channel.
void DebugTrace(const char* file, int line, const char* text);
