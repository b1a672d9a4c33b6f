/*
 * Runs the path finder over small maps drawn as text and checks the node chain it returns. Grid
 * answers the standing-height queries from its characters, and the fixture installs it as the path
 * manager's source. FindPath returns the node at the goal end, whose parent links lead back to the
 * start; Route turns that chain into start-first order and ExpectWalkable checks its steps. The
 * source and the privileged flag are static state in PathManager, so both are put back after each
 * test. Without a source a search finds nothing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/flat_ground.h"
#include "world/path_finding.h"

namespace {

// A map drawn in text: '.' floor at z 0, '#' wall, digits floor at 10 x the digit, 'S' and
// 'G' floor at z 0 marking start and goal. A step may climb at most 10 at a time.
class Grid final : public PathManager::StandingZSource {
public:
    explicit Grid(std::vector<std::string> rows) : rows_(std::move(rows)) {}

    bool FindStandingZ(int32_t x, int32_t y, int32_t z, int32_t direction, int32_t* out) override {
        return Stand(x, y, z, direction, out);
    }

    // The direction plays no part. A tile outside the drawing, or past the end of a short row,
    // cannot be stood on, and *out is written only on success.
    bool Stand(int32_t x, int32_t y, int32_t z, int32_t, int32_t* out) const {
        if (y < 0 || y >= int32_t(rows_.size()) || x < 0 || x >= int32_t(rows_[y].size())) return false;
        const char c = rows_[y][x];
        if (c == '#') return false;
        const int32_t h = (c >= '0' && c <= '9') ? (c - '0') * 10 : 0;
        // The limit binds upwards only: from z 0 a '1' (height 10) can be reached and a '2'
        // (height 20) cannot, while a drop of 30 passes.
        if (h - z > 10) return false;
        *out = h;
        return true;
    }
    std::pair<int32_t, int32_t> Find(char c) const {
        for (int32_t y = 0; y < int32_t(rows_.size()); ++y)
            for (int32_t x = 0; x < int32_t(rows_[y].size()); ++x)
                if (rows_[y][x] == c) return {x, y};
        return {-1, -1};
    }

private:
    std::vector<std::string> rows_;
};

class PathFinding : public testing::Test {
protected:
    void SetUp() override { PathManager::startup(); }
    // A Grid is a local of the test body and is already gone here, so the source is uninstalled
    // before the manager shuts down.
    void TearDown() override {
        PathManager::StandingZSource::Uninstall();
        PathManager::SetPrivileged(false);
        PathManager::shutdown();
    }
    // The grid is passed by reference, so it has to outlive the searches that query it.
    static void Use(Grid& grid) { PathManager::StandingZSource::Install(grid); }
    // The route from start to goal, start first.
    static std::vector<PathNode*> Route(PathNode* goal) {
        std::vector<PathNode*> r;
        // The start is the node without a parent. Inserting at the front reverses the chain, so
        // the goal ends up last; a null goal gives an empty route.
        for (PathNode* n = goal; n; n = n->parent) r.insert(r.begin(), n);
        return r;
    }
    // Every step of the route is one tile, and no diagonal step cuts a wall corner.
    void ExpectWalkable(const Grid& grid, const std::vector<PathNode*>& route) {
        for (size_t i = 1; i < route.size(); ++i) {
            const int32_t dx = route[i]->x - route[i - 1]->x, dy = route[i]->y - route[i - 1]->y;
            ASSERT_LE(std::abs(dx), 1);
            ASSERT_LE(std::abs(dy), 1);
            // A repeated tile would pass both limits above, so a move of zero is ruled out here.
            ASSERT_NE(std::abs(dx) + std::abs(dy), 0);
            int32_t z = 0;
            // A diagonal is flanked by two tiles, one shifted in x alone and one in y alone, and
            // both must be free. They are probed from z 0, so a flank higher than 10 would count
            // as blocked.
            if (dx != 0 && dy != 0) {
                EXPECT_TRUE(grid.Stand(route[i - 1]->x + dx, route[i - 1]->y, 0, 0, &z))
                    << "diagonal past a blocked corner at step " << i;
                EXPECT_TRUE(grid.Stand(route[i - 1]->x, route[i - 1]->y + dy, 0, 0, &z))
                    << "diagonal past a blocked corner at step " << i;
            }
        }
    }
};

TEST_F(PathFinding, StartAtTheGoalReturnsTheStartNode) {
    Grid g({"..."});
    Use(g);
    // The arguments run start x, y, z, goal x, y, z, node limit, tolerance. The goal height of 5
    // differs from the ground at 0 and still counts as reached.
    PathNode* n = PathManager::FindPath(1, 0, 0, 1, 0, 5, 500, 0);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->parent, nullptr);
    EXPECT_EQ(n->x, 1);
}

TEST_F(PathFinding, StraightLineOnOpenGround) {
    Grid g({"S....G"});
    Use(g);
    PathNode* n = PathManager::FindPath(0, 0, 0, 5, 0, 0, 500, 0);
    ASSERT_NE(n, nullptr);
    const auto route = Route(n);
    // Five moves make six nodes, because the start is counted.
    EXPECT_EQ(route.size(), 6u);
    EXPECT_EQ(route.back()->x, 5);
}

TEST_F(PathFinding, GoesAroundAWall) {
    Grid g({
        ".......",
        "...#...",
        "S..#..G",
        "...#...",
        "...#...",
    });
    Use(g);
    PathNode* n = PathManager::FindPath(0, 2, 0, 6, 2, 0, 500, 0);
    ASSERT_NE(n, nullptr);
    const auto route = Route(n);
    ExpectWalkable(g, route);
    // Over the top of the wall: row 0 is the only gap.
    bool overTheTop = false;
    // Column 3 is wall in rows 1 to 4, so a route node in that column must lie at y 0. The flag
    // proves that the route did cross the column.
    for (PathNode* p : route) {
        if (p->x == 3) {
            EXPECT_EQ(p->y, 0) << "through the wall";
        }
        if (p->x == 3 && p->y == 0) overTheTop = true;
    }
    EXPECT_TRUE(overTheTop);
    EXPECT_EQ(route.front()->x, 0);
    EXPECT_EQ(route.back()->x, 6);
}

TEST_F(PathFinding, NeverCutsABlockedCorner) {
    // The direct diagonal from S to G passes the corner of the wall at (1, 0): the route must
    // take the orthogonal tiles.
    Grid g({
        "S#",
        ".G",
    });
    Use(g);
    PathNode* n = PathManager::FindPath(0, 0, 0, 1, 1, 0, 500, 0);
    ASSERT_NE(n, nullptr);
    const auto route = Route(n);
    // The one free flank is (0, 1), which leaves the route (0, 0), (0, 1), (1, 1).
    ASSERT_EQ(route.size(), 3u);
    EXPECT_EQ(route[1]->x, 0);
    EXPECT_EQ(route[1]->y, 1);
    ExpectWalkable(g, route);
}

TEST_F(PathFinding, FreeDiagonalIsOneStep) {
    Grid g({
        "S.",
        ".G",
    });
    Use(g);
    PathNode* n = PathManager::FindPath(0, 0, 0, 1, 1, 0, 500, 0);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(Route(n).size(), 2u);
}

TEST_F(PathFinding, ToleranceOneEndsNextToTheGoal) {
    Grid g({"S...#"});
    Use(g);
    EXPECT_EQ(PathManager::FindPath(0, 0, 0, 4, 0, 0, 500, 0), nullptr);  // the goal is a wall
    // A tolerance of 1 accepts x 3 beside the goal, so the wall tile itself need not be entered.
    PathNode* n = PathManager::FindPath(0, 0, 0, 4, 0, 0, 500, 1);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->x, 3);
}

TEST_F(PathFinding, ClimbsStairsButNotCliffs) {
    Grid up({"S123G"});  // each step rises 10
    Use(up);
    PathNode* n = PathManager::FindPath(0, 0, 0, 4, 0, 0, 500, 0);
    // The goal is at z 0 after z 30: a drop is fine, the route arrives at z 0.
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->z, 0);
    // With a single row there is no way round the '5'.
    Grid cliff({"S.5.G"});  // 50 up in one step
    Use(cliff);
    EXPECT_EQ(PathManager::FindPath(0, 0, 0, 4, 0, 0, 500, 0), nullptr);
}

TEST_F(PathFinding, GoalTooFarAboveIsNeverReached) {
    Grid g({"S...."});
    Use(g);
    // The ground is at z 0, so the two goal heights mark the border: a difference of 8 is
    // accepted, 9 is not.
    EXPECT_EQ(PathManager::FindPath(0, 0, 0, 4, 0, 9, 500, 0), nullptr);
    EXPECT_NE(PathManager::FindPath(0, 0, 0, 4, 0, 8, 500, 0), nullptr);
}

TEST_F(PathFinding, NodeLimitEndsTheSearchUnlessPrivileged) {
    std::vector<std::string> rows(30, std::string(30, '.'));
    // Row 15 is open at x 29 alone. Getting from (0, 0) to (0, 29) means crossing the map and
    // coming back, far more than 20 nodes.
    rows[15] = std::string(29, '#') + ".";
    Grid g(rows);
    Use(g);
    EXPECT_EQ(PathManager::FindPath(0, 0, 0, 0, 29, 0, 20, 0), nullptr);
    // The count ends one past the limit: 20 gives 21.
    EXPECT_EQ(PathManager::LastNodeCount(), 21);
    PathManager::SetPrivileged(true);
    EXPECT_NE(PathManager::FindPath(0, 0, 0, 0, 29, 0, 20, 0), nullptr);
}

TEST_F(PathFinding, OpenMapStopsAtTheHardLimit) {
    qxtest::FlatGround ground;
    PathManager::SetPrivileged(true);
    // An unreachable height on endless ground.
    EXPECT_EQ(PathManager::FindPath(0, 0, 0, 100, 100, 100, 500, 0), nullptr);
    // The privileged flag lifts the caller's limit of 500 but not the hard one, and the count
    // again ends one past it.
    EXPECT_EQ(PathManager::LastNodeCount(), PathManager::kHardNodeLimit + 1);
}

TEST_F(PathFinding, NoSourceFindsNothing) {
    PathManager::StandingZSource::Uninstall();
    EXPECT_EQ(PathManager::FindPath(0, 0, 0, 3, 0, 0, 500, 0), nullptr);
}

TEST_F(PathFinding, PathWalkRelinksFromTheStartAndEndsWithTheNodes) {
    Grid g({"S...G"});
    Use(g);
    PathNode* goal = PathManager::FindPath(0, 0, 0, 4, 0, 0, 500, 0);
    ASSERT_NE(goal, nullptr);
    // The walk is given the goal node, yet it begins at the start, so current is at x 0 and not at
    // x 4.
    BeginPathWalk(goal, 2);
    PathWalkState& walk = PathWalk();
    ASSERT_TRUE(walk.active);
    EXPECT_EQ(walk.current->x, 0);
    EXPECT_EQ(walk.facing, 2);
    int32_t steps = 0;
    // Counting next links gives moves, not nodes: five tiles, four steps.
    for (PathNode* n = walk.start; n->next; n = n->next) ++steps;
    EXPECT_EQ(steps, 4);
    // The walk points into the search's nodes, so it has to end when they are freed.
    PathManager::FreeLists();
    EXPECT_FALSE(PathWalk().active);
    EXPECT_EQ(PathWalk().current, nullptr);
}

}  // namespace
