// The three screens of character creation: the profession and skills screen (ProfessionGump),
// the appearance and name screen (CCharCreationGump) and the city map (CCaldMapGump), which
// ends in the creation request. Each exists at most once; the login road deletes them all
// when it leaves the login screens (CloseCreationScreens).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gumps/gump.h"
#include "login/char_creation.h"
#include "login/choice_gumps.h"

class CButtonGump;
class CInputControlGump;
class CFramedInputControlGump;
class CHueControl;
class HTMLBox;
class ProfessionGump;
class SliderGroup;

// The screens' listener: the sliders, skill fields and skill list report through it.
class ProfessionEvents {
public:
    virtual ~ProfessionEvents() = default;
    virtual void OnEvent(int32_t event) = 0;
};

class ProfessionSlider : public CGump {
public:
    static constexpr int32_t kTrack = 96;
    ProfessionSlider(int32_t x, int32_t y, CGump* parent, int32_t id, SliderGroup* group, int32_t minimum,
                     int32_t maximum, int32_t value);
    void PlaceThumb();
    int32_t ThumbX() const { return thumbX; }
    int32_t ThumbWidth() const { return thumbWidth; }

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;

    int32_t id = 0;
    SliderGroup* group = nullptr;
    int32_t minimum = 0, maximum = 0, value = 0;
    int32_t thumbX = 0, thumbWidth = 0, thumbHeight = 0;
    bool dragging = false;
    int32_t grabOffset = 0;
};

class SliderGroup {
public:
    SliderGroup(int32_t total, ProfessionEvents* listener, int32_t event)
        : total(total), listener(listener), event(event) {}
    void Add(ProfessionSlider* s) { sliders.push_back(s); }
    // Slider `changed` took a new value: the others follow so the total holds.
    void Balance(ProfessionSlider* changed);
    int32_t total = 0;
    std::vector<GumpRef<ProfessionSlider>> sliders;
    ProfessionEvents* listener = nullptr;
    int32_t event = 0;
    int32_t lastChanged = 0;
};

// One profession (or the advanced choice, profession -1) on the profession screen.
class ProfessionButton : public CGump {
public:
    ProfessionButton(int32_t x, int32_t y, ProfessionGump* screen, int32_t profession, int32_t index);
    void Paint();
    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseMoveAway() override;

    GumpRef<ProfessionGump> screen;
    int32_t profession = -1;  // index in the profession list, -1 the advanced choice
    int32_t index = 0;
    bool pressed = false;
};

// A framed field that shows the chosen skill and opens the list when released on.
class ProfessionSkillField : public CGump {
public:
    ProfessionSkillField(int32_t x, int32_t y, CGump* parent, ProfessionEvents* listener, int32_t event);
    void SetText(const char* text);
    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    std::string text;
    ProfessionEvents* listener = nullptr;
    int32_t event = 0;
    // Pressed on this field: a release that ends a press begun elsewhere (on a list row that
    // hid itself over the field) does not open the list again.
    bool pressed = false;
};

// The skill list of the advanced choice.
class CProfessionChoiceGump : public CScrollChoiceGump {
public:
    CProfessionChoiceGump(CGump* owner, ProfessionEvents* listener);
    void Choose(int32_t x, int32_t y) override;
    void Draw(const ScreenRect& clip) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    ProfessionEvents* listener = nullptr;
    int32_t chosenSkill = -1;
};

class ProfessionGump : public CGump, public ProfessionEvents {
public:
    static constexpr GumpKind kKind = GumpKind::Profession;
    const GumpKindMark<kKind> kindMark_{this};
    ProfessionGump();
    ~ProfessionGump() override;
    static ProfessionGump* Current();

    void OnEvent(int32_t event) override;
    void SelectProfession(ProfessionButton* button);
    void ShowCategory(int32_t profession);
    void ShowDescription(int32_t id);
    void ProfessionNext();
    void ProfessionBack();
    void Paint();

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t, int32_t) override { return true; }
    void OnLButtonDown(int32_t x, int32_t y) override;
    bool IsInGameArea() override { return true; }
    bool IsClosable() override { return false; }

    int32_t current = -1, previous = -1;
    std::vector<GumpRef<ProfessionButton>> buttons;
    GumpRef<ProfessionSlider> sliders[6] = {};
    GumpRef<ProfessionSkillField> fields[3] = {};
    GumpRef<CProfessionChoiceGump> skillList;
    int32_t listField = 0;
    int32_t chosenSkills[3] = {};
    GumpRef<HTMLBox> description;
    bool statsShown = false;
    bool advanced = false;
    uint32_t chosenId = 0;
    GumpRef<CButtonGump> nextButton;
    GumpRef<CButtonGump> backButton;

private:
    void DeleteButtons();
    void CopyValues();
    SliderGroup stats_{80, this, 11};
    SliderGroup skills_{100, this, 12};
};

class CCharCreationGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::CharCreation;
    const GumpKindMark<kKind> kindMark_{this};
    CCharCreationGump();
    ~CCharCreationGump() override;
    static CCharCreationGump* Current();

    void RefreshPreview();
    void ToggleGender();
    void AppearanceNext();
    void AppearanceBack();

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleChildChanged(CGump* child) override;
    void HandleChildSelect(CGump* child) override;
    void HandleEnter() override { AppearanceNext(); }
    void HandleEscape() override { AppearanceBack(); }
    void GetTooltipText(CWideString& result, int32_t, int32_t) override;
    bool IsInGameArea() override { return true; }
    bool IsClosable() override { return false; }

    bool pressedFlag = false;
    GumpRef<CFramedInputControlGump> hairSelector;
    GumpRef<CFramedInputControlGump> facialHairSelector;
    GumpRef<CInputControlGump> nameField;
    GumpRef<CButtonGump> maleButton;
    GumpRef<CButtonGump> femaleButton;
    GumpRef<CHueControl> skinPicker;
    GumpRef<CHueControl> hairPicker;
    GumpRef<CHueControl> facialHairPicker;
    GumpRef<CHueControl> shirtPicker;
    GumpRef<CHueControl> pantsPicker;
    GumpRef<CPanelChoiceGump> hairColourPanel;
    GumpRef<CPanelChoiceGump> facialHairColourPanel;
    GumpRef<CPanelChoiceGump> skinPanel;
    GumpRef<CPanelChoiceGump> shirtPanel;
    GumpRef<CPanelChoiceGump> pantsPanel;
    GumpRef<CPanelChoiceGump> skirtPanel;
    GumpRef<CInputControlGump> nameLabel;
    GumpRef<CInputControlGump> hairLabel;
    GumpRef<CInputControlGump> facialHairLabel;
    int32_t skinHue = 0, hairHue = 0, facialHairHue = 0, pantsHue = 0, shirtHue = 0;
    int32_t previewX = 238, previewY = 98;
    int32_t hairIndex = 1, facialHairIndex = 0;
    int32_t hairGraphic = 8251, facialHairGraphic = 0;
    bool female = false;
};

class CCaldMapGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::CaldMap;
    const GumpKindMark<kKind> kindMark_{this};
    CCaldMapGump(CGump* owner, int32_t mapArt);
    ~CCaldMapGump() override;
    static CCaldMapGump* Current();

    void DrawMap();
    void ShowCityDescription();
    // The city whose name lies under a point, -1 none.
    int32_t CityAt(int32_t x, int32_t y) const;

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    void HandleMouseMoveAway() override {}
    bool IsInGameArea() override { return true; }
    bool IsClosable() override { return false; }

    bool longPress = false;
    uint32_t pressTime = 0;
    int32_t clickState = 0;
    int32_t idleCounter = 0;
    bool pressedFlag = false;
    int32_t selectedCity = 2;
    GumpRef<HTMLBox> description;
    int32_t hoveredCity = 2;
    bool advanced = false;
    GumpRef<CButtonGump> backButton;
    GumpRef<CButtonGump> nextButton;

private:
    void SelectAt(int32_t x, int32_t y);
};

// City n's description from the current language's "citytext" section; empty when missing.
std::u16string GetCityText(int32_t city);
// Gathers the three screens' choices and sends the creation request.
void CreateCharacter(CCaldMapGump* map);
// The map's Back: the appearance screen shows again.
void LeaveCityMap(CCaldMapGump* map);

// `NewCharacter` of the login road: hides character selection and opens the profession screen.
// False when the gump layer is not running.
bool OpenCreationScreens();
// Deletes every creation screen that exists.
void CloseCreationScreens();
// A creation screen is up in place of the character list (shown, or hidden under its message
// box or the creation request's wait).
bool CreationUnderWay();
