/*
 * Filters the shard's outgoing messages down to what one client should be holding now, with a
 * record per ground item or mobile and a flag for whether the client has it. Outgoing picks a case
 * by message id, updates or drops the record, and lets Placed or Attach decide what goes on; ids
 * it does not track pass unchanged. MoveTo, SetRange and Resend change the player's place or the
 * range and walk the same records again. The flag is turned on in Describe and off in Remove, next
 * to the message that makes it true, and the two must stay together.
 */
#include "testshard/shard_view.h"

#include <algorithm>
#include <cstdlib>

#include "mkdata/house_design_data.h"
#include "mkdata/multi_ids.h"
#include "testshard/shard_message.h"

namespace testshard {
namespace {

// Writes the high byte first, as the messages carry it: 0x1234 at 7 puts 0x12 in byte 7 and 0x34
// in byte 8. A place that does not fit in the message is left alone.
void PutU16(ShardView::Message& m, size_t at, uint16_t v) {
    if (at + 2 > m.size()) return;
    m[at] = static_cast<uint8_t>(v >> 8);
    m[at + 1] = static_cast<uint8_t>(v);
}

ShardView::Message Delete(uint32_t serial) { return ShardMessage(0x1D).u32(serial).done(); }

// How far a multi's parts reach from its point, as the client finds it from the parts (never
// more: an object the client still draws may be removed a little early, but one it dropped
// must never count as sent).
int32_t MultiReach(uint16_t multiId) {
    if (multiId == mkdata::multis::kHouseId) return mkdata::multis::kHouseHalfSize;
    if (multiId == mkdata::house::kFoundation7) return mkdata::house::kFoundation7Half;
    // Reach 0 tests an unlisted multi by its point alone, which errs on the early side that the
    // rule above allows.
    return 0;
}

// The fields of a world item (0x1A) the view needs: serial, graphic and place.
struct WorldItemPlace {
    bool ok = false;
    uint32_t serial = 0;
    uint16_t graphic = 0;
    int32_t x = 0, y = 0;
};
WorldItemPlace ReadWorldItem(const ShardView::Message& m) {
    WorldItemPlace p;
    // 14 bytes is the form without optional fields: 3 of header, 4 serial, 2 graphic, 2 x, 2 y and
    // 1 z.
    if (m.size() < 14) return p;
    const uint32_t serial = FieldU32(m, 3);
    const uint16_t graphic = FieldU16(m, 7);
    size_t at = 9;
    if (graphic & 0x8000) ++at;        // graphic increment
    if (serial & 0x80000000) at += 2;  // amount
    // The optional fields move the place along: with an amount it starts at 11 instead of 9, so
    // the length is tested again.
    if (at + 4 > m.size()) return p;
    // The flag bits are masked off so that the serial matches the one a later 0x1D or 0x2E names,
    // and the coordinates can be compared with the player's.
    p.serial = serial & 0x7FFFFFFF;
    p.graphic = graphic & 0x7FFF;
    p.x = FieldU16(m, at) & 0x7FFF;
    p.y = FieldU16(m, at + 2) & 0x3FFF;
    p.ok = true;
    return p;
}

}  // namespace

ShardView::ShardView(uint32_t playerSerial, int32_t playerX, int32_t playerY)
    : playerSerial_(playerSerial), x_(playerX), y_(playerY) {}

ShardView::Record* ShardView::Find(uint32_t serial) {
    for (Record& r : records_)
        if (r.serial == serial) return &r;
    return nullptr;
}

const ShardView::Record* ShardView::Find(uint32_t serial) const {
    for (const Record& r : records_)
        if (r.serial == serial) return &r;
    return nullptr;
}

bool ShardView::Knows(uint32_t serial) const { return Find(serial) != nullptr; }

bool ShardView::Sent(uint32_t serial) const {
    const Record* r = Find(serial);
    return r && r->sent;
}

std::vector<uint32_t> ShardView::SentSerials() const {
    std::vector<uint32_t> out;
    for (const Record& r : records_)
        if (r.sent) out.push_back(r.serial);
    return out;
}

void ShardView::Erase(uint32_t serial) {
    records_.erase(
        std::remove_if(records_.begin(), records_.end(), [&](const Record& r) { return r.serial == serial; }),
        records_.end());
}

void ShardView::Detach(uint32_t key) {
    // Key 0 is shared by corpse layers and house revisions of different owners; letting it through
    // would strip them from every record.
    if (key == 0) return;
    for (Record& r : records_)
        r.attached.erase(
            std::remove_if(r.attached.begin(), r.attached.end(), [&](const Attached& a) { return a.key == key; }),
            r.attached.end());
}

// Sends nothing. Both calls are needed because the serial may be a record of its own or something
// attached to a wearer.
void ShardView::Forget(uint32_t serial) {
    Erase(serial);
    Detach(serial);
}

// A square, not a circle: with range 18 and reach 3 an object 21 tiles off in x is inside and one
// at 22 is not.
bool ShardView::InRange(const Record& r) const {
    const int32_t reach = range_ + r.reach;
    return std::abs(r.x - x_) <= reach && std::abs(r.y - y_) <= reach;
}

void ShardView::Describe(Record& r, std::vector<Message>& out) {
    // The object goes before what is attached to it, because the attached messages name it as
    // their owner.
    out.push_back(r.message);
    for (const Attached& a : r.attached) out.push_back(a.message);
    r.sent = true;
}

void ShardView::Remove(Record& r, std::vector<Message>& out) {
    if (!r.sent) return;
    out.push_back(Delete(r.serial));
    r.sent = false;
}

// Expects the record to hold the new place and description already. A client that has the object
// gets just `msg`; one that lacks it gets the stored description instead, so a step into range
// goes out as a 0x78 and not as a 0x77.
void ShardView::Placed(Record& r, const Message& msg, std::vector<Message>& out) {
    if (!InRange(r)) return Remove(r, out);
    if (r.sent) {
        out.push_back(msg);
        return;
    }
    Describe(r, out);
}

void ShardView::Attach(uint32_t owner, Attached a, const Message& msg, std::vector<Message>& out) {
    Record* r = Find(owner);
    // An owner without a record, such as the player, has its message passed on but not remembered.
    // For a recorded owner out of range it is the reverse: kept, and sent later by Describe.
    if (!r) {
        out.push_back(msg);
        return;
    }
    // One corpse layer list and one revision per object: the newest replaces the one before.
    if (a.key == 0)
        r->attached.erase(std::remove_if(r->attached.begin(), r->attached.end(),
                                         [&](const Attached& old) {
                                             return old.key == 0 && old.id == a.id && old.subCommand == a.subCommand;
                                         }),
                          r->attached.end());
    r->attached.push_back(std::move(a));
    if (r->sent) out.push_back(msg);
}

std::vector<ShardView::Message> ShardView::Outgoing(const Message& msg) {
    std::vector<Message> out;
    if (msg.empty()) return out;
    switch (msg[0]) {
    case 0x1A: {  // an item on the ground
        const WorldItemPlace p = ReadWorldItem(msg);
        if (!p.ok) break;
        // The item may have been worn until now; its former wearer must not be described with it
        // again.
        Detach(p.serial);
        Record* r = Find(p.serial);
        if (!r) {
            records_.push_back(Record{});
            // Taken after the push, which may move the records and leave earlier pointers
            // dangling.
            r = &records_.back();
            r->serial = p.serial;
        }
        r->x = p.x;
        r->y = p.y;
        // Graphics from 0x4000 up are multis, and the rest is the multi's id: 0x4064 gives 0x64.
        r->reach = p.graphic >= 0x4000 ? MultiReach(static_cast<uint16_t>(p.graphic - 0x4000)) : 0;
        r->mobile = false;
        r->message = msg;
        Placed(*r, msg, out);
        return out;
    }
    case 0x78: {  // a mobile with what it wears
        const uint32_t serial = FieldU32(msg, 3);
        // The player's own mobile gets no record, so no range test can remove it.
        if (msg.size() < 19 || serial == playerSerial_) break;
        Record* r = Find(serial);
        if (!r) {
            records_.push_back(Record{});
            r = &records_.back();
            r->serial = serial;
        }
        r->x = FieldU16(msg, 9);
        r->y = FieldU16(msg, 11);
        r->reach = 0;
        r->mobile = true;
        r->message = msg;
        Placed(*r, msg, out);
        return out;
    }
    case 0x77: {  // a mobile's step: the description it came with follows it
        Record* r = msg.size() >= 17 ? Find(FieldU32(msg, 1)) : nullptr;
        if (!r || !r->mobile || r->message.size() < 19) break;
        r->x = FieldU16(msg, 7);
        r->y = FieldU16(msg, 9);
        // 0x77 has no length word, so its fields lie two bytes earlier than in the stored 0x78:
        // body 5 goes to 7, x 7 to 9, y 9 to 11, z 11 to 13 and direction 12 to 14.
        PutU16(r->message, 7, FieldU16(msg, 5));
        PutU16(r->message, 9, static_cast<uint16_t>(r->x));
        PutU16(r->message, 11, static_cast<uint16_t>(r->y));
        r->message[13] = msg[11];
        r->message[14] = msg[12];
        Placed(*r, msg, out);
        return out;
    }
    case 0x1D: {  // gone
        if (msg.size() < 5) break;
        const uint32_t serial = FieldU32(msg, 1);
        if (const Record* r = Find(serial)) {
            // If the client does not have the object, it is forgotten without a message.
            if (r->sent) out.push_back(msg);
            Erase(serial);
            return out;
        }
        Detach(serial);
        break;
    }
    case 0x2E: {  // worn: off the ground, and dressed with its mobile
        if (msg.size() < 15) break;
        const uint32_t item = FieldU32(msg, 1);
        // Erase and Detach come before Attach, so an item put on twice, or passed to another
        // mobile, is attached once.
        Erase(item);
        Detach(item);
        Attach(FieldU32(msg, 9), Attached{item, msg[0], 0, msg}, msg, out);
        return out;
    }
    case 0x25:  // into a container: off the ground
        if (msg.size() >= 5) Forget(FieldU32(msg, 1));
        break;
    case 0x3C: {
        const size_t count = FieldU16(msg, 3);
        // Entries of 19 bytes follow the two-byte count; the length test stops a count larger than
        // the message holds.
        for (size_t i = 0, at = 5; i < count && at + 19 <= msg.size(); ++i, at += 19) Forget(FieldU32(msg, at));
        break;
    }
    case 0x89:  // a corpse's layers
        if (msg.size() < 7) break;
        Attach(FieldU32(msg, 3), Attached{0, msg[0], 0, msg}, msg, out);
        return out;
    case 0xBF:  // a house's design revision
        if (msg.size() < 9 || FieldU16(msg, 3) != 0x1D) break;
        Attach(FieldU32(msg, 5), Attached{0, msg[0], 0x1D, msg}, msg, out);
        return out;
    default: break;
    }
    out.push_back(msg);
    return out;
}

std::vector<ShardView::Message> ShardView::MoveTo(int32_t x, int32_t y) {
    x_ = x;
    y_ = y;
    std::vector<Message> out;
    for (Record& r : records_) {
        if (InRange(r)) {
            if (!r.sent) Describe(r, out);
        } else {
            Remove(r, out);
        }
    }
    return out;
}

std::vector<ShardView::Message> ShardView::SetRange(int32_t range) {
    range_ = std::clamp(range, kMinRange, kMaxRange);
    std::vector<Message> out;
    out.push_back(ShardMessage(0xC8).u8(static_cast<uint32_t>(range_)).done());
    // MoveTo with an unchanged place tests the records against the new range. A wish for 30 is
    // granted as 18, one for 2 as 5.
    for (Message& m : MoveTo(x_, y_)) out.push_back(std::move(m));
    return out;
}

std::vector<ShardView::Message> ShardView::Resend(int32_t x, int32_t y) {
    x_ = x;
    y_ = y;
    std::vector<Message> out;
    for (Record& r : records_) {
        if (InRange(r))
            Describe(r, out);  // whether the client still has it or not
        else
            Remove(r, out);
    }
    return out;
}

}  // namespace testshard
