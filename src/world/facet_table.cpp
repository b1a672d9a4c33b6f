#include "world/facet_table.h"

#include "core/qx_report.h"

namespace {

constexpr FacetRow kRows[] = {
    {"Duskreach", 6144, 4096, 5120, 4096, 2, 1, 25, 18, 17, 0, 1},
    {"Brightreach", 6144, 4096, 5120, 4096, 2, 1, 26, 20, 19, 0, 0},
    {"Orvannis", 2304, 1600, 2304, 1600, 31, 30, 27, 22, 21, 29, 0},
    {"Veskar", 2560, 2048, 2560, 2048, 38, 37, 28, 24, 23, 36, 0},
    {"Unknown", 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, 0},
};

// The row of a facet for an accessor, refusing ids outside 0..3 with the accessor's name.
const FacetRow& Checked(int facet, const char* accessor) {
    if (!IsValidFacet(facet)) QXReport::error("%s: Unknown facet %d.\n", accessor, facet);
    return FacetTable::Row(facet);
}

}  // namespace

const FacetRow& FacetTable::Row(int facet) { return kRows[IsValidFacet(facet) ? facet : kUnknownFacet]; }

bool IsValidFacet(int facet) { return facet >= 0 && facet < FacetTable::kFacetCount; }

int32_t GetMapWidthByFacet(int facet) { return Checked(facet, "GetMapWidthByFacet").width; }
int32_t GetMapHeightByFacet(int facet) { return Checked(facet, "GetMapHeightByFacet").height; }
int32_t GetMapRWRAPByFacet(int facet) { return Checked(facet, "GetMapRWRAPByFacet").rwrap; }
int32_t GetMapBWRAPByFacet(int facet) { return Checked(facet, "GetMapBWRAPByFacet").bwrap; }
int32_t GetStaticFileNumByFacetId(int facet) { return Checked(facet, "GetStaticFileNumByFacetId").staticsFile; }
int32_t GetStaticIndexFileNumByFacetId(int facet) {
    return Checked(facet, "GetStaticIndexFileNumByFacetId").staticsIndexFile;
}
int32_t GetMapDiffFileNumByFacetId(int facet) { return Checked(facet, "GetMapDiffFileNumByFacetId").mapDiffFile; }
int32_t GetStaticDiffFileNumByFacetId(int facet) {
    return Checked(facet, "GetStaticDiffFileNumByFacetId").staticsDiffFile;
}
int32_t GetStaticDiffIndexFileNumByFacetId(int facet) {
    return Checked(facet, "GetStaticDiffIndexFileNumByFacetId").staticsDiffIndexFile;
}
int32_t GetMapFileNumByFacetId(int facet) { return Checked(facet, "GetMapFileNumByFacetId").mapFile; }

bool GetUsesNotoQueryByFacetId(int currentFacet, uint32_t characterListFlags) {
    if (characterListFlags & 0x4) return true;
    return Checked(currentFacet, "GetUsesNotoQueryByFacetId").notorietyQuery != 0;
}

const char* GetFacetName(int facet) { return FacetTable::Row(facet).name; }

int FindFacetByName(std::string_view text) {
    for (int f = 0; f < FacetTable::kFacetCount; ++f)
        if (text.find(kRows[f].name) != std::string_view::npos) return f;
    return FacetTable::kUnknownFacet;
}
