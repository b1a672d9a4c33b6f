/*
 * Serialises the localized texts into byte buffers and stores them on disk. IffWriter keeps a
 * stack of open blocks beside its output: a begin call records where the block starts and leaves
 * its size zero, and the matching end call pops it and fills the size in. Blocks must therefore
 * close innermost first, and bytes() has final sizes once the outermost form is closed. The Build
 * functions turn table rows into whole buffers in memory, and WriteLanguage writes those out one
 * by one, stopping at the first failure.
 */
#include "mkdata/write_language.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "mkdata/idx_mul_writer.h"

namespace mkdata {

void IffWriter::putTag(const char* tag) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(tag[i]));
}

void IffWriter::beginForm(const char* type) {
    open_.push_back({out_.size(), true});
    putTag("FORM");
    out_.insert(out_.end(), 4, 0);
    putTag(type);
}

void IffWriter::beginChunk(const char* tag) {
    open_.push_back({out_.size(), false});
    putTag(tag);
    out_.insert(out_.end(), 4, 0);
}

void IffWriter::endForm() { endChunk(); }

// The stored size leaves out the 8 bytes of tag and size field, but for a form it includes the
// type tag. The pad byte comes after the size is taken: a 13-byte chunk stores 13 and occupies 14,
// and the enclosing form, closed later, counts the 14.
void IffWriter::endChunk() {
    if (open_.empty()) return;
    const Open o = open_.back();
    open_.pop_back();
    const uint32_t size = static_cast<uint32_t>(out_.size() - o.start - 8);
    out_[o.start + 4] = static_cast<uint8_t>(size >> 24);
    out_[o.start + 5] = static_cast<uint8_t>(size >> 16);
    out_[o.start + 6] = static_cast<uint8_t>(size >> 8);
    out_[o.start + 7] = static_cast<uint8_t>(size);
    if (!o.form && (size & 1)) out_.push_back(0);
}

void IffWriter::putString(const std::string& text) {
    out_.insert(out_.end(), text.begin(), text.end());
    out_.push_back(0);
}

void IffWriter::putWideString(const std::u16string& text) {
    for (char16_t c : text) PutU16(out_, static_cast<uint16_t>(c));
    PutU16(out_, 0);
}

void IffWriter::putI32(int32_t value) { PutU32(out_, static_cast<uint32_t>(value)); }

void IffWriter::putBytes(const std::vector<uint8_t>& bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

std::vector<uint8_t> BuildLanguageCodes(const std::vector<LanguageCodeRow>& rows) {
    IffWriter w;
    w.beginForm("DATA");
    w.beginForm("LANG");
    w.beginForm("WIN3");
    for (const LanguageCodeRow& row : rows) {
        w.beginChunk("CODE");
        w.putString(row.code);
        w.putI32(row.id);
        w.putString(row.name);
        w.putString(row.country);
        w.endChunk();
    }
    w.endForm();
    w.endForm();
    w.endForm();
    return w.bytes();
}

std::vector<uint8_t> BuildLanguageSection(const LanguageSectionData& s) {
    IffWriter w;
    w.beginForm("DATA");
    w.beginForm("LANG");
    w.beginChunk("INFO");
    w.putString(s.code);
    w.putI32(s.charSize);
    w.putI32(s.infoValue1);
    w.putString(s.name);
    w.putI32(s.infoValue2);
    // The count goes ahead of TEXT, whose strings carry no numbers: a string is known by its
    // position alone.
    w.putI32(static_cast<int32_t>(s.strings.size()));
    w.endChunk();
    w.beginChunk("TEXT");
    for (const std::u16string& text : s.strings) {
        if (s.charSize == 2) {
            w.putWideString(text);
        } else {
            std::string narrow;
            // Only the low byte survives, so U+00E9 becomes 0xE9; characters above U+00FF do not
            // keep their value.
            for (char16_t c : text) narrow += static_cast<char>(c & 0xff);
            w.putString(narrow);
        }
    }
    w.endChunk();
    auto ints = [&w](const char* tag, const std::vector<int32_t>& values) {
        if (values.empty()) return;
        w.beginChunk(tag);
        for (int32_t v : values) w.putI32(v);
        w.endChunk();
    };
    ints("COLR", s.colors);
    ints("FONT", s.fonts);
    ints("POSN", s.positions);
    ints("TIME", s.frameTimes);
    if (!s.keys.empty()) {
        w.beginChunk("TKEY");
        // Entries vary in length, hence the key count in each: three keys make 4 + 4 + 12 = 20
        // bytes.
        for (const auto& entry : s.keys) {
            w.putI32(entry.stringIndex);
            w.putI32(static_cast<int32_t>(entry.keys.size()));
            for (int32_t k : entry.keys) w.putI32(k);
        }
        w.endChunk();
    }
    w.endForm();
    w.endForm();
    return w.bytes();
}

// After a 6-byte header, each row is number, zero byte, length and text without a terminator. The
// length counts UTF-8 bytes, not characters, and has 16 bits, so a text must stay within 65535
// bytes.
std::vector<uint8_t> BuildCliloc(const std::vector<ClilocRow>& rows) {
    std::vector<uint8_t> out;
    PutU32(out, 2);
    PutU16(out, 1);
    for (const ClilocRow& row : rows) {
        PutU32(out, static_cast<uint32_t>(row.number));
        PutU8(out, 0);
        PutU16(out, static_cast<uint16_t>(row.utf8.size()));
        out.insert(out.end(), row.utf8.begin(), row.utf8.end());
    }
    return out;
}

bool WriteLanguage(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path root(folder);
    std::error_code ec;
    // An existing directory is no error, so a rerun overwrites in place; this also creates the
    // install folder itself, which cliloc.enu needs.
    fs::create_directories(root / "language", ec);
    if (ec) {
        std::fprintf(stderr, "mkdata: cannot create '%s': %s\n", (root / "language").c_str(), ec.message().c_str());
        return false;
    }
    if (!WriteFile((root / "language" / "langcode.iff").string(), BuildLanguageCodes(LanguageCodeTable())))
        return false;
    for (const LanguageSectionData& section : LanguageSectionTable()) {
        const fs::path path = root / "language" / (section.name + "." + section.code);
        if (!WriteFile(path.string(), BuildLanguageSection(section))) return false;
    }
    return WriteFile((root / "cliloc.enu").string(), BuildCliloc(EnglishClilocTable()));
}

}  // namespace mkdata
