// A stand-in automation library for the host's loading tests. Built four ways: a working
// server (HIVE_TEST_GOOD), no export at all (HIVE_TEST_NOEXPORT), an entry point that fails
// (HIVE_TEST_FAILING) and one that claims success but installs no server (HIVE_TEST_NULLSERVER).
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "automation/hive_host.h"
#include "automation/hive_table.h"

#if HIVE_TEST_GOOD || HIVE_TEST_FAILING
namespace {

class RecordingServer final : public IHiveServer {
public:
    int32_t QueryInterface(const void*, void** out) override {
        *out = nullptr;
        return static_cast<int32_t>(0x80004002u);
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    void SetStubTable(const HiveStubEntry* t) override { table = t; }
    void PostValueList(int32_t event, const std::vector<CEncodedValue>*) override {
        events.push_back(std::to_string(event) + ":list");
    }
    void PostEvent(int32_t event, const char* signature, ...) override {
        std::string record = std::to_string(event) + ":";
        va_list values;
        va_start(values, signature);
        for (const char* s = signature; *s; ++s) {
            if (*s == 'i') record += std::to_string(va_arg(values, int32_t)) + ",";
            if (*s == 's') record += std::string(va_arg(values, const char*)) + ",";
        }
        va_end(values);
        events.push_back(record);
    }
    void Poll() override { ++polls; }

    const HiveStubEntry* table = nullptr;
    std::vector<std::string> events;
    int polls = 0;
};

RecordingServer gServer;

}  // namespace

// What the tests read back through dlsym.
extern "C" __attribute__((visibility("default"))) const HiveStubEntry* HiveTestTable() { return gServer.table; }
extern "C" __attribute__((visibility("default"))) int HiveTestPolls() { return gServer.polls; }
extern "C" __attribute__((visibility("default"))) const char* HiveTestEvent(int index) {
    return index >= 0 && index < static_cast<int>(gServer.events.size()) ? gServer.events[index].c_str() : nullptr;
}
#endif

#if !HIVE_TEST_NOEXPORT
extern "C" __attribute__((visibility("default"))) uint8_t HIVE_CreateInstance(HiveServerHolder* host) {
#if HIVE_TEST_GOOD
    // The library knows only that the server pointer is the host's first field.
    *reinterpret_cast<IHiveServer**>(host) = &gServer;
    return 1;
#elif HIVE_TEST_FAILING
    *reinterpret_cast<IHiveServer**>(host) = &gServer;
    return 0;
#else
    (void)host;
    return 1;
#endif
}
#else
extern "C" __attribute__((visibility("default"))) uint8_t HIVE_SomethingElse() { return 1; }
#endif
