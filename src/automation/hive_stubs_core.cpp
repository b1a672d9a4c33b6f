// The stubs of the global state, world object and object manager entries.
#include "automation/hive_stub.h"
#include "automation/hive_table.h"
#include "world/objects.h"

void FillHiveCoreStubs(HiveStub* rows) {
    rows[13] = [](CXDRBuffer* b) {
        HiveCall<HiveBlockResult, HiveGlobal, uint32_t>(b, [](uint32_t size) { return HiveBlockResult{HiveBlocks::Allocate(size)}; });
    };
    rows[14] = [](CXDRBuffer* b) { HiveVoid<HiveGlobal, HiveBlockArg<0>>(b, [](HiveBlock block) { HiveBlocks::Free(block.handle); }); };
    rows[15] = [](CXDRBuffer* b) { HiveVoid<HiveGlobal, uint32_t>(b, [](uint32_t code) { HiveExit(code); }); };
    rows[20] = [](CXDRBuffer* b) { HiveProperty<uint32_t>(b, [] { return 2u; }); };
    rows[21] = [](CXDRBuffer* b) {
        HiveProperty<HiveLocation, HiveObj<>>(b, [](CObj& o) {
            return HiveLocation{static_cast<uint16_t>(o.x), static_cast<uint16_t>(o.y), static_cast<uint16_t>(o.z)};
        });
    };
    rows[22] = [](CXDRBuffer* b) { HiveCall<HiveTextResult, HiveObj<>>(b, [](CObj& o) { return o.GetTileName(); }); };
    rows[27] = [](CXDRBuffer* b) {
        HiveCall<int32_t, HiveObj<>, int32_t, int32_t>(b, [](CObj& o, int32_t x, int32_t y) { return o.IsAt(x, y) ? 1 : 0; });
    };
    rows[33] = [](CXDRBuffer* b) { HiveProperty<uint16_t, HiveObj<>>(b, [](CObj& o) { return o.graphic; }); };
}
