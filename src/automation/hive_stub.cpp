/*
 * Reads a request's header, empties the buffer for the reply and keeps the latest text result in
 * one static object.
 */
#include "automation/hive_stub.h"

namespace {

struct KeptText {
    std::string text;
};

KeptText& Kept() {
    static KeptText kept;
    return kept;
}

}  // namespace

namespace hive_detail {

Header ReadHeader(CXDRBuffer* b) {
    b->ClearShort();
    Header h;
    b->PopInt(&h.mode);
    // Only mode 2 carries a length word: 2, 8, 77 gives length 8 and target 77; 0, 77 gives target
    // 77.
    if (h.mode == kHiveModeBytes) {
        int32_t length = 0;
        b->PopInt(&length);
        h.length = static_cast<uint32_t>(length);
    }
    int32_t target = 0;
    b->PopInt(&target);
    h.target = static_cast<uint32_t>(target);
    return h;
}

void Refuse(CXDRBuffer* b) {
    b->Clear();
    b->ClearShort();
    b->PushInt(1).PushInt(1).PushInt(kHiveRefused);
}

void DropRest(CXDRBuffer* b) { b->Clear(); }

const std::string& KeepText(const HiveTextResult& r, uint32_t* handle) {
    KeptText& kept = Kept();
    // The old copy's handle goes stale with it.
    HiveHandles::Forget(&kept);
    kept.text = r.text;
    *handle = r.isNull ? 0 : HiveHandles::Of(&kept, HiveHandleKind::Text);
    // The reference stays valid, but the next call replaces its text.
    return kept.text;
}

}  // namespace hive_detail
