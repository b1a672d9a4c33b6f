// The general information message 0xBF: many small kinds of server information, each marked
// by a 16-bit sub-command (walk keys, the facet, map-difference counts, the party, closing
// gumps, mobile flags, spellbook contents, house designs, popup menus, context help, damage
// numbers and more).
//
// Every known sub-command has one row in the decoders' table: its decoder reads the whole
// sub-command into a record, checked against the message's length. The application's handler
// applies a record only when it decoded whole.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace GeneralInfo {

constexpr int32_t kWalkKeys = 5;
constexpr int32_t kPartyMembers = 10;
constexpr size_t kPartyTextMax = 2048;
// The localized-text arguments kept of one sub-command 16 (an overhead text holds no more).
constexpr size_t kClilocArgumentsKept = 10;
// The facets whose map-difference counts are kept (sub-commands 17 and 24).
constexpr uint32_t kDiffFacets = 4;

// Sub-commands the client knows.
enum SubCommand : uint16_t {
    kWalkKeySet = 1,
    kWalkKeyAdd = 2,
    kHelpMail = 3,
    kCloseGenericGump = 4,
    kParty = 6,
    kFacet = 8,
    kObjectProperties = 16,
    kMapDiffCountsOld = 17,
    kPopupMenu = 20,
    kCloseGumpsByKind = 22,
    kContextHelp = 23,
    kMapDiffCounts = 24,
    kMobileFlags = 25,
    kSpellbookContent = 27,
    kHouseRevision = 29,
    kHouseCustomize = 32,
    kClearWeaponAbility = 33,
    kDamageNumber = 34,
};

struct PopupEntry {
    uint16_t tag = 0;
    uint16_t text = 0;
    uint16_t flags = 0;
    uint16_t extraA = 0;  // present when flags has 0x04 or 0x80
    uint16_t extraB = 0;  // present when flags has 0x40
    uint16_t colour = 0;  // present when flags has 0x20
};

struct ClilocArgument {
    uint32_t number = 0;
    uint16_t value = 0;
};

// One decoded 0xBF. Only the fields of `subCommand` are meaningful.
struct Record {
    uint16_t subCommand = 0;
    bool known = false;  // false: a sub-command the client ignores

    uint32_t walkKeys[kWalkKeys] = {};  // 1 (all five), 2 (the first)

    std::string mailAddress, mailName, mailSubject, mailBody;  // 3

    uint32_t gumpId = 0, buttonId = 0;  // 4

    // 6: the party action and its fields.
    uint8_t partyAction = 0;
    std::vector<uint32_t> partyMembers;  // 1: the list; 2: the remaining members
    uint32_t partySerial = 0;            // 2: removed; 3-5: sender; 7: inviting leader
    std::u16string partyText;            // 3-5

    uint8_t facet = 0;  // 8

    // 16: a property revision, or a localized text over an object with its arguments.
    uint32_t serial = 0;
    uint32_t revisionOrNumber = 0;
    std::vector<ClilocArgument> arguments;
    std::string extraText;
    bool hasExtraText = false;
    bool endedByMinusFour = false;

    // 17 and 24: per facet (statics-difference count, map-difference count), at most
    // kDiffFacets; 24 also tells how many pairs it carried.
    std::vector<uint32_t> staticsCounts, mapCounts;
    uint32_t facetCount = 0;

    // 20
    uint32_t popupSerial = 0;
    std::vector<PopupEntry> popupEntries;

    uint32_t gumpKind = 0;  // 22 (serial in `serial`)

    // 23
    uint8_t helpCommand = 0;
    uint32_t helpTopic = 0;
    uint8_t helpValue = 0;  // command 1: the force flag; 3-5: the value

    // 25 (serial in `serial`)
    uint8_t flagsForm = 0;
    uint8_t deadFlag = 0;
    uint8_t statLocks = 0;
    bool hasStatLocks = false;

    // 27 (serial in `serial`)
    uint16_t bookGraphic = 0;
    uint16_t firstSpell = 0;
    uint8_t spellBits[8] = {};

    // 29 (serial, revision in `revisionOrNumber`); 32 (serial and the component)
    uint8_t houseAction = 0;
    uint16_t componentGraphic = 0, componentX = 0, componentY = 0;
    int8_t componentZ = 0;

    uint8_t damageAmount = 0;  // 34 (serial in `serial`)
};

enum class DecodeResult { Ok, Ignored, Malformed };

// Reads a whole 0xBF (id byte first, bytes 1-2 the length in host order) into `out`.
[[nodiscard]] DecodeResult Decode(const uint8_t* msg, Record& out);

// Name of a known sub-command for reports, or null.
const char* SubCommandName(uint16_t subCommand);

}  // namespace GeneralInfo

// The wrestling moves the player asks for: 0xBF 9 (disarm) and 10 (stun), no fields.
void SendWrestlingDisarmRequest();
void SendWrestlingStunRequest();
