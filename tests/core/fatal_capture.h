// Runs a piece of code that is expected to end in a fatal report. While it runs, a fatal
// report is recorded instead of failing the test (QXReport::fatal still throws
// FatalReport, which is caught here); afterwards the test's own handler is back.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/qx_report.h"

namespace qxtest {

inline std::string& LastFatalText() {
    static std::string text;
    return text;
}

// True when `fn` made a fatal report; its text is then in LastFatalText().
template <class Fn>
bool EndsInFatal(Fn&& fn) {
    LastFatalText().clear();
    const QXReport::FatalHandler previous = QXReport::getFatalHandler();
    QXReport::setFatalHandler([](const char* text) { LastFatalText() = text ? text : ""; });
    // The report's text goes straight to the error stream, not into a message box: without a
    // display SDL's attempts at a box start helper programs (tens of milliseconds a report in
    // the sanitizer build) before the text goes there anyway, and with one a box would wait
    // for a click.
    std::optional<std::string> video;
    if (const char* v = std::getenv("QX_VIDEO")) video = v;
    setenv("QX_VIDEO", "null", 1);
    bool fatal = false;
    try {
        fn();
    } catch (const QXReport::FatalReport&) {
        fatal = true;
    }
    if (video)
        setenv("QX_VIDEO", video->c_str(), 1);
    else
        unsetenv("QX_VIDEO");
    QXReport::setFatalHandler(previous);
    return fatal;
}

}  // namespace qxtest
