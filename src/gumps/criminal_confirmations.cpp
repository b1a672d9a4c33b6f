/*
 * Opens the yes/no boxes for two questions and carries out the answer. Each asking function stores
 * its serial in a file-level variable before the box opens, and the Yes callback reads it back,
 * because a callback receives only the box. Each kind of question has a single slot, which holds
 * the serial asked about last.
 */
#include "gumps/criminal_confirmations.h"

#include "core/app.h"
#include "gumps/button_callbacks.h"
#include "gumps/gump_manager.h"
#include "gumps/yes_no_gump.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "gumps/target_replies.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/targeting.h"

namespace {

constexpr const char* kMayFlagCriminal = "This may flag you criminal!";
constexpr const char* kLowersNotoriety = "This will lower notoriety !";

uint32_t g_criminalActionSerial = 0;
uint32_t g_attackSerial = 0;

void Open(const char* text, ButtonCallback yes, ButtonCallback no) {
    auto* box = new CYesNoGump(text, yes, no);
    CGumpManager::AddGump(box, nullptr, 1);
}

}  // namespace

void ConfirmCriminalAction(uint32_t serial) {
    g_criminalActionSerial = serial;
    Open(kMayFlagCriminal, &ConfirmCriminalActionYes, &ConfirmCriminalActionNo);
}

void ConfirmCriminalActionYes(CGump* box) {
    // The object is looked up by serial only now, as it may have gone while the box was open; then
    // nothing is picked and the box just closes.
    if (CDynamicObj* object = CObjectManager::FindObject(g_criminalActionSerial)) Targeting::Pick(object);
    ButtonCallbacks::CloseAndDeleteGump(box);
}

void ConfirmCriminalActionNo(CGump* box) {
    SendTargetCancel();
    ButtonCallbacks::CloseAndDeleteGump(box);
}

void ConfirmAttack(uint32_t serial) {
    g_attackSerial = serial;
    Open(AttackWarningFlag() ? kMayFlagCriminal : kLowersNotoriety, &ConfirmAttackYes,
         &ButtonCallbacks::CloseAndDeleteGump);
}

void ConfirmAttackYes(CGump* box) {
    PacketBuffer msg;
    BuildAttackRequest(msg, g_attackSerial);
    SendPacket(msg);
    ButtonCallbacks::CloseAndDeleteGump(box);
}
