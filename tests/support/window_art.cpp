/*
 * Serves a window test's art from memory through a plain data item source function. A set empties
 * a layer of test records, chooses which shared install maps lie under it and loads the hues and
 * fonts asked for. Fetch looks in the layer first and in the install maps after it, so putting or
 * removing a picture changes the layer alone. The layer, the map pointers and the live mark belong
 * to the process, not to the object, which is why one set at a time may exist.
 */
#include "support/window_art.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <utility>

#include "graphics/art_source.h"
#include "graphics/font_manager.h"
#include "graphics/hue_manager.h"
#include "graphics/unicode_font.h"

namespace qxtest {

namespace {

struct Record {
    std::vector<uint8_t> bytes;
    int32_t extra = 0;
};
using RecordMap = std::map<std::pair<int32_t, int32_t>, Record>;

// The install's art, hues and fonts are the same in every set, and making them (drawing and
// encoding every picture) costs more than most window tests themselves: they are made once per
// process and shared, read-only. What a test puts or removes goes into its own layer above.
const RecordMap& InstallGumpArt() {
    static const RecordMap records = [] {
        RecordMap made;
        for (const auto& [id, pic] : mkdata::MakeGumpPictures())
            made[{ArtFiles::kGumpIndex, id}] = Record{mkdata::EncodeGumpArt(pic), mkdata::GumpExtra(pic)};
        return made;
    }();
    return records;
}
const RecordMap& InstallItemArt() {
    static const RecordMap records = [] {
        RecordMap made;
        for (auto& [id, bytes] : mkdata::MakeArtRecords())
            made[{ArtFiles::kArtIndex, id}] = Record{std::move(bytes), 0};
        return made;
    }();
    return records;
}
const std::vector<uint8_t>& InstallHues() {
    static const std::vector<uint8_t> hues = mkdata::MakeHuesMul();
    return hues;
}
const std::vector<uint8_t>& InstallFonts() {
    static const std::vector<uint8_t> fonts = mkdata::MakeFontsMul();
    return fonts;
}

// The data item source is a plain function, so the records it serves are module state; the
// live fixture is the only writer. A test's own records (nullopt: removed) hide the install's.
std::map<std::pair<int32_t, int32_t>, std::optional<Record>>& Records() {
    static std::map<std::pair<int32_t, int32_t>, std::optional<Record>> records;
    return records;
}
const RecordMap* servedGumpArt = nullptr;
const RecordMap* servedItemArt = nullptr;
bool& Live() {
    static bool live = false;
    return live;
}

DataItem Fetch(int32_t indexFile, int32_t, int32_t item) {
    const Record* found = nullptr;
    // An entry in the layer ends the search even when it holds nullopt. A removed picture
    // therefore gives an empty item and does not fall through to the install's.
    if (auto it = Records().find({indexFile, item}); it != Records().end()) {
        if (it->second) found = &*it->second;
    } else {
        // The index file is part of the key, so the gump map and the art map cannot both match one
        // request.
        for (const RecordMap* install : {servedGumpArt, servedItemArt}) {
            if (!install) continue;
            if (auto at = install->find({indexFile, item}); at != install->end()) found = &at->second;
        }
    }
    if (!found) return {};
    // The item points at the record's own bytes. They last until that record is replaced or the
    // layer is cleared.
    return DataItem{found->bytes.data(), int32_t(found->bytes.size()), found->extra};
}

mkdata::Picture Filled(int32_t w, int32_t h, uint16_t colour) {
    mkdata::Picture pic(w, h);
    for (auto& p : pic.px) p = colour;
    return pic;
}

}  // namespace

const std::vector<uint8_t>& WindowArt::UnicodeFace(int32_t face) {
    // Made once per process: a face is built from the whole glyph source.
    static std::vector<uint8_t> faces[3];
    // A face outside 0 to 2 gets a shared empty vector, so the returned reference stays valid for
    // a bad number too.
    if (face < 0 || face > 2) {
        static const std::vector<uint8_t> none;
        return none;
    }
    if (faces[face].empty()) faces[face] = mkdata::MakeUnifont(face);
    return faces[face];
}

WindowArt::WindowArt(const WindowArtRequest& request) : request_(request) {
    // EXPECT only records the failure: construction goes on and empties the layer that the earlier
    // set was using.
    EXPECT_FALSE(Live()) << "two window art sets at once";
    Live() = true;
    Records().clear();
    EXPECT_TRUE(request_.serveArt || (!request_.installGumpArt && !request_.installItemArt))
        << "install art asked for but not served";
    servedGumpArt = request_.installGumpArt ? &InstallGumpArt() : nullptr;
    servedItemArt = request_.installItemArt ? &InstallItemArt() : nullptr;
    if (request_.serveArt) SetDataItemSource(&Fetch);
    ForgetValidatedArt();
    if (request_.hues) {
        const std::vector<uint8_t>& hues = InstallHues();
        HueManager::LoadFromBytes(hues.data(), hues.size());
    }
    if (request_.fonts) {
        const std::vector<uint8_t>& fonts = InstallFonts();
        FontManager::LoadFontsFromBytes(fonts.data(), fonts.size());
    }
    // The count is capped at three faces: a request for 5 loads faces 0, 1 and 2.
    for (int32_t i = 0; i < request_.unicodeFaces && i < 3; ++i)
        UnicodeSetFontData(i, UnicodeFace(i).data(), UnicodeFace(i).size());
}

WindowArt::~WindowArt() {
    // The source is detached before the layer is cleared, so no read can reach Fetch while its
    // records go away. Only what the request loaded is unloaded.
    if (request_.serveArt) SetDataItemSource(nullptr);
    ForgetValidatedArt();
    Records().clear();
    servedGumpArt = nullptr;
    servedItemArt = nullptr;
    if (request_.fonts) FontManager::LoadFontsFromBytes(nullptr, 0);
    if (request_.unicodeFaces > 0) UnicodeResetFonts();
    if (request_.hues) HueManager::Clear();
    Live() = false;
}

void WindowArt::PutGump(int32_t id, int32_t w, int32_t h, uint16_t colour) { PutGump(id, Filled(w, h, colour)); }

void WindowArt::PutGump(int32_t id, const mkdata::Picture& pic) {
    EXPECT_TRUE(request_.serveArt) << "gump art " << id << " put into a set that serves no art";
    Records()[{ArtFiles::kGumpIndex, id}] = Record{mkdata::EncodeGumpArt(pic), mkdata::GumpExtra(pic)};
    ForgetValidatedArt();
}

void WindowArt::RemoveGump(int32_t id) {
    // Erasing the entry would uncover the install's picture again; a stored nullopt hides it.
    Records()[{ArtFiles::kGumpIndex, id}] = std::nullopt;
    ForgetValidatedArt();
}

void WindowArt::PutItem(int32_t graphic, int32_t w, int32_t h, uint16_t colour) {
    PutItem(graphic, Filled(w, h, colour));
}

void WindowArt::PutItem(int32_t graphic, const mkdata::Picture& pic) {
    // Item graphic 0x0F5E, for example, becomes art record 0x4F5E.
    PutArtRecord(0x4000 + graphic, mkdata::EncodeRleArt(pic));
}

void WindowArt::PutArtRecord(int32_t artId, std::vector<uint8_t> bytes) {
    EXPECT_TRUE(request_.serveArt) << "art " << artId << " put into a set that serves no art";
    Records()[{ArtFiles::kArtIndex, artId}] = Record{std::move(bytes), 0};
    ForgetValidatedArt();
}

}  // namespace qxtest
