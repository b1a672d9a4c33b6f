/*
 * Plays macros by spreading their actions over the steps of the session tick. RunMacro only sets
 * up the state shared through P(); StepMacro then uses up a running delay, next a wait for the
 * target cursor, and otherwise hands one action to RunMacroAction. A true result moves on to the
 * next action, a false one leaves the same action in place for a later step. Delay and wait
 * actions block nothing themselves: they set counters that later steps work off. The last part
 * exports the list, gathers the "Last..." values and supplies skill and spell names for the macro
 * file.
 */
#include "app/macro_playback.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/hive_events.h"
#include "core/xdr_buffer.h"
#include "chat/messenger_windows.h"
#include "gumps/text_manager.h"
#include "app/app.h"
#include "core/app_tick.h"
#include "core/char_data.h"
#include "app/main_window.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/settings_io.h"
#include "core/wide_text.h"
#include "graphics/dirty_rects.h"
#include "graphics/graphic_tables.h"
#include "gumps/button_callbacks.h"
#include "windows/desktop_layout.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_host.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/party_gump.h"
#include "gumps/feature_flags.h"
#include "login/login_state.h"
#include "gumps/yes_no_gump.h"
#include "net/client_builders.h"
#include "net/general_info_messages.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "net/property_messages.h"
#include "net/speech_senders.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "windows/skill_gump.h"
#include "gumps/skill_table.h"
#include "windows/spellbook_gump.h"
#include "windows/target_gump.h"
#include "windows/weapon_ability.h"
#include "world/movement.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/spell_table.h"
#include "world/update_range.h"
#include "world/targeting.h"

namespace {

// Serves both the "maximum" and the "default" range action, so changing it changes both.
constexpr int32_t kMaxDefaultUpdateRange = 18;
// Counted in calls of StepMacro, not in time units.
constexpr int32_t kWaitGiveUp = 100;
// Failed tries are counted over a whole macro, not per action.
constexpr int32_t kFailedTryLimit = 10;
constexpr int32_t kArmDisarmCoolDown = 22;

// The one playback state, created on first use. ResetMacroPlayback assigns over it rather than
// replacing the object, so references taken from here stay valid.
MacroPlayback& P() {
    static MacroPlayback playback;
    return playback;
}

// ---- actions ----

CPlayerMobile* Player() { return CObjectManager::GetPlayer(); }

void SystemLine(const char* text) { TextManager::SystemMessage(0, 3, text); }

void SendTextCommand(uint8_t type, const std::string& text) {
    PacketBuffer msg;
    BuildTextCommand(msg, type, text);
    SendPacket(msg);
}

// Builds and sends a message that needs nothing but a serial; the builder is passed in, as
// RequestAllNames and the "attack last" action do.
void SendPacketTo(void (*build)(PacketBuffer&, uint32_t), uint32_t serial) {
    PacketBuffer msg;
    build(msg, serial);
    SendPacket(msg);
}

// Walks the gumps from the front and returns the first that fits, or null. The paperdoll, status
// and backpack cases also compare the owner's serial, so windows of other mobiles or containers
// are passed over; without a player or a backpack those cases match nothing.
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
            // The same book numbers that OpenMacroWindow passes to RequestOpenSpellbook: 1 mage, 2
            // necromancer, 3 paladin. Keep the two in step.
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
        default: return nullptr;
        }
    }
    return nullptr;
}

void OpenMacroWindow(int32_t window) {
    CPlayerMobile* player = Player();
    switch (window) {
    case kWinConfiguration: CGumpManager::OpenGump(nullptr, 5000, nullptr, false, false); break;
    case kWinPaperdoll: GetGumpHost().RequestOwnPaperdoll(); break;
    case kWinStatus:
        // Both the gump and the request need the player, so without one nothing is opened or sent.
        if (!player) break;
        CGumpManager::OpenGump(player, 8, nullptr, false, true);
        {
            PacketBuffer msg;
            BuildStatusRequest(msg, 4, player->serial);
            SendPacket(msg);
        }
        break;
    case kWinJournal: CGumpManager::OpenGump(nullptr, 7, nullptr, false, false); break;
    case kWinSkills: GetGumpHost().RequestSkills(); break;
    case kWinMageSpellbook: RequestOpenSpellbook(1); break;
    case kWinChat: ButtonCallbacks::OpenChat(nullptr); break;
    case kWinBackpack: GetGumpHost().OpenBackpack(); break;
    case kWinOverview: CGumpManager::OpenGump(nullptr, 5010, nullptr, false, false); break;
    case kWinMail: DesktopLayout::OpenMessageListGump(); break;
    case kWinPartyManifest: OpenPartyGump(); break;
    case kWinPartyChat: OpenPartyChatGump(); break;
    case kWinNecroSpellbook: RequestOpenSpellbook(2); break;
    case kWinPaladinSpellbook: RequestOpenSpellbook(3); break;
    case kWinCombatBook: CGumpManager::OpenGump(nullptr, 11010, nullptr, false, false); break;
    default: break;
    }
}

// The window "Minimize" and "Maximize" act on.
CGump* MinimizeTarget(int32_t window) {
    // Mail and party chat are taken straight from their instances. The search below has no case
    // for party chat and would return null for it.
    if (window == kWinMail) return CMessageListGump::Instance();
    if (window == kWinPartyChat) return CPartyChatGump::Instance();
    return FindMacroWindowGump(window);
}

void SendSpeechAction(const MacroAction& action, int32_t type) {
    std::u16string text = action.text;
    // The length includes the closing null: a text of 5 units is sent with length 6.
    SendUnicodeSpeech(text.c_str(), static_cast<int32_t>(text.size()) + 1, type);
}

// Asks for the names of the mobiles and corpses in view by sending a single click for each. The
// player, mobiles with graphic 0 and those with server flag 0x80 set are left out.
void RequestAllNames() {
    CPlayerMobile* player = Player();
    const int32_t left = GraphicManager::GetViewScrollX();
    const int32_t top = GraphicManager::GetViewScrollY();
    const int32_t right = left + GraphicManager::GetScreenWidth();
    const int32_t bottom = top + GraphicManager::GetScreenHeight();
    // The object rectangles are compared in scrolled view coordinates, which is why the scroll
    // offset is part of all four edges. Partial overlap is enough, and a rectangle that just
    // touches an edge counts as well.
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
    // Sending starts only after both lists have been walked, so no message goes out in the middle
    // of a walk.
    for (uint32_t serial : serials) SendPacketTo(&BuildSingleClick, serial);
}

void QuitYes(CGump* box) { LoginScreens::QuitWithSettingsUpload(box); }

// Replies to the open target request. The id and flags are read from that request, so this has to
// run before FinishTarget, which zeroes the flags.
void AnswerTarget(uint8_t type, uint32_t serial, uint16_t x, uint16_t y, uint16_t z, uint16_t graphic) {
    PacketBuffer msg;
    BuildTargetResponse(msg, type, Targeting::Request().id, Targeting::Request().flags, serial, x, y, z, graphic);
    SendPacket(msg);
}

// Ends the target cursor on the client's side after an answer was sent: drops the receiver,
// cancels the cursor and clears the request's flags.
void FinishTarget() {
    Targeting::SetReceiver(nullptr);
    Targeting::Cancel();
    Targeting::Request().flags = 0;
}

// Toggles one hand: a held item goes to the backpack and its serial is remembered, while an empty
// hand gets the remembered item back. Hand 1 uses layer 2 and slot 0, hand 2 uses layer 1 and slot
// 1. Other values only produce a message.
void ArmDisarm(int32_t hand) {
    MacroPlayback& p = P();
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
    // A reference into the playback state, so the assignment further down lasts until the next arm
    // action or a reset.
    uint32_t& remembered = p.rememberedWeapon[hand == 1 ? 0 : 1];
    CDynamicObj* held = GetLayerItem(player, layer);
    if (!held && remembered == 0) {
        SystemLine("You must first disarm a weapon in order to arm one.");
        return;
    }
    if (held) {
        const CDynamicObj* pack = GetLayerItem(player, CPaperdollGump::kBackpackLayer);
        // Without a backpack there is nowhere to put the item, so this returns before the pick-up
        // is sent; otherwise the item would be left picked up with no drop following.
        if (!pack) return;
        PacketBuffer pick;
        // The pick-up has to go out before the drop, since the drop places the item that was just
        // picked up. Neither answer is awaited.
        BuildPickUpItem(pick, held->serial, 0);
        SendPacket(pick);
        PacketBuffer drop;
        BuildDropItem(drop, held->serial, 0xFFFF, 0xFFFF, 0, pack->serial);
        SendPacket(drop);
        remembered = held->serial;
        return;
    }
    // Reached only with an empty hand and a remembered serial. The serial stays remembered after
    // arming, and whether the item still exists is not checked here.
    PacketBuffer pick;
    BuildPickUpItem(pick, remembered, 0);
    SendPacket(pick);
    PacketBuffer equip;
    BuildEquipItem(equip, remembered, static_cast<uint8_t>(layer), player->serial);
    SendPacket(equip);
}

// Steps through the mobile list by remembering the last chosen serial rather than a pointer, which
// could dangle once the mobile is gone. With mobiles A, B, C and nothing remembered the choices
// are A, B, C and then A again.
void TargetNext() {
    MacroPlayback& p = P();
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
        // A remembered serial that is no longer in the list counts as if the first mobile were the
        // current one, so the second is chosen. At the end of the list, or with a single mobile,
        // the choice falls back to the first.
        CMobile* after = current ? current->mobNext : first->mobNext;
        chosen = after ? after : first;
    }
    p.targetNext = chosen->serial;
    OpenLastTargetGump(chosen);
}

// The weapon abilities of the newer protocol form, else the wrestling requests.
bool PrimaryAbilityForm() { return IsNewerContent(); }

}  // namespace

int32_t CApp::LoadMacros() {
    // The skill names first: the "UseSkill" actions are read by name.
    if (SkillTable::IsLoaded()) LoadSkillNames();
    return LoadMacroList() ? 1 : 0;
}

bool CApp::SaveMacros() { return SaveMacroList(); }

// ---- playback ----------------------------------------------------------------------------------

void RunMacro(int32_t index) {
    const MacroList& macros = Macros();
    MacroPlayback& p = P();
    // While a macro plays, `index` is ignored: the call ends the delay or wait, so the next step
    // goes straight to the next action. The new macro is neither started nor queued.
    if (p.playing) {
        p.delaying = false;
        p.waitCounter = 0;
        return;
    }
    if (index < 0 || static_cast<size_t>(index) >= macros.size()) return;
    p.current = index;
    p.nextAction = 0;
    // Each macro gets its own tries: failures left over from an earlier macro must not stop
    // this one before its first retry.
    p.failedTries = 0;
    p.playing = true;
    HiveEvents::Server()->PostEvent(24, "i", int32_t(index));
}

// Each call does at most one thing: count a delay, count a wait, or run one action. A macro of
// three plain actions therefore takes three steps.
void StepMacro() {
    const MacroList& macros = Macros();
    MacroPlayback& p = P();
    // Checked before `playing`, because a delay that is the last action still runs out after the
    // macro has been marked as finished.
    if (p.delaying) {
        // With a length of 3 the counter goes 1, 2, 3 and the fourth step ends the delay. That
        // step returns too, so the next action runs on the fifth. A length of 0 still costs one
        // step.
        if (++p.delayCounter > p.delayLength) {
            p.delayCounter = 0;
            p.delaying = false;
        }
        return;
    }
    if (!p.playing) return;
    if (p.current < 0 || static_cast<size_t>(p.current) >= macros.size()) {
        // The list changed under a playing macro (the options window replaced it).
        p.playing = false;
        return;
    }
    if (p.waitCounter != 0) {
        // Zero means no wait, so a wait starts at 1. Without a cursor the count reaches 101 on the
        // hundredth step and the wait is dropped; the macro then goes on regardless. An active
        // cursor ends it at once, with the next action following one step later.
        if (++p.waitCounter > kWaitGiveUp || Targeting::Active()) p.waitCounter = 0;
        return;
    }
    // A copy: an action may reload the list (saving the desktop does not, but the options
    // window may).
    const Macro macro = macros[static_cast<size_t>(p.current)];
    if (p.nextAction < macro.actionCount) {
        if (RunMacroAction(macro, p.nextAction)) {
            ++p.nextAction;
        } else if (++p.failedTries > kFailedTryLimit) {
            // A success does not reset the count, so all actions of the macro share it. Ten
            // failures are each followed by another try on a later step; the eleventh stops the
            // macro.
            p.playing = false;
            p.failedTries = 0;
            return;
        }
    }
    // Done in the same step as the last action, so MacroPlaying is already false after it. A macro
    // without actions ends here on its first step.
    if (p.nextAction >= macro.actionCount) p.playing = false;
}

bool RunMacroAction(const Macro& macro, int32_t index) {
    // Anything that cannot be run reports true: a bad index, an unknown code, or an action that
    // needs the world while the player is not in it. False would make StepMacro spend tries on
    // something that may never succeed.
    if (index < 0 || index >= macro.actionCount || index >= kMaxMacroActions) return true;
    const MacroAction& action = macro.actions[static_cast<size_t>(index)];
    const int32_t code = action.code;
    if (code <= 0 || code >= kMacroActionNames) return true;
    if (MacroActionNeedsWorld(code) && !CApp::session().inWorld) return true;
    MacroPlayback& p = P();
    CPlayerMobile* player = Player();
    switch (code) {
    case kMacroSay: SendSpeechAction(action, 0); break;
    case kMacroEmote: SendSpeechAction(action, 2); break;
    case kMacroWhisper: SendSpeechAction(action, 8); break;
    case kMacroYell: SendSpeechAction(action, 9); break;
    case kMacroWalk: {
        // Following is stopped first, so the macro's step is not requested while the player still
        // follows someone.
        if (Movement::Surroundings::Current().IsFollowing()) {
            Movement::View::Current().ShowOverPlayer("Stopped following.", 0, 3);
            Movement::Surroundings::Current().StopFollowing();
        }
        Movement::RequestStep(action.number, Movement::RunMode::ByMouse, Movement::StepKind::MayMove);
        break;
    }
    case kMacroWarPeace: CAppCore::SetWarMode(-1); break;
    case kMacroPaste: PasteClipboardText(); break;
    case kMacroOpen: OpenMacroWindow(action.number); break;
    case kMacroClose:
        // The search has returned and its walk is over by now, so deleting the gump does not
        // disturb a walk in progress.
        if (CGump* g = FindMacroWindowGump(action.number)) delete g;
        break;
    case kMacroMinimize:
        // These two windows are closed instead of minimized, and "Maximize" correspondingly opens
        // them anew.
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
    case kMacroOpenDoor: CApp::IssueTextCommand(0x58, ""); break;
    case kMacroUseSkill: SendTextCommand(0x24, std::to_string(action.number) + " 0"); break;
    case kMacroLastSkill:
        // -1 means no skill was used yet; the action then does nothing but still counts as done.
        if (LastUsedSkill() != -1) SendTextCommand(0x24, std::to_string(LastUsedSkill()) + " 0");
        break;
    case kMacroCastSpell: CastSpell(action.number, 0, 0); break;
    case kMacroLastSpell:
        if (GetLastSpell() != -1) CastSpell(GetLastSpell(), 0, 0);
        break;
    case kMacroLastObject: {
        const uint32_t serial = CObjectManager::LastUsedSerial();
        if (serial != 0)
            if (CDynamicObj* o = CObjectManager::FindObject(serial)) CObjectManager::DoubleClick(o);
        break;
    }
    case kMacroBow: SendTextCommand(0xC7, "bow"); break;
    case kMacroSalute: SendTextCommand(0xC7, "salute"); break;
    case kMacroQuitGame:
        // The prompt is raised only when no modal gump is up, so repeating the macro does not
        // stack prompts.
        if (CGumpManager::GetModalGump() == nullptr) {
            auto* box = new CYesNoGump(kQuitPromptText, &QuitYes, &ButtonCallbacks::CloseAndDeleteGump);
            CGumpManager::AddGump(box, nullptr, 1);
        }
        break;
    case kMacroAllNames: RequestAllNames(); break;
    case kMacroLastTarget: {
        // The one action that asks to be retried: the server's cursor may not have arrived yet, so
        // StepMacro tries again on later steps up to its limit.
        if (!Targeting::Active()) return false;
        const LastTargetRecord& t = Targeting::LastTarget();
        // The position packs x in the low 16 bits and y in the high 16: 0x00640032 gives x 50 and
        // y 100.
        const uint16_t x = static_cast<uint16_t>(t.position & 0xffff);
        const uint16_t y = static_cast<uint16_t>(t.position >> 16);
        const uint16_t z = static_cast<uint16_t>(t.z);
        // An object is answered by its serial alone, with zero coordinates, so it is hit wherever
        // it is now. A location or static is answered by its recorded coordinates and serial 0.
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
        // Unlike "last target", this is not retried: without a cursor it is passed over, so a
        // macro that has to wait puts the wait action in front.
        if (Targeting::Active() && player) {
            AnswerTarget(0, player->serial, static_cast<uint16_t>(player->x), static_cast<uint16_t>(player->y),
                         static_cast<uint16_t>(player->z), player->graphic);
            FinishTarget();
        }
        break;
    case kMacroArmDisarm: ArmDisarm(action.number); break;
    // Any value but zero marks a wait. The action itself is done at once, and StepMacro counts
    // from here on the following steps.
    case kMacroWaitForTarget: p.waitCounter = 1; break;
    case kMacroTargetNext: TargetNext(); break;
    case kMacroAttackLast:
        if (Targeting::LastTarget().kind == 0 || Targeting::LastTarget().serial == 0)
            SystemLine("You have no last target set.");
        else
            SendPacketTo(&BuildAttackRequest, Targeting::LastTarget().serial);
        break;
    case kMacroDelay:
        // The length comes from the action's text, not its number, and is counted in playback
        // steps.
        p.delayLength = WideToInt(action.text.c_str());
        p.delayCounter = 0;
        p.delaying = true;
        break;
    case kMacroCircleTrans:
        Options().useCircleTrans = Options().useCircleTrans ? 0 : 1;
        // The option changes how the scene is drawn, so the whole screen is marked for redrawing.
        InvalidateScreen();
        break;
    case kMacroCommand: break;
    case kMacroCloseGumps: CGumpManager::CloseClosableGumps(); break;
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
            WeaponAbility::SetWeaponAbility(WeaponAbility::GetCurrentPrimaryAbility());
        else
            SendWrestlingDisarmRequest();
        break;
    case kMacroSecondaryAbility:
        if (PrimaryAbilityForm())
            WeaponAbility::SetWeaponAbility(WeaponAbility::GetCurrentSecondaryAbility());
        else
            SendWrestlingStunRequest();
        break;
    case kMacroSetUpdateRange: SetUpdateRange(WideToInt(action.text.c_str())); break;
    case kMacroModifyUpdateRange: ModifyUpdateRange(WideToInt(action.text.c_str())); break;
    case kMacroIncreaseUpdateRange: IncreaseUpdateRange(); break;
    case kMacroDecreaseUpdateRange: DecreaseUpdateRange(); break;
    case kMacroMaxUpdateRange:
    case kMacroDefaultUpdateRange: SetUpdateRange(kMaxDefaultUpdateRange); break;
    case kMacroMinUpdateRange: MinUpdateRange(); break;
    case kMacroUpdateRangeInfo: UpdateRangeInfo(); break;
    case kMacroEnableRangeColor: EnableRangeColor(); break;
    case kMacroDisableRangeColor: DisableRangeColor(); break;
    case kMacroToggleRangeColor: ToggleRangeColor(); break;
    default: break;
    }
    return true;
}

bool MacroPlaying() { return P().playing; }

void ExportMacros() {
    // Per macro: the modifiers in the order alt, ctrl, shift, the key data, the virtual key
    // and the action count; per action its code, number, two further values and its text in
    // UTF-8 (an empty text when it has none).
    CXDRWriteBuffer stream;
    std::vector<char> utf8;
    for (const Macro& m : Macros()) {
        // The count sent is the count of actions that follow, whatever the record claims.
        const int32_t count = std::clamp(m.actionCount, 0, kMaxMacroActions);
        stream.PushInt(m.alt).PushInt(m.ctrl).PushInt(m.shift).PushInt(m.keyData).PushInt(m.virtualKey).PushInt(count);
        for (int32_t i = 0; i < count; ++i) {
            const MacroAction& a = m.actions[static_cast<size_t>(i)];
            // One UTF-16 unit takes at most 3 bytes in UTF-8, and a surrogate pair takes 4 for its
            // two units. Three per unit plus the closing null is therefore enough: 5 units get 16
            // bytes. The buffer is reused from action to action.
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

const MacroPlayback& MacroPlaybackState() { return P(); }
// Also forgets the remembered weapons and the "target next" position. The last object, spell,
// skill and target belong to other modules and are not touched here.
void ResetMacroPlayback() { P() = MacroPlayback{}; }

// Takes a fresh copy on each call; later changes to the last values do not show in a state already
// returned.
LastActionState CurrentLastActions() {
    LastActionState out;
    out.lastObject = CObjectManager::LastUsedSerial();
    out.lastSpell = GetLastSpell();
    out.lastSkill = LastUsedSkill();
    const LastTargetRecord& t = Targeting::LastTarget();
    out.targetKind = t.kind;
    out.targetSerial = t.serial;
    // Unpacked as in the "last target" action, but into signed values: a half of 0xFFFF reads as
    // -1 here and as 65535 there.
    out.targetX = static_cast<int16_t>(t.position & 0xffff);
    out.targetY = static_cast<int16_t>(t.position >> 16);
    out.targetZ = static_cast<int16_t>(t.z);
    out.targetGraphic = t.graphic;
    return out;
}

// ---- the names the file is written with --------------------------------------------------

namespace {

// Forwards the name lookups of the macro file to the running client's tables. Skills are named
// directly by number from 0 to SkillCount, while spells go through SpellIdByIndex first, because
// SpellName expects an id and not a position.
class ClientMacroNames final : public MacroNameSource {
public:
    int32_t SkillCount() override { return SkillTable::kSkills; }
    std::string SkillName(int32_t skill) override { return SkillTable::Name(skill); }
    int32_t SpellCount() override { return GetSpellCount(); }
    int32_t SpellIdByIndex(int32_t n) override { return GetSpellIdByIndex(n); }
    std::string SpellName(int32_t id) override { return GetSpellName(id); }
};

}  // namespace

void InstallClientMacroNames() {
    // Static, so the object outlives this call and stays valid if the installed source is used
    // later.
    static ClientMacroNames names;
    MacroNameSource::Install(names);
}
