/*
 * Routes reports to a ReportCapture while it lives: the observer's user pointer carries the object
 * to Collect, which appends to its list.
 */
#include "support/report_capture.h"

#include "core/qx_report.h"

namespace qxtest {

namespace {
void Collect(int32_t level, const char* caption, const char* text, void* user) {
    static_cast<ReportCapture*>(user)->add({level, caption, text});
}
}  // namespace

ReportCapture::ReportCapture() { QXReport::setObserver(&Collect, this); }
// Sets no observer rather than an earlier one, so captures must not nest.
ReportCapture::~ReportCapture() { QXReport::setObserver(nullptr, nullptr); }

bool ReportCapture::contains(const std::string& needle) const { return count(needle) > 0; }

size_t ReportCapture::count(const std::string& needle) const {
    size_t n = 0;
    // Counts reports, not occurrences.
    for (const auto& r : reports_)
        if (r.text.find(needle) != std::string::npos) ++n;
    return n;
}

}  // namespace qxtest
