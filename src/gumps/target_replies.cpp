/*
 * Answers the server's questions: target answers, text prompt replies and name requests are built
 * into a packet buffer and sent at once. Target answers copy the id and flags of the shared
 * Targeting request, so each is sent before that request is cancelled and its flags zeroed. A
 * prompt waits in the single g_prompt from BeginTextPrompt until SendTextPromptReply resets it.
 */
#include "gumps/target_replies.h"

#include <string>
#include <string_view>

#include "core/app.h"
#include "core/translation_server.h"
#include "world/draw_item.h"
#include "gumps/gump_input.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "world/objects.h"
#include "gumps/upper_windows.h"
#include "world/targeting.h"

namespace {

TextPromptState g_prompt;

// Kind 0 names an object by its serial; kind 1 gives a place, with graphic 0 for land.
void SendTargetAnswer(uint8_t kind, uint32_t serial, uint16_t x, uint16_t y, uint16_t z, uint16_t graphic) {
    PacketBuffer msg;
    BuildTargetResponse(msg, kind, Targeting::Request().id, Targeting::Request().flags, serial, x, y, z, graphic);
    SendPacket(msg);
}

}  // namespace

// The callback form of SendTargetResponse (the target callback returns nothing).
void SendTargetResponseCallback(CDrawItem* picked) { SendTargetResponse(picked); }

TextPromptState& TextPrompt() { return g_prompt; }

void SendTextPromptReply(int32_t flag, const char16_t* text) {
    if (!g_prompt.pending) return;
    // A null text becomes an empty view, since a string view must not be built from a null
    // pointer.
    const std::u16string_view wide = text ? std::u16string_view(text) : std::u16string_view();
    PacketBuffer msg;
    if (g_prompt.unicode) {
        const char* language = LanguageTranslationServer::getUserLanguageCode();
        BuildUnicodePromptResponse(msg, g_prompt.serial, g_prompt.promptId, static_cast<uint32_t>(flag),
                                   language && *language ? language : "ENU", wide);
    } else {
        // The 8-bit form carries only the characters below 128.
        std::string narrow;
        for (char16_t c : wide)
            if (c < 128) narrow += static_cast<char>(c);
        BuildPromptResponse(msg, g_prompt.serial, g_prompt.promptId, static_cast<uint32_t>(flag), narrow);
    }
    SendPacket(msg);
    // Reset only after the send, because the builders read the serial and prompt id from here.
    g_prompt = TextPromptState{};
}

int32_t SendTargetResponse(CDrawItem* picked) {
    if (picked == nullptr) return 0;
    const uint16_t x = static_cast<uint16_t>(picked->x), y = static_cast<uint16_t>(picked->y);
    const uint16_t z = static_cast<uint16_t>(picked->z);
    // x fills the low 16 bits and y the high: x 1000 (0x03E8), y 2000 (0x07D0) give 0x07D003E8.
    const uint32_t position = uint32_t(x) | (uint32_t(y) << 16);
    if (picked->IsLand()) {
        Targeting::LastTarget() = LastTargetRecord{2, 0, position, picked->z, 0};
        SendTargetAnswer(1, 0, x, y, z, 0);
    } else if (picked->IsObject() && picked->IsDynamic()) {
        auto* object = static_cast<CDynamicObj*>(picked);
        if (!object->IsPlayer()) {
            // Compared before the serial is overwritten below; afterwards the two would always
            // match and the window would never open.
            if (object->IsMobile() && object->serial != Targeting::LastTarget().serial)
                PlayWindows::Current().OpenLastTargetWindow(object);
            Targeting::LastTarget().kind = 1;
            Targeting::LastTarget().serial = object->serial;
        }
        SendTargetAnswer(0, object->serial, x, y, z, object->graphic);
    } else if (picked->IsObject()) {
        auto* object = static_cast<CObj*>(picked);
        Targeting::LastTarget() = LastTargetRecord{3, 0, position, picked->z, object->graphic};
        SendTargetAnswer(1, 0, x, y, z, object->graphic);
    } else {
        // Leaves before the cleanup, so the request stays pending.
        return 0;
    }
    Targeting::SetReceiver(nullptr);
    Targeting::Cancel();
    Targeting::Request().flags = 0;
    return 1;
}

void SendTargetCancel() {
    // Serial 0 with both coordinates 0xFFFF stands for no pick.
    SendTargetAnswer(0, 0, 0xFFFF, 0xFFFF, 0, 0);
    Targeting::SetReceiver(nullptr);
    Targeting::Cancel();
    Targeting::Request().flags = 0;
    PendingPickControl = nullptr;
}

void SendNameRequest(uint32_t serial) {
    PacketBuffer msg;
    BuildNameRequest(msg, serial);
    SendPacket(msg);
}

// A newer prompt replaces the serial and id of one still waiting, without a reply to the old one.
void BeginTextPrompt(uint32_t serial, uint32_t promptId, bool unicode) {
    g_prompt.pending = true;
    g_prompt.serial = serial;
    g_prompt.promptId = promptId;
    // An 8-bit prompt leaves the flag as it is: an unanswered UTF-16 prompt keeps its form.
    if (unicode) g_prompt.unicode = true;
}
