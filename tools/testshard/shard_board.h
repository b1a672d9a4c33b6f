// The test shard's bulletin board: a board standing near the start position with three
// threads, two of them answered. Used, it opens (0x71 mode 0, then its messages as contents);
// the client's requests for a subject line (0x71 sub-command 4) and for a whole message
// (sub-command 3) are answered with mode 1 and mode 2, and a post (sub-command 5) is added to
// the board as a new message item, whose subject line the client then asks for.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testshard {

class ShardBoard {
public:
    using WireMessage = std::vector<uint8_t>;

    struct Post {
        uint32_t serial;
        uint32_t parent;  // 0: starts a thread
        std::string poster, subject, time;
        std::vector<std::string> body;
    };

    static constexpr uint32_t kBoard = 0x40000B00;
    static constexpr uint32_t kFirstPost = 0x40000B01;
    static constexpr const char* kName = "Town Board";
    static constexpr const char* kPostTime = "Day 4";

    // The board stands at (x, y) on the ground of the facet.
    ShardBoard(int32_t x, int32_t y, int32_t facet);

    // 0x1A: the board in the world.
    WireMessage WorldItem() const;
    // Used: 0x71 mode 0 and the board's contents (0x3C).
    std::vector<WireMessage> Open() const;
    // A 0x71 from the client: the answers, and `note` for the log (its fields and its bytes).
    std::vector<WireMessage> OnMessage(const std::vector<uint8_t>& msg, const std::string& player, std::string& note);

    const std::vector<Post>& posts() const { return posts_; }
    int32_t x() const { return x_; }
    int32_t y() const { return y_; }

    // 0x71 mode 1 and mode 2 of a post.
    WireMessage SubjectLine(const Post& p) const;
    WireMessage WholeMessage(const Post& p) const;

private:
    const Post* Find(uint32_t serial) const;

    int32_t x_, y_, z_;
    std::vector<Post> posts_;
    uint32_t next_;
};

}  // namespace testshard
