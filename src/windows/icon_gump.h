// Icons on the desktop: a spell dragged out of a spellbook, a skill dragged out of the skill
// window, or the current weapon's primary or secondary ability. A double click casts, uses or
// selects; a press and drag moves the icon; a right click closes it. They stay when the gump
// layer closes the closable windows.
#pragma once
#include <cstdint>

#include "gumps/gump.h"

class CIconGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Icon;
    const GumpKindMark<kKind> kindMark_{this};
    CIconGump(int32_t x, int32_t y);
    // The double-click action.
    virtual void Activate(int32_t, int32_t) {}

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    bool IsClosable() override { return false; }

    // The subject an icon stands for (spell id, skill number, 1 primary / 2 secondary).
    int32_t subject = 0;
    bool dragging = false;
    int32_t clickState = 0;
    uint32_t firstClickTick = 0;
    bool longPress = false;

protected:
    // A frame 0 of the size, width raised to a multiple of 8.
    void MakeFrame(int32_t w, int32_t h);
};

class CSpellIconGump : public CIconGump {
public:
    static constexpr GumpKind kKind = GumpKind::SpellIcon;
    const GumpKindMark<kKind> kindMark_{this};
    CSpellIconGump(int32_t x, int32_t y, int32_t spellId);
    void Activate(int32_t x, int32_t y) override;
};

class CSkillIconGump : public CIconGump {
public:
    static constexpr GumpKind kKind = GumpKind::SkillIcon;
    const GumpKindMark<kKind> kindMark_{this};
    CSkillIconGump(int32_t x, int32_t y, int32_t skill);
    void Activate(int32_t x, int32_t y) override;
};

class CAbilityIconGump : public CIconGump {
public:
    static constexpr GumpKind kKind = GumpKind::AbilityIcon;
    const GumpKindMark<kKind> kindMark_{this};
    // which: 1 the primary, 2 the secondary ability of the current weapon.
    CAbilityIconGump(int32_t x, int32_t y, int32_t which);
    void Activate(int32_t x, int32_t y) override;
    // The picture and tooltip of the current weapon's ability, hued while it is armed.
    void Redraw();
    // The ability shown.
    int32_t Ability() const;
};

enum class IconKind { Spell, Skill, Ability };

// The drag-out: an open icon of the same subject comes to the front, else a new one is built at
// the screen point minus (20, 20); either way it takes the mouse capture and follows the pointer
// until the button is released. Returns the icon.
CIconGump* DragOutIcon(IconKind kind, int32_t subject, int32_t screenX, int32_t screenY);
// The open icon of that kind and subject, or null.
CIconGump* FindIcon(IconKind kind, int32_t subject);
// Every ability icon redrawn (the weapon or the selection changed).
void RedrawAbilityIcons();

// The desktop layout's icon records: tag 8 spell, 20 skill, 21 ability; null for other tags.
CIconGump* CreateIconFromDesktopRecord(int32_t tag, int32_t x, int32_t y, int32_t subject);
