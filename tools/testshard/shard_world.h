// ShardWorld: what the test shard knows of the world around its one player: where the player
// stands and faces, the sequence number it expects next, the walk keys it handed out, what the
// player wears and carries, the items and mobiles it puts around the player, and the mobile
// that walks a loop. It answers the player's walk requests (acknowledging or rejecting them by
// sequence number, refusing blocked tiles of the generated world), resynchronisation requests,
// single and double clicks (a container opens with its contents, the player's paperdoll
// opens, a house door opens), and attacks: the mobile fights back for a few swings and dies,
// leaving its corpse with its clothes in it. Season, light and facet change when asked.
//
// The town's houses have their doors from the shard, not the map: a closed door lies in its
// doorway as an item and blocks it. Used, it goes and the doorway is free; it closes again by
// itself after `kDoorOpenMs`, or later while someone stands in the doorway.
//
// Every answer is a list of server messages in wire form; the shard sends them in order. Time
// comes in as an argument (Tick), so tests drive it without waiting.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testshard {

using WireMessage = std::vector<uint8_t>;

class ShardWorld {
public:
    // An item worn on a mobile, or lying in a container.
    struct Item {
        uint32_t serial;
        uint16_t graphic;
        uint8_t layer;  // worn: the layer; in a container: 0
        uint16_t hue;
        uint16_t amount;
        uint16_t x, y;  // in a container: the place in its window
    };
    struct Object {
        uint32_t serial;
        uint16_t graphic;
        int32_t x, y, z;
        std::string name;
        bool mobile;
        uint16_t amount = 1;  // a corpse: the body it was
        uint8_t direction = 2;
        std::vector<Item> worn;      // mobiles
        std::vector<Item> contents;  // containers (a corpse)
    };

    ShardWorld(uint32_t playerSerial, int32_t x, int32_t y, int32_t z, int32_t facet, std::string playerName = "Tessa");

    // The player's update and clothes, and the items and mobiles around it, after the login
    // confirmation (the status follows the client's request).
    std::vector<WireMessage> Populate();

    // ---- walk keys ----
    // 0xBF 1: five fresh keys. The keys of the set before stay good until the next set (requests
    // may be on their way with them); older ones lapse.
    WireMessage IssueWalkKeys();
    // 0xBF 2: one fresh key beside the ones the client holds.
    WireMessage AddWalkKey();
    // True for a key handed out and not yet used; it is used up.
    bool TakeWalkKey(uint32_t key);
    // The keys that pass now, oldest first (the last five are the set handed out last).
    const std::vector<uint32_t>& walkKeys() const { return walkKeys_; }

    // 0x02: acknowledged (0x22) or rejected (0x21). `note` says what happened, for the log.
    std::vector<WireMessage> OnMoveRequest(uint8_t directionAndRun, uint8_t sequence, std::string& note);
    // 0x21 with where the shard has the player; the numbering starts over.
    WireMessage RejectMove(uint8_t sequence);
    // 0x22 from the client: the player update puts it where the shard has it.
    std::vector<WireMessage> OnResyncRequest();
    // 0x34 from the client: the player's status (full hits, mana and stamina); a mobile of the
    // town gets its name and hits (the short form); nothing for another serial.
    std::vector<WireMessage> OnStatusRequest(uint32_t serial);
    // The player's numbers change between two full statuses: the word kWoundWord sends hits,
    // mana and stamina one message each (0xA1, 0xA2, 0xA3), kRestWord all three in one (0x2D).
    static constexpr const char* kWoundWord = "wounds";
    static constexpr const char* kRestWord = "recover";
    static constexpr uint16_t kWoundMax = 50, kWoundHits = 31, kWoundMana = 22, kWoundStamina = 13;
    static constexpr uint16_t kRestMax = 60, kRestHits = 45, kRestMana = 36, kRestStamina = 27;
    std::vector<WireMessage> WoundPlayer() const;
    // The word kPoisonWord poisons the guard where it stands: 0x77 with the poisoned status
    // flag (0x04), by which its health bars take the poisoned look.
    static constexpr const char* kPoisonWord = "venom";
    static constexpr uint8_t kPoisonedFlag = 0x04;
    std::vector<WireMessage> PoisonGuard() const;
    // The word kBowWord makes the player bow (0x6E, the gesture played three times over).
    static constexpr const char* kBowWord = "bow";
    WireMessage BowPlayer() const;
    WireMessage RestPlayer() const;
    // 0x09: a label (0x1C type 6) naming the object, the player, or an item the player wears.
    std::vector<WireMessage> OnSingleClick(uint32_t serial);
    // A container opens with its contents (0x24, 0x3C); the player's paperdoll (0x88); a closed
    // door opens (0x1D: it goes from its doorway). An open door is not there to be used.
    std::vector<WireMessage> OnDoubleClick(uint32_t serial);
    // 0x05: the mobile becomes the opponent (0xAA) and fights for a few swings, then dies.
    // Anything else that is not a living mobile gets "no opponent".
    std::vector<WireMessage> OnAttack(uint32_t serial, std::string& note);
    // Moves the looping mobile one step every `kLoopStepMs` of `nowMs`, lets the guard make a
    // gesture every `kGestureMs`, carries a fight on every `kSwingMs`, and closes an open door
    // (0x1A in its doorway) `kDoorOpenMs` after the first tick that saw it open; while someone
    // stands in the doorway it looks again every `kDoorWaitMs`.
    std::vector<WireMessage> Tick(uint64_t nowMs);

    // ---- items the player moves (shard_containers.cpp) ----
    // 0x07: the item goes into the player's hand; a locked one is refused (0x27). Taking part
    // of a pile leaves the rest where it lay under a new serial.
    std::vector<WireMessage> OnPickUp(uint32_t serial, uint16_t amount, std::string& note);
    // 0x08: the held item lands on the ground (0x1A), in a container (0x25) or, dropped on a
    // mobile, on the player (0x2E for the player itself).
    std::vector<WireMessage> OnDrop(uint32_t serial, uint16_t x, uint16_t y, uint8_t z, uint32_t container,
                                    std::string& note);
    // 0x13: the held item is worn on the player (0x2E); what was worn there goes to the backpack.
    std::vector<WireMessage> OnWear(uint32_t serial, uint8_t layer, uint32_t mobile, std::string& note);
    static constexpr uint32_t kLootChest = 0x40000700;
    static constexpr uint32_t kLootCoins = 0x40000701;
    static constexpr uint32_t kLootShirt = 0x40000702;
    static constexpr uint32_t kLockedBottle = 0x40000703;
    static constexpr uint32_t kFirstSplit = 0x40000780;
    static constexpr uint16_t kLootCoinAmount = 500;
    static constexpr uint16_t kChestGump = 73;
    uint32_t heldSerial() const { return held_.serial; }

    // The walker stays where it stands and the guard makes no gestures (pictures that must not
    // depend on when they are taken).
    void SetStill(bool still) { still_ = still; }
    void SetPlayerBody(uint16_t body) { playerBody_ = body; }

    // How a character created on the client looks: its body and hues as the creation request
    // carried them (0: none for the hair and the beard; a skin of 0 keeps the shard's own).
    struct Appearance {
        uint16_t body = 0x0190;
        uint16_t skinHue = 0;
        bool hair = false, beard = false;
        uint16_t hairHue = 0, beardHue = 0;
        uint16_t shirtHue = 0, pantsHue = 0;
    };
    // Dresses the player so (before Populate): hair and beard are the install's one style each.
    void Dress(const Appearance& look);
    // The player starts at (x, y) of the town's facet, on the ground there, the town staying
    // round the square it was made for (before Populate).
    void PlacePlayer(int32_t x, int32_t y);
    uint16_t playerHue() const { return playerHue_; }

    // ---- secure trade (shard_trade.cpp) ----
    // The held item dropped on the guard opens a trade: a trade container for each side (worn on
    // layer 28), 0x6F action 0 and the item in the player's offer; the guard offers coins.
    std::vector<WireMessage> StartTrade(const Item& offered, std::string& note);
    // 0x6F from the client: action 1 cancels (the offer goes back into the backpack), action 2
    // accepts or withdraws; the guard accepts with the player and the exchange follows
    // kTradeDoneMs later unless the player withdraws or changes the offer first.
    std::vector<WireMessage> OnTradeCommand(const std::vector<uint8_t>& msg, std::string& note);
    bool trading() const { return trade_.open; }
    static constexpr uint32_t kTradeOwn = 0x40000E10;
    static constexpr uint32_t kTradePartner = 0x40000E11;
    static constexpr uint32_t kTradeCoins = 0x40000E12;
    static constexpr uint16_t kTradeCoinAmount = 25;
    static constexpr uint8_t kTradeLayer = 28;
    static constexpr uint64_t kTradeDoneMs = 1500;

    // ---- vendor (shard_shop.cpp) ----
    // A vendor by the start wearing its two stock containers (layers 26 and 27).
    void AddVendor();
    bool HasVendor() const { return Find(kVendor) != nullptr; }
    // The vendor used: the contents of both containers (0x3C), their prices (0x74), the shop (0x24).
    std::vector<WireMessage> OpenShop() const;
    // With property lists on (the newer features), one 0xD6 per ware, as a server sends them for
    // what a container shows: its name line and its weight. Without them a ware's hover display
    // has nothing to say.
    std::vector<WireMessage> WarePropertyLists() const;
    // 0x3B from the client: the bought pieces go into the backpack (0x25), then 0x3B value 0.
    // `note` holds the message's bytes in hex.
    std::vector<WireMessage> OnBuy(const std::vector<uint8_t>& msg, std::string& note);
    // 0x9E: what the vendor takes from the backpack.
    WireMessage SellList() const;
    // 0x9F from the client: logged (hex), and the trade ends (0x3B value 0).
    std::vector<WireMessage> OnSell(const std::vector<uint8_t>& msg, std::string& note);
    static constexpr uint32_t kVendor = 0x00002010;
    static constexpr uint32_t kVendorStock = 0x40000F00;   // layer 26
    static constexpr uint32_t kVendorUnique = 0x40000F10;  // layer 27
    static constexpr uint32_t kFirstBought = 0x40000F80;
    static constexpr uint16_t kStockGraphic = 11000;

    // ---- on request ----
    WireMessage Season(uint8_t season);  // 0xBC
    WireMessage Light(uint8_t level);    // 0x4F: 0 daylight, higher darker
    // The player stays where it stands on the other facet (the town lies on facets 0 and 1):
    // the old facet's objects go (0x1D), 0xBF 8, then the player and the objects again.
    std::vector<WireMessage> ChangeFacet(uint8_t facet);

    // Whether the player may stand on a tile of the generated world (water, holes, house
    // walls, closed doors and the town's fixed furniture are blocked).
    bool Blocked(int32_t x, int32_t y) const;

    int32_t playerX() const { return x_; }
    int32_t playerY() const { return y_; }
    int32_t playerZ() const { return z_; }
    // The height of the land under the player.
    int32_t groundZ() const;
    // The player lifted or lowered to `z` where it stands; the message that says so (0x20).
    WireMessage MovePlayerToZ(int32_t z);
    // The player put down on the ground at (x, y), or where it stands when (x, y) is blocked;
    // the message that says so (0x20).
    WireMessage MovePlayerTo(int32_t x, int32_t y);
    uint8_t facing() const { return facing_; }
    uint8_t expectedSequence() const { return expected_; }
    int32_t facet() const { return facet_; }
    const std::vector<Object>& objects() const { return objects_; }
    const std::vector<Item>& playerWorn() const { return playerWorn_; }
    const std::vector<Item>& backpackContents() const { return backpack_; }
    uint32_t opponent() const { return fight_.target; }

    // A house door of the facet the player is on.
    struct Door {
        uint32_t serial;
        int32_t x, y, z;
        bool open = false;
        uint64_t closeAt = 0;  // open: 0 until the next tick sets it
    };
    const std::vector<Door>& doors() const { return doors_; }

    static constexpr uint64_t kLoopStepMs = 600;
    static constexpr uint64_t kGestureMs = 5000;
    static constexpr uint64_t kSwingMs = 700;
    static constexpr int32_t kSwings = 3;
    // Each swing sounds where the player stands, and its hit where the target stands.
    static constexpr uint16_t kSwingSound = 562;
    static constexpr uint16_t kHitSound = 309;
    static constexpr uint32_t kLoopMobile = 0x00002001;
    static constexpr uint32_t kGuard = 0x00002002;
    // Every mobile's body hue: a skin tone of the generated hue table, hued only in the
    // body's grey pixels (bit 15).
    static constexpr uint16_t kSkinHue = 0x8000 | 725;
    static constexpr uint32_t kBackpack = 0x40000200;
    static constexpr uint8_t kBackpackLayer = 21;
    // A sign in the backpack: used, it shows its text (0x8B) with this gump art.
    static constexpr uint32_t kSignItem = 0x40000204;
    static constexpr uint32_t kBackpackShirt = 0x40000205;
    static constexpr uint16_t kSignArt = 0x0064;
    static constexpr uint16_t kCorpseGraphic = 8198;
    static constexpr uint32_t kFirstCorpse = 0x40001000;
    static constexpr uint32_t kFirstDoor = 0x40000600;
    static constexpr uint64_t kDoorOpenMs = 10000;
    static constexpr uint64_t kDoorWaitMs = 1000;

private:
    WireMessage PlayerUpdate() const;
    // 0x20 as sent: the client starts its walk numbering again when it takes one, and so does
    // the shard.
    WireMessage SendPlayerUpdate();
    WireMessage MobileIncoming(uint32_t serial, uint16_t body, int32_t x, int32_t y, int32_t z, uint8_t direction,
                               const std::vector<Item>& worn, uint16_t hue = kSkinHue) const;
    WireMessage ContainerContents(uint32_t container, const std::vector<Item>& items) const;
    std::vector<WireMessage> Die(Object& mobile);
    const Object* Find(uint32_t serial) const;
    Object* FindMutable(uint32_t serial);
    uint32_t NextKey();
    // The closed doors of the houses on the current facet (none where there is no town).
    void PlaceDoors();
    bool SomeoneIn(int32_t x, int32_t y) const;

    uint32_t playerSerial_;
    int32_t x_, y_, z_;
    int32_t facet_;
    int32_t originX_, originY_;  // where the player came in; the loop is laid out from here
    uint8_t facing_ = 0;
    uint8_t expected_ = 0;
    std::vector<Object> objects_;
    size_t loopIndex_ = 0;
    uint64_t lastLoopStep_ = 0;
    uint64_t lastGesture_ = 0;
    std::string playerName_;
    std::vector<Item> playerWorn_;
    std::vector<Item> backpack_;
    std::vector<uint32_t> walkKeys_;
    uint32_t keyState_;
    struct Fight {
        uint32_t target = 0;
        int32_t swingsLeft = 0;
        uint64_t nextSwing = 0;  // 0: set by the next tick
        uint16_t hits = 0;
    } fight_;
    uint32_t nextCorpse_ = kFirstCorpse;
    // The chest by the start and what the player holds.
    Object LootChest(int32_t x, int32_t y, int32_t z) const;
    std::vector<WireMessage> OpenContainer(const Object& container) const;
    bool still_ = false;
    uint16_t playerBody_ = 0x0190;
    uint16_t playerHue_ = kSkinHue;
    // The open trade, if any.
    struct Trade {
        bool open = false;
        bool ownAccepted = false;
        bool partnerAccepted = false;
        uint64_t doneAt = 0;  // both accepted: the tick that makes the exchange (0: not yet set)
        std::vector<Item> offered;
    } trade_;
    std::vector<WireMessage> TradeAccepted(bool own, bool partner);
    std::vector<WireMessage> CloseTrade(bool exchanged);
    std::vector<WireMessage> TradeTick(uint64_t nowMs);
    struct Held {
        uint32_t serial = 0;
        Item item{};
    } held_;
    uint32_t nextSplit_ = kFirstSplit;
    std::vector<Door> doors_;
    struct Ware {
        Item item;
        uint32_t price;
        std::string name;
    };
    std::vector<Ware> vendorStock_, vendorUnique_;
    uint32_t nextBought_ = kFirstBought;
};

// 0x25: one item into a container.
WireMessage AddToContainer(const ShardWorld::Item& item, uint32_t container);

}  // namespace testshard
