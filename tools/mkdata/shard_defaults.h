// Where the generated install finds its login server: the local test shard. The shard and
// the generated "login.cfg" both take the address and the port from here.
#pragma once
#include <cstdint>

namespace mkdata {

inline constexpr const char* kTestShardAddress = "127.0.0.1";
inline constexpr uint16_t kTestShardPort = 7775;

}  // namespace mkdata
