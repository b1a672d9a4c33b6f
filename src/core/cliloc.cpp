/*
 * Reads numbered texts into one table and fills templates from them. load() walks the records of a
 * file image and stores UTF-8; getString() looks a number up and decodes it only then, so each
 * lookup converts afresh. format() works on a template already in UTF-16 and calls getString() for
 * tokens and arguments that name another text. Range errors in format() replace the whole target
 * with an error text, and lengths are capped on the way in and out.
 */
#include "core/cliloc.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/qx_report.h"
#include "core/wide_text.h"

namespace {

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Each byte is widened to unsigned before its shift, because shifting a high top byte by 24 as a
// signed int could overflow.
int32_t ReadI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// Decimal value of a wide text: '-' negates, '+' is skipped, digits accumulate, anything
// else stops. Saturates instead of overflowing, which only matters to the range checks.
int32_t WideDecimal(std::u16string_view text, size_t pos) {
    // 64 bits leave room for one more digit after saturation: INT32_MAX * 10 + 9 still fits. Text
    // without digits gives 0, which the range checks in format() reject.
    int64_t value = 0;
    int sign = 1;
    for (; pos < text.size(); ++pos) {
        const char16_t c = text[pos];
        if (c == u'-') {
            sign = -sign;
        } else if (c == u'+') {
            continue;
        } else if (c >= u'0' && c <= u'9') {
            value = value * 10 + (c - u'0');
            if (value > INT32_MAX) value = INT32_MAX;
        } else {
            break;
        }
    }
    return static_cast<int32_t>(sign * value);
}

std::u16string ErrorText(const char* prefix, int32_t value, int32_t number) {
    char tail[48];
    std::snprintf(tail, sizeof tail, "%d : %d", value, number);
    std::u16string out;
    for (const char* p = prefix; *p; ++p) out += static_cast<char16_t>(static_cast<uint8_t>(*p));
    for (const char* p = tail; *p; ++p) out += static_cast<char16_t>(static_cast<uint8_t>(*p));
    return out;
}

// The early return also keeps the subtraction below from wrapping around when the text is already
// full.
void AppendCapped(std::u16string& out, std::u16string_view text) {
    if (out.size() >= MegaCliloc::kMaxTextUnits) return;
    const size_t room = MegaCliloc::kMaxTextUnits - out.size();
    out.append(text.substr(0, room));
}

}  // namespace

// Adds to the table without clearing it, and a repeated number takes the latest text. When a
// damaged record stops the loop, the records before it stay stored and counted.
size_t MegaCliloc::load(const uint8_t* data, size_t size, const char* fileName) {
    const char* name = fileName ? fileName : "";
    if (!data || size < kHeaderSize) {
        QXReport::warning("LanguageManager::Preload() Error: file '%s' is shorter than its header!\n", name);
        return 0;
    }
    size_t pos = kHeaderSize;
    size_t records = 0;
    while (pos < size) {
        if (size - pos < kRecordHeaderSize) {
            QXReport::warning("LanguageManager::Preload() Error: file '%s' ends inside a record header!\n", name);
            break;
        }
        const int32_t number = ReadI32(data + pos);
        // Offset 5 passes over the 4-byte number and the flag byte.
        const size_t length = ReadU16(data + pos + 5);
        pos += kRecordHeaderSize;
        // Comparing with the bytes left, after pos has moved past the header, ensures that the
        // text reads below stay inside the image.
        if (length > size - pos) {
            QXReport::warning(
                "LanguageManager::Preload() Error: record %d in file '%s' runs past the end of the file!\n", number,
                name);
            break;
        }
        size_t kept = length;
        if (kept > kMaxTextBytes) {
            QXReport::warning("LanguageManager::Preload() Error: data size exceeds buffer length!");
            kept = kMaxTextBytes;
        }
        // The texts are kept zero-terminated, so an embedded 0 byte ends the text.
        const void* zero = std::memchr(data + pos, 0, kept);
        if (zero) kept = static_cast<size_t>(static_cast<const uint8_t*>(zero) - (data + pos));
        texts_[number].assign(reinterpret_cast<const char*>(data + pos), kept);
        // Moves by the stored length, not the kept one, or the next header would be read from the
        // middle of a text. A record of 5000 bytes keeps at most 4080 but still moves 5000.
        pos += length;
        ++records;
    }
    return records;
}

const std::string* MegaCliloc::find(int32_t number) const {
    auto it = texts_.find(number);
    return it == texts_.end() ? nullptr : &it->second;
}

std::u16string MegaCliloc::DecodeUtf8(std::string_view utf8) {
    // The stored texts hold no terminator of their own inside the view, so the bounded
    // decoder is used; malformed bytes come out as U+FFFD.
    std::u16string out(kMaxTextUnits + 1, u'\0');
    // The buffer has one unit more than the longest text, and the resize below trims it to the
    // units decoded; a count of 0 or less gives an empty text.
    const int32_t n = Utf8ToWideBounded(out.data(), static_cast<int32_t>(out.size()), utf8.data(), utf8.size());
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

std::u16string MegaCliloc::getString(int32_t number, bool quiet) const {
    const std::string* text = find(number);
    if (!text) {
        if (quiet) return {};
        char buf[80];
        std::snprintf(buf, sizeof buf, "Error (MegaCliloc) : StringId Not Found : %d", number);
        std::u16string out;
        for (const char* p = buf; *p; ++p) out += static_cast<char16_t>(*p);
        return out;
    }
    return DecodeUtf8(*text);
}

// With the arguments "Bob", tab, "5", the template "~1_NAME~ has ~2_COUNT~" becomes "Bob has 5".
// The output grows in a separate string because the template is a view into target; target is
// assigned only right before leaving.
void MegaCliloc::format(std::u16string& target, std::u16string_view arguments, int32_t number) const {
    if (arguments.empty()) return;

    // Cut the arguments at each tab; a tab at the very end adds no empty argument.
    std::vector<std::u16string_view> args;
    size_t start = 0;
    // Two tabs in a row give an empty argument between them, which still counts for the numbering.
    // Arguments beyond kMaxArguments are dropped, so a token that asks for one ends in the range
    // error.
    while (start < arguments.size() && args.size() < kMaxArguments) {
        size_t tab = arguments.find(u'\t', start);
        if (tab == std::u16string_view::npos) tab = arguments.size();
        args.push_back(arguments.substr(start, tab - start));
        start = tab + 1;
    }

    const std::u16string_view tmpl = std::u16string_view(target).substr(0, kMaxTemplateUnits);
    std::u16string result;
    for (size_t i = 0; i < tmpl.size(); ++i) {
        const char16_t c = tmpl[i];
        // The backslash was copied by the previous pass, so it stays in the output in front of the
        // "~".
        if (c != u'~' || (i > 0 && tmpl[i - 1] == u'\\')) {
            if (result.size() < kMaxTextUnits) result += c;
            continue;
        }
        std::u16string tokenText;
        if (i + 1 < tmpl.size() && tmpl[i + 1] == u'#') {
            // Parsing starts after "~#" and stops at the closing "~". A number in range but not in
            // the table does not end the formatting: its not-found text is inserted.
            const int32_t value = WideDecimal(tmpl, i + 2);
            if (value < kFirstTokenNumber || value > kLastTokenNumber) {
                target = ErrorText("Error (TID): Token Out of Range : ", value, number);
                return;
            }
            tokenText = getString(value, false);
        } else {
            // For "~1_NAME~" the digits end at the underscore, so the name has no effect. Tokens
            // count from 1, hence the index - 1 below.
            const int32_t index = WideDecimal(tmpl, i + 1);
            if (index < 1 || index > static_cast<int32_t>(args.size())) {
                target = ErrorText("Error (TID): Token Out of Range : ", index, number);
                return;
            }
            const std::u16string_view arg = args[static_cast<size_t>(index - 1)];
            // Only a leading "#" makes an argument a reference: "#1044060" is looked up, while "No
            // #5" is inserted as it stands.
            if (!arg.empty() && arg[0] == u'#') {
                const int32_t value = WideDecimal(arg, 1);
                if (value < kFirstTokenNumber || value > kLastTokenNumber) {
                    target = ErrorText("Error (TID): Provided Token Out of Range : ", value, number);
                    return;
                }
                tokenText = getString(value, false);
            } else {
                tokenText.assign(arg);
            }
        }
        AppendCapped(result, tokenText);
        // Skip the rest of the token up to and including its closing "~".
        const size_t close = tmpl.find(u'~', i + 1);
        // Without a closing "~" the token's text is kept and the rest of the template is dropped.
        // Otherwise i lands on the closing "~" and the loop steps past it, so it is not taken for
        // the start of a new token.
        if (close == std::u16string_view::npos) break;
        i = close;
    }
    target = std::move(result);
}
