// Collects the reports made while it lives, so a test can assert on diagnostics.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qxtest {

struct CapturedReport {
    int32_t level;
    std::string caption;
    std::string text;
};

class ReportCapture {
public:
    ReportCapture();
    ~ReportCapture();
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;

    const std::vector<CapturedReport>& reports() const { return reports_; }
    // True when some report's text contains `needle`.
    bool contains(const std::string& needle) const;
    size_t count(const std::string& needle) const;
    void clear() { reports_.clear(); }
    void add(CapturedReport r) { reports_.push_back(std::move(r)); }

private:
    std::vector<CapturedReport> reports_;
};

}  // namespace qxtest
