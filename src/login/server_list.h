// The server list screen's own logic: the display order made by its three sorts, the markers of
// the best server of each sort, the rows with their round-trip and loss figures, the server
// preselected from `LastServerID`, and which ping monitor target belongs to which server.
//
// The logic works on ServerColumns, the few columns of a listed server that the screen reads,
// so it does not depend on how the server list message was stored.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CPingMonitor;

// A listed server as the screen sees it. `present` is false for an entry that came with an
// empty name: it has no id, address or figures of its own.
struct ServerColumns {
    bool present = false;
    uint16_t id = 0;
    std::string name;
    uint8_t percentFull = 0;
    int8_t timeZone = 0;
    uint8_t timeZoneDistance = 0;
    uint32_t address = 0;  // IPv4, host order: the ping target
};

// The time zone that marks an entry no sort ever moves forward.
inline constexpr int8_t kUnsortedTimeZone = 50;
// The ping key of a server that never answered.
inline constexpr uint32_t kNoPingKey = 999999;

enum class ServerSort : uint8_t { TimeZone = 0, Load = 1, Ping = 2 };

// Which ping monitor target measures which server (by the server's position in the list);
// -1 for a server without one. Every named server gets its own target, so a nameless entry
// never shifts the figures of the servers after it.
class ServerPingTargets {
public:
    // Starts a fresh ping monitor with one target per named server of `servers`.
    void Start(std::span<const ServerColumns> servers);
    void Clear() { targets_.clear(); }
    int32_t TargetOf(size_t server) const { return server < targets_.size() ? targets_[server] : -1; }
    // Records a target by hand (tests and callers that add targets themselves).
    void Set(size_t server, int32_t target);

private:
    std::vector<int32_t> targets_;
};
ServerPingTargets& ServerListPingTargets();

// One row of the list.
struct ServerRow {
    size_t server = 0;  // position in the server list
    uint16_t id = 0;
    std::string name;  // empty for a nameless entry
    std::string ping;  // "-" without figures
    std::string loss;  // "-" without figures or when every probe was lost
};

// The figures of one server as the rows show them.
std::string PingText(uint32_t meanMs);                   // "%3.1dms"
std::string LossText(uint32_t sent, uint32_t received);  // "%3.0f%%", or "-"

// The display order and markers of the list.
class ServerListOrder {
public:
    static constexpr int32_t kNoMarker = -1;

    // The three sorts of the list's sort buttons, each by its key: the time-zone distance, the
    // percent full, the mean round-trip time (999999 for a server that never answered). A sort
    // is a stable selection (equal keys keep their order); entries it may not pick (time zone
    // 50, nameless entries, and for the ping sort servers without a target) are never moved
    // forward. The best server carries the sort's marker; markers of other sorts stay.
    void SortServersByTimeZone(std::span<const ServerColumns> servers) {
        Sort(ServerSort::TimeZone, servers, nullptr, {});
    }
    void SortServersByLoad(std::span<const ServerColumns> servers) { Sort(ServerSort::Load, servers, nullptr, {}); }
    void SortServersByPing(std::span<const ServerColumns> servers, const CPingMonitor* monitor,
                           const ServerPingTargets& targets) {
        Sort(ServerSort::Ping, servers, monitor, targets);
    }

    // The rows in display order. Nothing before the first sort.
    std::vector<ServerRow> Rows(std::span<const ServerColumns> servers, const CPingMonitor* monitor,
                                const ServerPingTargets& targets) const;

    bool HasOrder() const { return sorted_; }
    const std::vector<uint8_t>& Order() const { return order_; }
    // The id carrying the marker of `sort`, or kNoMarker.
    int32_t Marker(ServerSort sort) const { return markers_[static_cast<size_t>(sort)]; }

private:
    void Sort(ServerSort sort, std::span<const ServerColumns> servers, const CPingMonitor* monitor,
              const ServerPingTargets& targets);

    std::vector<uint8_t> order_;
    bool sorted_ = false;
    std::array<int32_t, 3> markers_{kNoMarker, kNoMarker, kNoMarker};
};

// The server preselected for OK, Enter and the last-server button: the named server whose id is
// `lastServerId`, else the id of the first entry. `name` is that server's name, or empty.
struct ServerPreselection {
    uint16_t id = 0;
    std::string name;
    bool named = false;  // some named server has `id`
};
ServerPreselection PreselectServer(std::span<const ServerColumns> servers, int64_t lastServerId);

// The name of the first named server with `id`; empty when there is none.
std::string ServerNameOf(std::span<const ServerColumns> servers, uint16_t id);

// Removes trailing blanks, never the first character.
std::string TrimShardName(std::string name);
