// A recording automation server for tests: while it lives it is the host's server, and it
// keeps a copy of every event posted to it (number, signature, values, value lists).
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "automation/hive_host.h"
#include "core/hive_server.h"
#include "net/property_messages.h"

namespace qxtest {

struct PostedHiveEvent {
    int32_t number = 0;
    bool valueList = false;
    std::string signature;              // "" for a value list
    std::vector<int32_t> ints;          // the 'i' values in order
    std::vector<std::string> texts;     // the 's' values in order (copied during the call)
    std::vector<CEncodedValue> values;  // a value list, copied during the call
};

class HiveEventRecorder final : public IHiveServer {
public:
    HiveEventRecorder() : previous_(CHiveHost::Instance().server) { CHiveHost::Instance().server = this; }
    ~HiveEventRecorder() { CHiveHost::Instance().server = previous_; }
    HiveEventRecorder(const HiveEventRecorder&) = delete;
    HiveEventRecorder& operator=(const HiveEventRecorder&) = delete;

    int32_t QueryInterface(const void*, void** out) override {
        if (out) *out = nullptr;
        return static_cast<int32_t>(0x80004002u);
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    void SetStubTable(const HiveStubEntry*) override {}
    void Poll() override {}

    void PostValueList(int32_t event, const std::vector<CEncodedValue>* list) override {
        PostedHiveEvent e;
        e.number = event;
        e.valueList = true;
        if (list)
            e.values = *list;
        else
            ++nullPointers;
        events.push_back(std::move(e));
    }

    void PostEvent(int32_t event, const char* signature, ...) override {
        PostedHiveEvent e;
        e.number = event;
        e.signature = signature ? signature : "";
        if (!signature) ++nullPointers;
        va_list ap;
        va_start(ap, signature);
        for (char letter : e.signature) {
            if (letter == 'i') {
                e.ints.push_back(va_arg(ap, int32_t));
            } else if (letter == 's') {
                const char* text = va_arg(ap, const char*);
                if (!text) ++nullPointers;
                e.texts.emplace_back(text ? text : "");
            } else {
                ++badLetters;  // the rest cannot be read safely
                break;
            }
        }
        va_end(ap);
        events.push_back(std::move(e));
    }

    // The events of one number, in posting order.
    std::vector<PostedHiveEvent> Of(int32_t number) const {
        std::vector<PostedHiveEvent> out;
        for (const PostedHiveEvent& e : events)
            if (e.number == number) out.push_back(e);
        return out;
    }
    size_t Count(int32_t number) const { return Of(number).size(); }
    std::vector<int32_t> Numbers() const {
        std::vector<int32_t> out;
        for (const PostedHiveEvent& e : events) out.push_back(e.number);
        return out;
    }
    void Clear() { events.clear(); }

    std::vector<PostedHiveEvent> events;
    int nullPointers = 0;  // null texts, signatures or lists received
    int badLetters = 0;    // signature letters other than 'i' and 's'

private:
    IHiveServer* previous_;
};

}  // namespace qxtest
