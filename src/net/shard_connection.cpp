/*
 * Keeps the open server connections as heap records in insertion order and finds them again by
 * socket pointer, by name without regard to ASCII case, or by stepping from one to the next. Add
 * hands out a raw pointer that stays valid until Destroy or Clear frees the record.
 */
#include "net/shard_connection.h"

#include <algorithm>

namespace {

int LowerAscii(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool EqualCaseBlind(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(static_cast<unsigned char>(a[i])) != LowerAscii(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

ShardConnection* ShardConnectionList::Add(const std::string& shardName, CGameSock* connection) {
    auto* r = new ShardConnection;
    r->shardName = shardName;
    r->connection = connection;
    records_.push_back(r);
    return r;
}

void ShardConnectionList::Destroy(ShardConnection* record) {
    if (!record) return;
    // Tested before the removal, because afterwards a listed record could not be told from a
    // foreign pointer, which must not be deleted.
    const bool present = Contains(record);
    records_.remove(record);
    if (present) delete record;
}

bool ShardConnectionList::Contains(const ShardConnection* record) const {
    return std::find(records_.begin(), records_.end(), record) != records_.end();
}

ShardConnection* ShardConnectionList::FindByConnection(const CGameSock* connection) const {
    for (ShardConnection* r : records_)
        if (r->connection == connection) return r;
    return nullptr;
}

ShardConnection* ShardConnectionList::FindByName(const std::string& shardName) const {
    for (ShardConnection* r : records_)
        if (EqualCaseBlind(r->shardName, shardName)) return r;
    return nullptr;
}

ShardConnection* ShardConnectionList::Next(const ShardConnection* record) const {
    auto it = std::find(records_.begin(), records_.end(), record);
    // An unlisted record ends the walk just as the last one does, so fetch the next record before
    // destroying the current one.
    if (it == records_.end()) return nullptr;
    ++it;
    return it == records_.end() ? nullptr : *it;
}

void ShardConnectionList::Clear() {
    for (ShardConnection* r : records_) delete r;
    records_.clear();
}
