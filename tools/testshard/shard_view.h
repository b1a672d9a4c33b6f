// ShardView: what one client has been told of the world around its player, as a game server
// keeps it. Every world message on its way to the client passes through it: it remembers the
// last description of every item on the ground (0x1A), every mobile with what it wears (0x78,
// then its moves 0x77 and the 0x2E that dress it), a corpse's layers (0x89) and a house's design
// revision (0xBF 0x1D), and lets a message through only while its object lies within the
// client's update range of the player. The client forgets what goes beyond that range; so, as the
// player walks (or the object moves), whatever comes back into range is described again from
// what the view remembers, and whatever leaves it is removed (0x1D) and marked as not sent.
//
// The range test is the client's: both the x and the y distance at most the range, a multi's
// reach added for a multi.
#pragma once
#include <cstdint>
#include <vector>

namespace testshard {

class ShardView {
public:
    using Message = std::vector<uint8_t>;
    static constexpr int32_t kDefaultRange = 18;
    static constexpr int32_t kMinRange = 5;
    static constexpr int32_t kMaxRange = 18;

    ShardView(uint32_t playerSerial, int32_t playerX, int32_t playerY);

    // A message the shard means to send: what actually goes to the client now (the message
    // itself, nothing when its object is out of range, or the whole description of an object
    // that a move brings into range).
    std::vector<Message> Outgoing(const Message& msg);
    // The player stands at (x, y): the objects that came into range are described, those that
    // left are removed.
    std::vector<Message> MoveTo(int32_t x, int32_t y);
    // 0xC8 from the client: the range it wants, clamped to what the shard allows. The answer
    // (0xC8 with the range granted) comes first, then what the new range adds or takes away.
    std::vector<Message> SetRange(int32_t range);
    // The client may have lost objects the view counts as sent (its own position ran ahead of
    // the shard's before a rejected step, or it asked to be put right): with the player at
    // (x, y), everything in range is described again and what is not is removed.
    std::vector<Message> Resend(int32_t x, int32_t y);
    // The item left the ground without a message naming it (it went into the player's hand).
    void Forget(uint32_t serial);

    int32_t range() const { return range_; }
    // Known: the view remembers it on the ground or as a mobile. Sent: the client has it now.
    bool Knows(uint32_t serial) const;
    bool Sent(uint32_t serial) const;
    // The serials the client has now, as far as the view knows (what lies on the ground or
    // walks, not what is worn or held in containers).
    std::vector<uint32_t> SentSerials() const;

private:
    struct Attached {
        uint32_t key;  // the worn item's serial for 0x2E; 0 for a corpse's layers or a revision
        uint8_t id;
        uint16_t subCommand;
        Message message;
    };
    struct Record {
        uint32_t serial = 0;
        int32_t x = 0, y = 0;
        int32_t reach = 0;  // a multi's parts reach this far from its point
        bool mobile = false;
        bool sent = false;
        Message message;  // its whole description (0x1A, or 0x78 kept up to date by 0x77)
        std::vector<Attached> attached;
    };

    Record* Find(uint32_t serial);
    const Record* Find(uint32_t serial) const;
    void Erase(uint32_t serial);
    void Detach(uint32_t key);
    bool InRange(const Record& r) const;
    // The record's description and what belongs to it, marked sent.
    void Describe(Record& r, std::vector<Message>& out);
    // 0x1D for a sent record, marked not sent.
    void Remove(Record& r, std::vector<Message>& out);
    // Where a message says its object now is: sends, removes or keeps quiet.
    void Placed(Record& r, const Message& msg, std::vector<Message>& out);
    void Attach(uint32_t owner, Attached a, const Message& msg, std::vector<Message>& out);

    uint32_t playerSerial_;
    int32_t x_, y_;
    int32_t range_ = kDefaultRange;
    std::vector<Record> records_;
};

}  // namespace testshard
