// Arbitrary bytes as a language section file and as a cliloc file, then lookups and
// template filling over what was read. The first byte picks the reader:
//   even  language section (the rest of the bytes are the file image)
//   odd   cliloc file, then the same bytes as a template filled with themselves
// A malformed section ends in a fatal report; here that report returns and is caught, so
// the run goes on with the next input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/cliloc.h"
#include "core/language_section.h"
#include "core/qx_report.h"

namespace {

volatile size_t g_sink;

void IgnoreFatal(const char*) {}

bool Setup() {
    QXReport::setFatalHandler(&IgnoreFatal);
    return true;
}

void Section(const uint8_t* data, size_t size) {
    LanguageSection s;
    try {
        s.loadFromImage(data, size, "fuzz", "fuzz");
    } catch (const QXReport::FatalReport&) {
        return;
    }
    size_t sum = 0;
    for (int32_t i = -1; i <= s.getStringCount(); ++i) {
        if (const CWideString* t = s.getStr(i, true)) sum += static_cast<size_t>(t->GetLength());
    }
    int32_t index = 0;
    s.getStrForFrame(static_cast<int32_t>(size), index);
    g_sink = sum + static_cast<size_t>(index);
}

void Cliloc(const uint8_t* data, size_t size) {
    MegaCliloc table;
    table.load(data, size, "fuzz");
    // The same bytes as a template and as its arguments.
    const std::u16string text = MegaCliloc::DecodeUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    std::u16string filled = text;
    table.format(filled, text, 1);
    g_sink = filled.size() + table.getString(1044060, false).size();
}

}  // namespace

// The set-up runs before the first input, so its cost never counts against an input's time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] & 1)
        Cliloc(data + 1, size - 1);
    else
        Section(data + 1, size - 1);
    return 0;
}
