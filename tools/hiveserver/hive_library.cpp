// hive_server.so: the automation library. The client loads it at start-up and calls its entry
// point with the host; from then on the client polls it once per main-loop pass and posts its
// events into it. The library serves tools on a local socket (see hive_socket.h for who may
// connect and hive_wire.h for the framing): in each poll it takes the requests that have
// arrived, runs the entry each one names from the client's operation table, and sends back
// what the stub left in the request buffer; events go to every connection that asked for them.
//
// Everything runs on the client's main thread, inside Poll or inside an event call, so the
// library takes no locks. It never blocks: sockets are non-blocking, and what a tool has not
// read yet waits in that connection's queue.
#include <unistd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/hive_server.h"
#include "automation/hive_table.h"
#include "core/xdr_buffer.h"
#include "hiveserver/hive_socket.h"
#include "hiveserver/hive_wire.h"
#include "net/property_messages.h"

namespace {

using hivewire::PutWord;

// Bounds on what one tool may cost the client per pass and in memory.
constexpr size_t kMaxConnections = 8;
constexpr int kRequestsPerPoll = 64;
constexpr size_t kReadPerPoll = 256 * 1024;
// A tool that stops reading is cut off once this much waits for it.
constexpr size_t kMaxQueued = 16u << 20;
// Texts in events are cut here; signatures longer than this are cut too.
constexpr size_t kMaxEventText = 64 * 1024;
constexpr size_t kMaxSignature = 64;
// The table ends with an empty entry; a table without one is not walked past this.
constexpr uint32_t kMaxTableEntries = 4096;

void Report(const std::string& text) { std::fprintf(stderr, "hive_server: %s\n", text.c_str()); }

struct Connection {
    int fd = -1;
    hivewire::FrameSplitter in;
    std::vector<uint8_t> out;
    size_t outSent = 0;
    bool events = false;
    bool dead = false;

    ~Connection() {
        if (fd >= 0) close(fd);
    }

    void Queue(const std::vector<uint8_t>& body) {
        if (dead) return;
        if (out.size() - outSent + body.size() + 4 > kMaxQueued) {
            Report("a tool stopped reading; its connection is closed");
            dead = true;
            return;
        }
        const std::vector<uint8_t> frame = hivewire::Frame(body);
        out.insert(out.end(), frame.begin(), frame.end());
    }

    void Flush() {
        while (!dead && outSent < out.size()) {
            const ssize_t n = send(fd, out.data() + outSent, out.size() - outSent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                outSent += static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                dead = true;
            }
        }
        if (outSent == out.size()) {
            out.clear();
            outSent = 0;
        } else if (outSent > 65536) {
            // A tool that reads steadily but never catches up: the queue must not keep what
            // was sent long ago.
            out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(outSent));
            outSent = 0;
        }
    }
};

void PutValueBytes(std::vector<uint8_t>& out, const CXDRBuffer& bytes) {
    hivewire::PutBlock(out, bytes.GetData(), static_cast<size_t>(std::max(bytes.GetLength(), 0)));
}

void PutNodes(std::vector<uint8_t>& out, const std::vector<CEncodedValue>& nodes, int depth) {
    PutWord(out, static_cast<uint32_t>(nodes.size()));
    for (const CEncodedValue& node : nodes) {
        PutWord(out, static_cast<uint32_t>(node.kind));
        PutValueBytes(out, node.value);
        if (depth >= hivewire::kMaxValueDepth) {
            PutWord(out, 0);
        } else {
            PutNodes(out, node.children, depth + 1);
        }
    }
}

class HiveLibraryServer final : public IHiveServer {
public:
    bool Start(std::string& error) {
        const std::string path = hivesock::SocketPath(error);
        return !path.empty() && listener_.Open(path, error);
    }

    int32_t QueryInterface(const void*, void** out) override {
        if (out) *out = nullptr;
        return static_cast<int32_t>(0x80004002u);  // no interface besides this one
    }
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override {
        const uint32_t left = --references_;
        if (left == 0) delete this;
        return left;
    }

    void SetStubTable(const HiveStubEntry* table) override {
        table_ = table;
        entries_ = 0;
        if (!table) return;
        while (entries_ < kMaxTableEntries && (table[entries_].key || table[entries_].stub)) ++entries_;
    }

    void PostValueList(int32_t event, const std::vector<CEncodedValue>* values) override {
        std::vector<uint8_t> body;
        PutWord(body, hivewire::kValueList);
        PutWord(body, static_cast<uint32_t>(event));
        PutNodes(body, values ? *values : std::vector<CEncodedValue>{}, 0);
        Broadcast(body);
    }

    void PostEvent(int32_t event, const char* signature, ...) override {
        // Only the letters whose values are known can be taken from the call; the signature
        // sent stops where an unknown letter stands.
        std::string letters;
        for (const char* s = signature; s && *s && letters.size() < kMaxSignature && (*s == 'i' || *s == 's'); ++s)
            letters += *s;
        std::vector<uint8_t> values;
        va_list args;
        va_start(args, signature);
        for (char letter : letters) {
            if (letter == 'i') {
                PutWord(values, static_cast<uint32_t>(va_arg(args, int32_t)));
            } else {
                const char* text = va_arg(args, const char*);
                hivewire::PutText(values, text, text ? strnlen(text, kMaxEventText) : 0);
            }
        }
        va_end(args);
        std::vector<uint8_t> body;
        PutWord(body, hivewire::kEvent);
        PutWord(body, static_cast<uint32_t>(event));
        hivewire::PutText(body, letters);
        body.insert(body.end(), values.begin(), values.end());
        Broadcast(body);
    }

    void Poll() override {
        // A stub that somehow runs the main loop must not serve requests inside a request.
        if (polling_) return;
        polling_ = true;
        for (int fd; connections_.size() < kMaxConnections && (fd = listener_.Accept()) >= 0;) {
            connections_.push_back(std::make_unique<Connection>());
            connections_.back()->fd = fd;
        }
        // Indexes, not iterators: a stub's events may flush (never add or remove) connections.
        for (size_t i = 0; i < connections_.size(); ++i) Serve(*connections_[i]);
        for (auto& c : connections_) c->Flush();
        std::erase_if(connections_, [](const std::unique_ptr<Connection>& c) { return c->dead; });
        polling_ = false;
    }

    const std::string& path() const { return listener_.path(); }

private:
    ~HiveLibraryServer() = default;

    void Broadcast(const std::vector<uint8_t>& body) {
        for (auto& c : connections_) {
            if (!c->events) continue;
            c->Queue(body);
            c->Flush();
        }
    }

    void Serve(Connection& c) {
        size_t taken = 0;
        uint8_t chunk[65536];
        while (!c.dead && taken < kReadPerPoll) {
            const ssize_t n = recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) {
                c.in.Feed(chunk, static_cast<size_t>(n));
                taken += static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) c.dead = true;
                break;
            }
        }
        for (int served = 0; served < kRequestsPerPoll && !c.dead; ++served) {
            std::optional<std::vector<uint8_t>> body = c.in.Next();
            if (c.in.broken()) {
                Report("a tool sent a frame larger than any request; its connection is closed");
                c.dead = true;
            }
            if (!body) break;
            Answer(c, *body);
        }
    }

    void Answer(Connection& c, const std::vector<uint8_t>& body) {
        hivewire::BodyReader r(body);
        const uint32_t entry = r.Word();
        if (!r.ok()) {
            c.dead = true;  // a frame too short for its entry number: not a tool of ours
            return;
        }
        if (entry == hivewire::kControlEntry) {
            c.events = r.Word() != 0;
            return;
        }
        std::vector<uint8_t> reply;
        PutWord(reply, hivewire::kReply);
        PutWord(reply, entry);
        if (table_ == nullptr || entry >= entries_ || table_[entry].stub == nullptr) {
            // Not an entry of the client's table: refused as a request the client refuses.
            PutWord(reply, 1);
            PutWord(reply, 1);
            PutWord(reply, 1);
        } else {
            CXDRBuffer request;
            if (body.size() > 4) request.Append(body.data() + 4, static_cast<uint32_t>(body.size() - 4));
            table_[entry].stub(&request);
            const int32_t length = request.GetLength();
            if (length > 0) reply.insert(reply.end(), request.GetData(), request.GetData() + length);
        }
        c.Queue(reply);
    }

    hivesock::Listener listener_;
    std::vector<std::unique_ptr<Connection>> connections_;
    const HiveStubEntry* table_ = nullptr;
    uint32_t entries_ = 0;
    uint32_t references_ = 1;
    bool polling_ = false;
};

}  // namespace

// The library is built with hidden symbols; this is the one it exports, so its own copies of
// the interface's helpers never stand in for the client's.
extern "C" __attribute__((visibility("default"))) uint8_t HIVE_CreateInstance(HiveServerHolder* host) {
    if (host == nullptr) return 0;
    auto* server = new HiveLibraryServer();
    std::string error;
    if (!server->Start(error)) {
        Report(error);
        server->Release();
        return 0;
    }
    host->server = server;
    return 1;
}
