// The stubs of the global state and process entries (0-20, 53, 54, 57, 58, 147), the world
// object entries (21-52) and the object manager entries (59-65). Each row is its own stub:
// where two rows read the same kind of field of different classes, each reads its own.
#include <algorithm>
#include <cstring>

#include "audio/music_manager.h"
#include "automation/hive_stub.h"
#include "automation/hive_table.h"
#include "app/app.h"
#include "core/option_tables.h"
#include "gumps/bark_gump.h"
#include "gumps/gump_host.h"
#include "net/network.h"
#include "net/speech_senders.h"
#include "gumps/target_replies.h"
#include "platform/window.h"
#include "world/containers.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "gumps/overhead_text.h"
#include "world/tile_data.h"
#include "world/targeting.h"

namespace {

// The main window has no object of its own here; this stands for it in the handle registry.
const char kMainWindowIdentity = 0;

// Gives the 32-bit 1 or 0 for rows whose result is an int32_t. Rows with a one-byte result, such
// as entry 57, do their own conversion.
int32_t Truth(bool value) { return value ? 1 : 0; }

// A byte option as the one-byte result.
template <uint8_t OptionValues::*Field>
void OptionByte(CXDRBuffer* b) {
    // Field is a template argument, so the lambda needs no capture and each option gets a function
    // of its own whose address can go straight into the table. The option is read when the lambda
    // runs, not when the table is filled, so a changed setting shows in the next request.
    HiveProperty<uint8_t>(b, [] { return Options().*Field; });
}

// The serial and the 32-bit words of the world object rows.
using Obj = HiveObj<>;
using Dyn = HiveObj<CDynamicObj>;
using Box = HiveObj<CContainerObj>;
using Mob = HiveObj<CMobile>;

// Slots are written by number, so nothing checks that a number is free: a second assignment to the
// same slot silently replaces the first. Entry 147 sits apart from its neighbours here, so look
// for a free number across all the fill functions before adding a row.
void FillGlobalRows(HiveStub* rows) {
    rows[0] = [](CXDRBuffer* b) {
        // The cast up to CObj makes the player's handle through the same base type as the other
        // object rows, so it can be passed back as the target of an object entry.
        HiveProperty<uint32_t>(b, [] { return HiveHandleOf(static_cast<CObj*>(CObjectManager::GetPlayer())); });
    };
    rows[1] = [](CXDRBuffer* b) { HiveProperty<uint32_t>(b, [] { return Net().unencryptedAddress; }); };
    rows[2] = [](CXDRBuffer* b) { HiveProperty<int32_t>(b, [] { return Truth(CApp::session().inWorld); }); };
    rows[3] = [](CXDRBuffer* b) {
        HiveProperty<int32_t>(b, [] { return static_cast<int32_t>(qxp::ClientSize().width); });
    };
    rows[4] = [](CXDRBuffer* b) {
        HiveProperty<int32_t>(b, [] { return static_cast<int32_t>(qxp::ClientSize().height); });
    };
    // The stored byte goes out as it is. Nothing folds it to 0 or 1 as Truth does for the flag
    // rows.
    rows[5] = &OptionByte<&OptionValues::sound>;
    rows[6] = &OptionByte<&OptionValues::music>;
    rows[7] = &OptionByte<&OptionValues::footsteps>;
    rows[8] = &OptionByte<&OptionValues::reverseSpeakers>;
    // The volumes are 32-bit results, so they cannot go through OptionByte, which reads a uint8_t
    // member and answers with one byte.
    rows[9] = [](CXDRBuffer* b) { HiveProperty<int32_t>(b, [] { return Options().soundVol; }); };
    rows[10] = [](CXDRBuffer* b) { HiveProperty<int32_t>(b, [] { return Options().musicVol; }); };
    rows[11] = &OptionByte<&OptionValues::allowPathfind>;
    rows[12] = &OptionByte<&OptionValues::notorietyQuery>;
    // Only the block's handle goes back, and later requests name the block by it, as entry 42 does
    // for its two cells. The block belongs to the caller, who gives it back through entry 14.
    rows[13] = [](CXDRBuffer* b) {
        HiveCall<HiveBlockResult, HiveGlobal, uint32_t>(
            b, [](uint32_t size) { return HiveBlockResult{HiveBlocks::Allocate(size)}; });
    };
    // The number in HiveBlockArg is the smallest size the row accepts. Freeing needs no room in
    // the block, so 0 lets a block of any size through, while entry 42 asks for 4.
    rows[14] = [](CXDRBuffer* b) {
        HiveVoid<HiveGlobal, HiveBlockArg<0>>(b, [](HiveBlock block) { HiveBlocks::Free(block.handle); });
    };
    rows[15] = [](CXDRBuffer* b) { HiveVoid<HiveGlobal, uint32_t>(b, [](uint32_t code) { HiveExit(code); }); };
    rows[16] = [](CXDRBuffer* b) { HiveVoid(b, [] { GetGumpHost().RequestOwnPaperdoll(); }); };
    rows[17] = [](CXDRBuffer* b) {
        HiveVoid<HiveGlobal, int32_t>(b, [](int32_t flag) { CAppCore::SetWarMode(flag); });
    };
    // HiveGlobal fills the target place, so the object here is an ordinary argument and the lambda
    // gets it as a pointer. In the object rows the same Obj stands first, is the target, and
    // arrives as a reference.
    rows[18] = [](CXDRBuffer* b) { HiveVoid<HiveGlobal, Obj>(b, [](CObj* o) { SendTargetResponse(o); }); };
    rows[19] = [](CXDRBuffer* b) { HiveVoid(b, [] { Targeting::Cancel(); }); };
    rows[20] = [](CXDRBuffer* b) { HiveProperty<uint32_t>(b, [] { return 2u; }); };
    rows[53] = [](CXDRBuffer* b) {
        HiveVoid<HiveGlobal, const char*, int32_t, int32_t>(b, [](const char* text, int32_t length, int32_t type) {
            // The length is the server's word: never more than the text holds.
            const int32_t held = static_cast<int32_t>(std::strlen(text));
            // With the text "hello", held is 5: a length of 9 sends 5 characters, 4 sends 4, and
            // -3 sends 0. The lower bound matters as much as the upper one, since the length
            // arrives signed.
            SendSpeechNow(text, std::clamp(length, 0, held), type);
        });
    };
    rows[54] = [](CXDRBuffer* b) { HiveProperty<HiveTextResult>(b, [] { return CApp::state().characterName; }); };
    rows[57] = [](CXDRBuffer* b) { HiveCall<uint8_t>(b, [] { return static_cast<uint8_t>(IsConnected() ? 1 : 0); }); };
    rows[58] = [](CXDRBuffer* b) {
        // The registry is given the address of the constant, never its value. It has to remain one
        // object with static storage, so that each request names the window by the same address.
        HiveProperty<uint32_t>(b, [] { return HiveHandles::Of(&kMainWindowIdentity, HiveHandleKind::Window); });
    };
    rows[147] = [](CXDRBuffer* b) {
        HiveCall<uint16_t>(b, [] { return static_cast<uint16_t>(MusicManager::GetCurrentSong()); });
    };
}

// The first type after the result is the target and sets what the lambda may touch: Obj gives the
// common base, while Dyn, Box and Mob give the derived class whose fields the row reads. Widening
// a target to Obj would lose those members.
void FillObjectRows(HiveStub* rows) {
    rows[21] = [](CXDRBuffer* b) {
        HiveProperty<HiveLocation, Obj>(b, [](CObj& o) {
            // The casts keep the low 16 bits, so a negative coordinate wraps: a z of -5 leaves as
            // 65531. Entry 23 turns it back when a location comes in.
            return HiveLocation{static_cast<uint16_t>(o.x), static_cast<uint16_t>(o.y), static_cast<uint16_t>(o.z)};
        });
    };
    rows[22] = [](CXDRBuffer* b) { HiveCall<HiveTextResult, Obj>(b, [](CObj& o) { return o.GetTileName(); }); };
    rows[23] = [](CXDRBuffer* b) {
        HiveVoid<Obj, Box, HiveLocation>(b, [](CObj& o, CContainerObj* box, HiveLocation at) {
            // The location arrives unsigned and is made signed again here, undoing the wrap of
            // entry 21: 65531 becomes -5. Without the casts a height below zero would be placed as
            // a large positive one.
            PlaceInContainer(&o, box, static_cast<int16_t>(at.x), static_cast<int16_t>(at.y),
                             static_cast<int16_t>(at.z));
        });
    };
    rows[24] = [](CXDRBuffer* b) { HiveVoid<Obj>(b, [](CObj& o) { o.Unlink(); }); };
    rows[25] = [](CXDRBuffer* b) {
        HiveVoid<Dyn, Mob, int32_t>(b,
                                    [](CDynamicObj& o, CMobile* wearer, int32_t layer) { Equip(&o, wearer, layer); });
    };
    rows[26] = [](CXDRBuffer* b) { HiveCall<int32_t, Obj>(b, [](CObj& o) { return Truth(IsInRange(&o)); }); };
    rows[27] = [](CXDRBuffer* b) {
        HiveCall<int32_t, Obj, int32_t, int32_t>(b, [](CObj& o, int32_t x, int32_t y) { return Truth(o.IsAt(x, y)); });
    };
    rows[28] = [](CXDRBuffer* b) {
        HiveCall<uint32_t, Obj, const char*, int32_t, int32_t, HiveOptGump<>, int32_t>(
            b, [](CObj& o, const char* text, int32_t hue, int32_t font, CGump* parent, int32_t tag) {
                // Hue and font arrive as 32-bit numbers but only their low 16 bits are used, so a
                // hue of 0x10021 is shown as 0x0021. The parent is an optional argument; the
                // object itself is not.
                CBarkGump* shown = AddOverheadText(&o, text, static_cast<uint16_t>(hue), static_cast<uint16_t>(font),
                                                   parent, static_cast<uint32_t>(tag));
                // Cast up to CGump so that the bark gets a plain gump handle, which the gump
                // entries can then take as a target.
                return HiveHandleOf(static_cast<CGump*>(shown));
            });
    };
    rows[29] = [](CXDRBuffer* b) { HiveCall<int32_t, Obj>(b, [](CObj& o) { return Truth(o.IsMobile()); }); };
    rows[30] = [](CXDRBuffer* b) { HiveCall<int32_t, Obj>(b, [](CObj& o) { return Truth(o.IsContainer()); }); };
    rows[31] = [](CXDRBuffer* b) { HiveCall<int32_t, Obj>(b, [](CObj& o) { return CDrawItem::GetScreenX(&o); }); };
    rows[32] = [](CXDRBuffer* b) { HiveCall<int32_t, Obj>(b, [](CObj& o) { return CDrawItem::GetScreenY(&o); }); };
    rows[33] = [](CXDRBuffer* b) { HiveProperty<uint16_t, Obj>(b, [](CObj& o) { return o.graphic; }); };
    rows[34] = [](CXDRBuffer* b) { HiveProperty<uint16_t, Obj>(b, [](CObj& o) { return o.amount; }); };
    rows[35] = [](CXDRBuffer* b) { HiveProperty<uint16_t, Obj>(b, [](CObj& o) { return o.hue; }); };
    // Walking a container starts at its first item from entry 49 and goes on from item to item
    // here, or backwards through entry 37. Each step is a request of its own, so the list may have
    // changed since the step before.
    rows[36] = [](CXDRBuffer* b) {
        HiveProperty<uint32_t, Obj>(b, [](CObj& o) { return HiveHandleOf(o.contentsNext); });
    };
    rows[37] = [](CXDRBuffer* b) {
        HiveProperty<uint32_t, Obj>(b, [](CObj& o) { return HiveHandleOf(o.contentsPrev); });
    };
    rows[38] = [](CXDRBuffer* b) { HiveCall<int32_t, Obj>(b, [](CObj& o) { return Truth(o.IsDynamic()); }); };
    rows[39] = [](CXDRBuffer* b) { HiveCall<int32_t, Obj>(b, [](CObj& o) { return Truth(o.IsEquipped()); }); };
    rows[40] = [](CXDRBuffer* b) {
        HiveCall<int32_t, Obj, Obj>(b, [](CObj& o, CObj* container) { return Truth(o.IsInside(container)); });
    };
    rows[41] = [](CXDRBuffer* b) { HiveCall<int32_t, Obj>(b, [](CObj& o) { return Truth(o.IsMovable()); }); };
    rows[42] = [](CXDRBuffer* b) {
        // The two cells are blocks from entry 13 of at least a word each.
        HiveVoid<Dyn, HiveBlockArg<4>, HiveBlockArg<4>>(b, [](CDynamicObj& o, HiveBlock cellX, HiveBlock cellY) {
            int32_t x = 0;
            int32_t y = 0;
            // The anchor is two numbers and a void row has no result, so both go out through the
            // caller's blocks. The locals start at 0, so the cells get defined values whatever
            // GetScreenAnchor writes.
            o.GetScreenAnchor(&x, &y);
            // Copied as bytes because a block is raw memory with no int32_t type of its own. Each
            // copy is exactly the 4 bytes that HiveBlockArg<4> demands, in the machine's own byte
            // order.
            std::memcpy(cellX.data, &x, 4);
            std::memcpy(cellY.data, &y, 4);
        });
    };
    rows[43] = [](CXDRBuffer* b) { HiveVoid<Dyn>(b, [](CDynamicObj& o) { CObjectManager::SendUse(&o); }); };
    // The container is named by its serial, not by a handle as in entry 23. The target object is
    // decoded but not passed on: DropIntoObject works from the serial alone.
    rows[44] = [](CXDRBuffer* b) {
        HiveVoid<Dyn, uint32_t>(
            b, [](CDynamicObj&, uint32_t containerSerial) { CObjectManager::DropIntoObject(containerSerial); });
    };
    // The serial is the number that entry 64 turns back into a handle, so a caller can keep it and
    // look the object up again later.
    rows[45] = [](CXDRBuffer* b) { HiveProperty<uint32_t, Dyn>(b, [](CDynamicObj& o) { return o.serial; }); };
    rows[46] = [](CXDRBuffer* b) {
        HiveProperty<uint32_t, Dyn>(b, [](CDynamicObj& o) { return HiveHandleOf(o.container); });
    };
    rows[47] = [](CXDRBuffer* b) {
        HiveProperty<int32_t, Dyn>(b, [](CDynamicObj& o) { return static_cast<int32_t>(o.shopPrice); });
    };
    rows[48] = [](CXDRBuffer* b) {
        HiveProperty<HiveTextResult, Dyn>(b, [](CDynamicObj& o) { return o.shopDescription; });
    };
    rows[49] = [](CXDRBuffer* b) {
        HiveProperty<uint32_t, Box>(b, [](CContainerObj& o) { return HiveHandleOf(o.contents); });
    };
    rows[50] = [](CXDRBuffer* b) { HiveProperty<int32_t, Mob>(b, [](CMobile& m) { return m.warMode; }); };
    rows[51] = [](CXDRBuffer* b) { HiveCall<int32_t, Mob>(b, [](CMobile& m) { return Truth(m.IsDead()); }); };
    rows[52] = [](CXDRBuffer* b) {
        HiveCall<uint32_t, Mob, uint32_t>(b, [](CMobile& m, uint32_t layer) {
            // The layer is unsigned, so one comparison covers both ends: a caller's -1 arrives as
            // 4294967295, fails the test and is passed as -1, just like kLayers itself. The
            // highest index that goes through unchanged is kLayers - 1.
            return HiveHandleOf(
                static_cast<CObj*>(m.GetLayerItem(layer < CMobile::kLayers ? static_cast<int32_t>(layer) : -1)));
        });
    };
}

void FillManagerRows(HiveStub* rows) {
    rows[59] = [](CXDRBuffer* b) { HiveVoid<HiveGlobal, Obj>(b, [](CObj* o) { CObjectManager::DoubleClick(o); }); };
    rows[60] = [](CXDRBuffer* b) {
        HiveVoid<HiveGlobal, Obj, uint16_t>(b, [](CObj* o, uint16_t amount) { CObjectManager::GetObject(o, amount); });
    };
    // The spot query has no world answer to give: every x and y counts as a place the object
    // manager may use (nothing in the client restricts one), so the answer is 1 by design.
    // The arguments are still decoded, so a short request is refused like any other.
    rows[61] = [](CXDRBuffer* b) {
        HiveCall<int32_t, HiveGlobal, int32_t, int32_t>(b,
                                                        [](int32_t x, int32_t y) { return Truth(AlwaysTrue(x, y)); });
    };
    // Takes a graphic number rather than an object, so it can be asked without any object at hand.
    // Entry 30 asks the same kind of question of an existing object.
    rows[62] = [](CXDRBuffer* b) {
        HiveCall<int32_t, HiveGlobal, uint16_t>(b, [](uint16_t graphic) { return Truth(IsContainerGraphic(graphic)); });
    };
    rows[63] = [](CXDRBuffer* b) {
        HiveCall<int32_t, HiveGlobal, uint16_t>(b, [](uint16_t graphic) { return Truth(IsMapGraphic(graphic)); });
    };
    rows[64] = [](CXDRBuffer* b) {
        HiveCall<uint32_t, HiveGlobal, uint32_t>(
            b, [](uint32_t serial) { return HiveHandleOf(static_cast<CObj*>(CObjectManager::FindObject(serial))); });
    };
    // The head of the list is read at each request, so the handle names whichever object stands
    // first at that moment.
    rows[65] = [](CXDRBuffer* b) { HiveProperty<uint32_t>(b, [] { return HiveHandleOf(WorldLists::placed.head); }); };
}

}  // namespace

// The three groups write separate slots and read none, so their order is free. The array must
// reach at least slot 147 for this function, and slot 155 for the gump stubs that share the
// numbering. Slots of other groups are left as they were.
void FillHiveCoreStubs(HiveStub* rows) {
    FillGlobalRows(rows);
    FillObjectRows(rows);
    FillManagerRows(rows);
}
