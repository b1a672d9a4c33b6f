// IHiveServer: the interface of the automation server object that the optional automation
// library creates. Its slot order is part of the interface: the library is written against it.
// CNullHiveServer stands in when no library is loaded, so every poster posts unconditionally.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/encoded_value.h"

class CXDRBuffer;

// One row of the operation table the client hands the server: a fixed 16-byte key and the stub
// that serves the requests naming it (automation/hive_table.h fills the table).
struct HiveOperationKey {
    uint8_t id[16];
    uint32_t zero;
};
using HiveStub = void (*)(CXDRBuffer* request);
struct HiveStubEntry {
    const HiveOperationKey* key;
    HiveStub stub;
};

class IHiveServer {
public:
    virtual int32_t QueryInterface(const void* iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // Hands the operation table over (once, at load).
    virtual void SetStubTable(const HiveStubEntry* table) = 0;
    // Posts an event whose values are an encoded value list.
    virtual void PostValueList(int32_t event, const std::vector<CEncodedValue>* values) = 0;
    // Posts an event; `signature` has one letter a value: 'i' an int32_t, 's' a const char*.
    virtual void PostEvent(int32_t event, const char* signature, ...) = 0;
    // Serves the server's waiting requests; once per main-loop pass, on the main thread.
    virtual void Poll() = 0;

protected:
    ~IHiveServer() = default;
};

class CNullHiveServer final : public IHiveServer {
public:
    static constexpr int32_t kNoInterface = static_cast<int32_t>(0x80004002u);

    int32_t QueryInterface(const void* iid, void** out) override;
    uint32_t AddRef() override;
    // Deletes the object when the count reaches 0 (only for servers made with new).
    uint32_t Release() override;
    void SetStubTable(const HiveStubEntry*) override {}
    void PostValueList(int32_t, const std::vector<CEncodedValue>*) override {}
    void PostEvent(int32_t, const char*, ...) override {}
    void Poll() override {}

private:
    std::atomic<uint32_t> references_{1};
};

// What the library's create function is handed: where it stores the server it made. The
// automation host (automation/hive_host.h) is one, with nothing before the server.
struct HiveServerHolder {
    IHiveServer* server = nullptr;  // the library writes it
};

// The library's export "HIVE_CreateInstance": stores its server in the holder and returns
// non-zero on success.
extern "C" {
using HiveCreateInstanceFn = uint8_t (*)(HiveServerHolder* host);
}
