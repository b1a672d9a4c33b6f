/*
 * Builds the messages that show and close a test dialog, and turns the client's answer into one
 * line for the log. The dialog is a layout string of commands in braces followed by a table of
 * texts, which the layout points into by index. Ids written in the layout, such as button 5 and
 * entry 7, are what an answer refers to. Nothing is kept between calls, so these ids alone tie an
 * answer to the dialog that was sent.
 */
#include "testshard/shard_dialog.h"

#include <cstdio>
#include <iterator>

#include "mkdata/dialog_art_ids.h"
#include "testshard/shard_message.h"

namespace testshard {

namespace {

std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

}  // namespace

std::vector<uint8_t> DialogMessage(uint32_t serial) {
    using namespace mkdata::dialog;
    auto n = [](int32_t v) { return std::to_string(v); };
    // Page 0: the frame, the title band and its text with a tooltip, an emblem, two item
    // pictures and a see-through corner. Page 1: two radio groups, a check box with a cropped
    // label, the entry on a tiled background, three HTML boxes, the reply button and a page
    // button. Page 2: a text and the page button back.
    std::string layout = "{nodispose}{NoMove}{noclose}{page 0}";
    layout += "{resizepic 0 0 " + n(kFrameFirst) + " 320 260}";
    layout += "{gumppictiled 14 12 292 24 " + n(kTile) + "}";
    layout += "{text 20 14 1152 0}{tooltip 1037009}";
    layout += "{gumppic 282 12 " + n(kPicture) + " hue=0 class=none}";
    layout += "{tilepic 230 190 48}{tilepichue 270 190 48 38}";
    layout += "{checkertrans 8 230 40 22}";
    layout += "{page 1}";
    // A radio gives its off picture, its on picture (the next id), whether it starts set, and its
    // switch id: North is 101 and starts set, South is 102 and starts clear. The last number of a
    // text command is its index in texts.
    layout += "{group 1}{radio 20 50 " + n(kRadioOff) + " " + n(kRadioOff + 1) + " 1 101}{text 40 48 0 1}";
    layout += "{radio 20 70 " + n(kRadioOff) + " " + n(kRadioOff + 1) + " 0 102}{text 40 68 0 2}";
    layout += "{group 2}{radio 120 50 " + n(kRadioOff) + " " + n(kRadioOff + 1) + " 0 201}{text 140 48 0 3}";
    layout += "{radio 120 70 " + n(kRadioOff) + " " + n(kRadioOff + 1) + " 1 202}{text 140 68 0 4}";
    layout += "{group 0}";
    layout += "{checkbox 220 50 " + n(kCheckOff) + " " + n(kCheckOff + 1) + " 0 301}{croppedtext 240 48 70 18 0 5}";
    // The entry has id 7 and starts with text 6, the empty one, which must keep its place or the
    // later indexes shift.
    layout += "{gumppictiled 20 100 200 24 " + n(kTile) + "}{textentry 22 102 196 18 1152 7 6}";
    layout += "{htmlgump 20 135 140 50 7 1 0}";
    layout += "{xmfhtmlgump 170 135 130 24 1037009 0 0}";
    layout += "{xmfhtmlgumpcolor 170 162 130 24 1038000 0 0 20480}";
    layout += "{button 220 223 " + n(kReplyButton) + " " + n(kReplyButton + 1) + " 1 0 5}";
    layout += "{button 290 100 " + n(kPageButton) + " " + n(kPageButton + 1) + " 0 2 0}";
    layout += "{page 2}{text 20 60 1152 8}";
    layout += "{button 290 100 " + n(kPageButton) + " " + n(kPageButton + 1) + " 0 1 0}";
    const std::u16string texts[] = {u"QX test dialog", u"North",    u"South", u"East",
                                    u"West",           u"Remember", u"",      u"<b>Bold</b> and plain words",
                                    u"Second page"};
    ShardMessage m(0xB0);
    m.u32(serial).u32(dialog::kGumpId).u32(uint32_t(dialog::kX)).u32(uint32_t(dialog::kY));
    m.u16(uint32_t(layout.size())).chars(layout);
    m.u16(uint32_t(std::size(texts)));
    // The length counts UTF-16 units, not bytes: North goes out with 5.
    for (const std::u16string& t : texts) m.u16(uint32_t(t.size())).wideChars(t);
    return m.done();
}

std::vector<uint8_t> CloseDialogsMessage() {
    return ShardMessage(0xBF).u16(4).u32(dialog::kGumpId).u32(dialog::kCloseButton).done();
}

std::string DialogReplyNote(const std::vector<uint8_t>& msg) {
    // Fields start after the id byte and the two length bytes.
    size_t at = 3;
    auto u16 = [&](uint32_t& out) {
        if (at + 2 > msg.size()) return false;
        out = FieldU16(msg, at);
        at += 2;
        return true;
    };
    auto u32 = [&](uint32_t& out) {
        if (at + 4 > msg.size()) return false;
        out = FieldU32(msg, at);
        at += 4;
        return true;
    };
    uint32_t serial = 0, gump = 0, button = 0, count = 0;
    if (!u32(serial) || !u32(gump) || !u32(button)) return "dialog reply malformed";
    std::string note =
        "dialog reply serial " + Hex(serial) + " gump " + Hex(gump) + " button " + std::to_string(button);
    // 3 + 3 * 4 = 15 bytes: the message ends with the button and has no switch or entry counts to
    // read.
    if (msg.size() == 15) return note;  // the virtue form
    if (!u32(count)) return "dialog reply malformed";
    note += " switches [";
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t s = 0;
        // A count larger than the message can hold ends here at the first missing field, so the
        // loop is bounded by the data.
        if (!u32(s)) return "dialog reply malformed";
        note += (i ? "," : "") + std::to_string(s);
    }
    note += "] entries [";
    if (!u32(count)) return "dialog reply malformed";
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0, length = 0;
        if (!u16(id) || !u16(length)) return "dialog reply malformed";
        std::string text;
        for (uint32_t k = 0; k < length; ++k) {
            uint32_t c = 0;
            if (!u16(c)) return "dialog reply malformed";
            // One character per UTF-16 unit keeps the note plain ASCII; a surrogate pair shows as
            // two question marks.
            text += (c >= 0x20 && c < 0x7F) ? char(c) : '?';
        }
        note += (i ? "," : "") + std::to_string(id) + ":'" + text + "'";
    }
    return note + "]";
}

}  // namespace testshard
