/*
 * Builds and runs small desktop pictures that cast a spell, use a skill or select a weapon ability
 * on a double click. The base class counts presses, drags and closes; each subclass paints frame 0
 * in its constructor and overrides Activate. A press moves clickState to 1 or 2, the idle handler
 * drops a first press that has grown too old, and the release acts on what is left. Icons enter
 * the gump layer through DragOutIcon or CreateIconFromDesktopRecord, since their constructors do
 * not add them.
 */
#include "windows/icon_gump.h"

#include <algorithm>
#include <string>

#include "core/memory_manager.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "platform/clock.h"
#include "windows/skill_gump.h"
#include "gumps/skill_table.h"
#include "windows/weapon_ability.h"
#include "world/spell_table.h"

namespace {

constexpr int32_t kSkillIconSizeArt = 2241;
constexpr int32_t kSkillIconFrame = 9400;
constexpr int32_t kFirstAbilityIcon = 20992;
constexpr int32_t kArmedHue = 33;

// Three id ranges map to three runs of text numbers by a fixed offset: spell 1 gives 3002011, 101
// gives 1060509 and 201 gives 1060585. An id between the ranges, such as 65, gets no tooltip.
int32_t SpellNameCliloc(int32_t id) {
    if (id >= 1 && id <= 64) return 3002010 + id;
    if (id >= 101 && id <= 116) return 1060408 + id;
    if (id >= 201 && id <= 210) return 1060384 + id;
    return CGump::kNoTooltip;
}

// A null block is skipped, so a caller may pass frames[0] even when its allocation failed.
void ArtInto(uint16_t* block, int32_t art, SpanOp op) {
    if (block == nullptr) return;
    DrawGumpArt(op, art, 0, 0, PixelBlockPixels(block), PixelBlockWidth(block), PixelBlockHeight(block));
}

}  // namespace

CIconGump::CIconGump(int32_t px, int32_t py) {
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
}

void CIconGump::MakeFrame(int32_t w, int32_t h) {
    // Rounds up to the next multiple of 8: a width of 44 becomes 48, while 0 is first raised to 1
    // and becomes 8.
    width = std::max(8, (std::max(w, 1) + 7) / 8 * 8);
    height = std::max(h, 1);
    stride = width;
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "icon frame0");
}

void CIconGump::Draw(const ScreenRect& clip) {
    if (visible) DrawFrameZero(this, clip);
}

bool CIconGump::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CIconGump::OnLButtonDown(int32_t px, int32_t py) {
    BringToFront(false);
    pressX = px;
    pressY = py;
    dragging = true;
    // A press while the first one still counts makes the pair. HandleMouseIdle takes clickState
    // back to 0 when the time runs out, so no time check is needed here.
    if (clickState == 1) {
        clickState = 2;
    } else {
        clickState = 1;
        firstClickTick = qxp::TickCount();
    }
}

void CIconGump::OnLButtonUp(int32_t px, int32_t py) {
    dragging = false;
    MouseManager::SetCapture(nullptr);
    // A press held past the double-click time is used up here, without becoming half of a later
    // double click.
    if (longPress) {
        longPress = false;
        clickState = 0;
        return;
    }
    if (clickState == 2) {
        clickState = 0;
        // Activate comes last, with clickState already cleared, because an override may delete the
        // icon: the item properties icon does so through SetMode. Touch no member after it.
        Activate(px, py);
    }
}

void CIconGump::OnRButtonUp(int32_t, int32_t) {
    // The capture is given up before the delete, so the mouse manager is not left pointing at a
    // deleted gump. Nothing may follow the delete.
    MouseManager::SetCapture(nullptr);
    delete this;
}

void CIconGump::HandleMouseDrag(int32_t px, int32_t py) {
    // The points are relative to the icon, so moving by the distance from the press point keeps
    // the grabbed spot under the pointer.
    if (dragging) MoveBy(px - pressX, py - pressY, true, true);
}

void CIconGump::HandleMouseIdle() {
    if (clickState != 1 || qxp::TickCount() - firstClickTick <= GetDoubleClickTime()) return;
    clickState = 0;
    // Held past the double-click time: the release that follows is no click.
    if (MouseManager::IsLeftDown() && dragging) longPress = true;
}

// ---------------------------------------------------------------------------------------------

CSpellIconGump::CSpellIconGump(int32_t px, int32_t py, int32_t spellId) : CIconGump(px, py) {
    nameTag = "spellicon gump";
    subject = spellId;
    artId = -1;
    const int32_t art = GetSpellIconGump(spellId);
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    MakeFrame(w, h);
    ArtInto(frames[0], art, &SpanCopyTransparent);
    tooltipTextNumber = SpellNameCliloc(spellId);
}

void CSpellIconGump::Activate(int32_t, int32_t) { CastSpell(subject, 0, 1); }

CSkillIconGump::CSkillIconGump(int32_t px, int32_t py, int32_t skill) : CIconGump(px, py) {
    nameTag = "skillicon gump";
    subject = skill;
    int32_t w = 0, h = 0;
    // This art only lends its size: the icon is twice as wide, and the picture is a resizable
    // frame with the skill's name on it.
    GetGumpArtSize(kSkillIconSizeArt, w, h);
    MakeFrame(w * 2, h);
    if (frames[0] == nullptr) return;
    DrawResizeFrameSurface(kSkillIconFrame, frames[0], FrameOrnaments::None);
    std::u16string name;
    // The cast through uint8_t keeps bytes from 0x80 up in the range 0x80 to 0xFF; a signed char
    // would widen 0xE9 to 0xFFE9.
    for (const char* c = SkillTable::Name(skill); *c != 0; ++c) name.push_back(char16_t(uint8_t(*c)));
    // The current font is shared state, so it is put back after the name is drawn.
    const int32_t previous = UnicodeGetFont();
    UnicodeSetFont(1);
    const ScreenRect clip{2, 4, width - 4, height - 6};
    UnicodeDrawTextWrapped(PixelBlockPixels(frames[0]), width - 4, width, name.c_str(), 2, 4, 0x7FFF, clip,
                           TextAlign::Centre);
    UnicodeSetFont(previous);
}

void CSkillIconGump::Activate(int32_t, int32_t) { UseSkill(subject); }

CAbilityIconGump::CAbilityIconGump(int32_t px, int32_t py, int32_t which) : CIconGump(px, py) {
    nameTag = "abilityicon gump";
    // Any value other than 2 counts as the primary ability, including one read from a desktop
    // record.
    subject = which == 2 ? 2 : 1;
    int32_t w = 0, h = 0;
    GetGumpArtSize(kFirstAbilityIcon, w, h);
    MakeFrame(w, h);
    Redraw();
}

// Looked up afresh on each call: subject holds only primary or secondary, so the same icon follows
// a change of weapon.
int32_t CAbilityIconGump::Ability() const {
    return subject == 2 ? WeaponAbility::GetCurrentSecondaryAbility() : WeaponAbility::GetCurrentPrimaryAbility();
}

void CAbilityIconGump::Redraw() {
    const int32_t ability = Ability();
    artId = -1;
    tooltipTextNumber = WeaponAbility::GetAbilityCliloc(ability);
    if (frames == nullptr || frames[0] == nullptr) return;
    uint16_t* block = frames[0];
    // The block is reused and the transparent drawing leaves gaps untouched, so the old picture
    // has to be wiped first.
    std::fill_n(PixelBlockPixels(block), size_t(PixelBlockWidth(block)) * size_t(PixelBlockHeight(block)), uint16_t(0));
    if (ability == WeaponAbility::GetSelectedAbility()) {
        SpanHueIndex = kArmedHue - 1;
        ArtInto(block, WeaponAbility::GetAbilityIcon(ability), &SpanHueTransparent);
    } else {
        ArtInto(block, WeaponAbility::GetAbilityIcon(ability), &SpanCopyTransparent);
    }
}

void CAbilityIconGump::Activate(int32_t, int32_t) { WeaponAbility::SetWeaponAbility(Ability()); }

// ---------------------------------------------------------------------------------------------

namespace {

// Tests the gump's own kind, so other CIconGump subclasses, such as the item properties icon,
// match none of the three.
bool KindOf(CGump* g, IconKind kind) {
    switch (kind) {
    case IconKind::Spell: return g->IsSpellIconGump();
    case IconKind::Skill: return g->IsSkillIconGump();
    case IconKind::Ability: return g->IsAbilityIconGump();
    }
    return false;
}

CIconGump* Build(IconKind kind, int32_t subject, int32_t x, int32_t y) {
    switch (kind) {
    case IconKind::Spell: return new CSpellIconGump(x, y, subject);
    case IconKind::Skill: return new CSkillIconGump(x, y, subject);
    case IconKind::Ability: return new CAbilityIconGump(x, y, subject);
    }
    return nullptr;
}

}  // namespace

CIconGump* FindIcon(IconKind kind, int32_t subject) {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (KindOf(g, kind) && GumpAs<CIconGump>(g)->subject == subject) return GumpAs<CIconGump>(g);
    return nullptr;
}

CIconGump* DragOutIcon(IconKind kind, int32_t subject, int32_t screenX, int32_t screenY) {
    CIconGump* icon = FindIcon(kind, subject);
    if (icon != nullptr) {
        icon->BringToFront(false);
    } else {
        icon = Build(kind, subject, screenX - 20, screenY - 20);
        if (icon == nullptr) return nullptr;
        CGumpManager::AddGump(icon, nullptr, 0);
    }
    icon->dragging = true;
    // The icon counts as grabbed at its middle, so the first drag brings its centre under the
    // pointer. clickState is left alone, so the release that ends this drag does not activate it.
    icon->pressX = icon->width / 2;
    icon->pressY = icon->height / 2;
    MouseManager::SetCapture(icon);
    return icon;
}

void RedrawAbilityIcons() {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsAbilityIconGump()) GumpAs<CAbilityIconGump>(g)->Redraw();
}

// A skill number outside the table gives null, because the constructor looks its name up there. A
// result that is not null is already in the gump layer.
CIconGump* CreateIconFromDesktopRecord(int32_t tag, int32_t x, int32_t y, int32_t subject) {
    CIconGump* icon = nullptr;
    if (tag == 8)
        icon = new CSpellIconGump(x, y, subject);
    else if (tag == 20 && subject >= 0 && subject < SkillTable::kSkills)
        icon = new CSkillIconGump(x, y, subject);
    else if (tag == 21)
        icon = new CAbilityIconGump(x, y, subject);
    if (icon != nullptr) CGumpManager::AddGump(icon, nullptr, 0);
    return icon;
}
