// The operation table handed to the automation server: 156 entries (HiveStubEntry,
// core/hive_server.h), each a fixed 16-byte key and the stub that serves it, in a fixed order,
// ended by an entry of two nulls. The families fill their rows by entry number; a row nobody
// fills answers every request with a refusal.
#pragma once
#include <cstdint>

#include "core/hive_server.h"

constexpr int32_t kHiveEntryCount = 156;

// The table: kHiveEntryCount entries then {nullptr, nullptr}. Built on first use.
const HiveStubEntry* HiveStubTable();
// The key of an entry (0 .. kHiveEntryCount - 1).
const HiveOperationKey& HiveKeyOf(int32_t entry);

// The families' fill functions (rows is an array of kHiveEntryCount stubs).
void FillHiveCoreStubs(HiveStub* rows);     // hive_stubs_core.cpp: 0-54, 57-65, 147
void FillHiveGumpStubs(HiveStub* rows);     // hive_stubs_gumps.cpp
void FillHiveSessionStubs(HiveStub* rows);  // hive_stubs_session.cpp

// The stub of an unfilled row: takes the request and answers 1, 1, 1.
void HiveRefusingStub(CXDRBuffer* request);

// How entry 15 ends the process; tests and the fuzzer put a recorder in its place. Null
// restores the real exit.
using HiveExitFn = void (*)(uint32_t code);
void SetHiveExit(HiveExitFn exit);
void HiveExit(uint32_t code);
