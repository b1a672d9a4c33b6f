// The numbers of the container windows' art, the amount gump's art and the items that live in
// containers, shared by the writers, the test shard and the tests.
#pragma once
#include <cstdint>

namespace mkdata::container {

// Gump art: window backgrounds by container kind.
inline constexpr uint16_t kGumpDefaultKind = 9;  // with its two decoration frames 69, 70
inline constexpr uint16_t kGumpDecoration = 69;
inline constexpr uint16_t kGumpBackpackKind = 60;  // minimised image 80
inline constexpr uint16_t kGumpBackpackMinimized = 80;
inline constexpr uint16_t kGumpChestKind = 73;
// The amount gump: background, OK button (pressed, hover) and the slider's thumb (pressed).
inline constexpr uint16_t kGumpAmount = 2140;
inline constexpr uint16_t kGumpAmountOk = 2141;
inline constexpr uint16_t kGumpAmountOkPressed = 2142;
inline constexpr uint16_t kGumpAmountOkHover = 2076;
inline constexpr uint16_t kGumpAmountThumb = 2117;
inline constexpr uint16_t kGumpAmountThumbPressed = 2118;

// Item graphics (art id = 0x4000 + graphic).
inline constexpr uint16_t kItemWoodenChest = 3650;  // opens as kind 73
inline constexpr uint16_t kItemBackpack = 3701;     // opens as kind 60
inline constexpr uint16_t kItemGoldCoin = 3821;     // 3822 a few coins, 3823 a pile: amount art
inline constexpr uint16_t kItemShirt = 0x2042;      // the wearable shirt, shown lying in a container

}  // namespace mkdata::container
