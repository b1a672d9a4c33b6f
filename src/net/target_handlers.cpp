/*
 * Turns the server's targeting, prompt, picker and name messages into client state or new gumps,
 * and sends the answers to targets and prompts. Each handler decodes its message into a local
 * first and, when that fails, only reports it. A target request is kept in CApp's state together
 * with a callback; the later pick or cancel sends the stored request id and flags back and ends
 * targeting. A text prompt is kept in g_prompt until SendTextPromptReply answers and resets it.
 * Pickers and queries go to the gump manager, and a name reply fills the control in
 * PendingPickControl.
 */
#include "net/target_handlers.h"
#include "windows/target_gump.h"

#include <algorithm>
#include <cstring>

#include "automation/hive_events.h"
#include "core/app.h"
#include "core/byte_reader.h"
#include "core/qx_report.h"
#include "core/translation_server.h"
#include "graphics/multi_preview.h"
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

namespace TargetMsg {
namespace {

// An 8-bit text of n bytes: up to its first zero byte, at most `keep` characters kept.
std::string Text(ByteReader& r, size_t n, size_t keep) {
    // The whole field of n bytes is read even when the text ends sooner, so the caller's next read
    // starts behind the field. A title of 100 bytes with no zero in it gives 79 characters at a
    // keep of 79. A field that runs past the message gives an empty text.
    std::span<const uint8_t> bytes;
    if (!r.tryReadBytes(n, bytes)) return {};
    std::string s;
    for (uint8_t b : bytes) {
        if (b == 0 || s.size() >= keep) break;
        s += static_cast<char>(b);
    }
    return s;
}

}  // namespace

bool DecodeTargetRequest(const uint8_t* msg, TargetRequest& out) {
    // The reads are not checked one by one; ok() at the end answers for them all. On false the
    // record may be partly filled, so callers must not use it.
    ByteReader r = PacketPayload(msg);
    out.kind = r.readU8();
    out.requestId = r.readU32BE();
    out.flags = r.readU8();
    return r.ok();
}

bool DecodeMultiPlacement(const uint8_t* msg, MultiPlacement& out) {
    ByteReader r = PacketPayload(msg);
    out.kind = r.readU8();
    out.requestId = r.readU32BE();
    // The 12 bytes still have to be passed over, or the multi id and the offsets would be read
    // from the wrong place.
    r.skip(12);  // read by the design, used by nothing
    out.multiId = r.readU16BE();
    out.xOffset = r.readU16BE();
    out.yOffset = r.readU16BE();
    out.zOffset = r.readU16BE();
    return r.ok();
}

bool DecodeListPlacement(const uint8_t* msg, ListPlacement& out) {
    ByteReader r = PacketPayload(msg);
    out.kind = r.readU8();
    out.requestId = r.readU32BE();
    out.xOffset = r.readU16BE();
    out.yOffset = r.readU16BE();
    out.zOffset = r.readU16BE();
    const uint16_t count = r.readU16BE();
    // Every component is five words: the count must fit the bytes left before anything is kept.
    if (!r.ok() || r.remaining() / 10 < count) return false;
    // With 45 bytes left, a count of 4 passes (45 / 10 is 4) and gives 20 values, while 5 is
    // refused. The check comes before the resize so that a false count cannot size the list, and
    // the loop below cannot run out of bytes.
    out.values.resize(size_t(count) * 5);
    for (int32_t& v : out.values) v = r.readU16BE();
    return r.ok();
}

bool DecodePrompt(const uint8_t* msg, Prompt& out) {
    ByteReader r = PacketPayload(msg);
    // Both prompt messages come through here; the id byte tells the form, and with it whether a
    // language field has to be skipped.
    out.unicode = msg[0] == 0xC2;
    out.serial = r.readU32BE();
    out.promptId = r.readU32BE();
    out.type = r.readU32BE();
    if (out.unicode) r.skip(4);  // language
    // The text that follows is not shown.
    return r.ok();
}

bool DecodePicker(const uint8_t* msg, Picker& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    out.menuId = r.readU16BE();
    const uint8_t titleLength = r.readU8();
    out.title = Text(r, titleLength, kPickerTitleMax);
    const uint8_t count = r.readU8();
    // Each entry takes at least five bytes.
    if (!r.ok() || r.remaining() / 5 < count) return false;
    // With 23 bytes left at most 4 entries pass the check, so the reserves stay within what the
    // message could hold. The three lists grow in step: index i is the same entry in each.
    out.graphics.reserve(count);
    out.hues.reserve(count);
    out.names.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        out.graphics.push_back(r.readU16BE());
        out.hues.push_back(r.readU16BE());
        const uint8_t nameLength = r.readU8();
        out.names.push_back(Text(r, nameLength, kPickerNameMax));
        // Five bytes per entry leaves the name's own characters out of account, so a name can
        // still run past the end; the loop stops at the first one that does.
        if (!r.ok()) return false;
    }
    return r.ok();
}

bool DecodeStringQuery(const uint8_t* msg, StringQuery& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    out.parentId = r.readU16BE();
    const uint16_t textLength = r.readU16BE();
    if (!r.ok() || textLength > r.remaining()) return false;
    // The keep limit equals the field length, so only a zero byte can shorten the text. cancelFlag
    // is read from behind the full field either way.
    out.text = Text(r, textLength, textLength);
    out.cancelFlag = r.readU8();
    out.style = r.readU8();
    out.limit = r.readU32BE();
    const uint16_t descriptionLength = r.readU16BE();
    if (!r.ok() || descriptionLength > r.remaining()) return false;
    out.description = Text(r, descriptionLength, descriptionLength);
    return r.ok();
}

bool DecodeHuePicker(const uint8_t* msg, HuePicker& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    out.value = r.readU16BE();
    out.graphic = r.readU16BE();
    return r.ok();
}

bool DecodeNameReply(const uint8_t* msg, std::string& name) {
    ByteReader r = PacketPayload(msg);
    r.readU32BE();  // serial, not used
    if (!r.ok()) return false;
    // Takes up to 30 bytes, or fewer when the message ends sooner: with 12 bytes left, 12 are
    // read, and a short reply is not malformed. Bytes beyond the 30 are ignored.
    name = Text(r, std::min(r.remaining(), kNameReplyMax), kNameReplyMax);
    return r.ok();
}

}  // namespace TargetMsg

namespace {

// Returns void so that a handler can report and leave in a single return statement.
void Dropped(const char* handler, const uint8_t* msg) {
    QXReport::warning("%s: malformed message 0x%02X (%u bytes); dropped\n", handler, msg[0], GetPacketLength(msg));
}

// There is room for one prompt: a second one arriving before the reply overwrites the serial and
// id, and only the newer can then be answered.
TextPromptState g_prompt;

// Takes the request id and flags from CApp's state, so it has to run before targetFlags is reset.
// Both callers send first and clear afterwards.
void SendTargetAnswer(uint8_t kind, uint32_t serial, uint16_t x, uint16_t y, uint16_t z, uint16_t graphic) {
    const CApp::State& s = CApp::state();
    PacketBuffer msg;
    BuildTargetResponse(msg, kind, s.targetRequestId, s.targetFlags, serial, x, y, z, graphic);
    SendPacket(msg);
}

// A request from the server: the target cursor goes up and the next pick answers it.
void BeginRequest(uint8_t kind, uint32_t requestId, uint8_t flags) {
    CApp::BeginTargeting();
    CApp::State& s = CApp::state();
    s.targetKind = kind;
    s.targetRequestId = requestId;
    s.targetFlags = flags;
    // This callback is what turns the next pick into an answer to the server. Answering and
    // cancelling both set it back to null.
    s.targetCallback = &SendTargetResponseCallback;
}

}  // namespace

// The callback form of SendTargetResponse (the target callback returns nothing).
void SendTargetResponseCallback(CDrawItem* picked) { SendTargetResponse(picked); }

TextPromptState& TextPrompt() { return g_prompt; }

void SendTextPromptReply(int32_t flag, const char16_t* text) {
    if (!g_prompt.pending) return;
    // A null text becomes an empty one, so a cancel needs no text.
    const std::u16string_view wide = text ? std::u16string_view(text) : std::u16string_view();
    PacketBuffer msg;
    if (g_prompt.unicode) {
        const char* language = LanguageTranslationServer::getUserLanguageCode();
        BuildUnicodePromptResponse(msg, g_prompt.serial, g_prompt.promptId, static_cast<uint32_t>(flag),
                                   language && *language ? language : "ENU", wide);
    } else {
        // The 8-bit form carries only the characters below 128.
        std::string narrow;
        // Characters from 128 up are left out, not replaced: "Zoë" goes out as "Zo".
        for (char16_t c : wide)
            if (c < 128) narrow += static_cast<char>(c);
        BuildPromptResponse(msg, g_prompt.serial, g_prompt.promptId, static_cast<uint32_t>(flag), narrow);
    }
    SendPacket(msg);
    // The reset also clears the unicode flag. BeginTextPrompt only ever sets that flag, so without
    // this a later 8-bit prompt would be answered in the UTF-16 form.
    g_prompt = TextPromptState{};
}

// Sorts the pick into land, dynamic object or other object. Dynamic objects are answered with kind
// 0 and their serial, the others with kind 1 and serial 0; position goes along in each case.
// Returns 1 once answered and targeting is over; an item of none of these sorts returns 0 and
// leaves the request pending, as null does.
int32_t SendTargetResponse(CDrawItem* picked) {
    if (picked == nullptr) return 0;
    CApp::State& s = CApp::state();
    const uint16_t x = static_cast<uint16_t>(picked->x), y = static_cast<uint16_t>(picked->y);
    // A negative height keeps its bits in the unsigned word: -5 goes out as 0xFFFB.
    const uint16_t z = static_cast<uint16_t>(picked->z);
    // x is the low word and y the high one: x 1000 (0x03E8) and y 2000 (0x07D0) give 0x07D003E8.
    const uint32_t position = uint32_t(x) | (uint32_t(y) << 16);
    if (picked->IsLand()) {
        s.lastTarget = LastTargetRecord{2, 0, position, picked->z, 0};
        SendTargetAnswer(1, 0, x, y, z, 0);
    } else if (picked->IsObject() && picked->IsDynamic()) {
        auto* object = static_cast<CDynamicObj*>(picked);
        // Picking the player's own object is answered like any other dynamic object, but it does
        // not replace the last target.
        if (!object->IsPlayer()) {
            // The comparison has to come before the new serial is stored; afterwards the two would
            // always match and the gump would never open. Only kind and serial are written below,
            // so the record's other fields keep their earlier values.
            if (object->IsMobile() && object->serial != s.lastTarget.serial) OpenLastTargetGump(object);
            s.lastTarget.kind = 1;
            s.lastTarget.serial = object->serial;
        }
        SendTargetAnswer(0, object->serial, x, y, z, object->graphic);
    } else if (picked->IsObject()) {
        auto* object = static_cast<CObj*>(picked);
        s.lastTarget = LastTargetRecord{3, 0, position, picked->z, object->graphic};
        SendTargetAnswer(1, 0, x, y, z, object->graphic);
    } else {
        return 0;
    }
    s.targetCallback = nullptr;
    CApp::EndTargeting();
    s.targetFlags = 0;
    return 1;
}

void SendTargetCancel() {
    // A serial of 0 with x and y at 0xFFFF stands for no pick. The request id and flags are still
    // the stored ones, so the flags are reset only afterwards.
    SendTargetAnswer(0, 0, 0xFFFF, 0xFFFF, 0, 0);
    CApp::State& s = CApp::state();
    s.targetCallback = nullptr;
    CApp::EndTargeting();
    s.targetFlags = 0;
    // An input control waiting for a player pick is let go as well, so a late name reply finds no
    // control to fill.
    PendingPickControl = nullptr;
}

void SendNameRequest(uint32_t serial) {
    PacketBuffer msg;
    BuildNameRequest(msg, serial);
    SendPacket(msg);
}

void HandleTargetRequest(const uint8_t* msg) {
    TargetMsg::TargetRequest t;
    if (!TargetMsg::DecodeTargetRequest(msg, t)) return Dropped("HandleTargetRequest", msg);
    if (t.flags == 3) {
        // The server withdraws its request: the answer carries what was stored, not this message's.
        SendTargetCancel();
        return;
    }
    BeginRequest(t.kind, t.requestId, t.flags);
    // The format text has one letter for each argument after it, so the two must change together.
    // The id is posted as signed: 0x80000000 and above arrive negative.
    CHiveHost::Instance().GetServer()->PostEvent(13, "iii", int32_t(t.kind), int32_t(t.requestId), int32_t(t.flags));
}

void HandleMultiPlacementTarget(const uint8_t* msg) {
    TargetMsg::MultiPlacement t;
    if (!TargetMsg::DecodeMultiPlacement(msg, t)) return Dropped("HandleMultiPlacementTarget", msg);
    // This message carries no flags, so the stored ones are handed back in; an answer or a cancel
    // has set them to 0. The argument is read before BeginTargeting runs.
    BeginRequest(t.kind, t.requestId, CApp::state().targetFlags);
    // The multi follows the cursor until the target is chosen or the request ends.
    if (CMultiPreview* preview = CMultiPreview::Instance())
        preview->LoadFromMulti(t.multiId, static_cast<int16_t>(t.xOffset), static_cast<int16_t>(t.yOffset),
                               static_cast<int16_t>(t.zOffset));
}

// Works as the multi placement does, but the preview's shape comes with the message: 20 values are
// passed as 4 components. The list belongs to the local record, so the pointer is good only during
// the call. Offsets become signed there, 0xFFFF being -1.
void HandleListPlacementTarget(const uint8_t* msg) {
    TargetMsg::ListPlacement t;
    if (!TargetMsg::DecodeListPlacement(msg, t)) return Dropped("HandleListPlacementTarget", msg);
    BeginRequest(t.kind, t.requestId, CApp::state().targetFlags);
    if (CMultiPreview* preview = CMultiPreview::Instance())
        preview->LoadFromList(static_cast<int32_t>(t.values.size() / 5), t.values.data(),
                              static_cast<int16_t>(t.xOffset), static_cast<int16_t>(t.yOffset),
                              static_cast<int16_t>(t.zOffset));
}

namespace {
// Shared by both prompt handlers; the name serves only the report of a malformed message.
void Prompt(const uint8_t* msg, const char* name) {
    TargetMsg::Prompt p;
    if (!TargetMsg::DecodePrompt(msg, p)) return Dropped(name, msg);
    BeginTextPrompt(p.serial, p.promptId, p.unicode);
}
}  // namespace

void BeginTextPrompt(uint32_t serial, uint32_t promptId, bool unicode) {
    g_prompt.pending = true;
    g_prompt.serial = serial;
    g_prompt.promptId = promptId;
    // An 8-bit prompt leaves the flag as it is: an unanswered UTF-16 prompt keeps its form.
    if (unicode) g_prompt.unicode = true;
}

void HandleTextPrompt(const uint8_t* msg) { Prompt(msg, "HandleTextPrompt"); }
void HandleUnicodeTextPrompt(const uint8_t* msg) { Prompt(msg, "HandleUnicodeTextPrompt"); }

void HandlePicker(const uint8_t* msg) {
    TargetMsg::Picker p;
    if (!TargetMsg::DecodePicker(msg, p)) return Dropped("HandlePicker", msg);
    CGump* picker = nullptr;
    // The first entry alone picks the gump. A nonzero graphic there opens the object picker, which
    // also gets the hues; a zero graphic or an empty list opens the string picker, which is made
    // modal.
    if (!p.graphics.empty() && p.graphics[0] != 0) {
        picker = new CObjPickerGump(0, 0, p.title, p.serial, p.menuId, p.graphics, p.hues, p.names);
        CGumpManager::AddGump(picker, nullptr, 1);
    } else {
        picker = new CStringPickerGump(p.title, p.serial, p.menuId, p.graphics, p.names);
        CGumpManager::AddGump(picker, nullptr, 1);
        CGumpManager::SetModalGump(picker);
    }
    // The entries travel as one text, a line each.
    const std::string entries = HiveEvents::JoinEntries(p.names);
    // Posted after the gump has been added, because the event carries a value for that gump. The
    // names go along with their count, in the order of the message.
    CHiveHost::Instance().GetServer()->PostEvent(21, "isiis", HiveEvents::GumpValue(picker), p.title.c_str(),
        int32_t(p.serial), int32_t(p.names.size()), entries.c_str());
}

void HandleStringQuery(const uint8_t* msg) {
    TargetMsg::StringQuery q;
    if (!TargetMsg::DecodeStringQuery(msg, q)) return Dropped("HandleStringQuery", msg);
    // The gump is handed to the gump manager and nothing here deletes it. It joins the manager
    // before it takes the focus.
    auto* query = new CStringQueryGump(q.serial, q.parentId, q.text, q.cancelFlag, q.style, q.limit, q.description);
    CGumpManager::AddGump(query, nullptr, 1);
    query->TakeFocus();
}

void HandleHuePicker(const uint8_t* msg) {
    TargetMsg::HuePicker h;
    if (!TargetMsg::DecodeHuePicker(msg, h)) return Dropped("HandleHuePicker", msg);
    // A repeated request for the same serial brings the open picker back onto the screen instead
    // of adding a second one. Only a picker with reply set counts as a match.
    GumpWalk walk(CGumpManager::GetFrontGump());
    while (CGump* g = walk.Next()) {
        auto* open = g->IsHuePicker() ? dynamic_cast<CHueGump*>(g) : nullptr;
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
    if (!TargetMsg::DecodeNameReply(msg, name)) return Dropped("HandleNameReply", msg);
    // The control may have closed between the name request and this reply, so the kept pointer is
    // checked with IsValid before it is used.
    CInputControlGump* control = PendingPickControl;
    if (control == nullptr || !CGump::IsValid(control, "target", __LINE__)) return;
    control->SetText(name.c_str());
    control->Redraw();
    // The pick is complete; left set, the pointer would let a later name reply overwrite the
    // control's text.
    PendingPickControl = nullptr;
}

void RegisterTargetHandlers() {
    PacketManager::RegisterHandler(0x6C, &HandleTargetRequest, "HandleTargetRequest");
    PacketManager::RegisterHandler(0x99, &HandleMultiPlacementTarget, "HandleMultiPlacementTarget");
    PacketManager::RegisterHandler(0xB4, &HandleListPlacementTarget, "HandleListPlacementTarget");
    PacketManager::RegisterHandler(0x9A, &HandleTextPrompt, "HandleTextPrompt");
    // DecodePrompt tests for this same id to tell the UTF-16 form, so the two must stay equal.
    PacketManager::RegisterHandler(0xC2, &HandleUnicodeTextPrompt, "HandleUnicodeTextPrompt");
    PacketManager::RegisterHandler(0x7C, &HandlePicker, "HandlePicker");
    PacketManager::RegisterHandler(0xAB, &HandleStringQuery, "HandleStringQuery");
    PacketManager::RegisterHandler(0x95, &HandleHuePicker, "HandleHuePicker");
    PacketManager::RegisterHandler(0x98, &HandleNameReply, "HandleNameReply");
}
