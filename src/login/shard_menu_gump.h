// The menu of the open shards that the "sw" and "dis" commands show at the pointer: one row per
// shard connection, in list order. While it is open it is the modal gump and takes every click:
// a left click on a row that is not greyed chooses the row, any other click dismisses the menu.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gumps/gump.h"

struct ShardMenuEntry {
    std::string text;
    int32_t id = 0;       // returned when the row is chosen
    bool greyed = false;  // shown, not choosable
};

class CShardMenuGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::ShardMenu;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kFont = 1;
    static constexpr int32_t kMargin = 6;
    static constexpr uint16_t kBackground = 0x1084;  // dark grey
    static constexpr uint16_t kBorder = 0x6318;
    static constexpr uint16_t kHighlight = 0x2D6B;

    // Adds itself at (x, y), kept on the window, as the modal top-level gump.
    CShardMenuGump(int32_t x, int32_t y, std::vector<ShardMenuEntry> entries);
    ~CShardMenuGump() override;

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseMoveAway() override;
    bool HasTransparency() override { return false; }

    // The row under a point in the menu's coordinates, or -1.
    int32_t RowAt(int32_t x, int32_t y) const;
    // The window rectangle of a row (for the pointer of a user, or of a test).
    ScreenRect RowRect(int32_t row) const;

    const std::vector<ShardMenuEntry>& Entries() const { return entries; }
    // Set once the menu was answered: `chosen` holds the row's id, or 0 when dismissed.
    bool answered = false;
    int32_t chosen = 0;

private:
    void Paint();

    std::vector<ShardMenuEntry> entries;
    int32_t rowHeight = 18;
    int32_t highlighted = -1;
};
