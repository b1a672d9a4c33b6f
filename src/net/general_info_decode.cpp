// The 0xBF decoders: one table row per sub-command. Decoding reads the whole sub-command into
// a Record and checks it against the message's length.
#include "net/general_info_messages.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "net/client_builders.h"
#include "net/message_length_table.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "net/session_builders.h"

namespace GeneralInfo {
namespace {

// ---- decoders ----------------------------------------------------------------------------
// Each reads the fields after the sub-command word; the reader's flag says whether they were
// all there.

// A fixed 8-bit text field: up to its first zero, cut at its width when it has none.
std::string FixedText(ByteReader& r, size_t width) {
    std::string s;
    if (r.remaining() < width) {
        r.skip(width);
        return s;
    }
    const uint8_t* p = r.rest().data();
    for (size_t i = 0; i < width && p[i]; ++i) s += static_cast<char>(p[i]);
    r.skip(width);
    return s;
}

bool DecodeWalkKeySet(ByteReader& r, Record& o) {
    for (uint32_t& key : o.walkKeys) key = r.readU32BE();
    return r.ok();
}

bool DecodeWalkKeyAdd(ByteReader& r, Record& o) {
    o.walkKeys[0] = r.readU32BE();
    return r.ok();
}

bool DecodeHelpMail(ByteReader& r, Record& o) {
    o.mailAddress = FixedText(r, 32);
    o.mailName = FixedText(r, 32);
    o.mailSubject = FixedText(r, 32);
    o.mailBody = FixedText(r, 128);
    return r.ok();
}

bool DecodeCloseGenericGump(ByteReader& r, Record& o) {
    o.gumpId = r.readU32BE();
    o.buttonId = r.readU32BE();
    return r.ok();
}

// A list of `count` serials, checked against the bytes left and the party table.
bool ReadMembers(ByteReader& r, uint32_t count, std::vector<uint32_t>& out) {
    if (count > static_cast<uint32_t>(kPartyMembers) || r.remaining() < size_t{count} * 4) return false;
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) out.push_back(r.readU32BE());
    return r.ok();
}

bool DecodeParty(ByteReader& r, Record& o) {
    o.partyAction = r.readU8();
    if (!r.ok()) return false;
    switch (o.partyAction) {
    case 1: {
        const uint8_t count = r.readU8();
        return r.ok() && ReadMembers(r, count, o.partyMembers);
    }
    case 2: {
        const uint8_t count = r.readU8();
        o.partySerial = r.readU32BE();
        return r.ok() && ReadMembers(r, count, o.partyMembers);
    }
    case 3:
    case 4:
    case 5: {
        o.partySerial = r.readU32BE();
        if (!r.ok()) return false;
        // The text runs to its zero; a text without one ends with the message.
        while (o.partyText.size() < kPartyTextMax && r.remaining() >= 2) {
            const uint16_t unit = r.readU16BE();
            if (unit == 0) break;
            o.partyText.push_back(static_cast<char16_t>(unit));
        }
        return true;
    }
    case 7: o.partySerial = r.readU32BE(); return r.ok();
    default: return true;  // unknown actions are ignored
    }
}

bool DecodeFacet(ByteReader& r, Record& o) {
    o.facet = r.readU8();
    return r.ok();
}

bool DecodeObjectProperties(ByteReader& r, Record& o) {
    o.serial = r.readU32BE();
    o.revisionOrNumber = r.readU32BE();
    if (!r.ok()) return false;
    // The revision form ends here; the localized-text form carries argument records up to a
    // -1 (or -4). Which form it is depends on the session, so a record that ends here is
    // whole for either.
    if (r.atEnd()) return true;
    for (;;) {
        const uint32_t value = r.readU32BE();
        if (!r.ok()) return false;
        if (value == 0xFFFFFFFFu) return true;
        if (value == 0xFFFFFFFCu) {
            o.endedByMinusFour = true;
            return true;
        }
        if (value == 0xFFFFFFFDu) {
            const uint16_t length = r.readU16BE();
            if (!r.ok() || r.remaining() < length) return false;
            o.extraText = FixedText(r, length);
            o.hasExtraText = true;
            continue;
        }
        ClilocArgument a;
        a.number = value;
        a.value = r.readU16BE();
        if (!r.ok()) return false;
        // The rest are read to find the end but not kept: the text takes no more.
        if (o.arguments.size() < kClilocArgumentsKept) o.arguments.push_back(a);
    }
}

bool DecodeMapDiffCountsOld(ByteReader& r, Record& o) {
    o.staticsCounts = {r.readU32BE(), r.readU32BE()};
    o.mapCounts = {r.readU32BE(), r.readU32BE()};
    return r.ok();
}

bool DecodeMapDiffCounts(ByteReader& r, Record& o) {
    const uint32_t count = r.readU32BE();
    if (!r.ok() || r.remaining() / 8 < count) return false;
    o.facetCount = count;
    // Every pair is read; only the facets the client has are kept.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t statics = r.readU32BE(), map = r.readU32BE();
        if (i >= kDiffFacets) continue;
        o.staticsCounts.push_back(statics);
        o.mapCounts.push_back(map);
    }
    return r.ok();
}

bool DecodePopupMenu(ByteReader& r, Record& o) {
    r.readU16BE();  // not used
    o.popupSerial = r.readU32BE();
    const uint8_t count = r.readU8();
    if (!r.ok() || r.remaining() / 6 < count) return false;
    o.popupEntries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        PopupEntry e;
        e.tag = r.readU16BE();
        e.text = r.readU16BE();
        e.flags = r.readU16BE();
        if (e.flags & (0x04 | 0x80)) e.extraA = r.readU16BE();
        if (e.flags & 0x40) e.extraB = r.readU16BE();
        if (e.flags & 0x20) e.colour = r.readU16BE();
        if (!r.ok()) return false;
        o.popupEntries.push_back(e);
    }
    return true;
}

bool DecodeCloseGumpsByKind(ByteReader& r, Record& o) {
    o.gumpKind = r.readU32BE();
    o.serial = r.readU32BE();
    return r.ok();
}

bool DecodeContextHelp(ByteReader& r, Record& o) {
    o.helpCommand = r.readU8();
    if (!r.ok()) return false;
    // Missing fields read as 0 here, as the help manager reads them.
    const bool topic = o.helpCommand == 1;
    if (topic && r.remaining() >= 4) o.helpTopic = r.readU32BE();
    if ((topic || (o.helpCommand >= 3 && o.helpCommand <= 5)) && r.remaining() >= 1) o.helpValue = r.readU8();
    return true;
}

bool DecodeMobileFlags(ByteReader& r, Record& o) {
    o.flagsForm = r.readU8();
    o.serial = r.readU32BE();
    o.deadFlag = r.readU8();
    if (o.flagsForm >= 2) {
        o.statLocks = r.readU8();
        o.hasStatLocks = true;
    }
    if (o.flagsForm >= 3) r.readU8();
    if (o.flagsForm >= 4) r.readU8();
    return r.ok();
}

bool DecodeSpellbookContent(ByteReader& r, Record& o) {
    r.readU16BE();  // not used
    o.serial = r.readU32BE();
    o.bookGraphic = r.readU16BE();
    o.firstSpell = r.readU16BE();
    for (uint8_t& b : o.spellBits) b = r.readU8();
    return r.ok();
}

bool DecodeHouseRevision(ByteReader& r, Record& o) {
    o.serial = r.readU32BE();
    o.revisionOrNumber = r.readU32BE();
    return r.ok();
}

bool DecodeHouseCustomize(ByteReader& r, Record& o) {
    o.serial = r.readU32BE();
    o.houseAction = r.readU8();
    o.componentGraphic = r.readU16BE();
    o.componentX = r.readU16BE();
    o.componentY = r.readU16BE();
    o.componentZ = r.readI8();
    return r.ok();
}

bool DecodeNothing(ByteReader&, Record&) { return true; }

bool DecodeDamageNumber(ByteReader& r, Record& o) {
    r.readU8();  // not used
    o.serial = r.readU32BE();
    o.damageAmount = r.readU8();
    return r.ok();
}

struct Row {
    uint16_t subCommand;
    const char* name;
    bool (*decode)(ByteReader&, Record&);
};

constexpr Row kTable[] = {
    {kWalkKeySet, "walk keys", &DecodeWalkKeySet},
    {kWalkKeyAdd, "walk key", &DecodeWalkKeyAdd},
    {kHelpMail, "help mail", &DecodeHelpMail},
    {kCloseGenericGump, "close server gump", &DecodeCloseGenericGump},
    {kParty, "party", &DecodeParty},
    {kFacet, "facet", &DecodeFacet},
    {kObjectProperties, "object properties", &DecodeObjectProperties},
    {kMapDiffCountsOld, "map differences (two facets)", &DecodeMapDiffCountsOld},
    {kPopupMenu, "popup menu", &DecodePopupMenu},
    {kCloseGumpsByKind, "close gumps", &DecodeCloseGumpsByKind},
    {kContextHelp, "context help", &DecodeContextHelp},
    {kMapDiffCounts, "map differences", &DecodeMapDiffCounts},
    {kMobileFlags, "mobile flags", &DecodeMobileFlags},
    {kSpellbookContent, "spellbook contents", &DecodeSpellbookContent},
    {kHouseRevision, "house revision", &DecodeHouseRevision},
    {kHouseCustomize, "house customization", &DecodeHouseCustomize},
    {kClearWeaponAbility, "clear weapon ability", &DecodeNothing},
    {kDamageNumber, "damage number", &DecodeDamageNumber},
};

const Row* FindRow(uint16_t subCommand) {
    for (const Row& row : kTable)
        if (row.subCommand == subCommand) return &row;
    return nullptr;
}

}  // namespace

const char* SubCommandName(uint16_t subCommand) {
    const Row* row = FindRow(subCommand);
    return row ? row->name : nullptr;
}

DecodeResult Decode(const uint8_t* msg, Record& out) {
    out = Record{};
    ByteReader r = PacketPayload(msg);
    out.subCommand = r.readU16BE();
    if (!r.ok()) return DecodeResult::Malformed;
    const Row* row = FindRow(out.subCommand);
    if (!row) return DecodeResult::Ignored;
    out.known = true;
    return row->decode(r, out) && r.ok() ? DecodeResult::Ok : DecodeResult::Malformed;
}

}  // namespace GeneralInfo

void SendWrestlingDisarmRequest() {
    PacketBuffer msg;
    BuildGeneralInfo(msg, 9, {});
    SendPacket(msg);
}

void SendWrestlingStunRequest() {
    PacketBuffer msg;
    BuildGeneralInfo(msg, 10, {});
    SendPacket(msg);
}
