#include "login/server_list.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "login/ping_monitor.h"

namespace {

const PingTarget* TargetFor(size_t server, const CPingMonitor* monitor, const ServerPingTargets& targets) {
    if (!monitor) return nullptr;
    const int32_t t = targets.TargetOf(server);
    return t < 0 ? nullptr : monitor->GetTarget(t);
}

}  // namespace

// --- ping targets ------------------------------------------------------------------------------

ServerPingTargets& ServerListPingTargets() {
    static ServerPingTargets targets;
    return targets;
}

void ServerPingTargets::Start(std::span<const ServerColumns> servers) {
    StartPingMonitor();
    CPingMonitor* monitor = GetPingMonitor();
    targets_.assign(servers.size(), -1);
    for (size_t i = 0; i < servers.size(); ++i) {
        if (!servers[i].present || !monitor) continue;
        const int32_t count = monitor->AddTarget(servers[i].address);
        if (count > 0) targets_[i] = count - 1;  // a 33rd server keeps its row without figures
    }
}

void ServerPingTargets::Set(size_t server, int32_t target) {
    if (targets_.size() <= server) targets_.resize(server + 1, -1);
    targets_[server] = target;
}

// --- rows --------------------------------------------------------------------------------------

std::string PingText(uint32_t meanMs) {
    char text[32];
    std::snprintf(text, sizeof text, "%3.1ums", meanMs);
    return text;
}

std::string LossText(uint32_t sent, uint32_t received) {
    if (sent == 0) return "-";
    double loss = 100.0 - static_cast<double>(received) / static_cast<double>(sent) * 100.0;
    // A server that echoes a probe twice must not show a loss below nothing.
    if (loss < 0.0) loss = 0.0;
    if (loss >= 100.0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%3.0f%%", loss);
    return text;
}

std::vector<ServerRow> ServerListOrder::Rows(std::span<const ServerColumns> servers, const CPingMonitor* monitor,
                                             const ServerPingTargets& targets) const {
    std::vector<ServerRow> rows;
    if (!sorted_) return rows;
    rows.reserve(order_.size());
    for (uint8_t e : order_) {
        if (e >= servers.size()) continue;  // the list changed under an old order
        ServerRow row;
        row.server = e;
        // A nameless entry still gets a whole row: empty name, id 0, no figures.
        if (servers[e].present) {
            row.id = servers[e].id;
            row.name = servers[e].name;
        }
        row.ping = "-";
        row.loss = "-";
        if (const PingTarget* t = TargetFor(e, monitor, targets)) {
            const uint32_t received = t->received.load(std::memory_order_acquire);
            const uint32_t sent = t->sent.load(std::memory_order_relaxed);
            if (received > 0) row.ping = PingText(t->mean.load(std::memory_order_relaxed));
            row.loss = LossText(sent, received);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// --- sorts -------------------------------------------------------------------------------------

void ServerListOrder::Sort(ServerSort sort, std::span<const ServerColumns> servers, const CPingMonitor* monitor,
                           const ServerPingTargets& targets) {
    // Positions are one byte wide; the server list never holds more than 127 entries.
    const size_t count = std::min<size_t>(servers.size(), 255);
    order_.resize(count);
    for (size_t i = 0; i < count; ++i) order_[i] = static_cast<uint8_t>(i);
    sorted_ = true;

    // The key of an entry, or nothing when the sort may not pick it.
    auto key = [&](size_t e) -> std::optional<uint32_t> {
        const ServerColumns& s = servers[e];
        // A nameless entry is no server to recommend: it only ever moves back.
        if (!s.present || s.timeZone == kUnsortedTimeZone) return std::nullopt;
        switch (sort) {
        case ServerSort::TimeZone: return s.timeZoneDistance;
        case ServerSort::Load: return s.percentFull;
        case ServerSort::Ping: {
            const PingTarget* t = TargetFor(e, monitor, targets);
            if (!t) return std::nullopt;
            return t->received.load(std::memory_order_acquire) > 0 ? t->mean.load(std::memory_order_relaxed)
                                                                   : kNoPingKey;
        }
        }
        return std::nullopt;
    };

    for (size_t i = 0; i + 1 < count; ++i) {
        std::optional<size_t> best;
        uint32_t bestKey = 0;
        for (size_t j = i; j < count; ++j) {
            const std::optional<uint32_t> k = key(order_[j]);
            if (!k) continue;
            if (!best || *k < bestKey) {  // only a strictly smaller key replaces: stable for ties
                best = j;
                bestKey = *k;
            }
        }
        // The pick moves up and the entries it passes each move back one place, so entries
        // with equal keys (the servers that never answered, say) keep their received order and
        // no entry that may not be picked is ever moved forward.
        if (best && *best != i)
            std::rotate(order_.begin() + static_cast<std::ptrdiff_t>(i),
                        order_.begin() + static_cast<std::ptrdiff_t>(*best),
                        order_.begin() + static_cast<std::ptrdiff_t>(*best) + 1);
    }

    // The best server of this sort carries its marker.
    int32_t& marker = markers_[static_cast<size_t>(sort)];
    marker = kNoMarker;
    if (count > 0 && servers[order_[0]].present) marker = servers[order_[0]].id;
}

// --- preselection and names --------------------------------------------------------------------

std::string ServerNameOf(std::span<const ServerColumns> servers, uint16_t id) {
    for (const ServerColumns& s : servers)
        if (s.present && s.id == id) return s.name;
    return {};
}

ServerPreselection PreselectServer(std::span<const ServerColumns> servers, int64_t lastServerId) {
    ServerPreselection p;
    bool found = false;
    for (const ServerColumns& s : servers) {
        if (s.present && s.id == lastServerId) {
            found = true;
            break;
        }
    }
    if (found)
        p.id = static_cast<uint16_t>(lastServerId);
    else if (!servers.empty() && servers[0].present)
        p.id = servers[0].id;
    // Otherwise the first entry has no name and no id: id 0, no name, and the last-server
    // button does nothing.
    for (const ServerColumns& s : servers) {
        if (s.present && s.id == p.id) {
            p.named = true;
            p.name = s.name;
            break;
        }
    }
    return p;
}

std::string TrimShardName(std::string name) {
    while (name.size() > 1 && name.back() == ' ') name.pop_back();
    return name;
}
