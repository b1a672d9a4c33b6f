// Arbitrary payloads through the decoders of the world object, movement, status, general
// information, paperdoll, window, effect, light, weather, sound and music, choice (target,
// prompt, picker, query, hue, name), text, property list, encoded command and custom house
// messages. The first byte picks the message id (bits 0-6) and, for a fixed-length id, how it
// arrives (bit 7); the rest is the payload. A variable id carries it whole with its length in
// bytes 1-2. A fixed-length id gets it cut or padded to the id's length (bit 7 clear), or cut
// short and sent through the receive path (bit 7 set): the splitter must hold the short
// message back, and hand it to the decoder once, whole, when the rest arrives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "app/handlers/server_handlers.h"
#include "net/audio_messages.h"
#include "app/handlers/book_handlers.h"
#include "net/game_sock.h"
#include "net/network.h"
#include "net/packet_manager.h"
#include "gumps/profile_gump.h"
#include "app/handlers/custom_house_handler.h"
#include "app/handlers/effect_handlers.h"
#include "app/handlers/general_info_handlers.h"
#include "net/message_length_table.h"
#include "net/movement_messages.h"
#include "net/packet_buffer.h"
#include "app/handlers/paperdoll_handlers.h"
#include "net/property_messages.h"
#include "app/handlers/speech_handlers.h"
#include "net/status_messages.h"
#include "app/handlers/target_handlers.h"
#include "app/handlers/shop_handlers.h"
#include "app/handlers/trade_handlers.h"
#include "app/handlers/window_open_handlers.h"
#include "net/world_object_messages.h"

namespace {

// Order matters here: the low seven bits of an input's first byte, taken modulo the table's size,
// index this list, so moving or removing an entry changes which message a saved input reaches.
// With 71 entries, selectors 71 to 127 wrap round to 0 to 56, so the first 57 ids have two
// selectors each and the last 14 have one. Past 128 entries, the later ones could not be reached.
// An id added here also needs a case in Decode.
constexpr uint8_t kIds[] = {0x1A, 0x1D, 0x25, 0x3C, 0x27, 0x2E, 0x78, 0xD3, 0x89, 0xC4, 0xAF, 0x2F, 0x20, 0x21, 0x22,
                            0x77, 0xD2, 0x97, 0x38, 0x15, 0x30, 0x6E, 0x72, 0x11, 0x2D, 0xA1, 0xA2, 0xA3, 0x3A, 0x2C,
                            0x39, 0xAA, 0xBF, 0x88, 0x8B, 0x71, 0x54, 0x6D, 0x6C, 0x99, 0xB4, 0x9A, 0xC2, 0x7C, 0xAB,
                            0x95, 0x98, 0x23, 0x70, 0xC0, 0xC7, 0x7B, 0x4E, 0x4F, 0x65, 0x24, 0x1C, 0xAE, 0xC1, 0xCC,
                            0xD6, 0xD7, 0xD8, 0x6F, 0x74, 0x9E, 0x3B, 0x93, 0xD4, 0x66, 0xB8};

// Gets no size, only the start of the message with its id in byte 0, so a decoder's bounds can
// come only from bytes 1-2 for a variable id or from the id's fixed length. Callers must therefore
// pass a buffer that really holds that many bytes. Both routes end here: directly from the fuzz
// entry point, and through Dispatched when the message came by the socket.
void Decode(const uint8_t* msg) {
    switch (msg[0]) {
    case 0x1A: {
        WorldMsg::WorldItem r;
        (void)WorldMsg::DecodeWorldItem(msg, r);  // the reads matter; verdicts are dropped
        break;
    }
    case 0x1D: {
        // Left unset on purpose: the decoder may refuse the message without writing it, and
        // nothing reads it afterwards. The other plain integers in these cases work the same way.
        uint32_t s;
        (void)WorldMsg::DecodeDeleteObject(msg, s);
        break;
    }
    case 0x25: {
        WorldMsg::ContainerItem r;
        (void)WorldMsg::DecodeAddToContainer(msg, r);
        break;
    }
    case 0x3C: {
        // The list is local to the case, so entries decoded from one input never carry over into
        // the next.
        std::vector<WorldMsg::ContainerItem> r;
        (void)WorldMsg::DecodeContainerContents(msg, r);
        break;
    }
    case 0x74: {
        ShopMsg::ShopPrices r;
        (void)ShopMsg::DecodeShopPrices(msg, r);
        break;
    }
    case 0x9E: {
        ShopMsg::SellList r;
        (void)ShopMsg::DecodeSellList(msg, r);
        break;
    }
    case 0x3B: {
        ShopMsg::ShopEnded r;
        (void)ShopMsg::DecodeShopEnded(msg, r);
        break;
    }
    case 0x27: {
        uint8_t v;
        (void)WorldMsg::DecodePickUpRefused(msg, v);
        break;
    }
    case 0x2E: {
        WorldMsg::EquipItem r;
        (void)WorldMsg::DecodeEquipItem(msg, r);
        break;
    }
    // Two ids share one decoder and one record. The pointer passed on starts at the id byte, so
    // the decoder can still tell which of the two it was given.
    case 0x78:
    case 0xD3: {
        WorldMsg::MobileIncoming r;
        (void)WorldMsg::DecodeMobileIncoming(msg, r);
        break;
    }
    case 0x89: {
        WorldMsg::CorpseEquipment r;
        (void)WorldMsg::DecodeCorpseEquipment(msg, r);
        break;
    }
    case 0xC4: {
        uint32_t s;
        uint8_t f;
        (void)WorldMsg::DecodeSemiVisible(msg, s, f);
        break;
    }
    case 0xAF: {
        WorldMsg::DeathAnimation r;
        (void)WorldMsg::DecodeDeathAnimation(msg, r);
        break;
    }
    case 0x2F: {
        WorldMsg::FightReport r;
        (void)WorldMsg::DecodeFightReport(msg, r);
        break;
    }
    case 0x20: {
        MoveMsg::PlayerUpdate r;
        (void)MoveMsg::DecodePlayerUpdate(msg, r);
        break;
    }
    case 0x21: {
        MoveMsg::MoveReject r;
        (void)MoveMsg::DecodeMoveReject(msg, r);
        break;
    }
    case 0x22: {
        MoveMsg::MoveAck r;
        (void)MoveMsg::DecodeMoveAck(msg, r);
        break;
    }
    case 0x77:
    case 0xD2: {
        MoveMsg::MobileMoving r;
        (void)MoveMsg::DecodeMobileMoving(msg, r);
        break;
    }
    case 0x97: {
        uint8_t d;
        (void)MoveMsg::DecodeServerStep(msg, d);
        break;
    }
    case 0x38: {
        MoveMsg::Pathfind r;
        (void)MoveMsg::DecodePathfind(msg, r);
        break;
    }
    case 0x15: {
        MoveMsg::Follow r;
        (void)MoveMsg::DecodeFollow(msg, r);
        break;
    }
    case 0x30: {
        uint32_t s;
        (void)MoveMsg::DecodeSerial(msg, s);
        break;
    }
    case 0x6E: {
        MoveMsg::Animation r;
        (void)MoveMsg::DecodeAnimation(msg, r);
        break;
    }
    case 0x72: {
        MoveMsg::WarMode r;
        (void)MoveMsg::DecodeWarMode(msg, r);
        break;
    }
    case 0x11: {
        StatusMsg::MobileStatus r;
        (void)StatusMsg::DecodeMobileStatus(msg, r);
        break;
    }
    case 0x2D: {
        StatusMsg::Attributes r;
        (void)StatusMsg::DecodeAttributes(msg, r);
        break;
    }
    case 0xA1:
    case 0xA2:
    case 0xA3: {
        StatusMsg::StatPair r;
        (void)StatusMsg::DecodeStatPair(msg, r);
        break;
    }
    // Only the decoding is exercised here; writing the decoded values into the skill table is the
    // work of skills_fuzz.cpp.
    case 0x3A: {
        StatusMsg::Skills r;
        (void)StatusMsg::DecodeSkills(msg, r);
        break;
    }
    case 0x2C: {
        uint8_t a;
        (void)StatusMsg::DecodeDeath(msg, a);
        break;
    }
    case 0x39: {
        StatusMsg::GroupText r;
        (void)StatusMsg::DecodeGroupText(msg, r);
        break;
    }
    case 0xAA: {
        uint32_t s;
        (void)StatusMsg::DecodeCurrentOpponent(msg, s);
        break;
    }
    case 0xBF: {
        GeneralInfo::Record r;
        (void)GeneralInfo::Decode(msg, r);
        break;
    }
    case 0x88: {
        PaperdollMsg::OpenPaperdoll r;
        (void)PaperdollMsg::DecodeOpenPaperdoll(msg, r);
        break;
    }
    case 0x8B: {
        PaperdollMsg::Sign r;
        (void)PaperdollMsg::DecodeSign(msg, r);
        break;
    }
    case 0x71: {
        PaperdollMsg::BoardMessage r;
        (void)PaperdollMsg::DecodeBulletinBoard(msg, r);
        break;
    }
    case 0x54: {
        AudioMsg::Sound r;
        (void)AudioMsg::DecodeSound(msg, r);
        break;
    }
    case 0x6D: {
        uint16_t s;
        (void)AudioMsg::DecodeMusic(msg, s);
        break;
    }
    case 0x6C: {
        TargetMsg::TargetRequest r;
        (void)TargetMsg::DecodeTargetRequest(msg, r);
        break;
    }
    case 0x99: {
        TargetMsg::MultiPlacement r;
        (void)TargetMsg::DecodeMultiPlacement(msg, r);
        break;
    }
    case 0xB4: {
        TargetMsg::ListPlacement r;
        (void)TargetMsg::DecodeListPlacement(msg, r);
        break;
    }
    case 0x9A:
    case 0xC2: {
        TargetMsg::Prompt r;
        (void)TargetMsg::DecodePrompt(msg, r);
        break;
    }
    case 0x7C: {
        TargetMsg::Picker r;
        (void)TargetMsg::DecodePicker(msg, r);
        break;
    }
    case 0xAB: {
        TargetMsg::StringQuery r;
        (void)TargetMsg::DecodeStringQuery(msg, r);
        break;
    }
    case 0x95: {
        TargetMsg::HuePicker r;
        (void)TargetMsg::DecodeHuePicker(msg, r);
        break;
    }
    case 0x98: {
        std::string name;
        (void)TargetMsg::DecodeNameReply(msg, name);
        break;
    }
    case 0x23: {
        EffectMsg::DragEffect r;
        (void)EffectMsg::DecodeDragEffect(msg, r);
        break;
    }
    case 0x70: {
        EffectMsg::GraphicEffect r;
        (void)EffectMsg::DecodeGraphicEffect(msg, r);
        break;
    }
    // Fills the same record type as 0x70 and 0xC7, but each of the three ids goes through a
    // decoder of its own, so all three need their own case.
    case 0xC0: {
        EffectMsg::GraphicEffect r;
        (void)EffectMsg::DecodeHuedEffect(msg, r);
        break;
    }
    case 0xC7: {
        EffectMsg::GraphicEffect r;
        (void)EffectMsg::DecodeParticleEffect(msg, r);
        break;
    }
    case 0x7B: {
        uint8_t f;
        (void)EffectMsg::DecodeSequence(msg, f);
        break;
    }
    case 0x4E: {
        EffectMsg::PersonalLight r;
        (void)EffectMsg::DecodePersonalLight(msg, r);
        break;
    }
    case 0x4F: {
        uint8_t l;
        (void)EffectMsg::DecodeOverallLight(msg, l);
        break;
    }
    case 0x65: {
        EffectMsg::Weather r;
        (void)EffectMsg::DecodeWeather(msg, r);
        break;
    }
    case 0x24: {
        WindowMsg::OpenGump r;
        (void)WindowMsg::DecodeOpenGump(msg, r);
        break;
    }
    case 0x6F: {
        TradeMsg::SecureTrade r;
        (void)TradeMsg::DecodeSecureTrade(msg, r);
        break;
    }
    case 0x93: {
        BookMsg::Header r;
        (void)BookMsg::DecodeHeader(msg, r);
        break;
    }
    // Shares the header record with 0x93, but this id has a separate decoder and so cannot be
    // folded into that case.
    case 0xD4: {
        BookMsg::Header r;
        (void)BookMsg::DecodeHeaderVariable(msg, r);
        break;
    }
    case 0x66: {
        BookMsg::Pages r;
        (void)BookMsg::DecodePages(msg, r);
        break;
    }
    case 0xB8: {
        ProfileMsg::Profile r;
        (void)ProfileMsg::DecodeProfile(msg, r);
        break;
    }
    case 0x1C: {
        Speech::SpeechRecord r;
        (void)Speech::DecodeAsciiSpeech(msg, r);
        break;
    }
    case 0xAE: {
        Speech::SpeechRecord r;
        (void)Speech::DecodeUnicodeSpeech(msg, r);
        break;
    }
    case 0xC1: {
        Speech::SpeechRecord r;
        // The verdict counts here, unlike in most cases: the text is built only from a record the
        // decoder accepted, since a refused one may be partly filled. The second argument is false
        // for this message and true for 0xCC, the form that carries an affix.
        if (Speech::DecodeLocalizedMessage(msg, r)) Speech::LocalizedText(r, false);
        break;
    }
    case 0xCC: {
        Speech::SpeechRecord r;
        if (Speech::DecodeLocalizedAffixMessage(msg, r)) Speech::LocalizedText(r, true);
        break;
    }
    case 0xD6: {
        PropertyListRecord r;
        (void)DecodePropertyList(msg, r);
        break;
    }
    case 0xD7: {
        ByteReader r = PacketPayload(msg);
        // Four bytes of serial and two of command come before the encoded values. Without the
        // skip, those six bytes would be read as the start of the list.
        r.skip(6);  // serial and command
        std::vector<CEncodedValue> list;
        ReadEncodedValues(r, list);
        break;
    }
    case 0xD8: {
        // A box as large as a house's, so the grid planes walk far.
        CustomHouse::Decoded r;
        (void)CustomHouse::Decode(msg, CustomHouse::Box{-12, -12, 12, 12}, r);
        break;
    }
    // Reached only by an id that is in kIds but has no case above. Such an input passes without
    // testing anything, so a forgotten case gives no sign of itself.
    default: break;
    }
}

// Counts the messages that the receive path has handed to Dispatched. It outlives a single input,
// so ArrivesShort sets it to zero before it relies on it.
int g_dispatched = 0;

// Stands in for the client's handler on every id in kIds: it records the delivery, then decodes
// the bytes as the direct route does. The count goes up before decoding, so it tells of deliveries
// and not of accepted messages.
void Dispatched(const uint8_t* msg) {
    ++g_dispatched;
    Decode(msg);
}

// The order is needed: the packet manager is started first, then the client's own handlers are
// registered, and the counting handler goes in last so that it is the one called for the ids in
// kIds. If the client's handlers were registered last, g_dispatched could stay at zero and
// ArrivesShort would abort on a message that was delivered properly.
bool Setup() {
    PacketManager::startup();
    RegisterServerMessageHandlers();
    for (uint8_t id : kIds) PacketManager::RegisterHandler(id, &Dispatched, "fuzz");
    return true;
}

// A fixed-length message whose bytes come in two receives, the first cut short.
void ArrivesShort(uint8_t id, const uint8_t* data, size_t size) {
    // Only fixed-length ids may come here, because the length is taken from the id alone and bytes
    // 1-2 are treated as ordinary payload.
    const uint16_t length = GetMessageLength(id);
    std::vector<uint8_t> msg(1, id);
    // At most length - 2 payload bytes follow the id, so the first receive is at least one byte
    // short. For a length of 7 and 20 bytes of input, 5 are taken and the cut falls at 6, leaving
    // one byte to come; with no input the first receive is the id alone. The subtraction is
    // unsigned and would wrap to a huge number for a length below 2, hence the test.
    msg.insert(msg.end(), data, data + std::min<size_t>(size, length > 1 ? length - 2u : 0u));
    const size_t cut = msg.size();
    // The cut is noted before this resize, so everything from the cut onward is zeros: the second
    // receive holds only padding, never input bytes.
    msg.resize(length, 0);
    CGameSock sock;
    Net().mainConnection = &sock;
    sock.SetGamePhase(false);
    g_dispatched = 0;
    // The socket must take the whole piece; if it took only part, the dispatch counts checked
    // below would say nothing about the splitter.
    if (sock.InjectReceived(msg.data(), cut) != cut) std::abort();
    sock.ProcessReceived();
    if (g_dispatched != 0) std::abort();  // a short message reached a decoder
    if (sock.InjectReceived(msg.data() + cut, length - cut) != length - cut) std::abort();
    sock.ProcessReceived();
    // Zero dispatches would mean the completed message was still held back, and more than one that
    // it was delivered twice or that its bytes were split wrongly. A close would mean the socket
    // took a correct message for a broken stream.
    if (g_dispatched != 1 || sock.closeCount() != 0) std::abort();
    // The socket lives on this function's stack, so the global network state must let go of it
    // before the return; otherwise the next input could follow a pointer to a dead object.
    Net().mainConnection = nullptr;
    Net().current = nullptr;
    Net().dispatching = nullptr;
}

}  // namespace

// The set-up runs before the first input, so its cost never counts against an input's time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The upper limit keeps the 16-bit length of a variable message from overflowing: 60000 bytes
    // of input give a length of 60002, well under 65535. The lower one guarantees the selector
    // byte.
    if (size < 1 || size > 60000) return 0;
    // sizeof gives the number of entries only because each is one byte wide; with a wider element
    // type the index could run past the table.
    const uint8_t id = kIds[(data[0] & 0x7F) % sizeof kIds];
    // Bit 7 has no effect on a variable-length id, which goes straight to the decoder either way.
    if ((data[0] & 0x80) && !IsVariableLengthId(id)) {
        ArrivesShort(id, data + 1, size - 1);
        return 0;
    }
    std::vector<uint8_t> msg;
    msg.push_back(id);
    if (IsVariableLengthId(id)) {
        // The selector byte is not payload, while the id and the two length bytes count towards
        // the length. Five bytes of input make a message of 7: three of header and four of
        // payload. One byte of input gives the shortest message, a bare header of length 3.
        const uint16_t length = static_cast<uint16_t>(size - 1 + 3);
        msg.resize(3);
        // Copied in host byte order, the order in which the decoders find the length once a
        // message has been received.
        std::memcpy(msg.data() + 1, &length, 2);
        msg.insert(msg.end(), data + 1, data + size);
    } else {
        const uint16_t length = GetMessageLength(id);
        msg.insert(msg.end(), data + 1, data + size);
        // All the input is appended first and this one call then cuts or pads it. For a length of
        // 7, an input of 4 bytes gives the id, three payload bytes and three zeros, while a longer
        // input loses everything past byte 6.
        msg.resize(length, 0);
    }
    Decode(msg.data());
    return 0;
}
