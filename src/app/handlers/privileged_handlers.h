// Messages of the privileged editing setup and ids that are only read.
//
// An editing client (one whose own configuration names an `EditServer`; nothing a server
// sends can switch that on) lets the server rewrite tile data, art and versioned data in the
// install folder. Every other client reads these messages and changes nothing. Only the data
// files the client already knows are written, never a file named by a message.
#pragma once
#include <cstddef>
#include <cstdint>

// The largest payloads the editing messages may carry: a tile-data group travels as 1284
// bytes; multi records (12 bytes each) and versioned data are capped well above what an
// editing server sends.
constexpr size_t kTileDataMessageGroupBytes = 1284;
constexpr size_t kMaxMultiRecordBytes = 12 * 4096;
constexpr size_t kMaxVersionedDataBytes = 32 * 1024;

// True while this client is an editing client.
bool PrivilegedMode();

void HandleTileDataUpdate(const uint8_t* msg);       // 0x41
void HandleArtUpdate(const uint8_t* msg);            // 0x42
void HandleVersionedDataUpdate(const uint8_t* msg);  // 0x94
void HandlePrivileged3E(const uint8_t* msg);
void HandlePrivileged3F(const uint8_t* msg);
void HandlePrivileged40(const uint8_t* msg);
void HandlePrivileged43(const uint8_t* msg);
void HandlePrivileged44(const uint8_t* msg);
void HandlePrivileged45(const uint8_t* msg);
void HandleRegionRecord(const uint8_t* msg);  // 0x57
void IgnoreOneByte(const uint8_t* msg);       // 0x5C
void IgnoreTwoBytes(const uint8_t* msg);      // 0x69, 0x6A
void IgnoreTwoDwords(const uint8_t* msg);     // 0xBB
void IgnoreByteAndDword(const uint8_t* msg);  // 0xC9, 0xCA

// Converts a tile-data group from network order to file order in place (`group` below 512:
// land records, else item records); `data` holds a whole group of that kind.
void ConvertTileDataGroup(uint32_t group, uint8_t* data);

void RegisterPrivilegedHandlers();
