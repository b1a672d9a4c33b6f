// The back-reference decompressor: each command on hand-made streams, overlapping copies, the
// size-only mode, the hostile streams it must refuse, and round trips through a small encoder
// that uses every command at its longest lengths and distances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio/codec_backref.h"

namespace qxcodec {
namespace {

using Bytes = std::vector<uint8_t>;

// The plain header: a type word without the extra bytes and the 24-bit size.
Bytes Header(size_t size) {
    // The size goes high byte first: 0x123456 becomes 0x12, 0x34, 0x56. Only its low 24 bits are
    // kept.
    return {0x10, 0xFB, static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)};
}

// The declared size is given apart from the commands, so a case can state one that does not match
// what they produce.
Bytes Stream(size_t size, const Bytes& commands) {
    Bytes s = Header(size);
    s.insert(s.end(), commands.begin(), commands.end());
    return s;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct GoodCase {
    const char* name;
    Bytes stream;
    Bytes expected;
};

// In 0x0F, 0x02 the low two bits ask for 3 literals, the next three give a length of 3 + 3, and
// the second byte a distance of 2 + 1. After "abc" the copy therefore reads bytes it has just
// written itself. In 0xC5 the length bits are worth 256, so 256 + 5 copied bytes follow one
// literal and make 262.
TEST(CodecBackref, EachCommandDecodes) {
    const GoodCase cases[] = {
        {"two-byte command, overlapping copy", Stream(9, {0x0F, 0x02, 'a', 'b', 'c', 0xFC}), Text("abcabcabc")},
        {"two-byte command, distance as far back as the output goes", Stream(5, {0x02, 0x01, 'a', 'b', 0xFC}),
         Text("ababa")},
        {"two-byte command, distance bits in the control byte",
         // 300 literal bytes would be needed for a 257+ distance: covered by the round trip;
         // here the top distance bits are zero and the length bits are all ones (10 bytes).
         Stream(11, {0x1D, 0x00, 'x', 0xFC}), Bytes(11, 'x')},
        {"three-byte command, literals from the second byte", Stream(6, {0x80, 0x80, 0x01, 'x', 'y', 0xFC}),
         Text("xyxyxy")},
        {"three-byte command, longest copy", Stream(68, {0xBF, 0x40, 0x00, 'k', 0xFC}), Bytes(68, 'k')},
        {"four-byte command", Stream(6, {0xC1, 0x00, 0x00, 0x00, 'z', 0xFC}), Bytes(6, 'z')},
        {"four-byte command, length bits in the control byte", Stream(262, {0xC5, 0x00, 0x00, 0x00, 'q', 0xFC}),
         Bytes(262, 'q')},
        {"literal block of 4 and end with 1", Stream(5, {0xE0, 'a', 'b', 'c', 'd', 0xFD, 'e'}), Text("abcde")},
        {"end with 3 literals", Stream(3, {0xFF, 'a', 'b', 'c'}), Text("abc")},
        {"empty output", Stream(0, {0xFC}), Bytes{}},
        {"type word with three extra bytes", Bytes{0x11, 0xFB, 0xAA, 0xBB, 0xCC, 0x00, 0x00, 0x02, 0xFE, 'h', 'i'},
         Text("hi")},
        {"bytes after the end command are ignored", Stream(1, {0xFD, 'a', 0x99, 0x98}), Text("a")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Four guard bytes past the expected output show a decoder that writes beyond the declared
        // size.
        Bytes out(c.expected.size() + 4, 0xEE);
        ASSERT_EQ(DecompressBackref(c.stream, out, BackrefMode::kDecode), static_cast<int>(c.expected.size()));
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.expected.size())), c.expected);
        for (size_t i = c.expected.size(); i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << i;
    }
}

TEST(CodecBackref, LiteralBlockLengths) {
    // 0xE0..0xFB copy 4..112 literal bytes.
    for (int c0 = 0xE0; c0 <= 0xFB; ++c0) {
        // The low five bits plus one, times four: 0xE0 gives 4 and 0xFB gives 28 * 4 = 112. From
        // 0xFC on the byte is an end command, hence the loop's bound.
        const size_t n = static_cast<size_t>(((c0 & 0x1F) + 1) * 4);
        Bytes cmds{static_cast<uint8_t>(c0)};
        // 7 is odd, so these values repeat only after 256 bytes. The last byte is then unlike the
        // others in the block, and checking it alone shows that the copy ended in the right place.
        for (size_t i = 0; i < n; ++i) cmds.push_back(static_cast<uint8_t>(i * 7));
        cmds.push_back(0xFC);
        Bytes out(n);
        ASSERT_EQ(DecompressBackref(Stream(n, cmds), out, BackrefMode::kDecode), static_cast<int>(n)) << c0;
        EXPECT_EQ(out[n - 1], static_cast<uint8_t>((n - 1) * 7));
    }
}

TEST(CodecBackref, SizeOnlyReadsJustTheHeader) {
    // The commands are garbage; only the size is wanted, and no destination is given.
    EXPECT_EQ(DecompressBackref(Stream(0x123456, {0x00, 0x00}), {}, BackrefMode::kSizeOnly), 0x123456);
    // Bit 0 of the first byte announces three extra bytes, here the nines, so the size is 0, 1, 0
    // = 256. One byte fewer leaves the size incomplete and gives -1.
    EXPECT_EQ(DecompressBackref(Bytes{0x01, 0, 9, 9, 9, 0, 1, 0}, {}, BackrefMode::kSizeOnly), 256);
    EXPECT_EQ(DecompressBackref(Bytes{0x01, 0, 9, 9, 9, 0, 1}, {}, BackrefMode::kSizeOnly), -1);
    EXPECT_EQ(DecompressBackref(Bytes{0x10}, {}, BackrefMode::kSizeOnly), -1);
}

struct BadCase {
    const char* name;
    Bytes stream;
    size_t destination;
};

// Distances are stored less one: 0x02, 0x02 writes two literals and then asks for distance 3, one
// byte before the output. In 0xD1 the bit worth 65536 is set, so a distance of 65537 follows a
// single literal.
TEST(CodecBackref, HostileStreamsFail) {
    const BadCase cases[] = {
        {"empty", {}, 16},
        {"type word only", {0x10, 0xFB}, 16},
        {"size cut short", {0x10, 0xFB, 0x00, 0x00}, 16},
        {"extra bytes cut short", {0x11, 0xFB, 0x00, 0x00, 0x00, 0x00, 0x00}, 16},
        {"back-reference with no output yet", Stream(4, {0x00, 0x00, 0xFC}), 16},
        {"back-reference one byte before the start", Stream(5, {0x02, 0x02, 'a', 'b', 0xFC}), 16},
        {"three-byte back-reference before the start", Stream(8, {0x80, 0x40, 0x05, 'a', 0xFC}), 16},
        {"four-byte back-reference before the start", Stream(8, {0xD1, 0x00, 0x00, 0x00, 'a', 0xFC}), 16},
        {"literals past the source", Stream(3, {0xFF, 'a'}), 16},
        {"literal block past the source", Stream(8, {0xE1, 'a', 'b', 'c'}), 16},
        {"two-byte command cut", Stream(3, {0x00}), 16},
        {"three-byte command cut", Stream(3, {0x80, 0x00}), 16},
        {"four-byte command cut", Stream(3, {0xC0, 0x00, 0x00}), 16},
        {"copy past the declared size", Stream(4, {0x0F, 0x02, 'a', 'b', 'c', 0xFC}), 16},
        {"literals past the declared size", Stream(2, {0xFF, 'a', 'b', 'c'}), 16},
        {"no end command", Stream(4, {0xE0, 'a', 'b', 'c', 'd'}), 16},
        {"ends before the declared size", Stream(5, {0xFF, 'a', 'b', 'c'}), 16},
        {"destination smaller than the declared size", Stream(3, {0xFF, 'a', 'b', 'c'}), 2},
        {"huge declared size", Stream(0xFFFFFF, {0xFF, 'a', 'b', 'c'}), 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(c.destination);
        EXPECT_EQ(DecompressBackref(c.stream, out, BackrefMode::kDecode), -1);
    }
}

// A greedy encoder for the round trips: it emits the shortest command that reaches each match
// and keeps at most 3 literals in front of a copy, the rest in literal blocks.
class Encoder {
public:
    Bytes Encode(const Bytes& in) {
        out_ = Header(in.size());
        // Maps each three-byte sequence to the positions where it was seen, in rising order.
        std::unordered_map<uint32_t, std::vector<size_t>> seen;
        size_t i = 0;
        size_t literalStart = 0;
        auto key = [&](size_t p) { return static_cast<uint32_t>(in[p] | in[p + 1] << 8 | in[p + 2] << 16); };
        while (i + 3 <= in.size()) {
            size_t bestLen = 0, bestDist = 0;
            auto& cands = seen[key(i)];
            // Tries at most the 16 newest positions, nearest first. They only get farther away, so
            // the first one out of reach ends the search, and among equal lengths the nearest
            // wins.
            for (size_t k = cands.size(); k-- > 0 && cands.size() - k <= 16;) {
                const size_t d = i - cands[k];
                if (d > kMaxDistance) break;
                // The match may run past i into the bytes being matched, which makes a copy that
                // overlaps its own output: a run of one value matches at distance 1 for up to 1028
                // bytes.
                size_t len = 0;
                while (i + len < in.size() && len < 1028 && in[i - d + len] == in[i + len]) ++len;
                if (Usable(len, d) && len > bestLen) {
                    bestLen = len;
                    bestDist = d;
                }
            }
            // Added after the search, so that a position cannot match itself at distance 0.
            cands.push_back(i);
            if (bestLen == 0) {
                ++i;
                continue;
            }
            bestLen = Fit(bestLen, bestDist);
            EmitCopy(in, literalStart, i, bestLen, bestDist);
            // Positions inside the copy are recorded too, so later matches can start there.
            for (size_t p = i + 1; p < i + bestLen && p + 3 <= in.size(); ++p) seen[key(p)].push_back(p);
            i += bestLen;
            literalStart = i;
        }
        FlushBlocks(in, literalStart, in.size());
        const size_t rest = in.size() - literalStart;
        // FlushBlocks has left 0..3 bytes, a number that fits in the end command's low two bits.
        out_.push_back(static_cast<uint8_t>(0xFC | rest));
        out_.insert(out_.end(), in.begin() + static_cast<std::ptrdiff_t>(literalStart), in.end());
        return out_;
    }

    int counts[3] = {0, 0, 0};  // two-, three- and four-byte commands used

private:
    // The four-byte form holds the distance less one in 17 bits, so 2^17 is the farthest it
    // reaches.
    static constexpr size_t kMaxDistance = 131072;

    // Each form has its own shortest copy: 3 bytes for the two-byte form, 4 for the three-byte and
    // 5 for the four-byte. A match of 4 at distance 5000 is usable, one of 3 is not.
    static bool Usable(size_t len, size_t d) { return (len >= 3 && d <= 1024) || (len >= 4 && d <= 16384) || len >= 5; }
    // The longest length the chosen command form can carry.
    static size_t Fit(size_t len, size_t d) {
        // The limits here must agree with those in EmitCopy, which picks the form again from
        // length and distance.
        if (d <= 1024 && len <= 10) return len;
        if (d <= 16384 && len <= 67) return len;
        if (len >= 5) return std::min<size_t>(len, 1028);
        return std::min<size_t>(len, d <= 16384 ? 67 : 10);
    }

    // Literal blocks for all but the last 0..3 bytes of [from, to); moves `from` on.
    void FlushBlocks(const Bytes& in, size_t& from, size_t to) {
        while (to - from >= 4) {
            // With 118 bytes pending this takes 112, then 4, and leaves 2 for the command that
            // follows.
            const size_t n = std::min<size_t>((to - from) / 4 * 4, 112);
            out_.push_back(static_cast<uint8_t>(0xE0 + n / 4 - 1));
            out_.insert(out_.end(), in.begin() + static_cast<std::ptrdiff_t>(from),
                        in.begin() + static_cast<std::ptrdiff_t>(from + n));
            from += n;
        }
    }

    void EmitCopy(const Bytes& in, size_t literalStart, size_t at, size_t len, size_t d) {
        // Moves only this method's own copy of literalStart; Encode sets its variable after the
        // call. The 0..3 literals left over fit in two bits of the command.
        FlushBlocks(in, literalStart, at);
        const size_t lit = at - literalStart;
        const size_t dd = d - 1;
        if (d <= 1024 && len <= 10) {
            // Bit 7 stays clear, which marks this form: distance 1024, length 10 and 3 literals
            // give 0x7F, 0xFF.
            out_.push_back(static_cast<uint8_t>((dd >> 8) << 5 | (len - 3) << 2 | lit));
            out_.push_back(static_cast<uint8_t>(dd));
            ++counts[0];
        } else if (d <= 16384 && len >= 4 && len <= 67) {
            out_.push_back(static_cast<uint8_t>(0x80 | (len - 4)));
            out_.push_back(static_cast<uint8_t>(lit << 6 | dd >> 8));
            out_.push_back(static_cast<uint8_t>(dd));
            ++counts[1];
        } else {
            // The largest value is 0xC0 + 0x10 + 0x0C + 3 = 0xDF, just below the literal blocks
            // that start at 0xE0.
            out_.push_back(static_cast<uint8_t>(0xC0 | (dd >> 16) << 4 | ((len - 5) >> 8) << 2 | lit));
            out_.push_back(static_cast<uint8_t>(dd >> 8));
            out_.push_back(static_cast<uint8_t>(dd));
            out_.push_back(static_cast<uint8_t>(len - 5));
            ++counts[2];
        }
        // The literals follow the command bytes in the stream, although the decoder writes them
        // before the copy.
        out_.insert(out_.end(), in.begin() + static_cast<std::ptrdiff_t>(literalStart),
                    in.begin() + static_cast<std::ptrdiff_t>(at));
    }

    Bytes out_;
};

// Text-like data with near and far repeats (some more than 65536 bytes back) and long runs.
Bytes MakeData(size_t size, uint32_t seed) {
    Bytes d;
    uint32_t r = seed;
    auto next = [&] {
        r = r * 214013 + 2531011;
        return (r >> 16) & 0x7FFF;
    };
    while (d.size() < size) {
        const uint32_t what = next() % 10;
        // Until 64 bytes exist only random ones are added, so the repeat branch has data to copy
        // from and does not take a remainder by 0.
        if (what < 4 || d.size() < 64) {
            const size_t n = 1 + next() % 40;
            for (size_t i = 0; i < n; ++i) d.push_back(static_cast<uint8_t>(next()));
        } else if (what < 6) {
            d.insert(d.end(), 3 + next() % 1100, static_cast<uint8_t>(next()));
        } else {
            // Two draws make an 18-bit number, because a single 15-bit draw would reach no more
            // than 32768 bytes back.
            const size_t back = 1 + (static_cast<size_t>(next()) << 3 | next() % 8) % d.size();
            const size_t n = 3 + next() % 300;
            const size_t from = d.size() - back;
            // Goes byte by byte and by index, since n may exceed `back`; the source then includes
            // bytes appended in this same loop.
            for (size_t i = 0; i < n; ++i) d.push_back(d[from + i]);
        }
    }
    d.resize(size);
    return d;
}

TEST(CodecBackref, RoundTripsThroughAnEncoder) {
    // 150000 exceeds the encoder's farthest distance of 131072, while sizes 0 to 2 are too short
    // for a match.
    const size_t sizes[] = {0, 1, 2, 3, 4, 5, 7, 100, 5000, 150000};
    int used[3] = {0, 0, 0};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        const Bytes data = MakeData(size, static_cast<uint32_t>(size) + 1);
        Encoder enc;
        const Bytes stream = enc.Encode(data);
        for (int k = 0; k < 3; ++k) used[k] += enc.counts[k];
        EXPECT_EQ(DecompressBackref(stream, {}, BackrefMode::kSizeOnly), static_cast<int>(size));
        Bytes out(size);
        ASSERT_EQ(DecompressBackref(stream, out, BackrefMode::kDecode), static_cast<int>(size));
        EXPECT_EQ(out, data);
        // Any stream cut short fails rather than reading past its end.
        if (stream.size() > 8) {
            // The byte removed is the end command itself or the last of its literals, so the
            // stream is left incomplete.
            const Bytes cut(stream.begin(), stream.end() - 1);
            EXPECT_EQ(DecompressBackref(cut, out, BackrefMode::kDecode), -1);
        }
    }
    for (int k = 0; k < 3; ++k) EXPECT_GT(used[k], 0) << "command form " << k << " never used";
}

}  // namespace
}  // namespace qxcodec
