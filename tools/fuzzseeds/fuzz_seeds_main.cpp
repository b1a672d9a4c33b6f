// fuzz_seeds: writes the starting corpus of each fuzz harness, one folder per harness named
// after its target (fuzz_<harness>), from the same writers that make the synthetic install.
//   fuzz_seeds <folder>
// Each seed starts with the selector byte its harness reads first, followed by a well-formed
// file or record, so the fuzzers begin deep inside the readers instead of at their first
// length check.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mkdata/anim_ids.h"
#include "mkdata/graphics_encode.h"
#include "mkdata/mkdata_writers.h"

namespace fs = std::filesystem;
using namespace mkdata;
using mkdata::anim::MakeAnimRecord;

namespace {

using Bytes = std::vector<uint8_t>;

int g_written = 0;

void Seed(const fs::path& root, const std::string& harness, const std::string& name, uint8_t selector,
          const Bytes& body, size_t limit = 400000) {
    if (body.size() + 1 > limit) return;  // the harness refuses larger inputs
    fs::create_directories(root / harness);
    std::ofstream out(root / harness / name, std::ios::binary | std::ios::trunc);
    out.put(static_cast<char>(selector));
    out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
    ++g_written;
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file one of the install writers makes, read back from a scratch folder.
Bytes Written(const fs::path& scratch, bool (*writer)(const std::string&), const char* file) {
    if (!writer(scratch.string())) return {};
    return ReadFile(scratch / file);
}

void AnimSeeds(const fs::path& root) {
    // Raw records (selector bit 0 set) as the install stores them.
    int n = 0;
    for (uint16_t body : {uint16_t(400), uint16_t(1), uint16_t(200)})
        for (int action : {0, 1, 4})
            for (int dir : {0, 2, 4}) {
                Bytes record = MakeAnimRecord(body, action, dir);
                if (!record.empty()) Seed(root, "fuzz_anim_records_fuzz", "record" + std::to_string(n++), 1, record);
            }
    // Descriptions the harness builds records from (selector bit 0 clear).
    for (int i = 0; i < 8; ++i) {
        Bytes d;
        for (int k = 0; k < 200; ++k) d.push_back(static_cast<uint8_t>(k * (7 + i) + i * 31));
        Seed(root, "fuzz_anim_records_fuzz", "built" + std::to_string(i), static_cast<uint8_t>(i * 2), d);
    }
}

// The unicode font harness's layout: one offset per character of its list (relative to the
// glyph bytes), then the glyph bytes of those characters.
Bytes UnicodeFontSeed(const Bytes& file) {
    constexpr char16_t kChars[] = u" ,<=>AHabcdefilnoprstvwx\x4e2d\xffff";
    constexpr size_t kTable = 65536 * 4;
    if (file.size() < kTable) return {};
    Bytes offsets, glyphs;
    for (size_t i = 0; i + 1 < sizeof kChars / sizeof kChars[0]; ++i) {
        const size_t at = 4 * size_t(kChars[i]);
        const uint32_t offset = file[at] | (file[at + 1] << 8) | (file[at + 2] << 16) | (uint32_t(file[at + 3]) << 24);
        uint32_t relative = 0;
        if (offset >= kTable && offset + 4 <= file.size()) {
            const size_t bytes = 4 + size_t((int8_t(file[offset + 2]) + 7) / 8) * size_t(int8_t(file[offset + 3]));
            if (offset + bytes <= file.size()) {
                if (glyphs.empty()) glyphs.push_back(0);  // relative 0 would mean no glyph
                relative = static_cast<uint32_t>(glyphs.size());
                glyphs.insert(glyphs.end(), file.begin() + offset, file.begin() + offset + bytes);
            }
        }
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
        if (picture.width > 0x7f || picture.height > 0x7f) continue;
        Bytes body = {static_cast<uint8_t>(picture.width), 0, static_cast<uint8_t>(picture.height), 0};
        const Bytes encoded = EncodeGumpArt(picture);
        body.insert(body.end(), encoded.begin(), encoded.end());
        Seed(root, h, "gump" + std::to_string(n++), 2, body);
    }
    // A texture: size flag 0 and a 64 x 64 square.
    Bytes texture = {0};
    for (int i = 0; i < 64 * 64; ++i) {
        texture.push_back(static_cast<uint8_t>(i));
        texture.push_back(static_cast<uint8_t>((i >> 6) & 0x7f));
    }
    Seed(root, h, "texture", 3, texture);
    const Bytes hues = MakeHuesMul();
    Seed(root, h, "hues", 4, hues);
    Bytes block(hues.begin(), hues.begin() + std::min<size_t>(hues.size(), 708));
    block.insert(block.begin(), {2, 0});
    Seed(root, h, "huepatch", 9, block);
    Seed(root, h, "fonts", 5, MakeFontsMul());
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
    for (int i = 0; i < 12; ++i)
        for (uint8_t b : {uint8_t(0x00), uint8_t(0x64 + i), uint8_t(0), uint8_t(i % 3), uint8_t(0xFF),
                          uint8_t(0xFF - i % 2), uint8_t(0), uint8_t(i * 5), uint8_t(0), uint8_t(0), uint8_t(0),
                          uint8_t(1)})
            multi.push_back(b);
    Seed(root, h, "multi", 1, multi);
    Seed(root, h, "speech", 2, SpeechKeywordBytes(DefaultSpeechKeywords()));
    const std::string ignore = "Bob\r\n12345\r\nSomeone Else\r\n";
    Seed(root, h, "ignore", 3, Bytes(ignore.begin(), ignore.end()));
    Bytes obscene;
    for (char16_t c : std::u16string(u"darn\r\nheck\r\n")) {
        obscene.push_back(static_cast<uint8_t>(c));
        obscene.push_back(static_cast<uint8_t>(c >> 8));
    }
    Seed(root, h, "obscene", 4, obscene);
    // Settings files the server may send: the kind, then the file.
    const std::string cfg = "WindowWidth=800\r\nWindowHeight=600\r\nSound=on\r\n";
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

void WorldTableSeeds(const fs::path& root) {
    const std::string h = "fuzz_world_tables_fuzz";
    Seed(root, h, "tiledata", 0, BuildTileData(), 4000000);
    Seed(root, h, "animdata", 1, BuildAnimData(), 4000000);
    Seed(root, h, "mapblock", 5, BuildMapBlock(0, 10, 10));
    int n = 0;
    for (const auto& [block, bytes] : BuildStaticBlocks(0)) {
        if (n >= 8) break;
        Seed(root, h, "statics" + std::to_string(n++), 6, bytes);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path scratch = root / ".scratch";
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch);
    AnimSeeds(root);
    GraphicSeeds(root, scratch);
    DataSeeds(root, scratch);
    WorldTableSeeds(root);
    fs::remove_all(scratch, ec);
    std::printf("fuzz_seeds: %d seeds under %s\n", g_written, root.string().c_str());
    return 0;
}
