// Decoding a realistic stream of compressed server messages (world items, moving mobiles,
// speech, container contents, mobiles with equipment): our Huffman decoder and splitter on the
// real receive path, next to zlib inflating the same messages deflated as one stream.
// Throughput is counted in plain (decoded) bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "app/handlers/server_handlers.h"
#include "net/game_sock.h"
#include "net/huffman.h"
#include "net/network.h"
#include "net/packet_manager.h"
#include "testshard/shard_wire.h"

namespace {

// Builds a repeatable stream of about 4 MB of server messages from a fixed seed, then times three
// ways of getting the plain bytes back: the socket's receive path, the bare Huffman decoder and
// zlib. The stream is made once, in plain, Huffman and deflated form, and shared by the
// benchmarks. Each of them checks its result against the plain form or the list of message ids, so
// a wrong decode is reported as an error instead of a time.
struct Rng {
    uint32_t s = 12345;
    uint32_t operator()(uint32_t n) {
        // The state wraps at 32 bits and 15 of its upper bits are used, so n must be above zero
        // and results stay below 32768. The first step gives 7584, so the first rng(10) is 4: a
        // moving mobile.
        s = s * 214013 + 2531011;
        return ((s >> 16) & 0x7FFF) % n;
    }
};

// Appends fields high byte first, the order the messages use on the wire.
struct Writer {
    std::vector<uint8_t> m;
    void u8(uint32_t v) { m.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) {
        u8(v >> 8);
        u8(v);
    }
    void u32(uint32_t v) {
        u16(v >> 16);
        u16(v);
    }
    void text(const char* t) {
        while (*t) u8(static_cast<uint8_t>(*t++));
    }
    // Patches the total size, id included, into bytes 1 and 2. The message must have reserved them
    // with u16(0) right after its id, and this must come last: a world item ends up with 0 and 14.
    void length() {
        m[1] = static_cast<uint8_t>(m.size() >> 8);
        m[2] = static_cast<uint8_t>(m.size());
    }
};

const char* kWords[] = {"hail", "traveller", "the",  "bank",  "is",     "north",    "of", "here", "vendor", "buy",
                        "sell", "guards",    "help", "sword", "shield", "reagents", "a",  "fine", "day",    "Britain"};

// Adds whole messages until the target is reached, so the result can overshoot by part of the last
// one. The draws share one sequence, so adding or reordering one changes all the messages after
// it.
std::vector<std::vector<uint8_t>> MakeMessages(size_t targetBytes) {
    Rng rng;
    std::vector<std::vector<uint8_t>> out;
    size_t total = 0;
    while (total < targetBytes) {
        Writer w;
        const uint32_t kind = rng(10);
        const uint32_t serial = 0x40000000u + rng(4000);
        if (kind < 4) {  // world item
            w.u8(0x1A);
            w.u16(0);
            w.u32(serial);
            w.u16(0x0E70 + rng(300));
            w.u16(1500 + rng(40));
            w.u16(1600 + rng(40));
            w.u8(rng(20));
            w.length();
        } else if (kind < 7) {  // mobile moving
            // Fixed size, 17 bytes, so there is no length field to reserve or patch.
            w.u8(0x77);
            w.u32(0x00001000 + rng(300));
            w.u16(0x190);
            w.u16(1500 + rng(40));
            w.u16(1600 + rng(40));
            w.u8(0);
            w.u8(rng(8));
            w.u16(0x83EA);
            w.u8(0);
            w.u8(1);
        } else if (kind < 9) {  // speech
            w.u8(0x1C);
            w.u16(0);
            w.u32(0x00001000 + rng(300));
            w.u16(0x190);
            w.u8(0);
            w.u16(0x3B2);
            w.u16(3);
            const char* name = "Townsperson";
            // The name fills a 30-byte field: 11 letters, then zeros. The test on i also keeps the
            // read inside the literal.
            for (int i = 0; i < 30; ++i) w.u8(i < 11 ? name[i] : 0);
            const uint32_t words = 3 + rng(10);
            for (uint32_t i = 0; i < words; ++i) {
                if (i) w.u8(' ');
                w.text(kWords[rng(20)]);
            }
            w.u8(0);
            w.length();
        } else {  // container contents
            w.u8(0x3C);
            w.u16(0);
            // 5 to 24 entries of 19 bytes after a 5-byte head, so 100 to 461 bytes a message.
            const uint32_t n = 5 + rng(20);
            w.u16(n);
            for (uint32_t i = 0; i < n; ++i) {
                w.u32(serial + i);
                w.u16(0x0F00 + rng(200));
                w.u8(0);
                w.u16(1 + rng(50));
                w.u16(40 + rng(100));
                w.u16(60 + rng(80));
                w.u32(0x40000100);
                w.u16(0);
            }
            w.length();
        }
        // Must be read before the move below empties the vector.
        total += w.m.size();
        out.push_back(std::move(w.m));
    }
    return out;
}

struct Corpus {
    std::vector<uint8_t> plain;
    std::vector<uint8_t> huffman;
    std::vector<uint8_t> deflated;
    std::vector<uint8_t> ids;  // each message's id, in order
    size_t messages = 0;
    bool deflateOk = false;
};

// Built on the first call, outside the timed loops, and kept for the rest of the run.
const Corpus& GetCorpus() {
    static const Corpus c = [] {
        Corpus k;
        auto msgs = MakeMessages(4 << 20);
        k.messages = msgs.size();
        for (auto& m : msgs) {
            k.ids.push_back(m[0]);
            k.plain.insert(k.plain.end(), m.begin(), m.end());
            // Messages are compressed one by one and appended, while zlib below gets the whole
            // stream at once and can use repeats across messages.
            shardwire::HuffmanCompress(m, k.huffman);
        }
        // Worst-case size going in; compress2 replaces it with the real size, which the second
        // resize trims to.
        uLongf bound = compressBound(static_cast<uLong>(k.plain.size()));
        k.deflated.resize(bound);
        k.deflateOk = compress2(k.deflated.data(), &bound, k.plain.data(), static_cast<uLong>(k.plain.size()),
                                Z_DEFAULT_COMPRESSION) == Z_OK;
        k.deflated.resize(bound);
        return k;
    }();
    return c;
}

// What the dispatcher handed on: a stream broken early or split wrongly shows here, not as a
// faster time.
struct Dispatched {
    const std::vector<uint8_t>* expected = nullptr;
    size_t count = 0;
    size_t wrong = 0;
};
// Global because the handler is a plain function taking just the message, with no room for a
// context.
Dispatched g_dispatched;

void CountMessage(const uint8_t* m) {
    const std::vector<uint8_t>& ids = *g_dispatched.expected;
    // Surplus messages count as wrong too. Missing ones leave count short, which the caller
    // checks.
    if (g_dispatched.count >= ids.size() || ids[g_dispatched.count] != m[0]) ++g_dispatched.wrong;
    ++g_dispatched.count;
}

// The real receive path: game phase, 16 KB receives, Huffman decoding, splitting, dispatch.
void BM_HuffmanDecodeAndSplit(benchmark::State& state) {
    const Corpus& c = GetCorpus();
    PacketManager::startup();
    RegisterServerMessageHandlers();
    // Comes after the real handlers are registered, so that the corpus's messages reach the
    // counter and handler work stays out of the time. 0x33 is left as it was.
    for (int id = 0; id < 0xD9; ++id)
        if (id != 0x33) PacketManager::RegisterHandler(static_cast<uint8_t>(id), &CountMessage, "bench");
    for (auto _ : state) {
        g_dispatched = Dispatched{&c.ids, 0, 0};
        CGameSock sock;
        Net().mainConnection = &sock;
        sock.SetGamePhase(true);
        size_t at = 0;
        while (at < c.huffman.size()) {
            size_t n = std::min<size_t>(16384, c.huffman.size() - at);
            // Advances by what the socket took, which may be less than offered; the rest is
            // offered again after processing. The loop relies on processing to make room.
            n = sock.InjectReceived(c.huffman.data() + at, n);
            at += n;
            sock.ProcessReceived();
        }
        benchmark::DoNotOptimize(sock.decodedLength());
        // The socket lives for one iteration, so the global pointer is cleared before the check
        // below can break out.
        Net().mainConnection = nullptr;
        if (g_dispatched.count != c.messages || g_dispatched.wrong != 0) {
            state.SkipWithError("the receive path did not dispatch the stream's messages in order");
            break;
        }
    }
    PacketManager::shutdown();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.plain.size()));
    state.counters["messages"] = static_cast<double>(c.messages);
    state.counters["ratio"] = static_cast<double>(c.huffman.size()) / static_cast<double>(c.plain.size());
}
BENCHMARK(BM_HuffmanDecodeAndSplit)->Unit(benchmark::kMillisecond);

// The same stream in a single call, without socket, splitting or dispatch; the difference from the
// benchmark above is their cost.
void BM_HuffmanDecodeOnly(benchmark::State& state) {
    const Corpus& c = GetCorpus();
    std::vector<uint8_t> out(c.plain.size() + 16);
    for (auto _ : state) {
        HuffmanDecodeResult r = HuffmanDecode(c.huffman.data(), c.huffman.size(), 0, out.data(), out.size());
        benchmark::DoNotOptimize(r.produced);
        if (r.produced != c.plain.size()) {
            state.SkipWithError("the decoder produced the wrong number of bytes");
            break;
        }
    }
    // Compared once after the loop, on the last iteration's output, to keep it out of the time.
    if (std::memcmp(out.data(), c.plain.data(), c.plain.size()) != 0)
        state.SkipWithError("the decoded bytes differ from the stream");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.plain.size()));
}
BENCHMARK(BM_HuffmanDecodeOnly)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state) {
    const Corpus& c = GetCorpus();
    std::vector<uint8_t> out(c.plain.size());
    if (!c.deflateOk) {
        state.SkipWithError("zlib could not deflate the stream");
        return;
    }
    for (auto _ : state) {
        // Set anew each time: uncompress takes the buffer's capacity here and overwrites it with
        // the size produced.
        uLongf len = static_cast<uLongf>(out.size());
        const int rc = uncompress(out.data(), &len, c.deflated.data(), static_cast<uLong>(c.deflated.size()));
        benchmark::DoNotOptimize(len);
        if (rc != Z_OK || len != c.plain.size()) {
            state.SkipWithError("zlib did not inflate the whole stream");
            break;
        }
    }
    if (std::memcmp(out.data(), c.plain.data(), c.plain.size()) != 0)
        state.SkipWithError("the inflated bytes differ from the stream");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.plain.size()));
    state.counters["ratio"] = static_cast<double>(c.deflated.size()) / static_cast<double>(c.plain.size());
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
