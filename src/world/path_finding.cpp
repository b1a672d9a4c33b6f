/*
 * Runs a best-first search on a tile grid, then turns its result into a walk. FindPath repeatedly
 * takes the head of the sorted open list, closes it, and lets ExpandNode ask the standing-height
 * source which of the eight surrounding tiles join the search. One shared State owns the nodes, so
 * there is one search at a time and starting another destroys the previous route. BeginPathWalk
 * must therefore receive its goal node before FreeLists or FindPath runs again.
 */
#include "world/path_finding.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/qx_report.h"
#include "core/running_managers.h"

namespace PathManager {
namespace {

// Indexed by direction: even entries are straight steps and odd ones diagonals, with neighbours in
// the circle side by side. ExpandNode relies on this order.
constexpr int32_t kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int32_t kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

struct State {
    bool started = false;
    bool privileged = false;
    // Every node of the search lives here until FreeLists; the lists thread through them.
    std::vector<std::unique_ptr<PathNode>> nodes;
    PathNode openHead;  // dummy heads: listLink is the first real node
    PathNode closedHead;
    // (x, y, z) -> node, open or closed: the duplicate test without scanning both lists.
    std::unordered_map<uint64_t, PathNode*> byPlace;
    int32_t nodeCounter = 0;
    int32_t goalX = 0, goalY = 0, goalZ = 0;
    std::vector<PathNode*> workStack;
};

State& S() {
    static State s;
    return s;
}

uint64_t PlaceKey(int32_t x, int32_t y, int32_t z) {
    // Packs x and y into 24 bits each and z into 16. Negative values wrap to their low bits, so z
    // -1 becomes 0xFFFF and does not spill into y.
    return (uint64_t(uint32_t(x) & 0xFFFFFF) << 40) | (uint64_t(uint32_t(y) & 0xFFFFFF) << 16) |
           uint64_t(uint16_t(int16_t(z)));
}

float Estimate(int32_t x, int32_t y, int32_t z) {
    State& s = S();
    const int64_t dx = x - s.goalX, dy = y - s.goalY, dz = z - s.goalZ;
    return std::sqrt(static_cast<float>(dx * dx + dy * dy + dz * dz));
}

PathNode* NewNode() {
    State& s = S();
    // Nodes are allocated one by one, so their addresses survive growth of the vector; the lists,
    // parents and map all hold raw pointers to them.
    s.nodes.push_back(std::make_unique<PathNode>());
    return s.nodes.back().get();
}

void InsertOpen(PathNode* node) {
    PathNode* prev = &S().openHead;
    // Ahead of the first node whose f is not smaller: a new node goes before equal ones.
    while (prev->listLink && prev->listLink->f < node->f) prev = prev->listLink;
    // The dummy head guarantees a predecessor, so an empty list or a new smallest f needs no
    // special case.
    node->listLink = prev->listLink;
    prev->listLink = node;
}

void AddAsNeighbour(PathNode* parent, PathNode* node) {
    // Slots fill from the front without gaps, which lets PropagateCost stop at the first null.
    for (PathNode*& slot : parent->neighbours) {
        if (slot == node) return;
        if (!slot) {
            slot = node;
            return;
        }
    }
}

// A node whose cost fell passes the fall on to every neighbour it reaches more cheaply.
void PropagateCost(PathNode* node) {
    State& s = S();
    s.workStack.clear();
    s.workStack.push_back(node);
    while (!s.workStack.empty()) {
        PathNode* n = s.workStack.back();
        s.workStack.pop_back();
        for (PathNode* nb : n->neighbours) {
            if (!nb) break;
            // Only a strict fall is passed on, so the loop ends. If n fell from 5 to 3, a
            // neighbour at 6 becomes 4 with n as its parent, while one already at 4 stays as it
            // is.
            if (nb->g > n->g + 1) {
                nb->g = n->g + 1;
                nb->parent = n;
                nb->f = nb->g + nb->h;
                s.workStack.push_back(nb);
            }
        }
    }
}

void AddNeighbour(PathNode* parent, int32_t x, int32_t y, int32_t z) {
    State& s = S();
    const float g = std::trunc(parent->g) + 1;
    auto it = s.byPlace.find(PlaceKey(x, y, z));
    if (it != s.byPlace.end()) {
        PathNode* known = it->second;
        if (known == parent) return;
        // Linked even when this way is no cheaper, so that a later fall in the parent's cost can
        // still reach the known node.
        AddAsNeighbour(parent, known);
        if (g < known->g) {
            known->g = g;
            known->parent = parent;
            known->f = g + known->h;
            // An open node keeps its place in the open list; a closed one passes it on.
            if (known->closed) PropagateCost(known);
        }
        return;
    }
    PathNode* node = NewNode();
    node->parent = parent;
    node->g = g;
    node->x = x;
    node->y = y;
    node->z = z;
    node->h = Estimate(x, y, z);
    node->f = node->g + node->h;
    s.byPlace.emplace(PlaceKey(x, y, z), node);
    InsertOpen(node);
    AddAsNeighbour(parent, node);
}

void ExpandNode(PathNode* node) {
    StandingZSource& source = StandingZSource::Current();
    for (int32_t d = 0; d < 8; ++d) {
        const int32_t tx = node->x + kDx[d], ty = node->y + kDy[d];
        int32_t z = 0;
        if ((d & 1) == 0) {
            if (source.FindStandingZ(tx, ty, node->z, d, &z)) AddNeighbour(node, tx, ty, z);
            continue;
        }
        // A diagonal needs the diagonal tile and both side tiles: never cut a corner.
        if (!source.FindStandingZ(tx, ty, node->z, d, &z)) continue;
        // The two straight directions beside the diagonal; the mask wraps the circle, so d = 7
        // gives a = 6 and b = 0.
        const int32_t a = d - 1, b = (d + 1) & 7;
        int32_t sideZ = 0;
        // Only the yes or no matters for the side tiles; sideZ is discarded and the new node keeps
        // the diagonal tile's z.
        if (!source.FindStandingZ(node->x + kDx[a], node->y + kDy[a], node->z, a, &sideZ)) continue;
        if (!source.FindStandingZ(node->x + kDx[b], node->y + kDy[b], node->z, b, &sideZ)) continue;
        AddNeighbour(node, tx, ty, z);
    }
}

}  // namespace

void SetPrivileged(bool privileged) { S().privileged = privileged; }

void startup() {
    QXReport::message("PathManager::startup: begin.\n");
    State& s = S();
    FreeLists();
    PathWalk() = PathWalkState{};
    s.started = true;
    RunningManagers::Mark("PathManager");
}

void shutdown() {
    State& s = S();
    FreeLists();
    PathWalk() = PathWalkState{};
    s.started = false;
    RunningManagers::Unmark("PathManager");
}

bool isStarted() { return S().started; }

void FreeLists() {
    State& s = S();
    // A path walk stands on these nodes: it ends with them.
    PathWalk() = PathWalkState{};
    s.nodes.clear();
    s.byPlace.clear();
    // The heads still point at freed nodes here, so they are reset too. The node counter is left
    // alone, so LastNodeCount still answers after the route is freed.
    s.openHead = PathNode{};
    s.closedHead = PathNode{};
}

int32_t LastNodeCount() { return S().nodeCounter; }

PathNode* FindPath(int32_t startX, int32_t startY, int32_t startZ, int32_t goalX, int32_t goalY, int32_t goalZ,
                   int32_t nodeLimit, int32_t tolerance) {
    State& s = S();
    FreeLists();
    s.nodeCounter = 0;
    s.goalX = goalX;
    s.goalY = goalY;
    s.goalZ = goalZ;
    PathNode* start = NewNode();
    start->x = startX;
    start->y = startY;
    start->z = startZ;
    start->h = start->f = Estimate(startX, startY, startZ);
    s.byPlace.emplace(PlaceKey(startX, startY, startZ), start);
    s.openHead.listLink = start;
    for (;;) {
        PathNode* node = s.openHead.listLink;
        if (!node) return nullptr;
        // The open head must move on before the next line reuses the same listLink for the closed
        // list.
        s.openHead.listLink = node->listLink;
        node->listLink = s.closedHead.listLink;
        s.closedHead.listLink = node;
        node->closed = true;
        ++s.nodeCounter;
        // The count includes the node just closed and is tested before the goal. With a limit of 1
        // only the start can match; with 0 an unprivileged search fails even when it starts on the
        // goal.
        if ((s.nodeCounter > nodeLimit && !s.privileged) || s.nodeCounter > kHardNodeLimit) return nullptr;
        if (std::abs(node->x - goalX) <= tolerance && std::abs(node->y - goalY) <= tolerance &&
            std::abs(node->z - goalZ) <= kGoalZTolerance)
            return node;
        ExpandNode(node);
    }
}

}  // namespace PathManager

PathWalkState& PathWalk() {
    static PathWalkState state;
    return state;
}

void RelinkPathList() {
    // Works backwards from current, which must be the goal end of the route. Run with current at
    // the start, it would only clear the start's next link and cut the route off.
    PathNode* node = PathWalk().current;
    if (node) node->next = nullptr;
    while (node && node->parent) {
        node->parent->next = node;
        node = node->parent;
    }
}

void BeginPathWalk(PathNode* goal, int32_t facing) {
    PathWalkState& walk = PathWalk();
    // Set to the goal just for RelinkPathList, then moved to the start below.
    walk.current = goal;
    RelinkPathList();
    PathNode* root = goal;
    while (root && root->parent) root = root->parent;
    walk.active = root != nullptr;
    walk.current = root;
    walk.start = root;
    // A null goal, as from a failed search, leaves the walk inactive with its old position and
    // facing.
    if (!root) return;
    walk.x = root->x;
    walk.y = root->y;
    root->direction = facing;
    walk.facing = facing;
}

void EndPathWalk() { PathManager::FreeLists(); }
