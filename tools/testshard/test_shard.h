// TestShard: the loopback login and game server of the tests and the demo. One account (its
// name and password given by the caller), a list of shards all on 127.0.0.1 (every one relays to
// the same game port), a few characters that can be deleted, an echo of the servers' ping probes,
// the login confirmation at the start position of the generated world, and the session messages
// after it, the walk keys, and the town around the player (see ShardWorld). Every client message
// it receives is logged (the password never is).
//
// It listens on two loopback ports (login and game), serves any number of connections one
// step at a time, and never blocks longer than the step's time-out.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testshard/shard_choices.h"
#include "testshard/shard_effects.h"
#include "testshard/shard_igr.h"
#include "testshard/shard_chat.h"
#include "testshard/shard_messenger.h"
#include "testshard/shard_skills.h"
#include "testshard/shard_wire.h"
#include "testshard/shard_house_design.h"

namespace testshard {

struct CreateRequest;

struct ShardOptions {
    std::string account = "tester";
    std::string password = "secret";
    std::string character = "Tessa";
    std::string shardName = "QX Test Shard";
    // Listed after the first shard (server ids 1, 2, ...).
    std::vector<std::string> extraShards = {"QX Second Shard", "QX Third Shard"};
    // Characters in the slots after the first one.
    std::vector<std::string> extraCharacters = {"Rowan", "Wren"};
    // The UDP port that echoes the ping probes (0: any free port; see pingPort()).
    uint16_t pingPort = 0;
    uint16_t loginPort = 0;  // 0: any free port
    uint16_t gamePort = 0;
    bool ciphered = true;
    std::string logPath;  // appended to when not empty
    // The refusal reason sent for a wrong account or password.
    uint8_t refusalReason = 0;
    // Not -1: playing the character of this slot is refused with 0x53 and `playRefusalReason`
    // (1: the shard no longer knows the character).
    int32_t playRefusedSlot = -1;
    uint8_t playRefusalReason = 1;
    // The start position of the generated world.
    uint16_t startX = 0, startY = 0;
    // Signed: a start below the ground puts the player in a cave under the land.
    int16_t startZ = 0;
    uint8_t startFacet = 0;
    uint32_t playerSerial = 0x00001000;
    // The character list asks the client to keep its settings on the server (flag bit 1); the
    // shard then answers the logout request 0xD1.
    bool serverStoredSettings = false;
    // The character list switches the client's context menus on (flag bit 3); the shard then
    // answers menu requests (0xBF 0x13) with its menu.
    bool contextMenus = false;
    // The character list tells the client that spellbooks list their spells from the content
    // message 0xBF 0x1B (flag bit 5), not from the scrolls they hold.
    bool spellbookContent = false;
    // A multi (the install's stone house) stands on the town square (testshard/shard_multis.h).
    bool house = false;
    // The house carries a design of its own: its revision at the world entry, the design on
    // request (testshard/shard_house_design.h).
    bool houseDesign = false;
    // A bulletin board with threads and replies stands near the start (testshard/shard_board.h).
    bool board = false;
    // A writable journal and a sealed book lie by the start, and profiles are answered
    // (testshard/shard_books.h).
    bool books = false;
    // Bits added to the feature word (0xB9) sent at the game login: 0x08 lets the client play
    // songs as digital music.
    uint16_t extraFeatures = 0;
    // A vendor stands by the start (testshard/shard_shop.cpp): its shop opens when it is used.
    bool vendor = false;
    // The tip request 0xA7 is answered with a tip, and a map item lies beside the start
    // (testshard/shard_maps_tips.h).
    bool tips = false;
    bool courseMap = false;
    // The backpack opens as the container kind with a minimised form.
    bool minimisableBackpack = false;
    // The newer features are on and the backpack's items have property lists
    // (testshard/shard_itemprops.h).
    bool itemProps = false;
    // The account has no characters: the client creates one (0x00), which the shard plays.
    bool noCharacters = false;
    // The town stands still: no walker steps, no gestures (for pictures taken at any moment).
    bool stillTown = false;
    // The player carries a lamp in the second hand: a light of its own that walks with it.
    bool playerLamp = false;
    static constexpr uint32_t kPlayerLamp = 0x40000309;
    // The player's body (987: the body whose input line takes the client commands).
    uint16_t playerBody = 0x0190;
    // Not 0: the shard runs a game-room accounting service (shard_igr.h) and answers a 0xCF
    // login with a session record naming it, heartbeats this many seconds apart.
    uint32_t igrInterval = 0;
    // The GM chat and messenger line service on a port of its own (testshard/shard_messenger.h).
    bool messenger = false;
    uint16_t messengerPort = 0;  // 0: any free port
    // The size of the crowd that the word kCrowdWord brings round the player and takes away
    // again (testshard/shard_crowd.h); `crowdAtEntry` brings it at the world entry.
    uint32_t crowdMobiles = 300;
    uint32_t crowdItems = 3000;
    bool crowdAtEntry = false;
    // Not 0: the login completion (0x55) follows the confirmation (0x1B) after this pause, as a
    // segment of its own: a client that reads between them sees the one without the other.
    uint32_t completionPauseMs = 0;
};

// One received client message, as logged.
struct LoggedMessage {
    bool game = false;  // received on a game connection
    uint8_t id = 0;
    uint16_t subCommand = 0;  // for 0xBF
    size_t length = 0;
    std::string note;  // what the shard made of it (never the password)
};

class TestShard {
public:
    explicit TestShard(ShardOptions options);
    ~TestShard();
    TestShard(const TestShard&) = delete;
    TestShard& operator=(const TestShard&) = delete;

    // Binds both listeners on 127.0.0.1. False when a port cannot be bound.
    bool Start();
    uint16_t loginPort() const { return loginPort_; }
    uint16_t gamePort() const { return gamePort_; }
    uint16_t pingPort() const { return pingPort_; }
    // The line service when the options ask for it, else null.
    ShardMessenger* messenger() { return messenger_.get(); }
    // The characters in the five slots now (empty: none); deletes remove them.
    std::vector<std::string> Characters() const;
    // Probes echoed so far.
    uint32_t echoes() const { return echoes_.load(); }

    // One service step: accepts waiting connections, reads and answers what arrived. Waits at
    // most `timeoutMs` for something to happen.
    void Step(uint32_t timeoutMs);
    // Steps until `stop` is set or `totalMs` has passed.
    void Run(const std::atomic<bool>& stop, uint32_t totalMs);

    // The log so far (a copy; the shard may run on another thread).
    std::vector<LoggedMessage> Log() const;
    // True once a client played a character and got the login confirmation.
    bool entered() const { return entered_.load(); }
    // True once a client said goodbye (0x01) on some connection.
    bool goodbye() const { return goodbye_.load(); }
    // Closes every game connection (tests of a lost connection).
    void DropGameConnections();

    // Changes for every player in the world, sent by the shard's own thread at its next step
    // (safe to call from any thread). Speech that the shard hears asks for the same: "season"
    // (the next season), "night", "day" and "facet" (the other of facets 0 and 1).
    void RequestSeason(uint8_t season);
    void RequestLight(uint8_t level);
    void RequestFacet(uint8_t facet);
    // Five fresh walk keys (0xBF 1).
    void RequestWalkKeys();
    // Asks every player to choose (a target, a prompt, a picker, ...; see shard_choices.h), as
    // the trigger words of speech do.
    void RequestChoice(Choice choice);
    // 0x99: where should the stone house stand (testshard/shard_multis.h).
    void RequestHousePlacement();
    // One of the effect shows (shard_effects.h); speech asks for them by their words too.
    void RequestEffect(EffectShow show);
    // A spellbook beside the player, with its property list and its spells (shard_props.h); the
    // word "props" asks for it too.
    void RequestProps();
    // The context help (0xBF 0x17 command 1): show help topic `topic` (below 128), opening the
    // help window when `forced`; the word "help" asks for topic 1, forced.
    void RequestHelpTopic(uint8_t topic, bool forced);
    // A damage number over a mobile (0xBF 0x22), sent like any message about that mobile: only
    // while it is in the player's view.
    void RequestDamageNumber(uint32_t serial, uint8_t amount);
    // The set of walk keys handed out last, and how many sets were handed out so far.
    struct IssuedWalkKeys {
        uint32_t sets = 0;
        std::vector<uint32_t> keys;
    };
    IssuedWalkKeys LastWalkKeys() const;
    // Sounds and songs (shard_sound.cpp): 0x54 with the mode (0: the ambient loop), sound id and
    // place, and 0x6D with a song number. Speech asks for them too: "sound" (sound 81 ten tiles
    // east of the player), "ambient" (loop 16), "quiet" (no loop) and "music" (the songs in turn).
    void RequestSound(uint8_t mode, uint16_t id, int32_t x, int32_t y, int32_t z);
    void RequestMusic(uint16_t song);
    static constexpr uint16_t kSpokenSound = 81;
    static constexpr uint16_t kSpokenAmbient = 16;
    // The crowd (shard_crowd.h): kCrowdWord brings it or takes it away, kHushWord holds it
    // still and lets it go on.
    static constexpr const char* kCrowdWord = "crowd";
    static constexpr const char* kHushWord = "hush";
    struct CrowdState {
        bool running = false;
        bool held = false;
        uint32_t mobiles = 0, items = 0;
        uint64_t steps = 0;  // crowd steps sent so far
        // Taken when the crowd is held: the crowd's objects on the ground or walking that the
        // client has been sent and not told to forget.
        std::vector<uint32_t> sent;
        uint32_t ends = 0;  // times the crowd was taken away
    };
    CrowdState Crowd() const;
    // The game-room accounting service, or null when igrInterval is 0.
    IGRService* igr() const { return igr_.get(); }

private:
    struct Peer;
    static constexpr uint8_t kForcedHelpBit = 0x80;
    struct Request {
        enum class Kind { Season, Light, Facet, WalkKeys, Choice, Effect, Props, Placement, HelpTopic, Damage } kind;
        uint8_t value;
        uint32_t serial = 0;
    };
    void Queue(Request request);
    void ApplyRequests();
    void Apply(Peer& peer, const Request& request);
    void OnSpeech(Peer& peer, const std::vector<uint8_t>& msg);
    void SendWalkKeys(Peer& peer);
    std::vector<std::vector<uint8_t>> TakeAudio();
    bool AudioForWord(const std::string& word, int32_t x, int32_t y, int32_t z, std::vector<uint8_t>& out);
    void Accept(qxp::SocketHandle listener, bool game);
    void Serve(Peer& peer);
    void Handle(Peer& peer, const std::vector<uint8_t>& msg);
    // `created`: the creation request of a new character (its looks and city), else null.
    void EnterWorld(Peer& peer, const std::string& name, const CreateRequest* created = nullptr);
    void Note(bool game, const std::vector<uint8_t>& msg, const std::string& note);
    // 0x07, 0x08, 0x13: the item the player moves (shard_containers.cpp answers).
    void OnItemMove(Peer& peer, const std::vector<uint8_t>& msg);
    // Through the peer's view of the world: a world message goes out only while its object is
    // in the client's range (ShardView).
    void Send(Peer& peer, const std::vector<uint8_t>& msg);
    void SendNow(Peer& peer, const std::vector<uint8_t>& msg);
    // The view follows the player: what came into range is sent, what left is removed.
    void FollowPlayer(Peer& peer);
    // Everything in range is described again (after a rejected step or a resynchronisation).
    void DescribeAgain(Peer& peer);
    void EchoPings();
    // The crowd: brought or taken away, held or let go, and its tick.
    void ToggleCrowd(Peer& peer);
    void HoldCrowd(Peer& peer);
    void TickCrowd(Peer& peer, uint64_t nowMs);
    void PublishCrowd(Peer& peer);
    // A line for the shard's output and its log file.
    void LogLine(const std::string& line);
    std::vector<uint8_t> CharacterEntries() const;

    ShardOptions opt_;
    DesignSession design_;  // the house customised round the player (shard_house_design.h)
    std::unique_ptr<ShardMessenger> messenger_;
    qxp::SocketHandle loginListener_ = qxp::kInvalidSocket;
    qxp::SocketHandle gameListener_ = qxp::kInvalidSocket;
    qxp::SocketHandle pingSocket_ = qxp::kInvalidSocket;
    uint16_t loginPort_ = 0, gamePort_ = 0, pingPort_ = 0;
    mutable std::mutex charactersMutex_;
    std::string characters_[5];
    std::atomic<uint32_t> echoes_{0};
    uint32_t relayKey_ = 0x2E5A17C3;
    std::vector<std::unique_ptr<Peer>> peers_;
    mutable std::mutex logMutex_;
    std::vector<LoggedMessage> log_;
    std::atomic<bool> entered_{false};
    std::atomic<bool> goodbye_{false};
    std::atomic<bool> dropGames_{false};
    std::mutex requestsMutex_;
    std::vector<Request> requests_;
    uint8_t season_ = 0;
    ShardChat chat_;      // the chat system and the GM call queue (shard_chat.h)
    ShardSkills skills_;  // the player's skills (shard_skills.h)
    mutable std::mutex keysMutex_;
    IssuedWalkKeys issuedKeys_;
    std::mutex audioMutex_;
    std::vector<std::vector<uint8_t>> audioOut_;
    uint32_t dialogsSent_ = 0;  // each dialog the shard sends has a serial of its own
    uint16_t spokenSong_ = 25;
    std::unique_ptr<IGRService> igr_;
    mutable std::mutex crowdMutex_;
    CrowdState crowdState_;
};

}  // namespace testshard
