/*
 * Runs a small game server on the loopback address: a login listener, a game listener and a UDP
 * echo socket, all served from Step. A client logs in on the first listener, is given the game
 * port and a relay key, and comes back on the second, where playing or creating a character calls
 * EnterWorld. That builds the peer's world and view; from then on Send passes messages through the
 * view. Handle answers one client message at a time. The Request functions only queue work for the
 * next Step, and getters copy shared state under a mutex, so other threads need not touch the
 * peers.
 */
#include "testshard/test_shard.h"
#include "testshard/shard_create.h"
#include "testshard/shard_crowd.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "mkdata/anim_ids.h"
#include "mkdata/graphics_ids.h"
#include "net/message_length_table.h"
#include "testshard/shard_board.h"
#include "testshard/shard_books.h"
#include "testshard/shard_dialog.h"
#include "testshard/shard_edit.h"
#include "testshard/shard_foreign_speech.h"
#include "testshard/shard_maps_tips.h"
#include "testshard/shard_message.h"
#include "testshard/shard_house_design.h"
#include "testshard/shard_multis.h"
#include "testshard/shard_paperdoll.h"
#include "testshard/shard_party.h"
#include "testshard/shard_props.h"
#include "testshard/shard_itemprops.h"
#include "testshard/shard_help.h"
#include "testshard/shard_skills.h"
#include "testshard/shard_speech.h"
#include "testshard/shard_view.h"
#include "testshard/shard_world.h"

namespace testshard {

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
constexpr uint8_t kLoginKey = 0x5A;
// Accept reads the seed on the thread that runs Step, so this wait also holds up the peers already
// connected.
constexpr uint32_t kSeedWaitMs = 2000;
// 1 byte of id, 4 of relay key, 30 of account and 30 of password: the fields that Handle reads for
// 0x91.
constexpr size_t kGameLoginLength = 65;  // carries both client transforms (see ShardPeer)

// A fixed text field of a client message.
std::string FieldText(const std::vector<uint8_t>& msg, size_t at, size_t width) {
    // Ends at the first zero byte, at the field's width or at the end of the message. A name that
    // fills its field needs no terminator, and a message cut short gives a shorter text.
    std::string s;
    for (size_t i = at; i < at + width && i < msg.size() && msg[i]; ++i) s += static_cast<char>(msg[i]);
    return s;
}

// A printable copy of a name for the log: no control characters, bounded.
std::string Printable(const std::string& s, size_t limit = 32) {
    std::string out;
    // Bytes from 0x80 up become '?' whether char is signed or not: signed they are negative and
    // fail the first test, unsigned they fail the second.
    for (char c : s.substr(0, limit)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
    return out;
}

// The text of a client's speech, as 8-bit text (other characters become '?'): 0x03 carries it
// as 8-bit text after type, hue and font; 0xAD after the language as UTF-16 (big-endian), or,
// when its type has the keyword bits, after the packed 12-bit keyword list as 8-bit text.
std::string SpeechText(const std::vector<uint8_t>& msg) {
    std::string text;
    // Where the text of 0x03 begins: id 1, length 2, type 1, hue 2 and font 2. The language adds 4
    // bytes in 0xAD, which makes 12.
    size_t at = 8;
    bool wide = false;
    if (msg[0] == 0xAD) {
        at = 12;
        wide = true;
        if (msg.size() > 3 && (msg[3] & 0xC0)) {
            if (at + 2 > msg.size()) return text;
            // The top 12 bits hold the number of keywords, and the count itself takes one 12-bit
            // place in the list. Rounded up to whole bytes, one keyword takes (24 + 7) / 8 = 3
            // bytes and two take (36 + 7) / 8 = 5.
            const size_t count = FieldU16(msg, at) >> 4;
            at += (12 * (count + 1) + 7) / 8;
            wide = false;
        }
    }
    // The body moves the index, since a character takes one or two bytes. The text is bounded at
    // 256 characters, so a long message can't make the word list grow without limit.
    for (size_t i = at; i < msg.size() && text.size() < 256;) {
        uint32_t c = msg[i];
        if (wide) {
            // An odd byte left at the end is no whole UTF-16 unit and is dropped.
            if (i + 1 >= msg.size()) break;
            c = (uint32_t{msg[i]} << 8) | msg[i + 1];
            i += 2;
        } else {
            ++i;
        }
        if (c == 0) break;
        text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return text;
}

// The lower-case words of a text.
std::vector<std::string> Words(const std::string& text) {
    // Anything but an ASCII letter ends a word, so "Sell, 2 props!" gives "sell" and "props".
    // Command words that are compared with these must therefore be plain lower-case letters.
    std::vector<std::string> words;
    std::string word;
    // The added space ends a last word that runs up to the end of the text.
    for (char c : text + " ") {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            // Bit 0x20 is the difference between the cases in ASCII: 'A' (0x41) becomes 'a'
            // (0x61), and a lower-case letter stays as it is.
            word += static_cast<char>(c | 0x20);
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

constexpr uint8_t kNightLight = 26;
constexpr uint8_t kSeasons = 4;  // spring, summer, autumn, winter

}  // namespace

// One connection, login or game. The pointers from world on stay null until a character plays, so
// handlers test them before use. Members are destroyed in reverse order, so the crowd goes before
// the world that it refers to.
struct TestShard::Peer {
    std::unique_ptr<shardwire::ShardPeer> wire;
    // Which listener took the connection; it picks the wire's phase, the log's wording and the
    // peers that DropGameConnections ends.
    bool game = false;
    // Only a mark: Step erases marked peers at its end, so references to a peer stay valid while
    // its messages are handled.
    bool closed = false;
    // The client went away while the shard was sending: what it sent before going is still
    // read (its goodbye among it) in the next step, then the connection is dropped.
    bool sendFailed = false;
    bool loggedIn = false;
    std::unique_ptr<ShardWorld> world;  // once a character plays
    std::unique_ptr<ShardBoard> board;  // with the board option, once a character plays
    MapPlotting mapPlotting;
    std::unique_ptr<ShardBooks> books;  // with the books option, once a character plays
    // What the client has been told of the world round its player, once a character plays.
    std::unique_ptr<ShardView> view;
    // The crowd round the player, while it is there.
    std::unique_ptr<ShardCrowd> crowd;
    uint64_t crowdLogAt = 0;  // when the crowd's numbers go to the log next
};

TestShard::TestShard(ShardOptions options) : opt_(std::move(options)) {
    // The slots then stay empty, and the character list goes out with a count of 0.
    if (opt_.noCharacters) return;
    characters_[0] = opt_.character;
    // Slot 0 belongs to the main character, so at most four extra names fit. Of six extras, the
    // last two are left out.
    for (size_t i = 0; i < opt_.extraCharacters.size() && i + 1 < 5; ++i) characters_[i + 1] = opt_.extraCharacters[i];
}

TestShard::~TestShard() {
    // The peers, and with them their connections, go before the listeners are closed.
    peers_.clear();
    if (loginListener_ != qxp::kInvalidSocket) qxp::SocketClose(loginListener_);
    if (gameListener_ != qxp::kInvalidSocket) qxp::SocketClose(gameListener_);
    if (pingSocket_ != qxp::kInvalidSocket) qxp::SocketClose(pingSocket_);
}

// Returns false at the first part that can't start, and leaves what is already open to the
// destructor. The ports really bound are stored in the port members, and the login relay reads
// gamePort_ from there.
bool TestShard::Start() {
    loginListener_ = qxp::TcpListen(kLoopback, opt_.loginPort, &loginPort_);
    if (loginListener_ == qxp::kInvalidSocket) return false;
    gameListener_ = qxp::TcpListen(kLoopback, opt_.gamePort, &gamePort_);
    if (gameListener_ == qxp::kInvalidSocket) return false;
    pingSocket_ = qxp::UdpCreate();
    // The echo is optional: a failure is logged and Start goes on, while a listener that can't
    // open ends it. The handle is set back to invalid so that EchoPings returns at once and the
    // destructor doesn't close it twice.
    if (pingSocket_ == qxp::kInvalidSocket || !qxp::UdpBind(pingSocket_, kLoopback, opt_.pingPort, &pingPort_)) {
        std::printf("testshard: no ping echo on 127.0.0.1:%u\n", opt_.pingPort);
        if (pingSocket_ != qxp::kInvalidSocket) qxp::SocketClose(pingSocket_);
        pingSocket_ = qxp::kInvalidSocket;
        pingPort_ = 0;
    }
    // An interval of 0 turns the service off; igr_ then stays null, which Step and the login
    // answer test.
    if (opt_.igrInterval != 0) {
        igr_ = std::make_unique<IGRService>();
        if (!igr_->Start()) return false;
    }
    if (opt_.messenger) {
        messenger_ = std::make_unique<ShardMessenger>();
        if (!messenger_->Start(opt_.messengerPort)) return false;
    }
    return true;
}

// The login confirmation and the world around the player, as for a character played or created.
void TestShard::EnterWorld(Peer& peer, const std::string& name, const CreateRequest* created) {
    peer.crowd.reset();  // it walks the world that goes now
    peer.world =
        std::make_unique<ShardWorld>(opt_.playerSerial, opt_.startX, opt_.startY, opt_.startZ, opt_.startFacet, name);
    peer.world->SetStill(opt_.stillTown);
    peer.world->SetPlayerBody(opt_.playerBody);
    // The body goes into the confirmation below, so a new character must replace it there as well
    // as in the world.
    uint16_t body = opt_.playerBody;
    if (created) {
        // A new character looks as it was made and starts in the city it chose.
        ShardWorld::Appearance look;
        look.body = created->female ? mkdata::anim::kBodyHumanFemale : mkdata::anim::kBodyHumanMale;
        look.skinHue = created->skinHue;
        look.hair = created->hairStyle != 0;
        look.hairHue = created->hairHue;
        // A facial hair style sent for a female character is ignored.
        look.beard = created->facialHairStyle != 0 && !created->female;
        look.beardHue = created->facialHairHue;
        look.shirtHue = created->shirtHue;
        look.pantsHue = created->pantsHue;
        peer.world->Dress(look);
        body = look.body;
        // The chosen city is an offset from the configured start, not a place of its own. The
        // confirmation therefore reads the position back from the world instead of using the
        // options.
        const StartingCityEntry city = StartingCity(created->city);
        peer.world->PlacePlayer(opt_.startX + city.dx, opt_.startY + city.dy);
    }
    ShardMessage confirm(0x1B);
    confirm.u32(opt_.playerSerial)
        .u32(0)
        .u16(body)
        .u16(static_cast<uint32_t>(peer.world->playerX()))
        .u16(static_cast<uint32_t>(peer.world->playerY()))
        .u16(static_cast<uint32_t>(peer.world->playerZ()));
    confirm.u8(0).u8(opt_.startFacet).u32(0).u16(0).u16(0).u16(7168).u16(4096);
    for (int i = 0; i < 6; ++i) confirm.u8(0);
    // On a first entry the peer has no view yet, so these messages go straight to the wire.
    Send(peer, confirm.done());
    // Sleeps on the thread that runs Step: no other peer is served during the pause.
    if (opt_.completionPauseMs != 0) std::this_thread::sleep_for(std::chrono::milliseconds(opt_.completionPauseMs));
    Send(peer, ShardMessage(0x55).done());
    Send(peer, ShardMessage(0x5B).u8(12).u8(0).u8(0).done());
    // From here on the world goes out through what the client can see of it.
    peer.view = std::make_unique<ShardView>(opt_.playerSerial, peer.world->playerX(), peer.world->playerY());
    // The vendor has to be in the world before Populate builds the messages that describe it.
    if (opt_.vendor) peer.world->AddVendor();
    for (const WireMessage& m : peer.world->Populate()) Send(peer, m);
    if (opt_.playerLamp)
        Send(peer, ShardMessage(0x2E)
                       .u32(ShardOptions::kPlayerLamp)
                       .u16(mkdata::gfx::kItemLamp)
                       .u8(0)
                       .u8(2)
                       .u32(opt_.playerSerial)
                       .u16(0)
                       .done());
    // Sent after the world's own messages, as the lists are about items in the backpack.
    if (opt_.itemProps)
        for (const WireMessage& m : BackpackPropertyLists(peer.world->backpackContents())) Send(peer, m);
    if (opt_.house) Send(peer, StartHouseItem(opt_.startX, opt_.startY, opt_.startZ));
    // The revision concerns the house item sent just before, so it needs both options.
    if (opt_.house && opt_.houseDesign) Send(peer, HouseDesignRevision());
    if (opt_.board) {
        peer.board = std::make_unique<ShardBoard>(opt_.startX - 1, opt_.startY - 2, opt_.startFacet);
        Send(peer, peer.board->WorldItem());
    }
    // The map and the books lie on tiles of their own, in view beside the start: the guard, who
    // stands south of the start, would hide what lies between him and the player.
    if (opt_.courseMap) Send(peer, CourseMapItem(opt_.startX + kCourseMapDx, opt_.startY + kCourseMapDy, opt_.startZ));
    if (opt_.books) {
        peer.books = std::make_unique<ShardBooks>(opt_.startX + kBooksDx, opt_.startY + kBooksDy, opt_.startZ,
                                                  opt_.playerSerial, name);
        for (const WireMessage& m : peer.books->WorldItems()) Send(peer, m);
    }
    for (const SpeechMessage& m : LoginGreeting(name)) Send(peer, m);
    // Without keys the client can't walk: a walk request whose key was not handed out is rejected.
    SendWalkKeys(peer);
    // Comes after the view and the world exist, since ToggleCrowd does nothing without them.
    if (opt_.crowdAtEntry) ToggleCrowd(peer);
    // Set last, so whoever sees the flag knows that the entry messages have been handed to the
    // connection.
    entered_ = true;
}

// Returns a copy, so the lock is free again when the caller uses the names. The mutex is not
// recursive: code that already holds charactersMutex_ must not call this.
std::vector<std::string> TestShard::Characters() const {
    std::lock_guard<std::mutex> lock(charactersMutex_);
    return std::vector<std::string>(std::begin(characters_), std::end(characters_));
}

// The five character entries of 0xA9 and 0x86: a name and an empty password each.
std::vector<uint8_t> TestShard::CharacterEntries() const {
    ShardMessage entries(0x00);
    // An empty slot still takes its 60 bytes, so an entry's place is its slot number. Five entries
    // make 300 bytes.
    for (const std::string& name : Characters()) entries.text(name, 30).text("", 30);
    std::vector<uint8_t> bytes = entries.done();
    bytes.erase(bytes.begin());  // the id byte of the scratch message
    return bytes;
}

// A server answers a probe by sending the datagram back to whoever sent it.
void TestShard::EchoPings() {
    if (pingSocket_ == qxp::kInvalidSocket) return;
    // Bounded, so a stream of datagrams can't keep a step from going on; what is left waits for
    // the next one.
    for (int i = 0; i < 64; ++i) {
        uint8_t datagram[40];
        uint32_t from = 0;
        uint16_t port = 0;
        const qxp::IoResult r = qxp::UdpReceiveFrom(pingSocket_, datagram, sizeof datagram, &from, &port);
        // Nothing waiting ends the round in the same way as an error.
        if (r.status != qxp::IoStatus::Ok) return;
        qxp::UdpSendTo(pingSocket_, from, port, datagram, r.bytes);
        ++echoes_;
    }
}

std::vector<LoggedMessage> TestShard::Log() const {
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_;
}

// Only sets an atomic flag, so another thread may call it. The next Step marks the game peers
// closed at its start and erases them at its end.
void TestShard::DropGameConnections() { dropGames_ = true; }

// Records one client message in three places: standard output, the log file if one is named, and
// log_ for Log(). The message must hold at least its id byte.
void TestShard::Note(bool game, const std::vector<uint8_t>& msg, const std::string& note) {
    LoggedMessage m;
    m.game = game;
    m.id = msg[0];
    m.length = msg.size();
    // The subcommand follows the id and the two length bytes.
    if (m.id == 0xBF) m.subCommand = FieldU16(msg, 3);
    m.note = note;
    // Bounds the printed line to 255 characters; the record in log_ keeps the whole note.
    char line[256];
    if (m.id == 0xBF)
        std::snprintf(line, sizeof line, "testshard: %s <- 0x%02X.%u (%zu bytes)%s%s\n", game ? "game" : "login", m.id,
                      m.subCommand, m.length, note.empty() ? "" : ": ", note.c_str());
    else
        std::snprintf(line, sizeof line, "testshard: %s <- 0x%02X (%zu bytes)%s%s\n", game ? "game" : "login", m.id,
                      m.length, note.empty() ? "" : ": ", note.c_str());
    std::fputs(line, stdout);
    std::fflush(stdout);
    if (!opt_.logPath.empty()) {
        // Opened and closed for each line, so the file is up to date for a reader while the shard
        // runs. A file that can't be opened is passed over.
        if (FILE* f = std::fopen(opt_.logPath.c_str(), "a")) {
            std::fputs(line, f);
            std::fclose(f);
        }
    }
    // Taken only now, so a caller of Log() doesn't wait for the file.
    std::lock_guard<std::mutex> lock(logMutex_);
    log_.push_back(std::move(m));
}

// The usual way out for a message. Before a character plays it goes out as it is; afterwards the
// view decides, and what Outgoing returns is sent in its place.
void TestShard::Send(Peer& peer, const std::vector<uint8_t>& msg) {
    if (peer.sendFailed) return;
    if (!peer.view) {
        SendNow(peer, msg);
        return;
    }
    for (const std::vector<uint8_t>& m : peer.view->Outgoing(msg)) SendNow(peer, m);
}

// Sends past the view. FollowPlayer, DescribeAgain and the range change use it for messages that
// the view itself made, which must not be put through it again. After the first failure the calls
// for this peer do nothing.
void TestShard::SendNow(Peer& peer, const std::vector<uint8_t>& msg) {
    if (peer.sendFailed) return;
    if (!peer.wire->SendMessage(msg)) peer.sendFailed = true;
}

// Gives the view the player's present place and sends what the view returns for it. It is called
// after an accepted step and at the end of each Step, and does nothing before a character plays.
void TestShard::FollowPlayer(Peer& peer) {
    if (!peer.view || !peer.world) return;
    for (const std::vector<uint8_t>& m : peer.view->MoveTo(peer.world->playerX(), peer.world->playerY()))
        SendNow(peer, m);
}

// Uses Resend instead of MoveTo, for the times when the client may have lost objects that the view
// still counts as known to it: after a rejected step and after a resync request.
void TestShard::DescribeAgain(Peer& peer) {
    if (!peer.view || !peer.world) return;
    for (const std::vector<uint8_t>& m : peer.view->Resend(peer.world->playerX(), peer.world->playerY()))
        SendNow(peer, m);
}

// Takes at most one connection per call. The peer joins peers_ only once its seed has been read;
// on an earlier return it is destroyed here along with its wire.
void TestShard::Accept(qxp::SocketHandle listener, bool game) {
    qxp::SocketHandle s = qxp::TcpAccept(listener, 0);
    if (s == qxp::kInvalidSocket) return;
    auto peer = std::make_unique<Peer>();
    peer->game = game;
    peer->wire = std::make_unique<shardwire::ShardPeer>(s, opt_.ciphered, game);
    if (!peer->wire->ReadSeed(kSeedWaitMs)) {
        std::printf("testshard: %s connection sent no seed; closed\n", game ? "game" : "login");
        return;
    }
    // Only game connections change phase. The login length matters just for a ciphered stream, so
    // a plain one passes 0.
    if (game) peer->wire->SetPhase(shardwire::ShardPeer::Phase::Game, opt_.ciphered ? kGameLoginLength : 0);
    std::printf("testshard: %s connection, seed %08X\n", game ? "game" : "login", peer->wire->seed());
    std::fflush(stdout);
    peers_.push_back(std::move(peer));
}

// Answers one message. Handlers that fill in a note run before Note is called, and their answers
// are kept until after it, so the log shows a request ahead of what is sent for it. A request that
// needs a playing character is logged without one but gets no world answer.
void TestShard::Handle(Peer& peer, const std::vector<uint8_t>& msg) {
    const uint8_t id = msg[0];
    switch (id) {
    case 0x80:    // account login
    case 0xCF: {  // the same from a game-room client, with its room identifier
        const std::string account = FieldText(msg, 1, 30);
        // Both must match exactly. They are read from fields of 30 bytes, so a longer configured
        // account or password can't match.
        const bool ok = account == opt_.account && FieldText(msg, 31, 30) == opt_.password;
        Note(peer.game, msg, "account '" + Printable(account) + (ok ? "' accepted" : "' refused"));
        if (!ok) {
            // The refusal doesn't close the connection; that is left to the client.
            Send(peer, ShardMessage(0x82).u8(opt_.refusalReason).done());
            return;
        }
        // The room identifier follows the 62 bytes of the plain account login. The record goes out
        // ahead of the shard list.
        if (id == 0xCF && igr_) Send(peer, igr_->SessionRecord(FieldText(msg, 62, 16), opt_.igrInterval));
        ShardMessage list(0xA8);
        list.u8(kLoginKey).u16(static_cast<uint32_t>(1 + opt_.extraShards.size()));
        for (size_t i = 0; i <= opt_.extraShards.size(); ++i) {
            // Entry 0 is this shard, so extra shard i - 1 stands at entry i. The fullness byte
            // runs 10, 30, 50 down the list.
            const std::string& name = i == 0 ? opt_.shardName : opt_.extraShards[i - 1];
            // Fuller and farther away down the list, so each sort has a different winner.
            list.u16(static_cast<uint32_t>(i)).text(name, 32).u8(static_cast<uint32_t>(10 + 20 * i)).u8(0);
            // Last address byte first: 1, 0, 0, 127. Every entry carries the same address.
            list.u8(kLoopback & 0xFF).u8((kLoopback >> 8) & 0xFF).u8((kLoopback >> 16) & 0xFF).u8(kLoopback >> 24);
        }
        Send(peer, list.done());
        return;
    }
    case 0xA0: {  // server choice
        Note(peer.game, msg, "server " + std::to_string(FieldU16(msg, 1)));
        // The choice is logged but changes nothing: each entry leads to this shard's game port.
        // The relay key sent here must come back in the game login.
        Send(peer, ShardMessage(0x8C).u32(kLoopback).u16(gamePort_).u32(relayKey_).done());
        return;
    }
    case 0x91: {  // game login
        const std::string account = FieldText(msg, 5, 30);
        // The relay key ties this connection to a server choice made on the login side; the right
        // account and password are not enough without it.
        const bool ok =
            FieldU32(msg, 1) == relayKey_ && account == opt_.account && FieldText(msg, 35, 30) == opt_.password;
        Note(peer.game, msg, "account '" + Printable(account) + (ok ? "' accepted" : "' refused"));
        if (!ok) {
            Send(peer, ShardMessage(0x82).u8(opt_.refusalReason).done());
            return;
        }
        // From here on this connection may create, play and delete characters.
        peer.loggedIn = true;
        Send(peer, ShardMessage(0xB9).u16(0x8000 | 0x02 | opt_.extraFeatures).done());
        ShardMessage list(0xA9);
        const std::vector<uint8_t> entries = CharacterEntries();
        uint32_t count = 0;
        // Counts the named slots only, while the entries that follow cover all five: two
        // characters give a count of 2 and still 300 bytes of entries.
        for (const std::string& name : Characters()) count += name.empty() ? 0 : 1;
        list.u8(count);
        for (uint8_t b : entries) list.u8(b);
        AppendStartingCities(list);
        // Each option sets a bit of its own, so they combine: stored settings with context menus
        // give 0x0A.
        list.u32((opt_.serverStoredSettings ? 0x02u : 0u) | (opt_.contextMenus ? 0x08u : 0u) |
                 (opt_.itemProps ? kNewerFeaturesFlag : 0u) | (opt_.spellbookContent ? 0x20u : 0u));
        Send(peer, list.done());
        return;
    }
    case 0x00: {  // create a character: checked, logged, put in its slot, and played
        const CreateRequest created = ReadCreateRequest(msg);
        // Logged before the login is checked, so a request made too early shows in the log
        // although it gets no answer.
        Note(peer.game, msg, CreateNote(created));
        if (!peer.loggedIn) return;
        if (!created.ok) {
            Send(peer, ShardMessage(0x53).u8(6).done());  // the character could not be created
            return;
        }
        {
            // The lock has a block of its own so that it is not held while EnterWorld sends.
            std::lock_guard<std::mutex> lock(charactersMutex_);
            characters_[created.slot] = created.name;
        }
        EnterWorld(peer, created.name, &created);
        return;
    }
    case 0x5D: {  // play a character
        Note(peer.game, msg,
             "play '" + Printable(FieldText(msg, 5, 30)) + "' slot " + std::to_string(FieldU32(msg, 65)));
        if (!peer.loggedIn) return;
        // A negative configured slot refuses none. The sign is tested before the cast, which would
        // turn -1 into the largest slot number.
        if (opt_.playRefusedSlot >= 0 && FieldU32(msg, 65) == static_cast<uint32_t>(opt_.playRefusedSlot)) {
            Send(peer, ShardMessage(0x53).u8(opt_.playRefusalReason).done());
            return;
        }
        // The configured character is played whichever slot was asked for; the slot matters only
        // for the refusal above.
        EnterWorld(peer, opt_.character);
        return;
    }
    case 0x83: {  // delete a character
        const uint32_t slot = FieldU32(msg, 31);
        bool blankPassword = true;
        // A password is only noted in the log; it doesn't change the outcome of the deletion.
        for (size_t i = 1; i < 31 && i < msg.size(); ++i) blankPassword = blankPassword && msg[i] == 0;
        std::string name;
        {
            std::lock_guard<std::mutex> lock(charactersMutex_);
            // A slot outside the five leaves the name empty, so it gets the same answer as an
            // empty slot, and the index used for clearing below is known to be in range.
            if (slot < 5) name = characters_[slot];
        }
        Note(peer.game, msg,
             "delete slot " + std::to_string(slot) + " '" + Printable(name) + "'" +
                 (blankPassword ? "" : " with a password"));
        if (!peer.loggedIn) return;
        if (name.empty()) {
            Send(peer, ShardMessage(0x85).u8(1).done());  // that character does not exist
            return;
        }
        {
            // Taken anew and released at once, because Characters() and CharacterEntries() below
            // take the same mutex themselves.
            std::lock_guard<std::mutex> lock(charactersMutex_);
            characters_[slot].clear();
        }
        // Laid out like the start of the character list: the count of named slots, then all five
        // entries.
        ShardMessage update(0x86);
        uint32_t count = 0;
        for (const std::string& n : Characters()) count += n.empty() ? 0 : 1;
        update.u8(count);
        for (uint8_t b : CharacterEntries()) update.u8(b);
        Send(peer, update.done());
        return;
    }
    case 0x02: {  // walk request: it must carry a key the shard handed out, then its sequence decides
        // Seven bytes: the id, the direction, the sequence and a key of four.
        if (!peer.world || msg.size() < 7) return Note(peer.game, msg, "");
        const uint32_t key = FieldU32(msg, 3);
        char keyText[32];
        std::snprintf(keyText, sizeof keyText, " key %08X", key);
        // The key is tested before the world sees the step, so a wrong key can't move the player.
        if (!peer.world->TakeWalkKey(key)) {
            Note(peer.game, msg, "move sequence " + std::to_string(msg[2]) + keyText + " rejected (wrong walk key)");
            Send(peer, peer.world->RejectMove(msg[2]));
            DescribeAgain(peer);
            // The client's keys and ours disagree: start both over.
            SendWalkKeys(peer);
            return;
        }
        std::string note;
        const std::vector<WireMessage> answers = peer.world->OnMoveRequest(msg[1], msg[2], note);
        Note(peer.game, msg, "move " + note + keyText);
        // The answer to the step goes out before the objects that the new place brings into view.
        for (const WireMessage& m : answers) Send(peer, m);
        // A rejected step puts the client back where the shard has the player; on its way
        // ahead it may have dropped what lay just in range from here.
        const bool rejected = !answers.empty() && answers.front()[0] == 0x21;
        if (rejected)
            DescribeAgain(peer);
        else
            FollowPlayer(peer);
        // The key is used up: a new one takes its place.
        Send(peer, peer.world->AddWalkKey());
        return;
    }
    case 0x05: {  // attack
        const uint32_t serial = FieldU32(msg, 1);
        if (!peer.world) return Note(peer.game, msg, "attack " + std::to_string(serial));
        std::string note;
        const std::vector<WireMessage> answers = peer.world->OnAttack(serial, note);
        Note(peer.game, msg, "attack " + std::to_string(serial) + ": " + note);
        for (const WireMessage& m : answers) Send(peer, m);
        return;
    }
    case 0x03:  // speech
    case 0xAD: OnSpeech(peer, msg); return;
    case 0x22: {  // resynchronisation request
        Note(peer.game, msg, "resync");
        // The world's own answer comes first, then the surroundings are described anew.
        if (peer.world)
            for (const WireMessage& m : peer.world->OnResyncRequest()) Send(peer, m);
        DescribeAgain(peer);
        return;
    }
    case 0x06:    // use
    case 0x09: {  // look
        const uint32_t serial = FieldU32(msg, 1);
        Note(peer.game, msg, (id == 0x06 ? "use " : "look ") + std::to_string(serial));
        // The top bit of the serial is masked off, so a use that has it set still finds the board.
        // Board and books answer alone; the answers further down can add up.
        if (peer.board && id == 0x06 && (serial & 0x7FFFFFFF) == ShardBoard::kBoard) {
            for (const WireMessage& m : peer.board->Open()) Send(peer, m);
            return;
        }
        if (peer.books && id == 0x06 && ShardBooks::IsBook(serial)) {
            for (const WireMessage& m : peer.books->Open(serial)) Send(peer, m);
            return;
        }
        if (peer.world && id == 0x06)
            for (const auto& m : PropsOpen(serial)) Send(peer, m);
        if (peer.world)
            for (WireMessage m : id == 0x06 ? peer.world->OnDoubleClick(serial) : peer.world->OnSingleClick(serial)) {
                // Changes the message in place, which is why the loop takes each one by value.
                if (opt_.minimisableBackpack) AsMinimisableBackpack(m, ShardWorld::kBackpack);
                Send(peer, m);
            }
        // The property lists come after the vendor's answer to the double click, as they describe
        // the wares it offers.
        if (peer.world && id == 0x06 && opt_.itemProps && (serial & 0x7FFFFFFF) == ShardWorld::kVendor &&
            peer.world->HasVendor())
            for (const WireMessage& m : peer.world->WarePropertyLists()) Send(peer, m);
        if (peer.world && id == 0x06 && opt_.courseMap && serial == kCourseMapSerial)
            Send(peer, CourseMapDetails(peer.world->playerX(), peer.world->playerY()));
        if (peer.world && id == 0x06 && (serial & 0x7FFFFFFF) == ShardWorld::kGuard)
            for (const SpeechMessage& m : GuardAnswer(serial, "Oren the Guard", opt_.character)) Send(peer, m);
        return;
    }
    case 0x07:  // pick up
    case 0x08:  // drop
    case 0x13:  // wear
        OnItemMove(peer, msg);
        return;
    case 0x34: {  // status request: the player's status, and for type 5 its skill list too
        // The type stands at byte 5 and the serial at bytes 6 to 9, so ten bytes are needed. A
        // shorter message counts as a request about serial 0 without skills.
        const uint32_t serial = msg.size() >= 10 ? FieldU32(msg, 6) : 0;
        const bool skills = msg.size() >= 10 && msg[5] == 5;
        Note(peer.game, msg, "status " + std::to_string(serial) + (skills ? " skills" : ""));
        // The skill list is sent only for the player's own serial, and ahead of the status.
        if (peer.world && skills && serial == opt_.playerSerial) Send(peer, skills_.FullList());
        if (peer.world)
            for (const WireMessage& m : peer.world->OnStatusRequest(serial)) Send(peer, m);
        if (peer.world && serial == opt_.playerSerial) Send(peer, StatLocksMessage(serial));
        return;
    }
    case 0x72: {  // war mode request: granted as asked, and the answer sets the client's state
        const bool war = msg.size() >= 2 && msg[1] != 0;
        Note(peer.game, msg, war ? "war" : "peace");
        Send(peer, ShardMessage(0x72).u8(war ? 1 : 0).u8(0).u8(0x32).u8(0).done());
        return;
    }
    case 0xA7: {  // tip request: the tip after the given one, or before it (direction 0)
        // A message too short to hold a direction asks for the next tip.
        const bool next = msg.size() < 4 || msg[3] != 0;
        Note(peer.game, msg, next ? "tip request next" : "tip request previous");
        const uint16_t tip = msg.size() >= 3 ? FieldU16(msg, 1) : 0;
        // TipAnswer gives the tip after its argument, so the one before tip 5 is asked for as 5 -
        // 2 = 3, which gives 4. Tips 0, 1 and 2 all come to 0, so the number can't wrap below
        // zero.
        if (opt_.tips && msg.size() >= 3) Send(peer, TipAnswer(next ? tip : uint16_t(tip > 1 ? tip - 2 : 0)));
        return;
    }
    case 0x56: {  // map plot
        std::string note;
        const auto answers = peer.mapPlotting.OnPlot(msg, note);
        Note(peer.game, msg, note);
        for (const auto& m : answers) Send(peer, m);
        return;
    }
    case 0x75:  // rename request: logged
        Note(peer.game, msg, RenameNote(msg));
        return;
    case 0x73:  // keep-alive: echoed
        Note(peer.game, msg, "");
        Send(peer, msg);
        return;
    case 0xD1:  // logout request: the settings are stored, the client may go
        Note(peer.game, msg, "logout");
        if (opt_.serverStoredSettings) Send(peer, ShardMessage(0xD1).u8(0).done());
        return;
    case 0x9B:  // the menu bar's call for help: answered with the forced help topic, as "help" is
        Note(peer.game, msg, "help request");
        // Packs the topic and the forced bit into the request's one value; Apply takes them apart
        // again.
        if (peer.world) Apply(peer, {Request::Kind::HelpTopic, uint8_t(kSpokenHelpTopic | kForcedHelpBit)});
        return;
    case 0xB3:  // the chat system: a command line, and the open request with a name
    case 0xB5: {
        std::string note;
        // The chat is one object for the whole shard. It reads the message even before a character
        // plays, but its answers are then dropped.
        const std::vector<std::vector<uint8_t>> answers = chat_.OnMessage(msg, note);
        Note(peer.game, msg, note);
        if (peer.world)
            for (const std::vector<uint8_t>& m : answers) Send(peer, m);
        return;
    }
    case 0x71: {  // the bulletin board's requests and posts
        // Stands as the note when there is no board to write a better one.
        std::string note = "board";
        std::vector<WireMessage> answers;
        if (peer.board) answers = peer.board->OnMessage(msg, opt_.character, note);
        Note(peer.game, msg, note);
        for (const WireMessage& m : answers) Send(peer, m);
        return;
    }
    case 0x66:  // book pages: requests and changed pages
    case 0x93:  // a book's new title
    case 0xD4:
    case 0xB8: {  // profile requests and updates
        std::string note;
        std::vector<WireMessage> answers;
        if (peer.books)
            answers = id == 0xB8 ? peer.books->OnProfileMessage(msg, note) : peer.books->OnBookMessage(msg, note);
        Note(peer.game, msg, note);
        for (const WireMessage& m : answers) Send(peer, m);
        return;
    }
    case 0xB6:  // object help: answered with the object's help text
        Note(peer.game, msg, HelpRequestNote(msg));
        // An empty answer means that there is nothing to send for this request.
        if (std::vector<uint8_t> answer = HelpTextAnswer(msg); peer.world && !answer.empty()) Send(peer, answer);
        return;
    case 0x01:
        Note(peer.game, msg, "goodbye");
        goodbye_ = true;
        // Ends the loop in Serve, so messages behind the goodbye are not handled.
        peer.closed = true;
        return;
    case 0xB1:  // the answer to a dialog
        Note(peer.game, msg, DialogReplyNote(msg));
        return;
    case 0x6C:  // the answers to the shard's choices
    case 0x7D:
    case 0x95:
    case 0x9A:
    case 0xAC:
    case 0xC2: Note(peer.game, msg, DescribeAnswer(msg)); return;
    case 0xBF: {  // general information: stat locks and menu requests and choices are logged
        // The readers are tried in turn and the first note that isn't empty wins; DescribeAnswer
        // is the last resort. The order matters for the party: PartyAnswer runs only if the
        // readers before it had nothing to say, and it makes the answers as well as the note.
        std::string note = GeneralInfoNote(msg);
        if (note.empty()) note = PointerClickNote(msg);
        std::vector<std::vector<uint8_t>> party;
        if (note.empty() && peer.world) party = PartyAnswer(msg, opt_.playerSerial, ShardWorld::kGuard, note);
        if (note.empty()) note = PropsNote(msg);
        Note(peer.game, msg, note.empty() ? DescribeAnswer(msg) : note);
        // The serial follows the id, the length and the subcommand, so it starts at byte 5.
        if (FieldU16(msg, 3) == 0x13 && peer.world && opt_.contextMenus) Send(peer, ContextMenu(FieldU32(msg, 5)));
        // Only the start house has a design to send; a request about another serial is just
        // logged.
        if (FieldU16(msg, 3) == 0x1E && peer.world && opt_.houseDesign && FieldU32(msg, 5) == kStartHouseSerial)
            Send(peer, HouseDesignMessage());
        for (const std::vector<uint8_t>& m : party) Send(peer, m);
        return;
    }
    case 0x3B:    // a vendor purchase
    case 0x9F: {  // a sale to the vendor
        std::string note;
        std::vector<WireMessage> answers;
        if (peer.world) answers = id == 0x3B ? peer.world->OnBuy(msg, note) : peer.world->OnSell(msg, note);
        Note(peer.game, msg, note);
        for (const WireMessage& m : answers) Send(peer, m);
        return;
    }
    case 0x6F: {  // secure trade: the player's accept box and cancel
        std::string note;
        std::vector<WireMessage> answers;
        if (peer.world) answers = peer.world->OnTradeCommand(msg, note);
        Note(peer.game, msg, note);
        for (const WireMessage& m : answers) Send(peer, m);
        return;
    }
    case 0x12:  // casts and book requests, skill uses, encoded commands: logged
    case 0xD7: {
        // While a design is open, it takes each 0xD7 from a playing client, and the notes below
        // are not reached. There is one design session for the whole shard.
        if (id == 0xD7 && peer.world && design_.Active()) {
            std::string note;
            const auto answers = design_.OnCommand(msg, note);
            Note(peer.game, msg, note);
            // The session's answers go out before the player is moved off the design.
            for (const auto& m : answers) Send(peer, m);
            // The design is over: the player, still up on the design's floor, is put down on
            // the ground in front of the foundation (the update starts the walk's numbering
            // again on both sides).
            if (!design_.Active())
                Send(peer, peer.world->MovePlayerTo(design_.houseX(), design_.houseY() + DesignSession::kFrontDy));
            return;
        }
        const std::string gm = GMToolNote(msg);
        Note(peer.game, msg, gm.empty() ? PropsNote(msg) : gm);
        std::vector<uint8_t> gain;
        // Only 0x12 reaches the skills, and the gain message is sent only when OnUse returns true.
        if (id == 0x12 && peer.world && skills_.OnUse(msg, gain)) Send(peer, gain);
        return;
    }
    case 0x3A: {  // skill lock: taken and echoed
        std::vector<uint8_t> echo;
        // The lock is taken even without a playing character; only the echo needs one.
        Note(peer.game, msg, skills_.OnLock(msg, echo));
        if (peer.world && !echo.empty()) Send(peer, echo);
        return;
    }
    case 0xC8: {  // the update range the client wants: granted within the shard's bounds
        // Without a range byte the message counts as a wish for the default range.
        const int32_t wanted = msg.size() >= 2 ? msg[1] : ShardView::kDefaultRange;
        Note(peer.game, msg, "update range " + std::to_string(wanted));
        // The view bounds the range and returns the messages that the change calls for, so they go
        // out directly. Before a character plays the wish is only logged.
        if (peer.view)
            for (const std::vector<uint8_t>& m : peer.view->SetRange(wanted)) SendNow(peer, m);
        return;
    }
    case 0xBD: Note(peer.game, msg, "version '" + Printable(FieldText(msg, 3, msg.size() - 3)) + "'"); return;
    default: Note(peer.game, msg, ""); return;
    }
}

// Handles an item's way through the player's hand: picked up, then dropped or worn. The world
// decides and writes the note; this function unpacks the fields and keeps the view in step.
void TestShard::OnItemMove(Peer& peer, const std::vector<uint8_t>& msg) {
    std::string note;
    std::vector<WireMessage> answers;
    const uint8_t id = msg[0];
    // The lengths follow from the fields read: 0x07 has the id, a serial and an amount (1 + 4 + 2
    // = 7), 0x08 a serial, x, y, z and a container (1 + 4 + 2 + 2 + 1 + 4 = 14), and 0x13 a
    // serial, a layer and a wearer (1 + 4 + 1 + 4 = 10).
    if (!peer.world || msg.size() < (id == 0x07 ? 7u : id == 0x08 ? 14u : 10u)) return Note(peer.game, msg, "");
    if (id == 0x07) {
        // The world may refuse, so its held serial is compared afterwards before the view forgets
        // the item.
        answers = peer.world->OnPickUp(FieldU32(msg, 1), FieldU16(msg, 5), note);
        // In the player's hand the item is no longer on the ground for the view to describe.
        if (peer.view && peer.world->heldSerial() == FieldU32(msg, 1)) peer.view->Forget(FieldU32(msg, 1));
    } else if (id == 0x08)
        answers =
            peer.world->OnDrop(FieldU32(msg, 1), FieldU16(msg, 5), FieldU16(msg, 7), msg[9], FieldU32(msg, 10), note);
    else
        answers = peer.world->OnWear(FieldU32(msg, 1), msg[5], FieldU32(msg, 6), note);
    Note(peer.game, msg, note);
    for (const WireMessage& m : answers) Send(peer, m);
}

// Logs and echoes what was said, then treats its words as commands. The message is decoded twice:
// SpeechText gives the text for the words, HearSpeech the form needed for the note and the echo.
void TestShard::OnSpeech(Peer& peer, const std::vector<uint8_t>& msg) {
    const std::string text = SpeechText(msg);
    const HeardSpeech heard = HearSpeech(msg);
    Note(peer.game, msg, (heard.ok ? SpeechNote(heard) + " " : std::string()) + "says '" + Printable(text, 80) + "'");
    // Speech before a character plays is logged only; the commands below use the world without
    // further tests.
    if (!peer.world) return;
    if (heard.ok) Send(peer, EchoSpeech(heard, opt_.playerSerial, opt_.character));
    // Each word is looked at in turn, so "night season" changes both the light and the season.
    for (const std::string& word : Words(text)) {
        if (std::vector<uint8_t> audio;
            AudioForWord(word, peer.world->playerX(), peer.world->playerY(), peer.world->playerZ(), audio)) {
            // A word with audio is done with here, even if the chain below would know it too.
            Send(peer, audio);
            continue;
        }
        // One word sets off at most one branch. The lookups for choices and effect shows stand
        // last, so a word named earlier in the chain wins over them.
        if (word == kForeignWord)
            Send(peer, ForeignSpeech(opt_.playerSerial, opt_.character));
        else if (word == kEditWord)
            for (const auto& m : EditMessages()) Send(peer, m);
        else if (word == "season")
            Apply(peer, {Request::Kind::Season, static_cast<uint8_t>((season_ + 1) % kSeasons)});
        else if (word == "night")
            Apply(peer, {Request::Kind::Light, kNightLight});
        else if (word == "day")
            Apply(peer, {Request::Kind::Light, 0});
        else if (word == "props")
            Apply(peer, {Request::Kind::Props, 0});
        else if (word == ShardMessenger::kInviteWord && messenger_)
            messenger_->Send(ShardMessenger::kInvite);
        else if (word == kHelpWord)
            Apply(peer, {Request::Kind::HelpTopic, uint8_t(kSpokenHelpTopic | kForcedHelpBit)});
        else if (word == "sell" && peer.world->HasVendor())
            Send(peer, peer.world->SellList());
        else if (word == "facet")
            Apply(peer, {Request::Kind::Facet, static_cast<uint8_t>(peer.world->facet() == 0 ? 1 : 0)});
        else if (word == ShardWorld::kWoundWord)
            for (const WireMessage& m : peer.world->WoundPlayer()) Send(peer, m);
        else if (word == ShardWorld::kRestWord)
            Send(peer, peer.world->RestPlayer());
        else if (word == ShardWorld::kPoisonWord)
            for (const WireMessage& m : peer.world->PoisonGuard()) Send(peer, m);
        else if (word == ShardWorld::kBowWord)
            Send(peer, peer.world->BowPlayer());
        else if (word == "aa")
            Send(peer, CurrentOpponentMessage(ShardWorld::kLoopMobile));
        else if (word == "arm")
            Send(peer, ArmMessage(opt_.playerSerial));
        else if (word == "chatter")
            for (const auto& line : ChatterLines()) Send(peer, line);
        else if (word == "place")
            Apply(peer, {Request::Kind::Placement, 0});
        else if (word == "dialog")
            Send(peer, DialogMessage(dialog::kFirstSerial + dialogsSent_++));
        else if (word == kPointerWord)
            Send(peer, PointerMessage(true, uint16_t(peer.world->playerX() + kPointerOffsetX),
                                      uint16_t(peer.world->playerY() + kPointerOffsetY)));
        else if (word == kWebWord)
            Send(peer, WebPageMessage(kWebAddress));
        else if (word == kDesignWord) {
            // The player is on the second floor before the design begins, so that the floor
            // markers the design builds are those of the floor the player is on.
            const int32_t ground = peer.world->groundZ();
            // The ground height was read before this move and is also what the design begins with,
            // so both start from the same floor.
            Send(peer, peer.world->MovePlayerToZ(DesignSession::StandingZ(ground)));
            for (const auto& m : design_.Begin(peer.world->playerX(), peer.world->playerY(), ground)) Send(peer, m);
        } else if (word == kChatWord || word == kGMCallWord)
            for (const auto& m :
                 chat_.OnWord(word, opt_.shardName, ShardWorld::kGuard, uint16_t(peer.world->playerX() + 2),
                              uint16_t(peer.world->playerY()), int8_t(peer.world->playerZ())))
                Send(peer, m);
        else if (word == kCrowdWord)
            ToggleCrowd(peer);
        else if (word == kHushWord)
            HoldCrowd(peer);
        else if (word == "closedialogs")
            Send(peer, CloseDialogsMessage());
        else if (Choice choice; ChoiceForWord(word, choice))
            Apply(peer, {Request::Kind::Choice, static_cast<uint8_t>(choice)});
        else if (EffectShow show; EffectShowOfWord(word, &show))
            Apply(peer, {Request::Kind::Effect, static_cast<uint8_t>(show)});
    }
}

// Gives the client a new set of keys and publishes it for LastWalkKeys. The peer must have a
// world.
void TestShard::SendWalkKeys(Peer& peer) {
    Send(peer, peer.world->IssueWalkKeys());
    // Guards only the published copy. The keys inside the world are used by the thread that runs
    // the steps.
    std::lock_guard<std::mutex> lock(keysMutex_);
    // Counts the sets of all peers together, so a reader can tell that a new one has been issued.
    ++issuedKeys_.sets;
    // The set just handed out: the last five keys that pass.
    const std::vector<uint32_t>& keys = peer.world->walkKeys();
    // With seven keys this is 2, so keys 2 to 6 are copied; with five or fewer all of them are.
    const size_t first = keys.size() > 5 ? keys.size() - 5 : 0;
    issuedKeys_.keys.assign(keys.begin() + static_cast<std::ptrdiff_t>(first), keys.end());
}

// The set issued last, whichever peer it went to.
TestShard::IssuedWalkKeys TestShard::LastWalkKeys() const {
    std::lock_guard<std::mutex> lock(keysMutex_);
    return issuedKeys_;
}

// This and the Request functions below only queue; the next Step applies the request to each open
// peer with a playing character. If there is none at that time, the request is lost.
void TestShard::RequestSeason(uint8_t season) { Queue({Request::Kind::Season, season}); }
void TestShard::RequestLight(uint8_t level) { Queue({Request::Kind::Light, level}); }
void TestShard::RequestFacet(uint8_t facet) { Queue({Request::Kind::Facet, facet}); }
void TestShard::RequestWalkKeys() { Queue({Request::Kind::WalkKeys, 0}); }
void TestShard::RequestChoice(Choice choice) { Queue({Request::Kind::Choice, static_cast<uint8_t>(choice)}); }
void TestShard::RequestProps() { Queue({Request::Kind::Props, 0}); }
void TestShard::RequestHelpTopic(uint8_t topic, bool forced) {
    // The bit is cleared from the topic first, so the argument alone decides whether the topic is
    // forced.
    Queue({Request::Kind::HelpTopic, uint8_t((topic & ~kForcedHelpBit) | (forced ? kForcedHelpBit : 0))});
}
void TestShard::RequestEffect(EffectShow show) { Queue({Request::Kind::Effect, static_cast<uint8_t>(show)}); }
// The only request here that fills the serial as well as the value.
void TestShard::RequestDamageNumber(uint32_t serial, uint8_t amount) { Queue({Request::Kind::Damage, amount, serial}); }
void TestShard::RequestHousePlacement() { Queue({Request::Kind::Placement, 0}); }

void TestShard::Queue(Request request) {
    std::lock_guard<std::mutex> lock(requestsMutex_);
    requests_.push_back(request);
}

// Runs each queued request on each playing peer, in the order of queueing.
void TestShard::ApplyRequests() {
    std::vector<Request> pending;
    {
        std::lock_guard<std::mutex> lock(requestsMutex_);
        // The swap empties the queue while the lock is held for a moment only. A request that
        // arrives during the loop below waits for the next step.
        pending.swap(requests_);
    }
    for (const Request& r : pending)
        for (auto& p : peers_)
            if (p->world && !p->closed) Apply(*p, r);
}

// Carries out one request for one peer, whether it was queued or spoken. Callers make sure that
// the peer has a world, as it is used here without a test.
void TestShard::Apply(Peer& peer, const Request& request) {
    switch (request.kind) {
    case Request::Kind::Season:
        // Remembered for the spoken "season", which asks for the next one: after 3 comes (3 + 1) %
        // 4 = 0. The value is the shard's, not the peer's.
        season_ = request.value;
        Send(peer, peer.world->Season(request.value));
        std::printf("testshard: season %u\n", request.value);
        break;
    case Request::Kind::Light:
        Send(peer, peer.world->Light(request.value));
        std::printf("testshard: light level %u\n", request.value);
        break;
    case Request::Kind::Facet:
        for (const WireMessage& m : peer.world->ChangeFacet(request.value)) Send(peer, m);
        // Prints the facet that the world reports after the change, not the one asked for.
        std::printf("testshard: facet %d\n", peer.world->facet());
        break;
    case Request::Kind::WalkKeys: SendWalkKeys(peer); break;
    case Request::Kind::Choice: Send(peer, ChoiceRequest(static_cast<Choice>(request.value))); break;
    case Request::Kind::HelpTopic:
        // Undoes the packing: the forced bit becomes the second argument and the other bits the
        // topic.
        Send(peer, HelpTopicMessage(request.value & ~kForcedHelpBit, (request.value & kForcedHelpBit) != 0));
        std::printf("testshard: help topic %u\n", unsigned(request.value & ~kForcedHelpBit));
        break;
    case Request::Kind::Props:
        for (const auto& m : PropsShow(peer.world->playerX(), peer.world->playerY(), peer.world->playerZ()))
            Send(peer, m);
        std::printf("testshard: spellbook and its properties\n");
        break;
    case Request::Kind::Placement: Send(peer, HousePlacementRequest()); break;
    case Request::Kind::Damage:
        Send(peer, ShardMessage(0xBF).u16(0x22).u8(1).u32(request.serial).u8(request.value).done());
        std::printf("testshard: damage %u on 0x%08X\n", request.value, static_cast<unsigned>(request.serial));
        break;
    case Request::Kind::Effect: {
        // A show goes out in one write, so the client takes it in one pass.
        std::vector<uint8_t> bytes;
        for (const WireMessage& m :
             EffectShowMessages(static_cast<EffectShow>(request.value), *peer.world, opt_.playerSerial)) {
            // Encoded here and joined, because Send would write each message on its own. These
            // messages therefore also pass the view by.
            const std::vector<uint8_t> encoded = peer.wire->Encode(m);
            bytes.insert(bytes.end(), encoded.begin(), encoded.end());
        }
        // A failed write marks the peer closed directly, and the step erases it.
        if (!peer.wire->SendRaw(bytes)) peer.closed = true;
        std::printf("testshard: effect show %u\n", request.value);
        break;
    }
    }
    std::fflush(stdout);
}

// Takes in what has arrived and handles each complete message, until none is left or a handler
// closes the peer.
void TestShard::Serve(Peer& peer) {
    if (!peer.wire->Receive(0)) {
        peer.closed = true;
        std::printf("testshard: %s connection closed by the client\n", peer.game ? "game" : "login");
    }
    std::vector<uint8_t> msg;
    while (!peer.closed && peer.wire->NextMessage(msg)) Handle(peer, msg);
    // Tested after the loop, so whole messages that came before the bad part have been handled.
    if (peer.wire->splitter().malformed()) {
        std::printf("testshard: malformed client stream; connection closed\n");
        peer.closed = true;
    }
    std::fflush(stdout);
}

// One round of serving: new connections, services, client messages, queued requests, audio, then
// the timed world and crowd. Peers are added at the start and erased only at the end, so the loops
// between work on an unchanged list.
void TestShard::Step(uint32_t timeoutMs) {
    // Reads and clears the flag in one operation, so a call made meanwhile is not lost and one
    // call drops the games only once.
    if (dropGames_.exchange(false)) {
        for (auto& p : peers_)
            if (p->game) p->closed = true;
    }
    // Done before the peers are served, so a new connection has its first messages read in the
    // same round.
    Accept(loginListener_, false);
    Accept(gameListener_, true);
    EchoPings();
    if (igr_) igr_->Step();
    if (messenger_) messenger_->Step();
    for (auto& p : peers_) {
        Serve(*p);
        // Read once more after a failed send, then let it go.
        if (p->sendFailed) p->closed = true;
    }
    // Comes after serving, so a character that entered the world in this round gets the queued
    // requests too.
    ApplyRequests();
    // The audio collected since the last round goes to each playing client, not to one peer.
    for (const std::vector<uint8_t>& m : TakeAudio())
        for (auto& p : peers_)
            if (p->world && !p->closed) Send(*p, m);
    // The steady clock doesn't jump when the system time is set. It must be the clock of NowMs,
    // since the crowd's start and log times are compared with this value.
    const uint64_t now = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    for (auto& p : peers_)
        if (p->world && !p->closed) {
            // The timed messages go before the crowd's, and both before the view catches up with
            // the player's place.
            for (const WireMessage& m : p->world->Tick(now)) Send(*p, m);
            TickCrowd(*p, now);
            // The player may have been moved by anything this step did (a facet, a lift).
            FollowPlayer(*p);
        }
    // Erasing moves the next peer to the same index, so the index goes on only when nothing was
    // erased.
    for (size_t i = 0; i < peers_.size();) {
        if (peers_[i]->closed)
            peers_.erase(peers_.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    // Sleeps 5 ms at most, so a caller that passes 50 still gets a quick round; 3 sleeps 3 ms, and
    // 0 doesn't sleep.
    if (timeoutMs) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs < 5 ? timeoutMs : 5));
}

namespace {

uint64_t NowMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The object a message about a mobile (an action, damage, hits, speech) concerns, or 0 for
// another message.
uint32_t ConcernedMobile(const std::vector<uint8_t>& m) {
    // 0x6E and 0xA1 have the serial right behind the id. 0x1C has two length bytes between, so it
    // starts at 3.
    switch (m[0]) {
    case 0x6E:
    case 0xA1: return FieldU32(m, 1);
    case 0x1C: return FieldU32(m, 3);
    // Subcommand 0x22 has one byte before the serial: 1 id, 2 length, 2 subcommand and 1 more put
    // it at 6, as the damage request in Apply writes it.
    case 0xBF: return FieldU16(m, 3) == 0x22 ? FieldU32(m, 6) : 0;
    default: return 0;
    }
}

}  // namespace

// Starts a crowd round the player, or ends the one that is there. The shared crowd state is
// updated under its mutex, which is released before the line is logged.
void TestShard::ToggleCrowd(Peer& peer) {
    if (!peer.world || !peer.view) return;
    char line[400];
    if (peer.crowd) {
        // Described before End and reset, while the crowd still has its numbers.
        std::snprintf(line, sizeof line, "testshard: crowd ends: %s\n", peer.crowd->Describe().c_str());
        for (const WireMessage& m : peer.crowd->End()) Send(peer, m);
        peer.crowd.reset();
        {
            std::lock_guard<std::mutex> lock(crowdMutex_);
            crowdState_.running = false;
            crowdState_.held = false;
            ++crowdState_.ends;
        }
    } else {
        // The crowd's test for blocked tiles keeps a reference to this world. A peer's crowd must
        // therefore go before its world is replaced, as EnterWorld sees to.
        const ShardWorld& w = *peer.world;
        peer.crowd =
            std::make_unique<ShardCrowd>(w.playerX(), w.playerY(), w.playerZ(), opt_.crowdMobiles, opt_.crowdItems,
                                         [&w](int32_t x, int32_t y) { return w.Blocked(x, y); });
        const uint64_t now = NowMs();
        for (const WireMessage& m : peer.crowd->Start(now)) Send(peer, m);
        // The first regular line of numbers follows ten seconds after the start.
        peer.crowdLogAt = now + 10000;
        std::snprintf(line, sizeof line, "testshard: crowd comes: %s\n", peer.crowd->Describe().c_str());
        std::lock_guard<std::mutex> lock(crowdMutex_);
        crowdState_.running = true;
        crowdState_.held = false;
        crowdState_.mobiles = peer.crowd->mobileCount();
        crowdState_.items = peer.crowd->itemCount();
    }
    LogLine(line);
}

// Switches between held and moving, and does nothing without a crowd.
void TestShard::HoldCrowd(Peer& peer) {
    if (!peer.crowd) return;
    peer.crowd->Hold(!peer.crowd->held());
    // Published after the switch, so the state shows the new setting.
    PublishCrowd(peer);
    LogLine(peer.crowd->held() ? "testshard: crowd held\n" : "testshard: crowd goes on\n");
}

// Copies the crowd's state for Crowd(). The list of serials that the client has been sent is
// filled only while the crowd is held; otherwise an empty list replaces the old one.
void TestShard::PublishCrowd(Peer& peer) {
    std::vector<uint32_t> sent;
    if (peer.crowd && peer.crowd->held())
        for (uint32_t serial : peer.view->SentSerials())
            if (ShardCrowd::Owns(serial)) sent.push_back(serial);
    // Taken after the list is built, so a reader of Crowd() waits only for the copying.
    std::lock_guard<std::mutex> lock(crowdMutex_);
    crowdState_.held = peer.crowd && peer.crowd->held();
    // Without a crowd the last step count stays.
    crowdState_.steps = peer.crowd ? peer.crowd->counts().steps : crowdState_.steps;
    crowdState_.sent = std::move(sent);
}

// Sends what the crowd does up to the given time. The view is used without a test, as ToggleCrowd
// makes a crowd only where there is a view.
void TestShard::TickCrowd(Peer& peer, uint64_t nowMs) {
    if (!peer.crowd) return;
    for (const WireMessage& m : peer.crowd->Tick(nowMs)) {
        // What a mobile does reaches only a client that has the mobile, as a server sends it.
        const uint32_t concerned = ConcernedMobile(m);
        // 0 stands for a message about something else, which goes on to Send and the view as
        // usual.
        if (concerned != 0 && !peer.view->Sent(concerned)) continue;
        Send(peer, m);
    }
    // While the crowd is held, the step count stays as PublishCrowd left it, together with the
    // list of serials.
    if (!peer.crowd->held()) {
        std::lock_guard<std::mutex> lock(crowdMutex_);
        crowdState_.steps = peer.crowd->counts().steps;
    }
    if (nowMs >= peer.crowdLogAt) {
        // Counted from now, not from the time that was due, so a long pause leads to one line and
        // not to several at once.
        peer.crowdLogAt = nowMs + 10000;
        LogLine("testshard: " + peer.crowd->Describe() + "\n");
    }
}

// A copy of the state; there is one for the whole shard, so the peer that changed it last is the
// one it shows.
TestShard::CrowdState TestShard::Crowd() const {
    std::lock_guard<std::mutex> lock(crowdMutex_);
    return crowdState_;
}

// Writes a line to standard output and the log file, but not to log_, which holds client messages
// only. The caller supplies the line break.
void TestShard::LogLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    if (opt_.logPath.empty()) return;
    if (FILE* f = std::fopen(opt_.logPath.c_str(), "a")) {
        std::fputs(line.c_str(), f);
        std::fclose(f);
    }
}

void TestShard::Run(const std::atomic<bool>& stop, uint32_t totalMs) {
    // Measured on the steady clock, so setting the system time neither shortens nor lengthens the
    // run. With a total of 0 no step is made.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
    while (!stop.load() && std::chrono::steady_clock::now() < end) Step(5);
    // Said, so a client left waiting for an answer shows why in the log.
    if (!stop.load()) std::fprintf(stderr, "testshard: serving time over after %u ms\n", totalMs);
}

}  // namespace testshard
