// The pointer images: art items decoded to plain 15-bit pixels so the cursor code can tint
// and flip them.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

// One decoded cursor art image, 15-bit colours, 0 transparent.
struct CursorArt {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint16_t> pixels;
};

// The art item decoded; empty when it is missing or malformed.
CursorArt GetCursorArt(int32_t artId);

// Tests answer the cursor images here in place of the art data (unset: the data answers).
std::function<CursorArt(int32_t artId)>& CursorArtTestSeam();
