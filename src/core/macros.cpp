#include "core/macros.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/hive_events.h"
#include "core/xdr_buffer.h"
#include "chat/messenger_windows.h"
#include "chat/text_manager.h"
#include "core/app.h"
#include "core/app_tick.h"
#include "core/char_data.h"
#include "core/main_window.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/settings_io.h"
#include "core/wide_text.h"
#include "graphics/dirty_rects.h"
#include "graphics/graphic_tables.h"
#include "gumps/button_callbacks.h"
#include "gumps/desktop_layout.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_host.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/party_gump.h"
#include "login/feature_flags.h"
#include "login/login_state.h"
#include "login/yes_no_gump.h"
#include "net/client_builders.h"
#include "net/general_info_messages.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "net/property_handlers.h"
#include "net/speech_senders.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "windows/skill_gump.h"
#include "windows/skill_table.h"
#include "windows/spellbook_gump.h"
#include "windows/target_gump.h"
#include "windows/weapon_ability.h"
#include "world/movement.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/spell_table.h"
#include "world/update_range.h"

namespace {

// ---- tables ----

struct ActionInfo {
    const char* name;
    MacroArgKind arg;
    bool needsWorld;
};

constexpr ActionInfo kActions[kMacroActionNames] = {
    {"NULL", MacroArgKind::None, false},
    {"Say", MacroArgKind::Text, true},
    {"Emote", MacroArgKind::Text, true},
    {"Whisper", MacroArgKind::Text, true},
    {"Yell", MacroArgKind::Text, true},
    {"Walk", MacroArgKind::Direction, true},
    {"War/Peace", MacroArgKind::None, true},
    {"Paste", MacroArgKind::None, false},
    {"Open", MacroArgKind::Window, true},
    {"Close", MacroArgKind::Window, true},
    {"Minimize", MacroArgKind::Window, true},
    {"Maximize", MacroArgKind::Window, true},
    {"OpenDoor", MacroArgKind::None, true},
    {"UseSkill", MacroArgKind::Skill, true},
    {"LastSkill", MacroArgKind::None, true},
    {"CastSpell", MacroArgKind::Spell, true},
    {"LastSpell", MacroArgKind::None, true},
    {"LastObject", MacroArgKind::None, true},
    {"Bow", MacroArgKind::None, true},
    {"Salute", MacroArgKind::None, true},
    {"QuitGame", MacroArgKind::None, true},
    {"AllNames", MacroArgKind::None, true},
    {"LastTarget", MacroArgKind::None, true},
    {"TargetSelf", MacroArgKind::None, true},
    {"Arm/Disarm", MacroArgKind::Hand, true},
    {"WaitForTarg", MacroArgKind::None, false},
    {"TargetNext", MacroArgKind::None, false},
    {"AttackLast", MacroArgKind::None, false},
    {"Delay", MacroArgKind::Text, false},
    {"CircleTrans", MacroArgKind::None, false},
    {"Command", MacroArgKind::Text, false},
    {"CloseGumps", MacroArgKind::None, false},
    {"AlwaysRun", MacroArgKind::None, false},
    {"SaveDesktop", MacroArgKind::None, false},
    {"KillGumpOpen", MacroArgKind::None, false},
    {"PrimaryAbility", MacroArgKind::None, false},
    {"SecondaryAbility", MacroArgKind::None, false},
    {"SetUpdateRange", MacroArgKind::Text, true},
    {"ModifyUpdateRange", MacroArgKind::Text, true},
    {"IncreaseUpdateRange", MacroArgKind::None, true},
    {"DecreaseUpdateRange", MacroArgKind::None, true},
    {"MaxUpdateRange", MacroArgKind::None, true},
    {"MinUpdateRange", MacroArgKind::None, true},
    {"DefaultUpdateRange", MacroArgKind::None, true},
    {"UpdateRangeInfo", MacroArgKind::None, true},
    {"EnableRangeColor", MacroArgKind::None, true},
    {"DisableRangeColor", MacroArgKind::None, true},
    {"ToggleRangeColor", MacroArgKind::None, true},
};

constexpr const char* kWindowNames[kMacroWindowCount] = {
    "Configuration", "Paperdoll", "Status",         "Journal",          "Skills",
    "MageSpellbook", "Chat",      "Backpack",       "Overview",         "Mail",
    "PartyManifest", "PartyChat", "NecroSpellbook", "PaladinSpellbook", "CombatBook"};

constexpr const char* kDirectionNames[8] = {"NW", "N", "NE", "E", "SE", "S", "SW", "W"};

enum MacroWindow : int32_t {
    kWinConfiguration = 0,
    kWinPaperdoll = 1,
    kWinStatus = 2,
    kWinJournal = 3,
    kWinSkills = 4,
    kWinMageSpellbook = 5,
    kWinChat = 6,
    kWinBackpack = 7,
    kWinOverview = 8,
    kWinMail = 9,
    kWinPartyManifest = 10,
    kWinPartyChat = 11,
    kWinNecroSpellbook = 12,
    kWinPaladinSpellbook = 13,
    kWinCombatBook = 14,
};

constexpr int32_t kMaxDefaultUpdateRange = 18;
constexpr int32_t kWaitGiveUp = 100;
constexpr int32_t kFailedTryLimit = 10;
constexpr int32_t kArmDisarmCoolDown = 22;
constexpr size_t kLineBuffer = 256;
constexpr size_t kLineCarried = 254;

// ---- module state ----

struct MacroState {
    MacroList macros;
    KeyNameTable keyNames;
    std::vector<MacroKeyBinding> bindings;
    MacroPlayback playback;
};

MacroState& M() {
    static MacroState state;
    return state;
}

std::u16string Widen(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) out.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
    return out;
}

std::string Narrow(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) out.push_back(static_cast<char>(c & 0xff));
    return out;
}

std::vector<std::u16string_view> SplitAtBlanks(std::u16string_view text) {
    std::vector<std::u16string_view> parts;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == u' ') ++i;
        size_t start = i;
        while (i < text.size() && text[i] != u' ') ++i;
        if (i > start) parts.push_back(text.substr(start, i - start));
    }
    return parts;
}

std::u16string JoinFrom(const std::vector<std::u16string_view>& parts, size_t first) {
    std::u16string out;
    for (size_t i = first; i < parts.size(); ++i) {
        if (i > first) out.push_back(u' ');
        out.append(parts[i]);
    }
    return out;
}

// One line of a text file: ends at a CR or LF byte, a CR LF or LF CR pair counting as one end.
// At most kLineCarried bytes are kept; the rest of a longer line is passed over.
class LineReader {
public:
    explicit LineReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    std::vector<uint8_t> Next() {
        std::vector<uint8_t> line;
        while (pos_ < bytes_.size()) {
            const uint8_t b = bytes_[pos_++];
            if (b == '\r' || b == '\n') {
                if (pos_ < bytes_.size()) {
                    const uint8_t n = bytes_[pos_];
                    if ((n == '\r' || n == '\n') && n != b) ++pos_;
                }
                break;
            }
            if (line.size() < kLineCarried) line.push_back(b);
        }
        return line;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

bool IsEndLine(const std::vector<uint8_t>& line) {
    return line.size() >= 8 && std::memcmp(line.data(), "########", 8) == 0;
}

// The action text of an action line: "+" and UTF-16 little-endian, or 8-bit text widened.
std::u16string ActionTextOfLine(std::vector<uint8_t> line) {
    std::u16string text;
    if (!line.empty() && line[0] == '+') {
        line.resize(kLineBuffer, 0);
        // A line whose zero bytes were replaced by blanks is mended first.
        if (line[2] == ' ')
            for (size_t i = 2; i < kLineBuffer; i += 2) line[i] = 0;
        for (size_t i = 1; i + 1 < kLineBuffer; i += 2) {
            const char16_t c = static_cast<char16_t>(line[i] | (line[i + 1] << 8));
            if (c == 0) break;
            text.push_back(c);
        }
        return text;
    }
    for (uint8_t b : line) {
        if (b == 0) break;
        text.push_back(static_cast<char16_t>(b));
    }
    return text;
}

// A key line: the name, then three flags. The flags are found by scanning back from the end
// of the line for three "0" or "1" characters, never before the line's start.
struct KeyLine {
    std::string name;
    bool flags[3] = {false, false, false};
};

bool ParseKeyLine(const std::vector<uint8_t>& raw, KeyLine& out) {
    std::string line(raw.begin(), raw.end());
    if (const size_t zero = line.find('\0'); zero != std::string::npos) line.resize(zero);
    int found = 0;
    size_t third = std::string::npos;
    for (size_t i = line.size(); i > 0; --i) {
        const char c = line[i - 1];
        if (c == '0' || c == '1') {
            if (++found == 3) {
                third = i - 1;
                break;
            }
        }
    }
    if (found < 3 || third == 0) return false;
    out.name = line.substr(0, third - 1);
    const char* p = line.c_str() + third;
    for (bool& flag : out.flags) {
        while (*p == ' ') ++p;
        long value = 0;
        bool any = false;
        while (*p >= '0' && *p <= '9') {
            if (value < 1000000) value = value * 10 + (*p - '0');
            ++p;
            any = true;
        }
        if (!any) return false;
        flag = value != 0;
    }
    return true;
}

int32_t VirtualKeyFromScanCode(int32_t scanCode) {
    if (scanCode <= 0) return 0;
    for (int vk = 1; vk < 0xff; ++vk) {
        const qxp::ScanCode sc = qxp::ScanCodeFromVirtualKey(vk);
        if (sc.code == scanCode && !sc.extended) return vk;
    }
    return 0;
}

void RebuildBindings() {
    MacroState& m = M();
    m.bindings.clear();
    for (const Macro& macro : m.macros)
        m.bindings.push_back({macro.virtualKey, macro.ctrl != 0, macro.alt != 0, macro.shift != 0});
}

// ---- actions ----

CPlayerMobile* Player() { return CObjectManager::GetPlayer(); }

void SystemLine(const char* text) { TextManager::SystemMessage(0, 3, text); }

void SendTextCommand(uint8_t type, const std::string& text) {
    PacketBuffer msg;
    BuildTextCommand(msg, type, text);
    SendPacket(msg);
}

void SendPacketTo(void (*build)(PacketBuffer&, uint32_t), uint32_t serial) {
    PacketBuffer msg;
    build(msg, serial);
    SendPacket(msg);
}

CGump* FindMacroWindowGump(int32_t window) {
    CPlayerMobile* player = Player();
    const CDynamicObj* pack = player ? GetLayerItem(player, CPaperdollGump::kBackpackLayer) : nullptr;
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next()) {
        switch (window) {
            case kWinConfiguration:
                if (g->IsOptionsGump()) return g;
                break;
            case kWinPaperdoll:
                if (g->IsPaperdollGump() && player && g->ownerSerial == player->serial) return g;
                break;
            case kWinStatus:
                if (g->IsStatusGump() && player && g->ownerSerial == player->serial) return g;
                break;
            case kWinJournal:
                if (g->IsTextGump()) return g;
                break;
            case kWinSkills:
                if (g->IsSkillGump()) return g;
                break;
            case kWinMageSpellbook:
            case kWinNecroSpellbook:
            case kWinPaladinSpellbook: {
                const int32_t type = window == kWinMageSpellbook ? 1 : window == kWinNecroSpellbook ? 2 : 3;
                if (g->IsSpellbookGump() && GumpAs<CSpellbookGump>(g)->GetBookType() == type) return g;
                break;
            }
            case kWinChat:
                if (g->IsChatGump()) return g;
                break;
            case kWinBackpack:
                if (g->IsContainerGump() && pack && g->ownerSerial == pack->serial) return g;
                break;
            case kWinOverview:
                if (g->IsRadarGump()) return g;
                break;
            case kWinMail:
                if (g == CMessageListGump::Instance()) return g;
                break;
            case kWinPartyManifest:
                if (g->IsPartyGump()) return g;
                break;
            case kWinCombatBook:
                if (g->IsAbilityBookGump()) return g;
                break;
            default:
                return nullptr;
        }
    }
    return nullptr;
}

void OpenMacroWindow(int32_t window) {
    CPlayerMobile* player = Player();
    switch (window) {
        case kWinConfiguration:
            CGumpManager::OpenGump(nullptr, 5000, nullptr, false, false);
            break;
        case kWinPaperdoll:
            GetGumpHost().RequestOwnPaperdoll();
            break;
        case kWinStatus:
            if (!player) break;
            CGumpManager::OpenGump(player, 8, nullptr, false, true);
            {
                PacketBuffer msg;
                BuildStatusRequest(msg, 4, player->serial);
                SendPacket(msg);
            }
            break;
        case kWinJournal:
            CGumpManager::OpenGump(nullptr, 7, nullptr, false, false);
            break;
        case kWinSkills:
            GetGumpHost().RequestSkills();
            break;
        case kWinMageSpellbook:
            RequestOpenSpellbook(1);
            break;
        case kWinChat:
            ButtonCallbacks::OpenChat(nullptr);
            break;
        case kWinBackpack:
            GetGumpHost().OpenBackpack();
            break;
        case kWinOverview:
            CGumpManager::OpenGump(nullptr, 5010, nullptr, false, false);
            break;
        case kWinMail:
            DesktopLayout::OpenMessageListGump();
            break;
        case kWinPartyManifest:
            OpenPartyGump();
            break;
        case kWinPartyChat:
            OpenPartyChatGump();
            break;
        case kWinNecroSpellbook:
            RequestOpenSpellbook(2);
            break;
        case kWinPaladinSpellbook:
            RequestOpenSpellbook(3);
            break;
        case kWinCombatBook:
            CGumpManager::OpenGump(nullptr, 11010, nullptr, false, false);
            break;
        default:
            break;
    }
}

// The window "Minimize" and "Maximize" act on.
CGump* MinimizeTarget(int32_t window) {
    if (window == kWinMail) return CMessageListGump::Instance();
    if (window == kWinPartyChat) return CPartyChatGump::Instance();
    return FindMacroWindowGump(window);
}

void SendSpeechAction(const MacroAction& action, int32_t type) {
    std::u16string text = action.text;
    SendUnicodeSpeech(text.c_str(), static_cast<int32_t>(text.size()) + 1, type);
}

void RequestAllNames() {
    CPlayerMobile* player = Player();
    const int32_t left = GraphicManager::GetViewScrollX();
    const int32_t top = GraphicManager::GetViewScrollY();
    const int32_t right = left + GraphicManager::GetScreenWidth();
    const int32_t bottom = top + GraphicManager::GetScreenHeight();
    auto onScreen = [&](const CObj* o) {
        return o->rect.left <= right && o->rect.right >= left && o->rect.top <= bottom && o->rect.bottom >= top;
    };
    std::vector<uint32_t> serials;
    for (CMobile* m = WorldLists::mobiles.head; m != nullptr; m = m->mobNext) {
        if (m == player || m->graphic == 0 || (m->serverFlags & 0x80) != 0) continue;
        if (onScreen(m)) serials.push_back(m->serial);
    }
    for (CDynamicObj* d = WorldLists::dynamic.head; d != nullptr; d = d->dynNext)
        if (d->IsCorpse() && onScreen(d)) serials.push_back(d->serial);
    for (uint32_t serial : serials) SendPacketTo(&BuildSingleClick, serial);
}

void QuitYes(CGump* box) { LoginScreens::QuitWithSettingsUpload(box); }

void AnswerTarget(uint8_t type, uint32_t serial, uint16_t x, uint16_t y, uint16_t z, uint16_t graphic) {
    CApp::State& s = CApp::state();
    PacketBuffer msg;
    BuildTargetResponse(msg, type, s.targetRequestId, s.targetFlags, serial, x, y, z, graphic);
    SendPacket(msg);
}

void FinishTarget() {
    CApp::State& s = CApp::state();
    s.targetCallback = nullptr;
    CApp::EndTargeting();
    s.targetFlags = 0;
}

void ArmDisarm(int32_t hand) {
    MacroPlayback& p = M().playback;
    if (GetActionDelay() > 0) {
        SystemLine("You must wait to perform another action.");
        return;
    }
    SetActionDelay(kArmDisarmCoolDown);
    int32_t layer = 0;
    if (hand == 2)
        layer = 1;
    else if (hand == 1)
        layer = 2;
    else {
        SystemLine("You must select the right or left arm in the macro options.");
        return;
    }
    CPlayerMobile* player = Player();
    if (!player) return;
    uint32_t& remembered = p.rememberedWeapon[hand == 1 ? 0 : 1];
    CDynamicObj* held = GetLayerItem(player, layer);
    if (!held && remembered == 0) {
        SystemLine("You must first disarm a weapon in order to arm one.");
        return;
    }
    if (held) {
        const CDynamicObj* pack = GetLayerItem(player, CPaperdollGump::kBackpackLayer);
        if (!pack) return;
        PacketBuffer pick;
        BuildPickUpItem(pick, held->serial, 0);
        SendPacket(pick);
        PacketBuffer drop;
        BuildDropItem(drop, held->serial, 0xFFFF, 0xFFFF, 0, pack->serial);
        SendPacket(drop);
        remembered = held->serial;
        return;
    }
    PacketBuffer pick;
    BuildPickUpItem(pick, remembered, 0);
    SendPacket(pick);
    PacketBuffer equip;
    BuildEquipItem(equip, remembered, static_cast<uint8_t>(layer), player->serial);
    SendPacket(equip);
}

void TargetNext() {
    MacroPlayback& p = M().playback;
    CMobile* first = WorldLists::mobiles.head;
    if (!first) {
        SystemLine("There are no mobiles on screen to select.");
        return;
    }
    CMobile* chosen = first;
    if (p.targetNext != 0) {
        CMobile* current = nullptr;
        for (CMobile* m = first; m; m = m->mobNext)
            if (m->serial == p.targetNext) current = m;
        CMobile* after = current ? current->mobNext : first->mobNext;
        chosen = after ? after : first;
    }
    p.targetNext = chosen->serial;
    OpenLastTargetGump(chosen);
}

// The weapon abilities of the newer protocol form, else the wrestling requests.
bool PrimaryAbilityForm() { return IsNewerContent(); }

}  // namespace

// ---- tables and records ------------------------------------------------------------------

const char* MacroActionName(int32_t code) {
    return code >= 0 && code < kMacroActionNames ? kActions[code].name : "";
}
MacroArgKind MacroActionArgKind(int32_t code) {
    return code >= 0 && code < kMacroActionNames ? kActions[code].arg : MacroArgKind::None;
}
const char* MacroWindowName(int32_t window) {
    return window >= 0 && window < kMacroWindowCount ? kWindowNames[window] : "";
}
const char* MacroDirectionName(int32_t direction) {
    return direction >= 0 && direction < 8 ? kDirectionNames[direction] : "";
}

MacroList& Macros() { return M().macros; }
const KeyNameTable& KeyNames() { return M().keyNames; }

void FreeMacros() {
    M().macros.clear();
    M().bindings.clear();
    for (auto& name : M().keyNames) name.reset();
}

int32_t ScanCodeOfKeyName(const KeyNameTable& names, std::string_view name) {
    // An empty name (a missing line of "keynames.txt") names no key.
    if (name.empty()) return -1;
    for (int32_t i = 0; i < kKeyNameCount; ++i)
        if (names[i] && *names[i] == name) return i;
    return -1;
}

KeyNameTable LoadKeyNames() {
    KeyNameTable names;
    std::vector<uint8_t> bytes;
    if (!settings_io::Load(kKeyNamesFile, bytes)) return names;
    LineReader reader(bytes);
    for (int32_t i = 0; i < kKeyNameCount && !reader.AtEnd(); ++i) {
        std::vector<uint8_t> line = reader.Next();
        std::string name(line.begin(), line.end());
        if (const size_t zero = name.find('\0'); zero != std::string::npos) name.resize(zero);
        names[i] = name;
    }
    return names;
}

Macro MakeMacroForScanCode(int32_t scanCode, bool ctrl, bool alt, bool shift) {
    Macro m;
    m.virtualKey = VirtualKeyFromScanCode(scanCode);
    m.keyData = (scanCode & 0xff) << 16;
    m.ctrl = ctrl ? 1 : 0;
    m.alt = alt ? 1 : 0;
    m.shift = shift ? 1 : 0;
    return m;
}

std::string MacroKeyName(const Macro& macro, const KeyNameTable& names) {
    const int32_t code = macro.ScanCode();
    if (code < 0 || code >= kKeyNameCount || !names[code]) return {};
    return *names[code];
}

// ---- one action ----------------------------------------------------------------------------

bool ParseMacroAction(std::u16string_view line, MacroAction& action) {
    const std::vector<std::u16string_view> parts = SplitAtBlanks(line);
    if (parts.empty()) return false;
    const std::string name = Narrow(parts[0]);
    int32_t code = -1;
    if (name == "WresDisarm")
        code = kMacroPrimaryAbility;
    else if (name == "WresStun")
        code = kMacroSecondaryAbility;
    else
        for (int32_t i = 1; i < kMacroActionNames; ++i)
            if (name == kActions[i].name) code = i;
    if (code < 0) return false;

    MacroAction out;
    out.code = code;
    const std::u16string rest = JoinFrom(parts, 1);
    const std::string next = parts.size() > 1 ? Narrow(parts[1]) : std::string();
    switch (kActions[code].arg) {
        case MacroArgKind::Text:
            out.text = rest;
            break;
        case MacroArgKind::Direction:
            for (int32_t i = 0; i < 8; ++i)
                if (next == kDirectionNames[i]) out.number = i;
            break;
        case MacroArgKind::Window:
            if (next == "Spellbook")
                out.number = kWinMageSpellbook;
            else
                for (int32_t i = 0; i < kMacroWindowCount; ++i)
                    if (next == kWindowNames[i]) out.number = i;
            break;
        case MacroArgKind::Skill: {
            const std::string wanted = Narrow(rest);
            for (int32_t i = 0; i < SkillTable::kSkills; ++i)
                if (SkillTable::Name(i)[0] != 0 && wanted == SkillTable::Name(i)) out.number = i;
            break;
        }
        case MacroArgKind::Spell: {
            const std::string wanted = Narrow(rest);
            for (int32_t n = 0; n < GetSpellCount(); ++n) {
                const int32_t id = GetSpellIdByIndex(n);
                if (wanted == GetSpellName(id)) out.number = id;
            }
            break;
        }
        case MacroArgKind::Hand: {
            std::string lower = next;
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            out.number = lower == "lefthand" ? 1 : 2;
            break;
        }
        case MacroArgKind::None:
            break;
    }
    action = std::move(out);
    return true;
}

std::u16string FormatMacroAction(const MacroAction& action) {
    std::u16string out = Widen(MacroActionName(action.code));
    out.push_back(u' ');
    switch (MacroActionArgKind(action.code)) {
        case MacroArgKind::Text:
            out += action.text;
            break;
        case MacroArgKind::Direction:
            out += Widen(MacroDirectionName(action.number));
            break;
        case MacroArgKind::Window:
            out += Widen(MacroWindowName(action.number));
            break;
        case MacroArgKind::Skill:
            out += Widen(SkillTable::Name(action.number));
            break;
        case MacroArgKind::Spell:
            out += Widen(GetSpellName(action.number));
            break;
        case MacroArgKind::Hand:
            out += action.number == 1 ? u"LeftHand" : u"RightHand";
            break;
        case MacroArgKind::None:
            break;
    }
    return out;
}

// ---- the whole file --------------------------------------------------------------------------

MacroList ParseMacrosFile(std::span<const uint8_t> bytes, const KeyNameTable& names) {
    MacroList list;
    LineReader reader(bytes);
    while (!reader.AtEnd()) {
        const std::vector<uint8_t> keyLine = reader.Next();
        if (keyLine.empty()) continue;
        if (IsEndLine(keyLine)) continue;
        KeyLine key;
        int32_t scanCode = -1;
        if (ParseKeyLine(keyLine, key)) scanCode = ScanCodeOfKeyName(names, key.name);
        Macro* macro = nullptr;
        if (scanCode >= 0) {
            list.push_back(MakeMacroForScanCode(scanCode, key.flags[0], key.flags[1], key.flags[2]));
            macro = &list.back();
        }
        // The block's action lines up to its end line; a rejected line skips the rest.
        bool rejected = macro == nullptr;
        while (!reader.AtEnd()) {
            const std::vector<uint8_t> line = reader.Next();
            if (IsEndLine(line)) break;
            if (rejected) continue;
            MacroAction action;
            if (!ParseMacroAction(ActionTextOfLine(line), action)) {
                rejected = true;
                continue;
            }
            // Room for ten: further lines of the block are passed over.
            if (macro->actionCount < kMaxMacroActions) macro->actions[macro->actionCount++] = std::move(action);
        }
    }
    return list;
}

std::vector<uint8_t> FormatMacrosFile(const MacroList& macros, const KeyNameTable& names, int32_t* skipped) {
    std::vector<uint8_t> out;
    int32_t left = 0;
    for (const Macro& macro : macros) {
        const std::string name = MacroKeyName(macro, names);
        if (name.empty()) {
            ++left;
            continue;
        }
        char head[64];
        std::snprintf(head, sizeof head, " %d %d %d\r\n", macro.ctrl ? 1 : 0, macro.alt ? 1 : 0, macro.shift ? 1 : 0);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), head, head + std::strlen(head));
        const int32_t count = std::min(std::max(macro.actionCount, 0), kMaxMacroActions);
        for (int32_t i = 0; i < count; ++i) {
            out.push_back('+');
            size_t written = 0;
            for (char16_t c : FormatMacroAction(macro.actions[i])) {
                // A line carries 254 bytes; a character with a line-end or zero byte would
                // cut the line short when read back, so it is not written.
                const uint8_t lo = static_cast<uint8_t>(c & 0xff), hi = static_cast<uint8_t>(c >> 8);
                if (lo == '\r' || lo == '\n' || hi == '\r' || hi == '\n' || c == 0) continue;
                if (1 + written * 2 + 2 > kLineCarried - 1) break;
                out.push_back(lo);
                out.push_back(hi);
                ++written;
            }
            out.push_back('\r');
            out.push_back('\n');
        }
        const char* end = "########\r\n";
        out.insert(out.end(), end, end + std::strlen(end));
    }
    if (skipped) *skipped = left;
    return out;
}

std::string MacrosFilePath() { return CharacterCopyPath(kMacrosFile); }

int32_t CApp::LoadMacros() {
    MacroState& m = M();
    m.macros.clear();
    m.bindings.clear();
    if (SkillTable::IsLoaded()) LoadSkillNames();
    m.keyNames = LoadKeyNames();
    std::vector<uint8_t> bytes;
    bool loaded = false;
    if (HaveCharacterNames()) loaded = settings_io::Load(MacrosFilePath(), bytes);
    if (!loaded) loaded = settings_io::Load(kMacrosFile, bytes);
    if (!loaded) return 0;
    m.macros = ParseMacrosFile(bytes, m.keyNames);
    RebuildBindings();
    return 1;
}

bool CApp::SaveMacros() {
    MacroState& m = M();
    RebuildBindings();
    int32_t skipped = 0;
    const std::vector<uint8_t> bytes = FormatMacrosFile(m.macros, m.keyNames, &skipped);
    if (skipped > 0)
        QXReport::warning("CApp::SaveMacros: %d macro(s) bound to a key without a name in '%s' were not written.\n",
                          skipped, kKeyNamesFile);
    if (HaveCharacterNames()) {
        const std::string copy = MacrosFilePath();
        if (settings_io::FolderOfExists(copy) && settings_io::WriteAtomic(copy, bytes.data(), bytes.size()))
            return true;
    }
    if (settings_io::WriteAtomic(kMacrosFile, bytes.data(), bytes.size())) return true;
    QXReport::warning("CApp::SaveMacros: cannot open file '%s' for writing; the old file is kept.\n", kMacrosFile);
    return false;
}

// ---- playback ----------------------------------------------------------------------------------

void RunMacro(int32_t index) {
    MacroState& m = M();
    MacroPlayback& p = m.playback;
    if (p.playing) {
        p.delaying = false;
        p.waitCounter = 0;
        return;
    }
    if (index < 0 || static_cast<size_t>(index) >= m.macros.size()) return;
    p.current = index;
    p.nextAction = 0;
    p.failedTries = 0;
    p.playing = true;
    HiveEvents::Server()->PostEvent(24, "i", int32_t(index));
}

void StepMacro() {
    MacroState& m = M();
    MacroPlayback& p = m.playback;
    if (p.delaying) {
        if (++p.delayCounter > p.delayLength) {
            p.delayCounter = 0;
            p.delaying = false;
        }
        return;
    }
    if (!p.playing) return;
    if (p.current < 0 || static_cast<size_t>(p.current) >= m.macros.size()) {
        // The list changed under a playing macro (the options window replaced it).
        p.playing = false;
        return;
    }
    if (p.waitCounter != 0) {
        if (++p.waitCounter > kWaitGiveUp || CApp::IsTargeting()) p.waitCounter = 0;
        return;
    }
    // A copy: an action may reload the list (saving the desktop does not, but the options
    // window may).
    const Macro macro = m.macros[static_cast<size_t>(p.current)];
    if (p.nextAction < macro.actionCount) {
        if (RunMacroAction(macro, p.nextAction)) {
            ++p.nextAction;
        } else if (++p.failedTries > kFailedTryLimit) {
            p.playing = false;
            p.failedTries = 0;
            return;
        }
    }
    if (p.nextAction >= macro.actionCount) p.playing = false;
}

bool RunMacroAction(const Macro& macro, int32_t index) {
    if (index < 0 || index >= macro.actionCount || index >= kMaxMacroActions) return true;
    const MacroAction& action = macro.actions[static_cast<size_t>(index)];
    const int32_t code = action.code;
    if (code <= 0 || code >= kMacroActionNames) return true;
    CApp::State& s = CApp::state();
    if (kActions[code].needsWorld && !s.inWorld) return true;
    MacroPlayback& p = M().playback;
    CPlayerMobile* player = Player();
    switch (code) {
        case kMacroSay:
            SendSpeechAction(action, 0);
            break;
        case kMacroEmote:
            SendSpeechAction(action, 2);
            break;
        case kMacroWhisper:
            SendSpeechAction(action, 8);
            break;
        case kMacroYell:
            SendSpeechAction(action, 9);
            break;
        case kMacroWalk: {
            Movement::World& w = Movement::GetWorld();
            if (w.IsFollowing()) {
                w.ShowOverPlayer("Stopped following.", 0, 3);
                w.StopFollowing();
            }
            Movement::RequestStep(action.number, Movement::RunMode::ByMouse, Movement::StepKind::MayMove);
            break;
        }
        case kMacroWarPeace:
            CApp::SetWarMode(-1);
            break;
        case kMacroPaste:
            PasteClipboardText();
            break;
        case kMacroOpen:
            OpenMacroWindow(action.number);
            break;
        case kMacroClose:
            if (CGump* g = FindMacroWindowGump(action.number)) delete g;
            break;
        case kMacroMinimize:
            if (action.number == kWinConfiguration || action.number == kWinPartyManifest) {
                if (CGump* g = FindMacroWindowGump(action.number)) delete g;
            } else if (CGump* g = MinimizeTarget(action.number)) {
                g->Minimize();
            }
            break;
        case kMacroMaximize:
            if (action.number == kWinConfiguration || action.number == kWinPartyManifest)
                OpenMacroWindow(action.number);
            else if (CGump* g = MinimizeTarget(action.number))
                g->Restore();
            break;
        case kMacroOpenDoor:
            CApp::IssueTextCommand(0x58, "");
            break;
        case kMacroUseSkill:
            SendTextCommand(0x24, std::to_string(action.number) + " 0");
            break;
        case kMacroLastSkill:
            if (LastUsedSkill() != -1) SendTextCommand(0x24, std::to_string(LastUsedSkill()) + " 0");
            break;
        case kMacroCastSpell:
            CastSpell(action.number, 0, 0);
            break;
        case kMacroLastSpell:
            if (GetLastSpell() != -1) CastSpell(GetLastSpell(), 0, 0);
            break;
        case kMacroLastObject: {
            const uint32_t serial = CObjectManager::LastUsedSerial();
            if (serial != 0)
                if (CDynamicObj* o = CObjectManager::FindObject(serial)) CObjectManager::DoubleClick(o);
            break;
        }
        case kMacroBow:
            SendTextCommand(0xC7, "bow");
            break;
        case kMacroSalute:
            SendTextCommand(0xC7, "salute");
            break;
        case kMacroQuitGame:
            if (CGumpManager::GetModalGump() == nullptr) {
                auto* box = new CYesNoGump(kQuitPromptText, &QuitYes, &ButtonCallbacks::CloseAndDeleteGump);
                CGumpManager::AddGump(box, nullptr, 1);
            }
            break;
        case kMacroAllNames:
            RequestAllNames();
            break;
        case kMacroLastTarget: {
            if (!CApp::IsTargeting()) return false;
            const LastTargetRecord& t = s.lastTarget;
            const uint16_t x = static_cast<uint16_t>(t.position & 0xffff);
            const uint16_t y = static_cast<uint16_t>(t.position >> 16);
            const uint16_t z = static_cast<uint16_t>(t.z);
            if (t.kind == 1)
                AnswerTarget(0, t.serial, 0, 0, 0, 0);
            else if (t.kind == 2)
                AnswerTarget(1, 0, x, y, z, 0);
            else if (t.kind == 3)
                AnswerTarget(1, 0, x, y, z, t.graphic);
            FinishTarget();
            break;
        }
        case kMacroTargetSelf:
            if (CApp::IsTargeting() && player) {
                AnswerTarget(0, player->serial, static_cast<uint16_t>(player->x), static_cast<uint16_t>(player->y),
                             static_cast<uint16_t>(player->z), player->graphic);
                FinishTarget();
            }
            break;
        case kMacroArmDisarm:
            ArmDisarm(action.number);
            break;
        case kMacroWaitForTarget:
            p.waitCounter = 1;
            break;
        case kMacroTargetNext:
            TargetNext();
            break;
        case kMacroAttackLast:
            if (s.lastTarget.kind == 0 || s.lastTarget.serial == 0)
                SystemLine("You have no last target set.");
            else
                SendPacketTo(&BuildAttackRequest, s.lastTarget.serial);
            break;
        case kMacroDelay:
            p.delayLength = WideToInt(action.text.c_str());
            p.delayCounter = 0;
            p.delaying = true;
            break;
        case kMacroCircleTrans:
            Options().useCircleTrans = Options().useCircleTrans ? 0 : 1;
            InvalidateScreen();
            break;
        case kMacroCommand:
            break;
        case kMacroCloseGumps:
            CGumpManager::CloseClosableGumps();
            break;
        case kMacroAlwaysRun:
            Options().alwaysRun = Options().alwaysRun ? 0 : 1;
            SystemLine(Options().alwaysRun ? "Always Run is now on." : "Always Run is now off.");
            break;
        case kMacroSaveDesktop:
            DesktopLayout::SaveDesktop();
            SystemLine("Done saving desktop.");
            break;
        case kMacroKillGumpOpen:
            DesktopLayout::ClearReopenList();
            SystemLine("Cancelled opening containers.");
            break;
        case kMacroPrimaryAbility:
            if (PrimaryAbilityForm())
                SetWeaponAbility(GetCurrentPrimaryAbility());
            else
                SendWrestlingDisarmRequest();
            break;
        case kMacroSecondaryAbility:
            if (PrimaryAbilityForm())
                SetWeaponAbility(GetCurrentSecondaryAbility());
            else
                SendWrestlingStunRequest();
            break;
        case kMacroSetUpdateRange:
            SetUpdateRange(WideToInt(action.text.c_str()));
            break;
        case kMacroModifyUpdateRange:
            ModifyUpdateRange(WideToInt(action.text.c_str()));
            break;
        case kMacroIncreaseUpdateRange:
            IncreaseUpdateRange();
            break;
        case kMacroDecreaseUpdateRange:
            DecreaseUpdateRange();
            break;
        case kMacroMaxUpdateRange:
        case kMacroDefaultUpdateRange:
            SetUpdateRange(kMaxDefaultUpdateRange);
            break;
        case kMacroMinUpdateRange:
            MinUpdateRange();
            break;
        case kMacroUpdateRangeInfo:
            UpdateRangeInfo();
            break;
        case kMacroEnableRangeColor:
            EnableRangeColor();
            break;
        case kMacroDisableRangeColor:
            DisableRangeColor();
            break;
        case kMacroToggleRangeColor:
            ToggleRangeColor();
            break;
        default:
            break;
    }
    return true;
}

bool MacroPlaying() { return M().playback.playing; }

int32_t FindMacroForKey(int32_t virtualKey, bool ctrl, bool alt, bool shift) {
    const MacroList& list = M().macros;
    for (size_t i = 0; i < list.size(); ++i) {
        const Macro& m = list[i];
        if (m.virtualKey == virtualKey && (m.ctrl != 0) == ctrl && (m.alt != 0) == alt && (m.shift != 0) == shift)
            return static_cast<int32_t>(i);
    }
    return -1;
}

std::span<const MacroKeyBinding> MacroKeyBindings() {
    // The options window edits the list in place: the bindings follow it.
    RebuildBindings();
    return M().bindings;
}

void ExportMacros() {
    // Per macro: the modifiers in the order alt, ctrl, shift, the key data, the virtual key
    // and the action count; per action its code, number, two further values and its text in
    // UTF-8 (an empty text when it has none).
    CXDRWriteBuffer stream;
    std::vector<char> utf8;
    for (const Macro& m : M().macros) {
        // The count sent is the count of actions that follow, whatever the record claims.
        const int32_t count = std::clamp(m.actionCount, 0, kMaxMacroActions);
        stream.PushInt(m.alt).PushInt(m.ctrl).PushInt(m.shift).PushInt(m.keyData).PushInt(m.virtualKey).PushInt(count);
        for (int32_t i = 0; i < count; ++i) {
            const MacroAction& a = m.actions[static_cast<size_t>(i)];
            utf8.assign(a.text.size() * 3 + 1, '\0');
            WideToUtf8(utf8.data(), a.text.c_str(), static_cast<int32_t>(utf8.size()));
            stream.PushInt(a.code).PushInt(a.number).PushInt(a.extra1).PushInt(a.extra2).PushString(utf8.data());
        }
    }
    // One value of kind 2 holding the whole stream, in a list of one.
    std::vector<CEncodedValue> list(1);
    list[0].kind = 2;
    list[0].value.Append(stream.GetData(), static_cast<uint32_t>(stream.GetLength()));
    HiveEvents::Server()->PostValueList(12, &list);
}

const MacroPlayback& MacroPlaybackState() { return M().playback; }
void ResetMacroPlayback() { M().playback = MacroPlayback{}; }

LastActionState CurrentLastActions() {
    LastActionState out;
    out.lastObject = CObjectManager::LastUsedSerial();
    out.lastSpell = GetLastSpell();
    out.lastSkill = LastUsedSkill();
    const LastTargetRecord& t = CApp::state().lastTarget;
    out.targetKind = t.kind;
    out.targetSerial = t.serial;
    out.targetX = static_cast<int16_t>(t.position & 0xffff);
    out.targetY = static_cast<int16_t>(t.position >> 16);
    out.targetZ = static_cast<int16_t>(t.z);
    out.targetGraphic = t.graphic;
    return out;
}
