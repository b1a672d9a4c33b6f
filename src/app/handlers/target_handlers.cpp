/*
 * Turns the server's questions into something the player can answer: a target cursor, a prompt on
 * the input line, a picker window or a text query. Each handler decodes its message into a local
 * record and leaves on failure before any shared state changes. The three target messages share
 * one request record and one reply callback, so a later request overwrites the earlier one.
 * Placement targets also load a preview that follows the cursor. The name reply works the other
 * way round and fills in the control that was waiting for it.
 */
#include "app/handlers/target_handlers.h"
#include "gumps/gump_event_value.h"
#include "net/dropped_message.h"
#include "windows/target_gump.h"

#include <algorithm>
#include <cstring>

#include "chat/input_window.h"
#include "core/hive_events.h"
#include "app/app.h"
#include "core/byte_reader.h"
#include "core/qx_report.h"
#include "core/translation_server.h"
#include "world/multi_preview.h"
#include "gumps/gump.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "gumps/hue_gump.h"
#include "gumps/picker_gumps.h"
#include "net/client_builders.h"
#include "net/message_length_table.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "net/packet_manager.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/targeting.h"

namespace {

// A request from the server: the target cursor goes up and the next pick answers it.
void BeginRequest(uint8_t kind, uint32_t requestId, uint8_t flags) {
    // Begin() comes first, so that whatever it does to the request, the three fields written after
    // it hold this message's values when the pick is answered.
    Targeting::Begin();
    TargetRequest& r = Targeting::Request();
    r.kind = kind;
    r.id = requestId;
    r.flags = flags;
    Targeting::SetReceiver(&SendTargetResponseCallback);
}

}  // namespace

void HandleTargetRequest(const uint8_t* msg) {
    TargetMsg::TargetRequest t;
    if (!TargetMsg::DecodeTargetRequest(msg, t)) return ReportDroppedMessage("HandleTargetRequest", msg);
    // Nothing of this message is stored and no event is posted.
    if (t.flags == 3) {
        // The server withdraws its request: the answer carries what was stored, not this message's.
        SendTargetCancel();
        return;
    }
    BeginRequest(t.kind, t.requestId, t.flags);
    HiveEvents::Server()->PostEvent(13, "iii", int32_t(t.kind), int32_t(t.requestId), int32_t(t.flags));
}

void HandleMultiPlacementTarget(const uint8_t* msg) {
    TargetMsg::MultiPlacement t;
    if (!TargetMsg::DecodeMultiPlacement(msg, t)) return ReportDroppedMessage("HandleMultiPlacementTarget", msg);
    // The flags already in the request are carried over. They are read as an argument, by value,
    // before BeginRequest runs Begin(), so that call cannot change what is passed.
    BeginRequest(t.kind, t.requestId, Targeting::Request().flags);
    // The multi follows the cursor until the target is chosen or the request ends.
    if (CMultiPreview* preview = CMultiPreview::Instance())
        preview->LoadFromMulti(t.multiId, static_cast<int16_t>(t.xOffset), static_cast<int16_t>(t.yOffset),
                               static_cast<int16_t>(t.zOffset));
}

void HandleListPlacementTarget(const uint8_t* msg) {
    TargetMsg::ListPlacement t;
    if (!TargetMsg::DecodeListPlacement(msg, t)) return ReportDroppedMessage("HandleListPlacementTarget", msg);
    BeginRequest(t.kind, t.requestId, Targeting::Request().flags);
    // The values form one flat run, five to an entry: 15 values make 3 entries, and the division
    // drops an incomplete last group. The casts make the offsets signed, so 0xFFFE becomes -2.
    if (CMultiPreview* preview = CMultiPreview::Instance())
        preview->LoadFromList(static_cast<int32_t>(t.values.size() / 5), t.values.data(),
                              static_cast<int16_t>(t.xOffset), static_cast<int16_t>(t.yOffset),
                              static_cast<int16_t>(t.zOffset));
}

namespace {
void Prompt(const uint8_t* msg, const char* name) {
    TargetMsg::Prompt p;
    if (!TargetMsg::DecodePrompt(msg, p)) return ReportDroppedMessage(name, msg);
    // The input line answers the prompt and shows its question while it waits.
    if (CInputWindow* line = GetInputWindow())
        line->BeginPrompt(p.serial, p.promptId, p.unicode, p.text);
    else
        BeginTextPrompt(p.serial, p.promptId, p.unicode);
}
}  // namespace

// Both prompts share one body. The separate entry points only give the report the right name, and
// p.unicode tells the two kinds apart from there on.
void HandleTextPrompt(const uint8_t* msg) { Prompt(msg, "HandleTextPrompt"); }
void HandleUnicodeTextPrompt(const uint8_t* msg) { Prompt(msg, "HandleUnicodeTextPrompt"); }

void HandlePicker(const uint8_t* msg) {
    TargetMsg::Picker p;
    if (!TargetMsg::DecodePicker(msg, p)) return ReportDroppedMessage("HandlePicker", msg);
    CGump* picker = nullptr;
    // The first graphic alone decides. Graphics {5, 0} open the object picker, while {0, 5} or an
    // empty list open the string picker. The empty test must come first, since graphics[0] does
    // not exist in an empty list.
    if (!p.graphics.empty() && p.graphics[0] != 0) {
        picker = new CObjPickerGump(0, 0, p.title, p.serial, p.menuId, p.graphics, p.hues, p.names);
        CGumpManager::AddGump(picker, nullptr, 1);
    } else {
        picker = new CStringPickerGump(p.title, p.serial, p.menuId, p.graphics, p.names);
        CGumpManager::AddGump(picker, nullptr, 1);
        // Only the string picker becomes the modal gump, which HandleDeath in the status handlers
        // deletes.
        CGumpManager::SetModalGump(picker);
    }
    // The entries travel as one text, a line each.
    const std::string entries = HiveEvents::JoinEntries(p.names);
    // The event carries the picker itself as its first value, so it is posted after the window has
    // been made and added.
    HiveEvents::Server()->PostEvent(21, "isiis", HiveEvents::GumpValue(picker), p.title.c_str(), int32_t(p.serial),
                                    int32_t(p.names.size()), entries.c_str());
}

void HandleStringQuery(const uint8_t* msg) {
    TargetMsg::StringQuery q;
    if (!TargetMsg::DecodeStringQuery(msg, q)) return ReportDroppedMessage("HandleStringQuery", msg);
    auto* query = new CStringQueryGump(q.serial, q.parentId, q.text, q.cancelFlag, q.style, q.limit, q.description);
    CGumpManager::AddGump(query, nullptr, 1);
    // Focus is taken once the gump is in the manager's list.
    query->TakeFocus();
}

void HandleHuePicker(const uint8_t* msg) {
    TargetMsg::HuePicker h;
    if (!TargetMsg::DecodeHuePicker(msg, h)) return ReportDroppedMessage("HandleHuePicker", msg);
    // A hue picker already open for the same serial is brought back onto the screen instead of
    // opening a second one. It keeps its own hue and graphic; this message's are dropped.
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next()) {
        auto* open = GumpCast<CHueGump>(g);
        // A hue gump with no reply set is passed over, even if its serial matches.
        if (open != nullptr && open->reply && open->RequestSerial() == h.serial) {
            g->ClampToScreen();
            return;
        }
    }
    auto* picker = new CHueGump(h.serial, h.value, h.graphic);
    picker->ClampToScreen();
    CGumpManager::AddGump(picker, nullptr, 1);
}

void HandleNameReply(const uint8_t* msg) {
    std::string name;
    if (!TargetMsg::DecodeNameReply(msg, name)) return ReportDroppedMessage("HandleNameReply", msg);
    CInputControlGump* control = PendingPickControl;
    // The control may have been deleted while the reply was on its way, so the pointer is checked
    // before its first use.
    if (control == nullptr || !CGump::IsValid(control, "target", __LINE__)) return;
    control->SetText(name.c_str());
    control->Redraw();
    // One reply completes one pick: with the pointer cleared, a further reply finds no control and
    // does nothing.
    PendingPickControl = nullptr;
}

void RegisterTargetHandlers() {
    PacketManager::RegisterHandler(0x6C, &HandleTargetRequest, "HandleTargetRequest");
    PacketManager::RegisterHandler(0x99, &HandleMultiPlacementTarget, "HandleMultiPlacementTarget");
    PacketManager::RegisterHandler(0xB4, &HandleListPlacementTarget, "HandleListPlacementTarget");
    PacketManager::RegisterHandler(0x9A, &HandleTextPrompt, "HandleTextPrompt");
    PacketManager::RegisterHandler(0xC2, &HandleUnicodeTextPrompt, "HandleUnicodeTextPrompt");
    PacketManager::RegisterHandler(0x7C, &HandlePicker, "HandlePicker");
    PacketManager::RegisterHandler(0xAB, &HandleStringQuery, "HandleStringQuery");
    PacketManager::RegisterHandler(0x95, &HandleHuePicker, "HandleHuePicker");
    PacketManager::RegisterHandler(0x98, &HandleNameReply, "HandleNameReply");
}
