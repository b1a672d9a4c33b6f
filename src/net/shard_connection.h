// `ShardConnection`: one open server connection record, and the list of them that the network
// poll services. The records belong to the session core (core/app.h): it creates them when it
// opens a login or shard connection, switches between them and saves where the player stood on
// each shard; the network poll walks them and the close handling removes them.
#pragma once
#include <cstdint>
#include <list>
#include <set>
#include <string>

class CGameSock;

struct ShardConnection {
    static constexpr uint8_t kDefaultViewRange = 18;
    static constexpr size_t kNameBlockSize = 20;

    std::string shardName;  // empty for the first login connection until a server is chosen
    CGameSock* connection = nullptr;
    int32_t closeRequest = 0;     // drop flag: the next poll closes the connection
    uint8_t pendingConnect = 0;   // pending relay: the next poll connects to the pending address
    uint32_t pendingAddress = 0;  // host order
    uint16_t pendingPort = 0;
    std::string characterName;  // written by the automatic-shard path of the character list
    uint32_t savedSerial = 0;   // 0xFFFFFFFF for a shard opened by name until it confirms
    uint16_t savedX = 0, savedY = 0, savedZ = 0;
    int32_t savedZWord = 0;
    uint8_t direction = 0;
    uint16_t facet = 0;
    int32_t companionValue = 0;  // saved and restored with the facet
    uint8_t nameBlock[kNameBlockSize] = {};
    uint8_t viewRange = kDefaultViewRange;
    int32_t presetIndex = -1;
    uint32_t walkKeys[5] = {};
    uint32_t savedSeason = 0;
    std::set<uint32_t> semiVisible;
};

// The list of open server connections, in insertion order. The list owns its records: `Destroy`
// removes a record and frees it.
class ShardConnectionList {
public:
    ShardConnectionList() = default;
    ~ShardConnectionList() { Clear(); }
    ShardConnectionList(const ShardConnectionList&) = delete;
    ShardConnectionList& operator=(const ShardConnectionList&) = delete;

    ShardConnection* Add(const std::string& shardName, CGameSock* connection);
    void Destroy(ShardConnection* record);
    bool Contains(const ShardConnection* record) const;
    ShardConnection* FindByConnection(const CGameSock* connection) const;
    // Case-blind (ASCII letters); null when no record has the name.
    ShardConnection* FindByName(const std::string& shardName) const;
    ShardConnection* First() const { return records_.empty() ? nullptr : records_.front(); }
    // The record after `record` in the list, or null.
    ShardConnection* Next(const ShardConnection* record) const;
    bool Empty() const { return records_.empty(); }
    size_t Size() const { return records_.size(); }
    // Frees every record (the connections they name are not touched).
    void Clear();

private:
    std::list<ShardConnection*> records_;
};
