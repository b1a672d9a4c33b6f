// The cursor table, the cursor images and both ways the software cursor is drawn: into the
// back buffer around each presentation, and onto the screen between frames by the timer thread.
#include <algorithm>

#include "core/app.h"
#include "core/config.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/session_view.h"
#include "graphics/back_buffer.h"
#include "graphics/pixel_format.h"
#include "graphics/cursor_art.h"
#include "graphics/graphic_tables.h"
#include "gumps/gump_host.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "gumps/mouse_manager.h"
#include "gumps/mouse_state.h"

using mousestate::State;

namespace {

State& S() { return mousestate::Get(); }

constexpr uint16_t kHotspotColour = 992;  // pure green in 15-bit colour
// Cursor art larger than this is taken as malformed (the bitmaps are sized by the largest).
constexpr int32_t kMaxCursorSide = 256;

bool ValidCursorId(int32_t id) { return id >= 0 && id < MouseManager::kCursorCount; }

// Index of a cursor art id in the image table, or -1.
int32_t ImageIndex(int32_t artId) {
    const int32_t i = artId - MouseManager::kFirstCursorArt;
    return (i >= 0 && i < MouseManager::kCursorImageCount) ? i : -1;
}

// What one drawing pass needs, copied out so that the three short locks can be released before any
// pixel work. The image is pointed at, not copied, so its pixels rely on the display lock, which
// LoadCursors also holds while it fills them.
struct Snapshot {
    int32_t x = 0, y = 0;  // top-left of the image, window coordinates
    int32_t cursor = -1;
    const mousestate::CursorImage* image = nullptr;
    bool useSetB = false;
};

// Position, cursor and image, under the position, cursor-index and image-bounds locks; the
// image set from the caller's view.
Snapshot TakeSnapshot(const mousestate::WorldView& world) {
    Snapshot s;
    // UpdateShape nests the index and bounds locks in this same order; keep it, or two threads
    // could each wait for the lock the other holds.
    qxp::CriticalSectionLock position(mousestate::PositionLock());
    qxp::CriticalSectionLock index(mousestate::CursorIndexLock());
    qxp::CriticalSectionLock bounds(mousestate::ImageBoundsLock());
    s.x = S().rawX;
    s.y = S().rawY;
    s.cursor = S().currentCursor;
    const int32_t i = ImageIndex(S().currentImage);
    // A slot without a loaded size leaves the image null, which both drawing paths take as nothing
    // to draw.
    if (i >= 0 && S().images[i].width > 0 && S().images[i].height > 0) s.image = &S().images[i];
    s.useSetB = mousestate::UsesSetB(world);
    return s;
}

// Set B takes the graphics layer's colour remap once per run, the first time it is drawn (the
// callers hold the display lock, so neither drawing path reads an image half recoloured).
void RecolourSetBWhenDue(const Snapshot& s) {
    if (!s.useSetB || S().setBRecoloured) return;
    S().setBRecoloured = true;
    const bool is565 = PixelFormat::Is565();
    // All images are converted at once, not just the one about to be drawn, because a single flag
    // covers the whole set.
    for (mousestate::CursorImage& image : S().images) {
        for (uint16_t& p : image.setB) {
            if (p == 0) continue;
            // The images are already in the display's layout: its green has one more low bit.
            const uint32_t r = is565 ? (p >> 11) & 31 : (p >> 10) & 31;
            const uint32_t g = is565 ? (p >> 6) & 31 : (p >> 5) & 31;
            const uint32_t b = p & 31;
            // The table is indexed by a 15-bit colour whose channels are raised to at least 1.
            // Pure green (0, 31, 0) becomes (1, 31, 1), so its index is 1024 + 992 + 1 = 2017.
            const uint32_t index = std::max(r, 1u) << 10 | std::max(g, 1u) << 5 | std::max(b, 1u);
            const uint16_t c = ColourRemapTable[index];
            p = is565 ? PixelFormat::To565(c) : c;
        }
    }
}

}  // namespace

namespace mousestate {

// Fills two banks of 23 entries, and must run before LoadCursors, which walks the art ranges set
// here. Ids 0-7 and 8-15 name the same eight arts: ids 3 and 11 both use the first cursor art + 3.
// UpdateShape picks the upper eight when the pointer is near the centre.
void InitCursorTable() {
    for (int32_t id = 0; id < 23; ++id) {
        int32_t first, last;
        if (id < 16) {
            first = last = MouseManager::kFirstCursorArt + (id % 8);
        } else if (id == 17) {
            // The one entry of a bank that spans two arts.
            first = 24668;
            last = 24669;
        } else {
            // Ids above 17 shift by one more because 17 takes two arts: 16 gives 24667, 18 gives
            // 24670 and 22 gives 24674.
            first = last = 24667 + (id - 16) + (id > 17 ? 1 : 0);
        }
        S().table[id] = CursorEntry{first, last, 0, 0, 0, 0, false};
        // The second bank lies 23 ids and 23 arts further on: id 40 mirrors id 17 with arts
        // 24691-24692.
        S().table[id + 23] = CursorEntry{first + 23, last + 23, 0, 0, 0, 0, false};
    }
}

// Emptying the pixel sets is also what lets LoadCursors fill the slots again, since it skips a
// slot that has pixels. The table keeps its hotspots, sizes and loaded flags.
void FreeCursorImages() {
    for (CursorImage& image : S().images) image = CursorImage{};
    S().savedBackground.clear();
    S().composition.clear();
}

}  // namespace mousestate

// ---------------------------------------------------------------------------------------------
// Requests

void MouseManager::SetCursor(int32_t id) {
    if (!ValidCursorId(id)) {
        QXReport::warning("MouseManager::SetCursor: cursor id %d out of range, ignored\n", id);
        return;
    }
    // This comes before the busy test, so a busy request made outside the world does not start a
    // busy count. A count that is already running still wins below.
    if (!CurrentSession().InWorld()) id = kPlainPointer;
    // Asking for the busy cursor directly counts as one BeginBusy, so it stays until an EndBusy
    // brings the count back to 0.
    if (id == kBusyCursor && S().busyCount == 0) S().busyCount = 1;
    const int32_t requested = S().busyCount > 0 ? kBusyCursor : id;
    // The exchange returns the previous request, so repeating the same cursor does not raise the
    // changed flag.
    if (mousestate::RequestedCursor().exchange(requested) != requested) mousestate::CursorChanged().exchange(1);
}

// Only the count moves here and in EndBusy; the requested cursor stays as it is until the next
// SetCursor takes the count into account.
void MouseManager::BeginBusy() { ++S().busyCount; }

void MouseManager::EndBusy() {
    // An EndBusy without a matching BeginBusy is ignored, so the count cannot go negative and
    // swallow a later BeginBusy.
    if (S().busyCount > 0) --S().busyCount;
}

int32_t MouseManager::GetBusyCount() { return S().busyCount; }
int32_t MouseManager::GetRequestedCursor() { return mousestate::RequestedCursor().load(); }
bool MouseManager::IsCursorChanged() { return mousestate::CursorChanged().load() != 0; }

int32_t MouseManager::GetCurrentCursor() {
    qxp::CriticalSectionLock guard(mousestate::CursorIndexLock());
    return S().currentCursor;
}

// Gives (0, 0) for an id out of range or an entry for which no usable art was loaded.
void MouseManager::GetHotspot(int32_t id, int32_t& x, int32_t& y) {
    x = y = 0;
    if (!ValidCursorId(id) || !S().table[id].loaded) return;
    x = S().table[id].hotspotX;
    y = S().table[id].hotspotY;
}

void MouseManager::SetCursorVisible(bool visible) { mousestate::SoftwareCursorVisible().store(visible); }

void MouseManager::GetCursorSize(int32_t& w, int32_t& h) {
    qxp::CriticalSectionLock guard(mousestate::ImageBoundsLock());
    w = S().boundsWidth;
    h = S().boundsHeight;
}

void MouseManager::UpdateCursorShape() { mousestate::UpdateShape(mousestate::LiveView()); }

// War mode and facet 0 draw set A, the only set LoadCursors tints; the remap in
// RecolourSetBWhenDue touches set B alone.
bool mousestate::UsesSetB(const WorldView& world) { return !world.warMode && world.facet != 0; }

void mousestate::UpdateShape(const WorldView& world) {
    const int32_t dir = DirectionIn(world, false);
    const bool normalSet = !world.warMode;
    const bool near = dir >= 0 && NearCenterIn(world);
    qxp::CriticalSectionLock index(CursorIndexLock());
    int32_t id = RequestedCursor().load();
    // Request 0 means that the pointer's direction decides. Direction 3 gives id 3, or 11 near the
    // centre, and direction -1 gives the plain pointer. Outside war mode the offset to the normal
    // bank is added afterwards, to explicit requests as well.
    if (id == 0) id = dir == -1 ? MouseManager::kPlainPointer : dir + (near ? 8 : 0);
    if (normalSet) id += MouseManager::kNormalSetOffset;
    // An id of -1 is let through and means no cursor: the bounds become 0 and no image is
    // selected, so nothing is drawn.
    if (id >= -1 && id < MouseManager::kCursorCount && id != S().currentCursor) {
        CursorChanged().exchange(1);
        {
            qxp::CriticalSectionLock bounds(ImageBoundsLock());
            // These are the largest sides over all the entry's arts, so the bounds also hold for
            // the second image of a two-art entry.
            S().boundsWidth = id >= 0 ? S().table[id].largestWidth : 0;
            S().boundsHeight = id >= 0 ? S().table[id].largestHeight : 0;
        }
        S().currentCursor = id;
        S().currentImage = id >= 0 ? S().table[id].firstArt : -1;
    }
}

// ---------------------------------------------------------------------------------------------
// Loading

void MouseManager::LoadCursors() {
    // Walks the table from InitCursorTable: each art gives its entry a size, the first one also
    // the hotspot, and fills its image slot with two pixel sets. The shared buffers are sized
    // last, once the largest image is known.
    const uint16_t tint = GetGumpHost().CombatHueColor();
    qxp::CriticalSectionLock display(mousestate::DisplayLock());
    // Starting at 4 x 4 keeps the buffers from being empty when no art loads.
    int32_t largestW = 4, largestH = 4;
    for (int32_t id = 0; id < kCursorCount; ++id) {
        mousestate::CursorEntry& entry = S().table[id];
        for (int32_t art = entry.firstArt; art >= 0 && art <= entry.lastArt; ++art) {
            const int32_t index = ImageIndex(art);
            if (index < 0) continue;
            CursorArt image = GetCursorArt(art);
            // The pixel count must cover width x height, because the loops below index the art
            // without further checks. An art of 0 x 0 is skipped without a warning.
            if (image.width <= 0 || image.height <= 0 || image.width > kMaxCursorSide ||
                image.height > kMaxCursorSide || image.pixels.size() < size_t(image.width) * size_t(image.height)) {
                if (image.width != 0 || image.height != 0)
                    QXReport::warning("MouseManager::LoadCursors: cursor art %d is malformed, skipped\n", art);
                continue;
            }
            // Only the first art sets the hotspot, so a second one cannot move it. With green at
            // column 5 of the top row and row 7 the first whose leading set pixel is green, the
            // hotspot is (5, 7). If green leads the top row itself, Y is 0. A coordinate without a
            // marker keeps its earlier value.
            if (art == entry.firstArt) {
                // Hotspot: the green pixel in the top row, and the first row that starts with one.
                for (int32_t col = 0; col < image.width; ++col) {
                    const uint16_t p = image.pixels[size_t(col)];
                    if (p == kHotspotColour) {
                        entry.hotspotX = uint8_t(std::min(col, 255));
                        break;
                    }
                }
                for (int32_t row = 0; row < image.height; ++row) {
                    const uint16_t* line = &image.pixels[size_t(row) * size_t(image.width)];
                    const uint16_t* firstSet =
                        std::find_if(line, line + image.width, [](uint16_t p) { return p != 0; });
                    if (firstSet != line + image.width && *firstSet == kHotspotColour) {
                        entry.hotspotY = uint8_t(std::min(row, 255));
                        break;
                    }
                }
            }
            entry.largestWidth = std::max(entry.largestWidth, image.width);
            entry.largestHeight = std::max(entry.largestHeight, image.height);
            entry.loaded = true;

            mousestate::CursorImage& slot = S().images[index];
            // The entry's size and loaded flag are set before this skip, because entries that
            // share an art each need their own.
            if (!slot.setA.empty()) continue;  // shared by the war and normal entries
            // The width is rounded down to even, so an art 31 wide loses its last column. The copy
            // below therefore uses two row lengths: the slot's for writing and the art's for
            // reading.
            slot.width = image.width & ~1;
            slot.height = image.height;
            slot.setA.assign(size_t(slot.width) * size_t(slot.height), 0);
            for (int32_t row = 0; row < slot.height; ++row) {
                for (int32_t col = 0; col < slot.width; ++col) {
                    slot.setA[size_t(row) * slot.width + col] = image.pixels[size_t(row) * image.width + col];
                }
            }
            // Copied before the tint, so set B keeps the art's own colours.
            slot.setB = slot.setA;
            if (tint != 0 && index < 23) {
                for (uint16_t& p : slot.setA) {
                    if (p == 0) continue;
                    const uint32_t r = (p >> 10) & 31;
                    const uint32_t tr = (tint >> 10) & 31, tg = (tint >> 5) & 31, tb = tint & 31;
                    // Red alone serves as the brightness that scales the tint; the pixel's green
                    // and blue are ignored. Red 31 with a tint channel of 16 gives 496 >> 5 = 15.
                    p = uint16_t(((r * tr) >> 5) << 10 | ((r * tg) >> 5) << 5 | ((r * tb) >> 5));
                }
            }
            // This has to follow the tint, which reads 15-bit channels.
            if (PixelFormat::Is565()) {
                for (auto* set : {&slot.setA, &slot.setB}) {
                    for (uint16_t& p : *set) {
                        // Red and green move up one bit together, leaving green's new low bit 0,
                        // while blue stays: 992 becomes 1984.
                        if (p != 0) p = uint16_t(((p >> 5) << 6) | (p & 31));
                    }
                }
            }
        }
    }
    for (const mousestate::CursorImage& image : S().images) {
        largestW = std::max(largestW, image.width);
        largestH = std::max(largestH, image.height);
    }
    // Rounded up to a multiple of 4: 30 becomes 32, and 32 stays.
    S().bitmapWidth = (largestW + 3) & ~3;
    S().bitmapHeight = largestH;
    S().savedBackground.assign(size_t(S().bitmapWidth) * size_t(S().bitmapHeight), 0);
    S().composition.assign(S().savedBackground.size(), 0);
}

// ---------------------------------------------------------------------------------------------
// Drawing into the back buffer around presentation

void MouseManager::DrawCursor() {
    if (!mousestate::SoftwareCursorVisible().load()) return;
    // Presentation runs on the main thread: it draws with the world as it is now.
    const mousestate::WorldView world = mousestate::LiveView();
    qxp::CriticalSectionLock display(mousestate::DisplayLock());
    // Cleared before any early return, so that EraseCursor restores nothing if this pass draws
    // nothing.
    S().drawnIntoBackBuffer = false;
    if (qxp::WindowExists()) {
        int wx, wy;
        qxp::CursorClientPosition(wx, wy);
        {
            int32_t px, py;
            GetPosition(px, py);
            // The pointer may have moved since its position was last stored. The stored position
            // is brought up to date and the on-screen cursor moved first, so the snapshot below is
            // taken at the new place.
            if (wx != px || wy != py) {
                SetPosition(wx, wy);
                mousestate::DrawOnScreen(world, true);
            }
        }
    }
    const Snapshot snap = TakeSnapshot(world);
    BackBuffer& bb = TheBackBuffer();
    if (snap.image == nullptr || bb.Pixels() == nullptr) return;
    // Clips the image to the back buffer. At x = -5 a 32-wide image gets left 0 and right 27, so
    // 27 columns are drawn, starting at image column 5. The sums are 64-bit so that a huge
    // coordinate cannot overflow.
    const int32_t left = std::max(snap.x, 0);
    const int32_t top = std::max(snap.y, 0);
    const int32_t right = int32_t(std::min<int64_t>(int64_t(snap.x) + snap.image->width, bb.Width()));
    const int32_t bottom = int32_t(std::min<int64_t>(int64_t(snap.y) + snap.image->height, bb.Height()));
    if (left >= right || top >= bottom) return;
    const int32_t w = right - left, h = bottom - top;
    if (w > S().bitmapWidth || h > S().bitmapHeight) return;  // images load with the bitmaps
    for (int32_t row = 0; row < h; ++row) {
        for (int32_t col = 0; col < w; ++col) {
            // Rows are packed at the clipped width, not the bitmap's, and savedW is the row length
            // every later restore uses. The whole rectangle is saved before the first cursor pixel
            // is drawn over it.
            S().savedBackground[size_t(row) * w + col] = *bb.WindowPixelAt(left + col, top + row);
        }
    }
    // Set as well because the presented frame will show the cursor here, and the next DrawOnScreen
    // must first put these pixels back on the screen.
    S().backgroundSaved = true;
    S().drawnIntoBackBuffer = true;
    S().savedX = left;
    S().savedY = top;
    S().savedW = w;
    S().savedH = h;
    RecolourSetBWhenDue(snap);
    const std::vector<uint16_t>& pixels = snap.useSetB ? snap.image->setB : snap.image->setA;
    for (int32_t row = 0; row < h; ++row) {
        for (int32_t col = 0; col < w; ++col) {
            const uint16_t p = pixels[size_t(top + row - snap.y) * snap.image->width + size_t(left + col - snap.x)];
            if (p != 0) *bb.WindowPixelAt(left + col, top + row) = p;
        }
    }
}

void MouseManager::EraseCursor() {
    qxp::CriticalSectionLock display(mousestate::DisplayLock());
    BackBuffer& bb = TheBackBuffer();
    // Only what this presentation's DrawCursor saved goes back: an older save may come from
    // another ring position or the screen.
    if (S().drawnIntoBackBuffer && bb.Pixels() != nullptr) {
        // Only the back buffer's flag drops. The save itself stays valid, since DrawOnScreen uses
        // it to take the presented cursor off the screen.
        S().drawnIntoBackBuffer = false;
        const int32_t w = S().savedW, h = S().savedH;
        for (int32_t row = 0; row < h; ++row) {
            const int32_t y = S().savedY + row;
            // The rectangle was clipped when drawn, but is checked again against the buffer's
            // present size.
            if (y < 0 || y >= bb.Height()) continue;
            for (int32_t col = 0; col < w; ++col) {
                const int32_t x = S().savedX + col;
                if (x < 0 || x >= bb.Width()) continue;
                *bb.WindowPixelAt(x, y) = S().savedBackground[size_t(row) * w + col];
            }
        }
    }
    mousestate::CursorChanged().exchange(0);
}

// ---------------------------------------------------------------------------------------------
// Drawing on the screen between frames (timer thread)

void MouseManager::DrawSoftwareCursor(bool takeDisplayLock) {
    // The timer thread draws from the published view, while the main thread's paths use the live
    // one.
    mousestate::DrawOnScreen(mousestate::PublishedView(), takeDisplayLock);
}

void mousestate::DrawOnScreen(const WorldView& world, bool takeDisplayLock) {
    if (world.closing || !mousestate::SoftwareCursorVisible().load()) return;
    // Presentation calls this with the display lock already held; the section is recursive.
    struct OptionalLock {
        // Remembers whether this call entered the section, so that each early return leaves it
        // exactly as often as it was entered.
        bool held;
        explicit OptionalLock(bool take) : held(take) {
            if (held) mousestate::DisplayLock().enter();
        }
        ~OptionalLock() {
            if (held) mousestate::DisplayLock().leave();
        }
    } display(takeDisplayLock);
    const Snapshot snap = TakeSnapshot(world);
    if (snap.cursor < 0 || snap.image == nullptr) return;
    if (!world.drawBetweenFrames) return;
    const int32_t w = snap.image->width, h = snap.image->height;
    if (w > S().bitmapWidth || h > S().bitmapHeight) return;
    // The old place is restored before the new one is read. If the two overlap, the other order
    // would save old cursor pixels as background and leave a trail.
    if (S().backgroundSaved) {
        qxp::WriteScreenRect(S().savedX, S().savedY, S().savedW, S().savedH, S().savedBackground.data(), S().savedW);
    }
    qxp::ReadScreenRect(snap.x, snap.y, w, h, S().savedBackground.data(), w);
    S().backgroundSaved = true;
    S().savedX = snap.x;
    S().savedY = snap.y;
    S().savedW = w;
    S().savedH = h;
    RecolourSetBWhenDue(snap);
    const std::vector<uint16_t>& pixels = snap.useSetB ? snap.image->setB : snap.image->setA;
    // One index serves all three buffers because each is packed at the image's width. Merging in
    // memory lets the new place be written once, without showing it bare in between.
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        S().composition[i] = pixels[i] != 0 ? pixels[i] : S().savedBackground[i];
    }
    qxp::WriteScreenRect(snap.x, snap.y, w, h, S().composition.data(), w);
    mousestate::CursorChanged().exchange(0);
}
