// Speech gumps: the short-lived texts of the game screen. Speech over whoever speaks, labels
// over items, system lines stacked at the bottom left, the overhead localized text of an
// object and the rising damage numbers.
//
// Every speech gump journals its text once (TextManager), when it is made. Texts of one
// speaker form a stack (the speaker's `overheadTexts` is the newest; `older` leads down the
// stack); texts without a speaker form the system stack (SystemBarkList). New texts go at the
// newest end and push the older ones up; a stack taller than the screen loses its oldest texts.
//
// The factories (MakeBarkGump, MakeUnicodeBarkGump) journal the line and return null when the
// text is not to be shown (an item inside a closed container); a constructor never deletes
// its own gump.
#pragma once
#include <cstdint>
#include <string>

#include "core/wide_string.h"
#include "gumps/gump.h"
#include "gumps/gump_press.h"

class CObj;

class CBarkGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Bark;
    const GumpKindMark<kKind> kindMark_{this};
    // An 8-bit text: journals nothing itself (the factory journals), places and renders the
    // text, links it into its stack and hands it to the gump manager.
    CBarkGump(CObj* speaker, const char* text, uint16_t hue, uint16_t font, CGump* anchorGump, uint32_t tag);
    ~CBarkGump() override;

    // ---- the three operations speech gumps add ----
    // Follows the speaker after the player moved (system lines and the player's own texts stay).
    virtual void FollowObject();
    // Renders the text again in a hue (the mouse-over highlight and back).
    virtual void RenderText(uint16_t renderHue);
    virtual bool IsEightBit() const { return true; }

    uint32_t GetTag() const { return tag; }
    // Fits the stack that holds this gump on the screen, trimming its oldest texts; raiseOlder
    // first moves the texts older than this one up by that many pixels.
    void Restack(int32_t raiseOlder = 0);
    // The end of the gump's time, or a right click: the gump manager deletes it at its next
    // update (a gump never deletes itself inside a mouse handler).
    bool Expired(uint32_t now) const;

    // ---- the gump operations ----
    bool IsClosable() override { return false; }
    bool IsInGameArea() override { return !overContainer; }
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseMoveAway() override;
    // Clicks count only on texts over mobiles and corpses (the gump manager lets the others
    // pass): a single click, once the double-click time is over, answers a target cursor with
    // the speaker; a double click acts as one on the speaker in the game area.
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    // A speech gump that one drawn later (in front) overlaps is blended 50% with the screen, so
    // the front one reads plainly; an uncovered one is drawn like any gump.
    void Draw(const ScreenRect& clip) override;
    bool IsCovered();

    // ---- fields ----
    uint32_t shownAt = 0;   // ms
    uint32_t lifetime = 0;  // ms
    int32_t anchorX = 0, anchorY = 0;
    int32_t wantedX = 0;
    int32_t stackY = 0;
    uint32_t tag = 0;
    GumpRef<CBarkGump> older;
    GumpRef<CBarkGump> newer;
    GumpRef<CGump> anchorGump;
    CObj* speaker = nullptr;

    // The window a speech window is anchored to; null for none and for other windows.
    static CGump* AnchorOf(CGump* g);
    std::string text;      // 8-bit text
    CWideString wideText;  // UTF-16 text (CUnicodeBarkGump)
    uint16_t hue = 0, font = 0;
    char languageCode[4] = {};
    bool label = false;
    bool overContainer = false;  // anchored to an open container's gump
    bool dismissed = false;      // right-clicked away
    bool highlighted = false;
    // The press: a held press past the double-click time is a drag and clicks nothing.
    GumpPressRecord press;

protected:
    // The shared start of both kinds: fields only, nothing placed. A UTF-16 text (`wide`) is
    // copied into wideText as it is made, in one allocation.
    CBarkGump(CObj* speaker, uint16_t hue, uint16_t font, CGump* anchorGump, uint32_t tag,
              const char16_t* wide = nullptr);
    // Steps 3-9 of a new speech gump: place, size, render, push the stack, lifetime, hand over.
    void Build();
    // The wrapped size of the text.
    virtual void MeasureText(int32_t wrap, int32_t& w, int32_t& h);
    // The pixel position of the anchor from the speaker (game-area pixels).
    bool SpeakerAnchor(int32_t& ax, int32_t& ay) const;
    // The limit of the stack's screen: width and height less one.
    void ScreenLimits(int32_t& right, int32_t& bottom) const;
    void Clamp();
    // The newest and oldest of this gump's stack.
    CBarkGump* Newest();
    CBarkGump* Oldest();
    void Unstack();
    // The speaker a click acts on: a mobile or a corpse, else null.
    CObj* ClickableSpeaker() const;
    void SingleClick();

    int32_t wrapWidth_ = 200;
    bool unicode_ = false;
    // The one frame's table entry, kept in the gump (frames points here once drawn).
    uint16_t* frameSlot_ = nullptr;
};

class CUnicodeBarkGump : public CBarkGump {
public:
    // A UTF-16 text; the language code (null: "enu"). Its tag is 0.
    CUnicodeBarkGump(CObj* speaker, const char16_t* text, uint16_t hue, uint16_t font, const char* languageCode,
                     CGump* anchorGump);
    void RenderText(uint16_t renderHue) override;
    bool IsEightBit() const override { return false; }

protected:
    void MeasureText(int32_t wrap, int32_t& w, int32_t& h) override;
};

// The localized text of an object (0xBF 0x10): built in steps, then laid out by Build.
class COverheadClilocGump : public CBarkGump {
public:
    static constexpr GumpKind kKind = GumpKind::OverheadCliloc;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kMaxArguments = 10;
    static constexpr int32_t kSecondLineText = 1037009;
    static constexpr int32_t kHiddenText = 1038000;

    COverheadClilocGump(int32_t number, CGump* anchorGump, CObj* object);
    void AddArgument(int32_t number, int32_t value);
    void SetExtraText(const char* extra, int32_t length);
    // The equipment information text: the name line and the crafter and attribute line, laid
    // out centred above the anchor; both lines go to the journal in the gump's hue.
    void BuildEquipmentText();
    void RenderText(uint16_t) override {}
    bool IsEightBit() const override { return false; }

    int32_t number = 0;
    int32_t argumentCount = 0;
    int32_t argumentNumbers[kMaxArguments] = {};
    int32_t argumentValues[kMaxArguments] = {};
    bool hasExtraText = false;
    std::string extraText;
    bool shown = true;         // the second display flag: clear asks for the hidden form
    bool journalOnly = false;  // names an item in a container whose window is closed
    std::u16string firstLine, secondLine;
};

class CDamageNumbersGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::DamageNumbers;
    const GumpKindMark<kKind> kindMark_{this};
    CDamageNumbersGump(uint32_t serial, int32_t amount, uint16_t hue);
    ~CDamageNumbersGump() override;

    void AnchorToMobile();
    void UpdatePosition();
    // Past its fade time a number is blended 50% with the screen; before that it is drawn like
    // any gump.
    void Draw(const ScreenRect& clip) override;
    bool IsClosable() override { return false; }
    bool Expired(uint32_t now) const;

    uint32_t serial = 0;
    uint32_t shownAt = 0, fadeAt = 0, endAt = 0, lastUpdate = 0;
    int32_t anchorX = 0, anchorY = 0;
    bool faded = false;
    std::string text;
    uint16_t hue = 0, font = 3;
    float speed = 1.2f;
    float risen = 0.0f;
    int32_t stackOffset = 0;
    GumpRef<CDamageNumbersGump> nextNumber;
    GumpRef<CDamageNumbersGump> prevNumber;

private:
    // The one frame's table entry, kept in the gump (frames points here once drawn).
    uint16_t* frameSlot_ = nullptr;
};

// Makes an 8-bit speech gump: journals the line with the speaker state (and resets it);
// null when the text is not shown (an item in a closed container, or no gump layer).
CBarkGump* MakeBarkGump(CObj* speaker, const char* text, uint16_t hue, uint16_t font, CGump* anchorGump, uint32_t tag);
CBarkGump* MakeUnicodeBarkGump(CObj* speaker, const char16_t* text, uint16_t hue, uint16_t font,
                               const char* languageCode, CGump* anchorGump);
// A system line: journaled in the hue asked (`journalHue`), drawn and kept in the hue it
// takes over the world (`shownHue`), so it is drawn once. Null as for MakeBarkGump.
CBarkGump* MakeSystemLine(const char* text, uint16_t journalHue, uint16_t shownHue, uint16_t font);
CBarkGump* MakeUnicodeSystemLine(const char16_t* text, uint16_t journalHue, uint16_t shownHue, uint16_t font,
                                 const char* languageCode);
// The localized text of an object; the object's previous one goes. Null without a gump layer.
COverheadClilocGump* MakeOverheadClilocGump(int32_t number, CGump* anchorGump, CObj* object);

// The newest system line (the system stack's head), or null.
CBarkGump* SystemBarkList();
// The newest text over the object (the head of its stack), or null.
CBarkGump* NewestTextOver(const CObj* object);
// The oldest live damage number, or null.
CDamageNumbersGump* FirstDamageNumber();

// Deletes every speech gump (the player's death).
void DeleteAllBarkGumps();

// 0xBF 0x22: a damage number over a mobile (hue 52 for the player, 33 otherwise); 0 shows none.
CDamageNumbersGump* ShowDamageNumber(uint32_t serial, int32_t amount);

// Outlines the non-zero pixels of a block in `colour` (in place, border rows and columns only
// as neighbours).
void DrawPixelOutline(uint16_t* pixels, int32_t width, int32_t height, uint16_t colour);

// The 15-bit (or 16-bit) colour that UTF-16 texts use for a hue.
uint16_t BarkHueColour(uint16_t hue);

// Bark timing: 40 ms x BarkTimeModifier, per line when ScaleBarkTimes is on.
uint32_t BarkLifetime(int32_t lines);
