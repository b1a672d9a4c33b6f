// Runs a piece of code that is expected to end in a fatal report. While it runs, a fatal
// report is recorded instead of failing the test (QXReport::fatal still throws
// FatalReport, which is caught here); afterwards a fatal report fails the test again.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/qx_report.h"

namespace qxtest {

inline std::string& LastFatalText() {
    static std::string text;
    return text;
}

inline void FailOnFatalReport(const char* text) { ADD_FAILURE() << "fatal report: " << (text ? text : ""); }

// True when `fn` made a fatal report; its text is then in LastFatalText().
template <class Fn>
bool EndsInFatal(Fn&& fn) {
    LastFatalText().clear();
    QXReport::setFatalHandler([](const char* text) { LastFatalText() = text ? text : ""; });
    bool fatal = false;
    try {
        fn();
    } catch (const QXReport::FatalReport&) {
        fatal = true;
    }
    QXReport::setFatalHandler(&FailOnFatalReport);
    return fatal;
}

}  // namespace qxtest
