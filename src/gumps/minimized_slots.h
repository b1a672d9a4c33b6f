// The places on the screen where minimised windows are parked when AutoArrangeMinimized is on,
// and the minimise and restore operations of every window (CGump::Minimize, CGump::Restore).
//
// The grid runs column by column: x = 16, 112, 208, ... while x < client width - 112, and for
// each x, y = 16, 80, 144, ... while y < client height - 80. While the menu bar is shown the
// rows start 16 below its bottom instead (43, 107, ... under the 27-row bar), and a small form
// that would still land under the bar moves down to its bottom. One table for the whole client
// records the slots in use, in the order they were taken.
#pragma once
#include <cstdint>

class CGump;

class MinimizedSlots {
public:
    static constexpr int32_t kGrowBy = 8;
    static constexpr int32_t kFirst = 16;
    static constexpr int32_t kStepX = 96;
    static constexpr int32_t kStepY = 64;

    static int32_t Count();
    static int32_t Capacity();
    // Entry i (0 <= i < Count()); false outside.
    static bool Entry(int32_t i, int32_t& x, int32_t& y);
    // Back to the empty table with no room (program start and tests).
    static void Reset();

    // Appends (x, y), growing the table by kGrowBy when it is full.
    static void Append(int32_t x, int32_t y);
    // Removes the first entry equal to (x, y); later entries move down. False when none.
    static bool Remove(int32_t x, int32_t y);
    static bool Contains(int32_t x, int32_t y);
};

// Takes the first free slot of the grid for the current client size and writes it to x and y;
// leaves them untouched when the client is too narrow or every slot is taken.
void AllocMinimizedSlot(int32_t& x, int32_t& y);
// Gives a slot back (the first table entry equal to it).
void FreeMinimizedSlot(int32_t x, int32_t y);
// Gives back the slot the window holds.
void FreeMinimizedSlot(CGump* g);
