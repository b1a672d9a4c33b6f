// Where the generated install finds its login server: the local test shard, and the account it
// logs in with. The shard and the generated "login.cfg" both take them from here, so the login
// screen of a fresh install opens with the shard's account name filled in.
#pragma once
#include <cstdint>

namespace mkdata {

inline constexpr const char* kTestShardAddress = "127.0.0.1";
inline constexpr uint16_t kTestShardPort = 7775;
inline constexpr const char* kTestShardAccount = "tester";

}  // namespace mkdata
