#include "testshard/shard_board.h"

#include <cstdio>

#include "mkdata/board_art.h"
#include "mkdata/mkdata_writers.h"
#include "testshard/shard_message.h"

namespace testshard {
namespace {

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// A text as the board's messages carry it: u8 length, the bytes and a zero (counted).
ShardMessage& BoardText(ShardMessage& m, const std::string& s) {
    const std::string cut = s.substr(0, 254);
    return m.u8(static_cast<uint32_t>(cut.size() + 1)).cstr(cut);
}

// The printable form of a text the client sent, for the log.
std::string Printable(const uint8_t* p, size_t n) {
    std::string out;
    for (size_t i = 0; i < n && p[i] != 0; ++i) out.push_back(p[i] >= 32 && p[i] < 127 ? char(p[i]) : '?');
    return out;
}

}  // namespace

ShardBoard::ShardBoard(int32_t x, int32_t y, int32_t facet)
    : x_(x), y_(y), z_(mkdata::TerrainAt(facet, x, y).z), next_(kFirstPost + 5) {
    // Written as a board's own posts are: each subject short enough for its line on the board
    // (the poster, the subject and the day share the row), each body line wrapped to the message
    // window's width, as the client wraps what it posts. The replies' "RE: " subjects run past
    // their indented rows and show the shortening.
    posts_ = {
        {kFirstPost,
         0,
         "Oren",
         "Welcome!",
         "Day 1",
         {"Be welcome, traveller.", "The inn serves meals", "until late, and the", "guards keep the square", "safe."}},
        {kFirstPost + 1, kFirstPost, "Mira", "RE: Welcome!", "Day 1", {"Thank you, Oren!"}},
        {kFirstPost + 2,
         0,
         "Mira",
         "Lost sword",
         "Day 2",
         {"I lost my sword near the", "square. A reward for", "the finder."}},
        {kFirstPost + 3, kFirstPost, "Rowan", "RE: Welcome!", "Day 2", {"The meals are good."}},
        {kFirstPost + 4, 0, "Wren", "Market day", "Day 3", {"Stalls open at dawn."}},
    };
}

ShardBoard::WireMessage ShardBoard::WorldItem() const {
    return ShardMessage(0x1A)
        .u32(kBoard)
        .u16(mkdata::board::kItemBoard)
        .u16(static_cast<uint32_t>(x_))
        .u16(static_cast<uint32_t>(y_))
        .u8(static_cast<uint8_t>(static_cast<int8_t>(z_)))
        .done();
}

std::vector<ShardBoard::WireMessage> ShardBoard::Open() const {
    ShardMessage open(0x71);
    open.u8(0).u32(kBoard).text(kName, 30);
    ShardMessage contents(0x3C);
    contents.u16(static_cast<uint32_t>(posts_.size()));
    for (const Post& p : posts_)
        contents.u32(p.serial).u16(mkdata::board::kItemBoardMessage).u8(0).u16(1).u16(20).u16(20).u32(kBoard).u16(0);
    return {open.done(), contents.done()};
}

const ShardBoard::Post* ShardBoard::Find(uint32_t serial) const {
    for (const Post& p : posts_)
        if (p.serial == serial) return &p;
    return nullptr;
}

ShardBoard::WireMessage ShardBoard::SubjectLine(const Post& p) const {
    ShardMessage m(0x71);
    m.u8(1).u32(kBoard).u32(p.serial).u32(p.parent);
    BoardText(m, p.poster);
    BoardText(m, p.subject);
    BoardText(m, p.time);
    return m.done();
}

ShardBoard::WireMessage ShardBoard::WholeMessage(const Post& p) const {
    ShardMessage m(0x71);
    m.u8(2).u32(kBoard).u32(p.serial);
    BoardText(m, p.poster);
    BoardText(m, p.subject);
    BoardText(m, p.time);
    // Two values and one pair the client reads past.
    m.u16(0x0190).u16(0).u8(1).u16(0x0203).u16(0x0042);
    m.u8(static_cast<uint32_t>(p.body.size()));
    for (const std::string& line : p.body) BoardText(m, line);
    return m.done();
}

std::vector<ShardBoard::WireMessage> ShardBoard::OnMessage(const std::vector<uint8_t>& msg, const std::string& player,
                                                           std::string& note) {
    note = "board";
    if (msg.size() < 12) {
        note += " malformed";
        return {};
    }
    const uint8_t sub = msg[3];
    const uint32_t board = FieldU32(msg, 4), serial = FieldU32(msg, 8);
    note += " " + std::to_string(sub) + ": board " + Hex(board);
    std::vector<WireMessage> out;
    if (sub == 3 || sub == 4) {
        note += " message " + Hex(serial);
        if (const Post* p = board == kBoard ? Find(serial) : nullptr)
            out.push_back(sub == 3 ? WholeMessage(*p) : SubjectLine(*p));
    } else if (sub == 5) {
        note += " reply-to " + Hex(serial);
        Post post{next_, serial, player, "", kPostTime, {}};
        size_t at = 12;
        bool ok = at < msg.size();
        if (ok) {
            const size_t n = msg[at++];
            ok = at + n <= msg.size();
            if (ok) post.subject = Printable(msg.data() + at, n);
            at += n;
        }
        size_t count = 0;
        if (ok && at < msg.size())
            count = msg[at++];
        else
            ok = false;
        for (size_t i = 0; ok && i < count; ++i) {
            ok = at < msg.size();
            if (!ok) break;
            const size_t n = msg[at++];
            ok = at + n <= msg.size();
            if (ok) post.body.push_back(Printable(msg.data() + at, n));
            at += n;
        }
        note += " subject '" + post.subject + "' lines " + std::to_string(count);
        for (const std::string& line : post.body) note += " '" + line + "'";
        if (!ok) note += " malformed";
        if (ok && board == kBoard) {
            ++next_;
            posts_.push_back(post);
            // The new message lies in the board; the client asks for its subject line.
            out.push_back(ShardMessage(0x25)
                              .u32(post.serial)
                              .u16(mkdata::board::kItemBoardMessage)
                              .u8(0)
                              .u16(1)
                              .u16(20)
                              .u16(20)
                              .u32(kBoard)
                              .u16(0)
                              .done());
        }
    } else {
        note += " unknown";
    }
    note += " bytes";
    char hex[4];
    for (uint8_t b : msg) {
        std::snprintf(hex, sizeof hex, " %02X", b);
        note += hex;
    }
    return out;
}

}  // namespace testshard
