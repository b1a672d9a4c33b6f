// MegaCliloc: the numbered localized texts (cliloc texts) of every language file read, in
// one ordered table from number to UTF-8 text. Later files replace the texts of earlier
// ones, so the user language's file read after the English one wins.
//
// Cliloc file, little-endian: a 6-byte header (u32, u16, not interpreted), then records to
// the end of the file: i32 number, u8 flag (not interpreted), u16 length, length bytes of
// UTF-8 text without terminator.
//
// Templates: "~1_NAME~" is replaced by argument 1 (arguments are one text, separated by
// tabs), "~#1044060~" by cliloc text 1044060, and an argument "#<number>" by that cliloc
// text. A "~" right after a backslash is an ordinary character. Argument texts are
// inserted as plain text: a "~" inside an argument never starts another token.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class MegaCliloc {
public:
    static constexpr size_t kHeaderSize = 6;
    static constexpr size_t kRecordHeaderSize = 7;
    static constexpr size_t kMaxTextBytes = 4080;     // longer texts are cut
    static constexpr size_t kMaxTextUnits = 8191;     // a looked-up or formatted text is cut
    static constexpr size_t kMaxTemplateUnits = 503;  // a template is read this far
    static constexpr size_t kMaxArguments = 32;
    static constexpr int32_t kFirstTokenNumber = 500000;
    static constexpr int32_t kLastTokenNumber = 1999999;

    // Reads one cliloc file image into the table; `fileName` names it in reports.
    // Returns the number of records read.
    size_t load(const uint8_t* data, size_t size, const char* fileName);

    // The stored UTF-8 text of a number, or null.
    const std::string* find(int32_t number) const;

    // The text of a number as UTF-16. A missing number gives the empty text when quiet,
    // else "Error (MegaCliloc) : StringId Not Found : " and the number.
    std::u16string getString(int32_t number, bool quiet) const;

    // Fills the tokens of the template in `target` from the tab-separated `arguments`;
    // `number` is the template's own number, used only in error texts. Empty arguments
    // leave the target unchanged.
    void format(std::u16string& target, std::u16string_view arguments, int32_t number) const;

    size_t size() const { return texts_.size(); }
    void clear() { texts_.clear(); }

    // UTF-8 to UTF-16: one to three bytes a code unit, malformed bytes as U+FFFD; stops at
    // a 0 byte, at the end of the input or after kMaxTextUnits code units.
    [[nodiscard]] static std::u16string DecodeUtf8(std::string_view utf8);

private:
    std::map<int32_t, std::string> texts_;
};
