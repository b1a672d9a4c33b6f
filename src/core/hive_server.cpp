/*
 * Offers no other interface and counts references atomically from 1; the Release that reaches 0
 * deletes the object.
 */
#include "core/hive_server.h"

int32_t CNullHiveServer::QueryInterface(const void*, void** out) {
    if (out) *out = nullptr;
    return kNoInterface;
}

uint32_t CNullHiveServer::AddRef() { return references_.fetch_add(1) + 1; }

uint32_t CNullHiveServer::Release() {
    const uint32_t left = references_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}
