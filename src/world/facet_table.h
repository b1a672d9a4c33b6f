// The constant description of the four facets (and the fallback row "Unknown"): name,
// map size, wrap bounds and the data-file ids of their map, statics and difference files.
#pragma once
#include <cstdint>
#include <string_view>

struct FacetRow {
    const char* name;
    int32_t width;
    int32_t height;
    int32_t rwrap;  // x at which the wrapping part of the map ends
    int32_t bwrap;  // y at which the wrapping part ends
    int32_t staticsFile;
    int32_t staticsIndexFile;
    int32_t mapDiffFile;
    int32_t staticsDiffFile;
    int32_t staticsDiffIndexFile;
    int32_t mapFile;
    uint8_t notorietyQuery;
};

namespace FacetTable {
constexpr int kFacetCount = 4;
constexpr int kUnknownFacet = 4;  // the fallback row
// The row of a facet id; ids outside 0..3 give the fallback row.
const FacetRow& Row(int facet);
}  // namespace FacetTable

bool IsValidFacet(int facet);

// The columns of a facet's row. A facet id outside 0..3 (it may come from a server
// message) is refused: "<Accessor>: Unknown facet %d." is reported as an error and the
// fallback row's value is returned (0 for sizes, -1 for file ids). Callers that act on a
// server's facet ask IsValidFacet first.
int32_t GetMapWidthByFacet(int facet);
int32_t GetMapHeightByFacet(int facet);
int32_t GetMapRWRAPByFacet(int facet);
int32_t GetMapBWRAPByFacet(int facet);
int32_t GetStaticFileNumByFacetId(int facet);
int32_t GetStaticIndexFileNumByFacetId(int facet);
int32_t GetMapDiffFileNumByFacetId(int facet);
int32_t GetStaticDiffFileNumByFacetId(int facet);
int32_t GetStaticDiffIndexFileNumByFacetId(int facet);
int32_t GetMapFileNumByFacetId(int facet);

// Whether the notoriety query is used: always when the character-list flag for it (bit 2)
// is set, else by the current facet's row. A current facet outside 0..3 is refused with
// "GetUsesNotoQueryByFacetId: Unknown facet %d." and answers false.
bool GetUsesNotoQueryByFacetId(int currentFacet, uint32_t characterListFlags);

// The row's name; "Unknown" for ids outside 0..3.
const char* GetFacetName(int facet);
// The first facet whose name occurs anywhere in the text; 4 when none does.
int FindFacetByName(std::string_view text);
