// fuzz_seeds: writes the starting corpus of each fuzz harness, one folder per harness named
// after its target (fuzz_<harness>), from the same writers that make the synthetic install.
//   fuzz_seeds <folder>
// Each seed starts with the selector byte its harness reads first, followed by a well-formed
// file or record, so the fuzzers begin deep inside the readers instead of at their first
// length check.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mkdata/anim_ids.h"
#include "mkdata/audio_writers.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/graphics_encode.h"
#include "mkdata/mkdata_writers.h"
#include "net/message_length_table.h"
#include "testshard/shard_choices.h"
#include "testshard/shard_dialog.h"
#include "testshard/shard_house_design.h"
#include "testshard/shard_mailbox.h"
#include "testshard/shard_maps_tips.h"
#include "testshard/shard_paperdoll.h"
#include "testshard/shard_party.h"
#include "testshard/shard_skills.h"

namespace fs = std::filesystem;
using namespace mkdata;
using mkdata::anim::MakeAnimRecord;

namespace {

using Bytes = std::vector<uint8_t>;

// Counts the files written; seeds skipped for their size are not included.
int g_written = 0;

// Writes the selector and then the body to root/harness/name, replacing a file of that name. The
// limit counts the selector too, so under the default the largest body is 399999 bytes; a larger
// one is skipped without a message. An empty body still gives a seed of one byte.
void Seed(const fs::path& root, const std::string& harness, const std::string& name, uint8_t selector,
          const Bytes& body, size_t limit = 400000) {
    if (body.size() + 1 > limit) return;  // the harness refuses larger inputs
    fs::create_directories(root / harness);
    std::ofstream out(root / harness / name, std::ios::binary | std::ios::trunc);
    out.put(static_cast<char>(selector));
    out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
    ++g_written;
}

// A file that cannot be opened reads as empty bytes, the same as an empty file.
Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file one of the install writers makes, read back from a scratch folder.
Bytes Written(const fs::path& scratch, bool (*writer)(const std::string&), const char* file) {
    // A writer that fails gives empty bytes, and the seed made from them then holds its selector
    // alone.
    if (!writer(scratch.string())) return {};
    return ReadFile(scratch / file);
}

void AnimSeeds(const fs::path& root) {
    // Raw records (selector bit 0 set) as the install stores them.
    int n = 0;
    // Three bodies, three actions and three directions give at most 27 seeds. An empty record is
    // passed over without using up a number, so the names stay consecutive.
    for (uint16_t body : {uint16_t(400), uint16_t(1), uint16_t(200)})
        for (int action : {0, 1, 4})
            for (int dir : {0, 2, 4}) {
                Bytes record = MakeAnimRecord(body, action, dir);
                if (!record.empty()) Seed(root, "fuzz_anim_records_fuzz", "record" + std::to_string(n++), 1, record);
            }
    // Descriptions the harness builds records from (selector bit 0 clear).
    for (int i = 0; i < 8; ++i) {
        Bytes d;
        // A fixed arithmetic pattern, cut to a byte, so each run writes the same seeds. For i = 1
        // it begins 31, 39, 47; a different i changes both the start and the step.
        for (int k = 0; k < 200; ++k) d.push_back(static_cast<uint8_t>(k * (7 + i) + i * 31));
        // Doubling i keeps bit 0 clear, giving the selectors 0, 2, 4 up to 14.
        Seed(root, "fuzz_anim_records_fuzz", "built" + std::to_string(i), static_cast<uint8_t>(i * 2), d);
    }
}

// The unicode font harness's layout: one offset per character of its list (relative to the
// glyph bytes), then the glyph bytes of those characters.
Bytes UnicodeFontSeed(const Bytes& file) {
    // Offsets are stored by position in this list and carry no character code, so the list has to
    // keep the harness's characters in the harness's order. Its 26 characters make a table of 104
    // bytes.
    constexpr char16_t kChars[] = u" ,<=>AHabcdefilnoprstvwx\x4e2d\xffff";
    // The source file opens with one 4-byte offset for each of the 65536 code units, 262144 bytes
    // in all. A shorter file cannot hold the table and gives an empty seed.
    constexpr size_t kTable = 65536 * 4;
    if (file.size() < kTable) return {};
    Bytes offsets, glyphs;
    // Stopping one short leaves out the literal's terminating zero.
    for (size_t i = 0; i + 1 < sizeof kChars / sizeof kChars[0]; ++i) {
        const size_t at = 4 * size_t(kChars[i]);
        const uint32_t offset = file[at] | (file[at + 1] << 8) | (file[at + 2] << 16) | (uint32_t(file[at + 3]) << 24);
        uint32_t relative = 0;
        // An offset that points into the table, or too near the end for a 4-byte glyph header, is
        // written as relative 0, which means no glyph.
        if (offset >= kTable && offset + 4 <= file.size()) {
            // A glyph is a 4-byte header with width at byte 2 and height at byte 3, then rows of
            // one bit per pixel rounded up to whole bytes. A glyph 10 wide and 12 high takes 4 + 2
            // * 12 = 28 bytes.
            const size_t bytes = 4 + size_t((int8_t(file[offset + 2]) + 7) / 8) * size_t(int8_t(file[offset + 3]));
            if (offset + bytes <= file.size()) {
                if (glyphs.empty()) glyphs.push_back(0);  // relative 0 would mean no glyph
                // The offset is taken before the bytes are appended, so it marks where this glyph
                // starts. With the filler byte in front, the first glyph gets 1.
                relative = static_cast<uint32_t>(glyphs.size());
                glyphs.insert(glyphs.end(), file.begin() + offset, file.begin() + offset + bytes);
            }
        }
        // Offsets go out low byte first, matching how they are read from the font file above.
        for (int b = 0; b < 4; ++b) offsets.push_back(static_cast<uint8_t>(relative >> (8 * b)));
    }
    offsets.insert(offsets.end(), glyphs.begin(), glyphs.end());
    return offsets;
}

void GraphicSeeds(const fs::path& root, const fs::path& scratch) {
    const std::string h = "fuzz_graphic_files_fuzz";
    int n = 0;
    for (const auto& [id, record] : MakeArtRecords()) {
        if (n >= 24) break;
        // Land tiles are ids below 0x4000 (selector 1), item art above (selector 0).
        Seed(root, h, "art" + std::to_string(n++), id < 0x4000 ? 1 : 0, record);
    }
    n = 0;
    for (const auto& [id, picture] : MakeGumpPictures()) {
        if (n >= 16) break;
        // Width and height each go into the low byte of a two-byte field with a zero high byte,
        // and larger pictures are passed over. A skipped picture does not count towards the
        // sixteen.
        if (picture.width > 0x7f || picture.height > 0x7f) continue;
        Bytes body = {static_cast<uint8_t>(picture.width), 0, static_cast<uint8_t>(picture.height), 0};
        const Bytes encoded = EncodeGumpArt(picture);
        body.insert(body.end(), encoded.begin(), encoded.end());
        Seed(root, h, "gump" + std::to_string(n++), 2, body);
    }
    // A texture: size flag 0 and a 64 x 64 square.
    Bytes texture = {0};
    // 4096 two-byte pixels, low byte first. The high byte is the row number, 0 to 63, so its top
    // bit stays clear. The low byte repeats every 256 pixels, which is every four rows.
    for (int i = 0; i < 64 * 64; ++i) {
        texture.push_back(static_cast<uint8_t>(i));
        texture.push_back(static_cast<uint8_t>((i >> 6) & 0x7f));
    }
    Seed(root, h, "texture", 3, texture);
    const Bytes hues = MakeHuesMul();
    Seed(root, h, "hues", 4, hues);
    // Takes at most the first 708 bytes of the hue table, or all of it if it is shorter, and puts
    // the two bytes 2 and 0 in front.
    Bytes block(hues.begin(), hues.begin() + std::min<size_t>(hues.size(), 708));
    block.insert(block.begin(), {2, 0});
    Seed(root, h, "huepatch", 9, block);
    Seed(root, h, "fonts", 5, MakeFontsMul());
    // A font too short for its offset table comes back empty and leaves a seed of just the
    // selector.
    for (int i : {0, 1, 2}) Seed(root, h, "unifont" + std::to_string(i), 6, UnicodeFontSeed(MakeUnifont(i)));
    Seed(root, h, "palette", 7, MakePaletteMul());
    Seed(root, h, "animinfo", 8, MakeAnimInfoMul());
    (void)scratch;
}

void DataSeeds(const fs::path& root, const fs::path& scratch) {
    const std::string h = "fuzz_data_files_fuzz";
    Seed(root, h, "verdata", 0, Written(scratch, &WriteVerdata, "verdata.mul"));
    // Multi records in the server's byte order: graphic, x, y, z, flags.
    Bytes multi;
    // Twelve records of twelve bytes, high byte first. For i = 5 the graphic is 0x0069, x is 2, y
    // is 0xFFFE (that is, -2), z is 25 and the flags are 1, so negative offsets are covered as
    // well.
    for (int i = 0; i < 12; ++i)
        for (uint8_t b :
             {uint8_t(0x00), uint8_t(0x64 + i), uint8_t(0), uint8_t(i % 3), uint8_t(0xFF), uint8_t(0xFF - i % 2),
              uint8_t(0), uint8_t(i * 5), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(1)})
            multi.push_back(b);
    Seed(root, h, "multi", 1, multi);
    Seed(root, h, "speech", 2, SpeechKeywordBytes(DefaultSpeechKeywords()));
    const std::string ignore = "Bob\r\n12345\r\nSomeone Else\r\n";
    Seed(root, h, "ignore", 3, Bytes(ignore.begin(), ignore.end()));
    Bytes obscene;
    // Each character becomes two bytes, low byte first. The ignore list above is plain single
    // bytes.
    for (char16_t c : std::u16string(u"darn\r\nheck\r\n")) {
        obscene.push_back(static_cast<uint8_t>(c));
        obscene.push_back(static_cast<uint8_t>(c >> 8));
    }
    Seed(root, h, "obscene", 4, obscene);
    // Settings files the server may send: the kind, then the file.
    const std::string cfg = "WindowWidth=800\r\nWindowHeight=600\r\nSound=on\r\n";
    // The kind byte sits between the harness's selector and the file text, so this seed starts 5,
    // 3 and then the text. The other settings seeds differ in the kind: 11 for macros and 5 for
    // character data.
    Bytes settings = {3};
    settings.insert(settings.end(), cfg.begin(), cfg.end());
    Seed(root, h, "settings_cfg", 5, settings);
    const std::string macros = "Say\r\nhello there\r\n#####\r\n";
    settings = {11};
    settings.insert(settings.end(), macros.begin(), macros.end());
    Seed(root, h, "settings_macros", 5, settings);
    Bytes chardata = CharDataBytes(0x34, 0x22);
    chardata.insert(chardata.begin(), 5);
    Seed(root, h, "settings_chardata", 5, chardata);
}

void InstallFileSeeds(const fs::path& root) {
    const std::string h = "fuzz_install_files_fuzz";
    // Skill records: lengths first, then "usable byte + name" records.
    Bytes skills(52, 0);
    const char* names[] = {"Alchemy", "Anatomy", "Animal Lore", "Item Identification", "Arms Lore"};
    for (size_t i = 0; i < 5; ++i) {
        // The length covers the usable byte and the terminating zero as well as the name, so
        // "Alchemy" gives 7 + 2 = 9. The other 47 of the 52 lengths stay zero.
        skills[i] = static_cast<uint8_t>(std::strlen(names[i]) + 2);
        skills.push_back(static_cast<uint8_t>(i & 1));
        skills.insert(skills.end(), names[i], names[i] + std::strlen(names[i]) + 1);
    }
    Seed(root, h, "skills", 0, skills);
    Bytes idx;
    // The words fall into two groups of three, (0, 9, 0) and (9, 9, 0). The second begins where
    // the first one's nine bytes end, which fits the "Alchemy" and "Anatomy" records above.
    for (uint32_t v : {0u, 9u, 0u, 9u, 9u, 0u}) mkdata::PutU32(idx, v);
    Seed(root, h, "skillsidx", 1, idx);
    Bytes lookup;
    // The list is out of order and names 7 twice, so the corpus starts with a duplicate in it.
    for (uint32_t v : {7u, 9u, 7u, 2u}) mkdata::PutU32(lookup, v);
    Seed(root, h, "difl", 2, lookup);
    Seed(root, h, "cachefile", 3, Bytes(48, 0xFF));
    std::vector<int16_t> samples(600);
    // A sawtooth between -2000 and 1999. The subtraction is unsigned and wraps, and the cast to 16
    // bits brings the negative value back: i = 0 gives -2000, and i = 42 gives 4074 % 4000 - 2000
    // = -1926.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i * 97) % 4000 - 2000);
    Seed(root, h, "sound", 4, mkdata::SoundRecord("seed", samples));
}

void WorldTableSeeds(const fs::path& root) {
    const std::string h = "fuzz_world_tables_fuzz";
    // The two whole tables get a larger limit, because Seed would silently drop them if they
    // passed its default.
    Seed(root, h, "tiledata", 0, BuildTileData(), 4000000);
    Seed(root, h, "animdata", 1, BuildAnimData(), 4000000);
    Seed(root, h, "mapblock", 5, BuildMapBlock(0, 10, 10));
    int n = 0;
    for (const auto& [block, bytes] : BuildStaticBlocks(0)) {
        if (n >= 8) break;
        Seed(root, h, "statics" + std::to_string(n++), 6, bytes);
    }
}

// Server messages as they come off the wire (big-endian, a variable id's length in bytes 1-2).
struct Msg {
    Bytes m;
    Msg& u8(uint32_t v) {
        m.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // Builds on u8, which keeps only the low byte of what it is given, so the high byte goes
    // first: 0x0E75 becomes 0E 75.
    Msg& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    Msg& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    // Fills a field of fixed width: longer text is cut, shorter text is padded with zeros. Text
    // that fills the width has no terminator. "hail traveller" has 14 characters, so a width of 15
    // leaves it one zero.
    Msg& text(const std::string& t, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < t.size() ? static_cast<uint8_t>(t[i]) : 0);
        return *this;
    }
    // Writes the finished size over bytes 1 and 2, so a variable message must put u16(0) right
    // after its id and call this last. The first 0x1A message below is 14 bytes long and gets 00
    // 0E. Fixed-length messages take m directly, since those bytes are payload there.
    Bytes length() {
        m[1] = static_cast<uint8_t>(m.size() >> 8);
        m[2] = static_cast<uint8_t>(m.size());
        return m;
    }
};

std::vector<Bytes> WireMessages() {
    constexpr uint32_t kPlayer = 0x1000, kOther = 0x2002, kItem = 0x40000100, kPack = 0x40000200;
    std::vector<Bytes> out;
    out.push_back(Msg().u8(0x1A).u16(0).u32(kItem).u16(0x0E75).u16(101).u16(100).u8(0).length());
    // The same id as the message before, now with high bits set in the serial and both coordinates
    // and with extra fields: 20 bytes against 14.
    out.push_back(Msg()
                      .u8(0x1A)
                      .u16(0)
                      .u32(kItem | 0x80000000u)
                      .u16(0x0EED)
                      .u16(5)
                      .u16(0x8000 | 102)
                      .u16(0x4000 | 99)
                      .u8(0x80 | 2)
                      .u8(5)
                      .u16(0x21)
                      .u8(0x20)
                      .length());
    // The worn items form a list closed by a zero serial. The second item sets 0x8000 on its
    // graphic and carries one more word, which the first leaves out.
    out.push_back(Msg()
                      .u8(0x78)
                      .u16(0)
                      .u32(kOther)
                      .u16(401)
                      .u16(102)
                      .u16(101)
                      .u8(0)
                      .u8(2)
                      .u16(0x83EA)
                      .u8(0)
                      .u8(3)
                      .u32(kPack)
                      .u16(0x0E75)
                      .u8(0x15)
                      .u32(0x40000201)
                      .u16(0x8000 | 0x1517)
                      .u8(5)
                      .u16(0x44)
                      .u32(0)
                      .length());
    out.push_back(Msg().u8(0x77).u32(kOther).u16(401).u16(103).u16(101).u8(0).u8(3).u16(0x83EA).u8(0).u8(1).m);
    out.push_back(Msg().u8(0x20).u32(kPlayer).u16(400).u8(0).u16(0x83EA).u8(0).u16(100).u16(100).u16(0).u8(2).u8(0).m);
    out.push_back(Msg().u8(0x22).u8(0).u8(1).m);
    out.push_back(Msg().u8(0x21).u8(0).u16(100).u16(101).u8(2).u8(0).m);
    out.push_back(Msg()
                      .u8(0x1C)
                      .u16(0)
                      .u32(kOther)
                      .u16(401)
                      .u8(0)
                      .u16(0x3B2)
                      .u16(3)
                      .text("Townsperson", 30)
                      .text("hail traveller", 15)
                      .length());
    // The count of 2 has to agree with the item records that follow. Each record is 19 bytes, so
    // the whole message is 5 + 38 = 43.
    out.push_back(Msg()
                      .u8(0x3C)
                      .u16(0)
                      .u16(2)
                      .u32(0x40000300)
                      .u16(0x0F0E)
                      .u8(0)
                      .u16(1)
                      .u16(40)
                      .u16(60)
                      .u32(kPack)
                      .u16(0)
                      .u32(0x40000301)
                      .u16(0x0EED)
                      .u8(0)
                      .u16(30)
                      .u16(50)
                      .u16(70)
                      .u32(kPack)
                      .u16(0)
                      .length());
    out.push_back(Msg().u8(0x24).u32(kPack).u16(0x3C).m);
    out.push_back(Msg().u8(0x11).u16(0).u32(kPlayer).text("Player", 30).u16(50).u16(60).u8(0).u8(1).length());
    out.push_back(Msg().u8(0x2E).u32(0x40000202).u16(0x1F03).u8(0).u8(0x16).u32(kPlayer).u16(0x21).m);
    out.push_back(Msg().u8(0x1D).u32(kItem).m);
    out.push_back(Msg().u8(0x4E).u32(kPlayer).u8(5).m);
    out.push_back(Msg().u8(0x4F).u8(9).m);
    out.push_back(Msg().u8(0x65).u8(0).u8(30).u8(0x10).m);
    out.push_back(Msg().u8(0x54).u8(1).u16(0x2A).u16(0).u16(100).u16(101).u16(0).m);
    out.push_back(Msg()
                      .u8(0x70)
                      .u8(0)
                      .u32(kPlayer)
                      .u32(kOther)
                      .u16(0x36D4)
                      .u16(100)
                      .u16(100)
                      .u8(0)
                      .u16(102)
                      .u16(101)
                      .u8(0)
                      .u8(7)
                      .u8(0)
                      .u8(1)
                      .u8(0)
                      .m);
    // From here on the test shard's own builders supply the messages, so these seeds follow
    // whatever the shard sends.
    for (testshard::Choice c : {testshard::Choice::Target, testshard::Choice::Prompt, testshard::Choice::UnicodePrompt,
                                testshard::Choice::StringPicker, testshard::Choice::ObjectPicker,
                                testshard::Choice::Query, testshard::Choice::Hue})
        out.push_back(testshard::ChoiceRequest(c));
    out.push_back(testshard::ContextMenu(kOther));
    out.push_back(testshard::DialogMessage(0x40000400));
    out.push_back(testshard::CloseDialogsMessage());
    out.push_back(testshard::HouseDesignMessage());
    out.push_back(testshard::CourseMapDetails(100, 100));
    out.push_back(testshard::StatLocksMessage(kPlayer));
    out.push_back(testshard::SignMessage(kPlayer, 0x0BD2, "A fine", "shop"));
    out.push_back(testshard::PointerMessage(true, 120, 130));
    out.push_back(testshard::ShardSkills().FullList());
    out.push_back(testshard::CurrentOpponentMessage(kOther));
    out.push_back(testshard::TipAnswer(0));
    return out;
}

// The world-message harness: the first byte picks the id from its own table, so each seed
// names its id by that table's position; the rest is the payload after the id (and after the
// length of a variable id).
void MessageSeeds(const fs::path& root) {
    // The position in this table becomes the selector, so it must keep the same order as the
    // harness's table: 0x1A is 0 and 0x3C is 3. An id inserted in the middle shifts the selector
    // of each id after it.
    static const uint8_t kIds[] = {
        0x1A, 0x1D, 0x25, 0x3C, 0x27, 0x2E, 0x78, 0xD3, 0x89, 0xC4, 0xAF, 0x2F, 0x20, 0x21, 0x22, 0x77, 0xD2, 0x97,
        0x38, 0x15, 0x30, 0x6E, 0x72, 0x11, 0x2D, 0xA1, 0xA2, 0xA3, 0x3A, 0x2C, 0x39, 0xAA, 0xBF, 0x88, 0x8B, 0x71,
        0x54, 0x6D, 0x6C, 0x99, 0xB4, 0x9A, 0xC2, 0x7C, 0xAB, 0x95, 0x98, 0x23, 0x70, 0xC0, 0xC7, 0x7B, 0x4E, 0x4F,
        0x65, 0x24, 0x1C, 0xAE, 0xC1, 0xCC, 0xD6, 0xD7, 0xD8, 0x6F, 0x74, 0x9E, 0x3B, 0x93, 0xD4, 0x66, 0xB8};
    const std::vector<Bytes> messages = WireMessages();
    Bytes stream;
    int n = 0;
    for (const Bytes& m : messages) {
        // Each message joins the stream before the table is searched, so one whose id is not in
        // the table is still part of the receive seeds.
        stream.insert(stream.end(), m.begin(), m.end());
        for (size_t i = 0; i < sizeof kIds; ++i) {
            if (kIds[i] != m[0]) continue;
            const bool variable = IsVariableLengthId(m[0]);
            // Drops the id, and for a variable message also its two length bytes. The 14-byte 0x1A
            // message leaves 11 bytes of payload, and the 5-byte 0x1D message leaves 4.
            const Bytes payload(m.begin() + (variable ? 3 : 1), m.end());
            // A fixed-length payload goes in whole (bit 7 clear: padded to its length).
            Seed(root, "fuzz_world_messages_fuzz", "msg" + std::to_string(n++), static_cast<uint8_t>(i), payload);
        }
    }
    // The whole stream, plain and in receives of 1025 bytes (mode 0x40), for both receive
    // harnesses.
    Seed(root, "fuzz_net_world_fuzz", "stream", 0x40, stream);
    Seed(root, "fuzz_net_receive_fuzz", "stream", 0x40, stream);
    for (size_t i = 0; i < messages.size(); ++i)
        Seed(root, "fuzz_net_world_fuzz", "msg" + std::to_string(i), 0x40, messages[i]);
}

// The automation request harness: the selector is the entry, the body the request words; a
// word 0xFE0000nn names fixture object nn (0 the player, 1 an item, 2 a container, 3 a mobile,
// 4 a static, 5 and 6 gumps, 7 a 64-byte block).
void HiveSeeds(const fs::path& root) {
    // Writes each word high byte first, whatever the byte order of the machine running the tool.
    auto words = [](std::initializer_list<uint32_t> list) {
        Bytes out;
        for (uint32_t w : list)
            for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(w >> shift));
        return out;
    };
    const uint32_t kObject = 0xFE000000u;
    // Each row is a seed name, the selector and the request words. Text is given as its length and
    // then four bytes to a word: 5, 0x68656c6c, 0x6f000000 is "hello" padded with zeros. The words
    // are written out by hand, so a changed text needs its length changed too.
    const struct {
        const char* name;
        uint8_t entry;
        Bytes body;
    } seeds[] = {
        {"player", 0, words({0, 0})},
        {"find", 64, words({0, 0, 0, 0x40000011})},
        {"serial", 45, words({0, kObject | 1})},
        {"location_raw", 21, words({2, 0, kObject | 1})},
        {"tile_name_text", 22, words({1, 0, kObject | 1})},
        {"place", 23, words({0, kObject | 1, 0, kObject | 2, 2, 0x05000600, 0})},
        {"equip", 25, words({0, kObject | 1, 0, kObject | 3, 0, 2})},
        {"overhead", 28, words({0, kObject | 1, 1, 2, 0x68690000, 0, 5, 0, 3, 0, kObject | 5, 0, 0})},
        {"anchor", 42, words({0, kObject | 1, 0, kObject | 7, 0, kObject | 7})},
        {"speech", 53, words({0, 0, 1, 5, 0x68656c6c, 0x6f000000, 0, 5, 0, 0})},
        {"block", 13, words({2, 8, 0, 0, 16})},
        {"free", 14, words({0, 0, 0, kObject | 7})},
        {"exit", 15, words({0, 0, 0, 3})},
        {"layer", 52, words({0, kObject | 3, 0, 2})},
        {"gump_x", 91, words({0, kObject | 5})},
    };
    for (const auto& s : seeds) Seed(root, "fuzz_hive_requests_fuzz", s.name, s.entry, s.body);
}

// The test shard's mailbox answers: its message list, a body, a DEAD answer, its address book
// and a few mail dates, each behind the selector of the store harness.
void MessengerStoreSeeds(const fs::path& root) {
    // Drops the first four units of a reply line and writes the rest as two bytes each, low byte
    // first. For "/r  1" the payload starts at the 1. A line of four units or fewer gives an empty
    // payload.
    auto payload = [](const std::u16string& line) {
        Bytes out;
        for (size_t k = 4; k < line.size(); ++k) {  // a reply's payload starts at its fifth unit
            out.push_back(static_cast<uint8_t>(line[k] & 0xFF));
            out.push_back(static_cast<uint8_t>(line[k] >> 8));
        }
        return out;
    };
    testshard::ShardMailbox mailbox;
    const std::string harness = "fuzz_messenger_store_fuzz";
    Seed(root, harness, "list", 0, payload(mailbox.ListLine()));
    Seed(root, harness, "body", 5, payload(u"/r  1\r\nTo: <a> \"A\" (x)\r\nSubject: s\r\n\r\nHello\r\n.\r\n"));
    Seed(root, harness, "dead", 5, payload(u"/r  2\r\nDEAD\r\n"));
    // Only the first line of the answer is used, and the mailbox has to return at least one, since
    // front() on an empty result is undefined.
    Seed(root, harness, "book", 2, payload(mailbox.Answer(u"/b ").front()));
    // One date with a named zone, one with a numeric offset and one with no zone and single-digit
    // times. They go in as plain single bytes, not as two-byte units like the replies.
    const char* dates[] = {"Mon, Jan 6 10:00:00 2003 EST", "Fri, Jan 1 00:00:00 2100 +0130", "Tue, Feb 4 1:2:3 1999"};
    int n = 0;
    for (const char* d : dates) Seed(root, harness, "date" + std::to_string(n++), 3, Bytes(d, d + std::strlen(d)));
}

}  // namespace

// Seeds are overwritten by name and the folder is not emptied first, so files already there under
// other names remain beside the new ones.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path scratch = root / ".scratch";
    std::error_code ec;
    // The error code form does not throw, and a scratch folder that is not there counts as nothing
    // to remove.
    fs::remove_all(scratch, ec);
    // This also creates the root folder, as the parent of the scratch folder. It throws on
    // failure, so the run stops before any seed is written.
    fs::create_directories(scratch);
    AnimSeeds(root);
    GraphicSeeds(root, scratch);
    DataSeeds(root, scratch);
    WorldTableSeeds(root);
    MessageSeeds(root);
    InstallFileSeeds(root);
    HiveSeeds(root);
    MessengerStoreSeeds(root);
    // The scratch folder lies inside the corpus root, so it is removed once the seeds are done to
    // leave only the harness folders. A failure here does not change the exit code.
    fs::remove_all(scratch, ec);
    std::printf("fuzz_seeds: %d seeds under %s\n", g_written, root.string().c_str());
    return 0;
}
