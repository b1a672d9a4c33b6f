// testshard: a loopback login and game server for the tests and the demo. It binds only
// 127.0.0.1, runs in the foreground for a limited time, takes one account, lists one shard and
// one character, and puts the player at the start position of the generated world.
//
//   testshard [--account NAME] [--password TEXT] [--character NAME] [--port N] [--game-port N]
//             [--ping-port N] [--messenger-port N]
//             [--seconds S] [--unciphered] [--log FILE] [--exit-on-goodbye] [--no-characters]
//             [--crowd MOBILES,ITEMS]
//
// The password may also come from the environment variable QX_SHARD_PASSWORD, which keeps it
// out of the process list. It is never logged.
//
// In the world, saying "season", "night", "day" or "facet" changes the season, the light or
// the facet (0 and 1 hold the town); with the line service on, "gmchat" asks for a GM chat.
// "crowd" fills the town round the player with walking, fighting and talking people and items
// that come and go (300 and 3000, or the --crowd numbers, which also bring it at the world
// entry); "crowd" again takes it away, "hush" holds it still and lets it go on.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "testshard/shard_crowd.h"
#include "testshard/test_shard.h"
#include "mkdata/shard_defaults.h"
#include "mkdata/world_layout.h"

namespace {

constexpr long kMaxSeconds = 24 * 3600;

struct Options {
    testshard::ShardOptions shard;
    long seconds = 60;
    bool exitOnGoodbye = false;
};

bool ParsePort(const char* text, uint16_t& out) {
    char* end = nullptr;
    long p = std::strtol(text, &end, 10);
    if (!end || *end || p < 0 || p > 65535) return false;
    out = static_cast<uint16_t>(p);
    return true;
}

// "MOBILES,ITEMS", each within the crowd's bounds.
bool ParseCrowd(const char* text, testshard::ShardOptions& o) {
    char* end = nullptr;
    const long mobiles = std::strtol(text, &end, 10);
    if (!end || *end != ',' || mobiles < 0 || mobiles > long(testshard::ShardCrowd::kMaxMobiles)) return false;
    const char* rest = end + 1;
    const long items = std::strtol(rest, &end, 10);
    if (end == rest || *end || items < 0 || items > long(testshard::ShardCrowd::kMaxItems)) return false;
    o.crowdMobiles = static_cast<uint32_t>(mobiles);
    o.crowdItems = static_cast<uint32_t>(items);
    o.crowdAtEntry = true;
    return true;
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const bool more = i + 1 < argc;
        if (std::strcmp(a, "--account") == 0 && more) {
            o.shard.account = argv[++i];
        } else if (std::strcmp(a, "--password") == 0 && more) {
            o.shard.password = argv[++i];
        } else if (std::strcmp(a, "--character") == 0 && more) {
            o.shard.character = argv[++i];
        } else if (std::strcmp(a, "--port") == 0 && more) {
            if (!ParsePort(argv[++i], o.shard.loginPort)) return false;
        } else if (std::strcmp(a, "--game-port") == 0 && more) {
            if (!ParsePort(argv[++i], o.shard.gamePort)) return false;
        } else if (std::strcmp(a, "--ping-port") == 0 && more) {
            if (!ParsePort(argv[++i], o.shard.pingPort)) return false;
        } else if (std::strcmp(a, "--messenger-port") == 0 && more) {
            if (!ParsePort(argv[++i], o.shard.messengerPort)) return false;
            o.shard.messenger = true;
        } else if (std::strcmp(a, "--seconds") == 0 && more) {
            o.seconds = std::strtol(argv[++i], nullptr, 10);
            if (o.seconds <= 0 || o.seconds > kMaxSeconds) return false;
        } else if (std::strcmp(a, "--crowd") == 0 && more) {
            if (!ParseCrowd(argv[++i], o.shard)) return false;
        } else if (std::strcmp(a, "--no-characters") == 0) {
            o.shard.noCharacters = true;
        } else if (std::strcmp(a, "--unciphered") == 0) {
            o.shard.ciphered = false;
        } else if (std::strcmp(a, "--log") == 0 && more) {
            o.shard.logPath = argv[++i];
        } else if (std::strcmp(a, "--exit-on-goodbye") == 0) {
            o.exitOnGoodbye = true;
        } else if (std::strcmp(a, "--igr-interval") == 0 && more) {  // game-room sessions (shard_igr.h)
            const long seconds = std::strtol(argv[++i], nullptr, 10);
            if (seconds <= 0 || seconds > kMaxSeconds) return false;
            o.shard.igrInterval = static_cast<uint32_t>(seconds);
        } else {
            return false;
        }
    }
    if (o.shard.account.empty() || o.shard.account.size() > 30 || o.shard.password.size() > 30) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    opt.shard.loginPort = mkdata::kTestShardPort;
    // The client probes the well-known echo port of every listed server.
    opt.shard.pingPort = 12000;
    // New players start on the town square of the generated world.
    opt.shard.startX = mkdata::world::kStartX;
    opt.shard.startY = mkdata::world::kStartY;
    opt.shard.startZ = mkdata::world::kStartZ;
    opt.shard.startFacet = mkdata::world::kStartFacet;
    // The demo offers the context menus of its mobiles.
    opt.shard.contextMenus = true;
    opt.shard.house = true;
    opt.shard.board = true;
    opt.shard.books = true;
    // Digital music allowed: the install's digital song plays from its MP3 file.
    opt.shard.extraFeatures = 0x08;
    opt.shard.vendor = true;
    // The demo shows a tip after the login and lays a map beside the start.
    opt.shard.tips = true;
    opt.shard.courseMap = true;
    opt.shard.itemProps = true;
    // The spellbook "props" lays out lists its spells from the content message, as it sends it.
    opt.shard.spellbookContent = true;
    if (const char* pw = std::getenv("QX_SHARD_PASSWORD")) opt.shard.password = pw;
    if (!ParseOptions(argc, argv, opt)) {
        std::fprintf(
            stderr,
            "usage: testshard [--account NAME] [--password TEXT] [--character NAME] [--port N] "
            "[--game-port N] [--ping-port N] [--messenger-port N] [--seconds 1-%ld] [--unciphered] [--log FILE] [--exit-on-goodbye] [--no-characters] [--igr-interval SECONDS] [--crowd MOBILES,ITEMS]\n",
            kMaxSeconds);
        return 2;
    }
    testshard::TestShard shard(opt.shard);
    if (!shard.Start()) {
        std::fprintf(stderr, "testshard: cannot listen on 127.0.0.1:%u\n", opt.shard.loginPort);
        return 1;
    }
    std::printf("testshard: login on 127.0.0.1:%u, game on 127.0.0.1:%u, account '%s', for %ld s\n", shard.loginPort(),
                shard.gamePort(), opt.shard.account.c_str(), opt.seconds);
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const auto limit = std::chrono::seconds(opt.seconds);
    while (std::chrono::steady_clock::now() - start < limit) {
        shard.Step(5);
        if (opt.exitOnGoodbye && shard.goodbye()) break;
    }
    std::printf("testshard: done\n");
    return 0;
}
