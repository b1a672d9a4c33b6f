// Decoding of the status, skill and death messages into their records.
#include <cstring>

#include "core/byte_reader.h"
#include "net/packet_buffer.h"
#include "net/status_messages.h"

// One record shared by all callers, created on the first call. The decoders below do not touch it:
// DecodeMobileStatus fills the record inside its own result, so a malformed message cannot
// half-overwrite this one.
MobileStatusRecord& StatusRecord() {
    static MobileStatusRecord record;
    return record;
}

namespace StatusMsg {

// The forms are cumulative: form 4 also reads the blocks of forms 1 to 3, in that order. Success
// is checked once, at the end, so `out` may be partly filled when the result is false and must
// then be dropped.
bool DecodeMobileStatus(const uint8_t* msg, MobileStatus& out) {
    ByteReader r = PacketPayload(msg);
    // The reset gives the fields of higher forms their defaults and zeroes the name, whose last
    // byte then stays zero because at most 29 of the 30 bytes are copied.
    out = MobileStatus{};
    MobileStatusRecord& s = out.record;
    out.serial = r.readU32BE();
    std::string_view name;
    // A cut-short name field leaves an empty view (and the reader failed): nothing to copy.
    if (r.tryReadFixedString(30, name) && !name.empty())
        std::memcpy(s.name, name.data(), name.size() < 29 ? name.size() : 29);
    s.hits = r.readU16BE();
    s.maxHits = r.readU16BE();
    out.renameAllowed = r.readU8();
    out.form = r.readU8();
    // Stands for forms below 3, which carry no follower limit; form 3 and up overwrite it.
    s.maxFollowers = 5;
    if (out.form >= 1) {
        s.sex = r.readU8();
        s.strength = r.readU16BE();
        s.dexterity = r.readU16BE();
        s.intelligence = r.readU16BE();
        s.stamina = r.readU16BE();
        s.maxStamina = r.readU16BE();
        s.mana = r.readU16BE();
        s.maxMana = r.readU16BE();
        s.gold = r.readU32BE();
        s.armor = r.readU16BE();
        s.weight = r.readU16BE();
        // Form 1 has no stat cap on the wire and keeps this value; from form 2 on the next line
        // replaces it. Form 0 leaves the cap at 0.
        s.statCap = 225;
    }
    if (out.form >= 2) s.statCap = r.readU16BE();
    if (out.form >= 3) {
        s.followers = r.readU8();
        s.maxFollowers = r.readU8();
    }
    if (out.form >= 4) {
        s.fireResist = r.readU16BE();
        s.coldResist = r.readU16BE();
        s.poisonResist = r.readU16BE();
        s.energyResist = r.readU16BE();
        s.luck = r.readU16BE();
        s.damageA = r.readU16BE();
        s.damageB = r.readU16BE();
        s.tithingPoints = r.readU32BE();
    }
    return r.ok();
}

// The maximum comes before the current value in each pair, the reverse of the order in
// DecodeMobileStatus.
bool DecodeAttributes(const uint8_t* msg, Attributes& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    out.maxHits = r.readU16BE();
    out.hits = r.readU16BE();
    out.maxMana = r.readU16BE();
    out.mana = r.readU16BE();
    out.maxStamina = r.readU16BE();
    out.stamina = r.readU16BE();
    return r.ok();
}

bool DecodeStatPair(const uint8_t* msg, StatPair& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    out.maximum = r.readU16BE();
    out.current = r.readU16BE();
    return r.ok();
}

// The form byte selects one of three layouts: a single skill (0xFF, 0xDF), the table of names
// (0xFE), or a list of skills for the other values.
bool DecodeSkills(const uint8_t* msg, Skills& out) {
    ByteReader r = PacketPayload(msg);
    out = Skills{};
    out.form = r.readU8();
    if (!r.ok()) return false;
    if (out.form == 0xFF || out.form == 0xDF) {
        SkillEntry e;
        // The index is zero-based here, while the list layout below counts from 1.
        e.index = r.readU16BE();
        e.value = r.readU16BE();
        e.base = r.readU16BE();
        e.lock = r.readU8();
        // Without this field, as in form 0xFF, the entry keeps its default cap of 1000.
        if (out.form == 0xDF) e.cap = r.readU16BE();
        // An index past the table is not a skill this client knows.
        if (!r.ok() || e.index >= kSkillCount) return false;
        out.entries.push_back(e);
        return true;
    }
    if (out.form == 0xFE) {
        const uint16_t count = r.readU16BE();
        // A name entry takes at least two bytes, its flag and its length, so a count of 50 needs
        // 100 bytes left. This refuses an impossible count before the loop starts.
        if (!r.ok() || static_cast<size_t>(count) * 2 > r.remaining()) return false;
        for (uint16_t i = 0; i < count; ++i) {
            SkillName n;
            n.usable = r.readU8();
            const uint8_t length = r.readU8();
            std::span<const uint8_t> bytes;
            // The full stated length is consumed even when the name ends earlier at a zero or at
            // the length limit, so the next entry starts at the right byte.
            if (!r.tryReadBytes(length, bytes)) return false;
            size_t len = 0;
            while (len < bytes.size() && bytes[len] != 0 && len < kSkillNameLength) ++len;
            n.name.assign(reinterpret_cast<const char*>(bytes.data()), len);
            // Names past the table's room are read and not kept.
            if (out.names.size() < static_cast<size_t>(kSkillNameCapacity)) out.names.push_back(std::move(n));
        }
        return r.ok();
    }
    // The cap makes an entry nine bytes instead of seven; a wrong choice here would shift the
    // entries that follow.
    const bool withCap = out.form == 2 || out.form == 3;
    // The list ends at a zero number, after kSkillCount entries, or when fewer than two bytes
    // remain, so a message without the closing zero is accepted too.
    for (int32_t i = 0; i < kSkillCount && r.remaining() >= 2; ++i) {
        const uint16_t number = r.readU16BE();
        if (number == 0) break;
        SkillEntry e;
        // Number 1 is index 0. Zero has already ended the loop, so the index cannot become
        // negative.
        e.index = number - 1;
        e.value = r.readU16BE();
        e.base = r.readU16BE();
        e.lock = r.readU8();
        if (withCap) e.cap = r.readU16BE();
        if (!r.ok()) return false;
        // A number beyond the table names no skill here; the entry is skipped.
        if (e.index < kSkillCount) out.entries.push_back(e);
    }
    return r.ok();
}

bool DecodeDeath(const uint8_t* msg, uint8_t& action) {
    ByteReader r = PacketPayload(msg);
    action = r.readU8();
    return r.ok();
}

bool DecodeGroupText(const uint8_t* msg, GroupText& out) {
    ByteReader r = PacketPayload(msg);
    out.a = r.readU32BE();
    out.b = r.readU32BE();
    return r.ok();
}

bool DecodeCurrentOpponent(const uint8_t* msg, uint32_t& serial) {
    ByteReader r = PacketPayload(msg);
    serial = r.readU32BE();
    return r.ok();
}

}  // namespace StatusMsg
