// PathManager: an A* search for a walkable route of the player between two tile points over
// the tiles the client has loaded. Whether a tile can be stood on, and at what z, comes from
// the standing-height rules, so a route respects the same surfaces, blockers, stairs and the
// diagonal corner rule as the player's own steps. Every step costs 1, straight or diagonal;
// the estimate is the straight distance with z counting like x and y.
//
// The route is the parent chain from the returned node back to the start; it stays valid
// until FreeLists. The path walker of the game area then walks it one step per world step.
#pragma once
#include <cstdint>

#include "core/port_slot.h"

struct PathNode {
    float f = 0;  // g + h, the open list's sort key
    float h = 0;  // estimate to the goal
    float g = 0;  // steps from the start
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t direction = 0;       // set by the path walker
    PathNode* parent = nullptr;  // towards the start; null for the start
    PathNode* next = nullptr;    // towards the goal, set by RelinkPathList
    PathNode* neighbours[8] = {};
    PathNode* listLink = nullptr;
    bool closed = false;
};

namespace PathManager {

constexpr int32_t kHardNodeLimit = 5000;
constexpr int32_t kGoalZTolerance = 8;

// Where the search learns whether (x, y) can be stood on when stepping there in `direction`
// from height z, and at what z. The client installs the step rules; tests install grids.
// Until one is installed nothing can be stood on, so no route is found.
class StandingZSource : public PortSlot<StandingZSource> {
public:
    virtual ~StandingZSource() = default;

    virtual bool FindStandingZ(int32_t /*x*/, int32_t /*y*/, int32_t /*z*/, int32_t /*direction*/, int32_t* /*out*/) {
        return false;
    }
};

// A privileged client searches up to the hard limit whatever the caller's limit.
void SetPrivileged(bool privileged);

void startup();
void shutdown();
bool isStarted();

// The goal node (within `tolerance` tiles on x and y and 8 in z) or null.
PathNode* FindPath(int32_t startX, int32_t startY, int32_t startZ, int32_t goalX, int32_t goalY, int32_t goalZ,
                   int32_t nodeLimit, int32_t tolerance);
// Frees every node of the last search (a returned route among them); a path walk on them ends.
void FreeLists();
// Nodes closed by the last search.
int32_t LastNodeCount();

}  // namespace PathManager

// The path walk of the game area: one step per world step along a found route.
struct PathWalkState {
    bool active = false;
    PathNode* current = nullptr;
    PathNode* start = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t facing = 0;
};
PathWalkState& PathWalk();
// Sets the next link of every node along the parent chain of the current path node (each
// parent's next is its child), so the walk can go from the start to the goal.
void RelinkPathList();
// Makes `goal`'s route the path walk: relinks it and stands the walk at its start node.
void BeginPathWalk(PathNode* goal, int32_t facing);
// Ends a path walk and frees its nodes.
void EndPathWalk();
