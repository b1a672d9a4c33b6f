/*
 * Checks the fixed table of facets: map sizes, wrap limits, file numbers and names. A lookup by id
 * goes through one getter for each column. An id outside the table is reported and answered from
 * the fallback values, while a name search returns 4 when no row matches.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/qx_report.h"
#include "support/report_capture.h"
#include "world/facet_table.h"

namespace {

TEST(FacetTable, RowsHoldTheFacetsAndTheFallback) {
    struct Case {
        int facet;
        const char* name;
        int width, height, rwrap, bwrap, statics, staticsIndex, mapDiff, staticsDiff, staticsDiffIndex, map;
        int noto;
    };
    const Case cases[] = {
        {0, "Duskreach", 6144, 4096, 5120, 4096, 2, 1, 25, 18, 17, 0, 1},
        {1, "Brightreach", 6144, 4096, 5120, 4096, 2, 1, 26, 20, 19, 0, 0},
        {2, "Orvannis", 2304, 1600, 2304, 1600, 31, 30, 27, 22, 21, 29, 0},
        {3, "Veskar", 2560, 2048, 2560, 2048, 38, 37, 28, 24, 23, 36, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facet);
        EXPECT_STREQ(GetFacetName(c.facet), c.name);
        EXPECT_EQ(GetMapWidthByFacet(c.facet), c.width);
        EXPECT_EQ(GetMapHeightByFacet(c.facet), c.height);
        EXPECT_EQ(GetMapRWRAPByFacet(c.facet), c.rwrap);
        EXPECT_EQ(GetMapBWRAPByFacet(c.facet), c.bwrap);
        EXPECT_EQ(GetStaticFileNumByFacetId(c.facet), c.statics);
        EXPECT_EQ(GetStaticIndexFileNumByFacetId(c.facet), c.staticsIndex);
        EXPECT_EQ(GetMapDiffFileNumByFacetId(c.facet), c.mapDiff);
        EXPECT_EQ(GetStaticDiffFileNumByFacetId(c.facet), c.staticsDiff);
        EXPECT_EQ(GetStaticDiffIndexFileNumByFacetId(c.facet), c.staticsDiffIndex);
        EXPECT_EQ(GetMapFileNumByFacetId(c.facet), c.map);
        // With flags of 0 the answer comes from the row and is true for facet 0 alone. A flags
        // value of 0x4 makes it true for all four.
        EXPECT_EQ(GetUsesNotoQueryByFacetId(c.facet, 0), c.noto != 0);
        EXPECT_TRUE(GetUsesNotoQueryByFacetId(c.facet, 0x4));
        // Both wrap limits must be multiples of 64: 5120 is 80 times 64 and 2304 is 36 times 64.
        EXPECT_EQ(c.rwrap % 64, 0);
        EXPECT_EQ(c.bwrap % 64, 0);
        EXPECT_TRUE(IsValidFacet(c.facet));
    }
    const FacetRow& unknown = FacetTable::Row(FacetTable::kUnknownFacet);
    EXPECT_STREQ(unknown.name, "Unknown");
    EXPECT_EQ(unknown.width, 0);
    EXPECT_EQ(unknown.mapFile, -1);
}

TEST(FacetTable, FacetOutsideTheTableIsRefusedAndReported) {
    qxtest::ReportCapture capture;
    EXPECT_FALSE(IsValidFacet(4));
    EXPECT_FALSE(IsValidFacet(-1));
    // The answers for an unknown facet match the fallback row, 0 for a size and -1 for a file
    // number. The report carries the getter's own name, so the wrong call can be found.
    EXPECT_EQ(GetMapWidthByFacet(7), 0);
    EXPECT_TRUE(capture.contains("GetMapWidthByFacet: Unknown facet 7.\n"));
    EXPECT_EQ(GetMapFileNumByFacetId(-1), -1);
    EXPECT_TRUE(capture.contains("GetMapFileNumByFacetId: Unknown facet -1.\n"));
    EXPECT_EQ(GetStaticDiffIndexFileNumByFacetId(200), -1);
    EXPECT_TRUE(capture.contains("GetStaticDiffIndexFileNumByFacetId: Unknown facet 200.\n"));
    EXPECT_FALSE(GetUsesNotoQueryByFacetId(5, 0));
    EXPECT_TRUE(capture.contains("GetUsesNotoQueryByFacetId: Unknown facet 5.\n"));
    for (const auto& r : capture.reports()) {
        // Other reports may be captured as well, so the level is checked just for those about an
        // unknown facet.
        if (r.text.find("Unknown facet") != std::string::npos) {
            EXPECT_EQ(r.level, QXReport::LevelError);  // an error, not the end of the program
        }
    }
    EXPECT_STREQ(GetFacetName(7), "Unknown");
}

TEST(FacetTable, FindFacetByNameTakesTheFirstRowFoundInTheText) {
    EXPECT_EQ(FindFacetByName("Veskar"), 3);
    EXPECT_EQ(FindFacetByName("welcome to Orvannis!"), 2);
    // Rows are tried in table order, not in the order of the text: Brightreach stands first here,
    // but row 0 is Duskreach, so the answer is 0.
    EXPECT_EQ(FindFacetByName("Brightreach and Duskreach"), 0);
    EXPECT_EQ(FindFacetByName("nowhere"), 4);
    // The 4 for no match is an id that IsValidFacet refuses, so a caller can test the result with
    // it.
    EXPECT_EQ(FindFacetByName(""), 4);
    EXPECT_EQ(FindFacetByName("duskreach"), 4);  // names are matched as written
}

}  // namespace
