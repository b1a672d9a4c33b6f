/*
 * Leads the player through making a character: a profession screen, an appearance screen and a
 * city map, joined by next and back buttons and ending in one create-character packet. Sliders and
 * skill fields report to ProfessionGump::OnEvent, which copies the figures into
 * CharCreationValues; pickers and selectors report to CCharCreationGump, which repaints its
 * preview. CreateCharacter adds the looks and the city to those values, so the appearance screen
 * is only hidden, not deleted, while the map is open. The map is shown on the advanced path alone;
 * with a ready-made profession the city is drawn at random.
 */
#include "login/creation_gumps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/settings_files.h"
#include "core/hive_events.h"
#include "core/app.h"
#include "core/config.h"
#include "core/language_manager.h"
#include "core/language_section.h"
#include "core/qx_report.h"
#include "core/random.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/hue_manager.h"
#include "graphics/pixel_format.h"
#include "graphics/span_ops.h"
#include "graphics/text_align.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_event_value.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_input.h"
#include "gumps/gump_lists.h"
#include "gumps/gump_manager.h"
#include "gumps/html_box.h"
#include "gumps/hue_gump.h"
#include "gumps/mouse_manager.h"
#include "login/char_select_gumps.h"
#include "gumps/feature_flags.h"
#include "gumps/login_lists.h"
#include "login/login_state.h"
#include "login/main_menu_gump.h"
#include "net/network.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "platform/clock.h"
#include "gumps/skill_table.h"

namespace {

// The open screen of each kind. A constructor enters its screen here, and the destructor clears
// the entry only while it still names the dying screen, so that a newer one is not forgotten.
GumpRef<ProfessionGump> g_profession;
GumpRef<CCharCreationGump> g_appearance;
GumpRef<CCaldMapGump> g_map;

// Marks a skill entry that a profession leaves empty; ShowCategory turns it into a negative number
// in chosenSkills.
constexpr uint16_t kNoSkill = 0xFFFF;
constexpr int32_t kFieldHue = 902;  // the dark hue of texts on the paper of fields
// The appearance screen's name field and the paper frame painted under it.
constexpr ScreenRect kNameField{250, 63, 460, 93};
constexpr int32_t kNameLabelWidth = 48;

void ArtInto(uint16_t* block, int32_t art, int32_t x, int32_t y, SpanOp op = SpanCopyTransparent) {
    if (!block) return;
    const ScreenRect bounds{0, 0, PixelBlockWidth(block), PixelBlockHeight(block)};
    DrawGumpArtClipped(op, art, bounds, x, y, PixelBlockPixels(block), PixelBlockWidth(block), PixelBlockHeight(block));
}

// `right` can only narrow the clip: a value beyond the block is cut to the block's width, and -1
// means no limit of its own.
void TextInto(uint16_t* block, int32_t x, int32_t y, int32_t font, int32_t hue, const char* text, int32_t right = -1) {
    if (!block) return;
    ScreenRect clip{0, 0, PixelBlockWidth(block), PixelBlockHeight(block)};
    if (right >= 0) clip.right = std::min(clip.right, right);
    FontManager::DrawString(x, y, font, hue, text, PixelBlockPixels(block), PixelBlockWidth(block), clip);
}

// Halves the brightness of the block's pixels inside the rectangle (their transparent zero stays).
void DarkenInto(uint16_t* block, const ScreenRect& r) {
    if (!block) return;
    const int32_t bw = PixelBlockWidth(block);
    const ScreenRect c = r.Intersect(ScreenRect{0, 0, bw, PixelBlockHeight(block)});
    // Shifting a pixel right by one pushes the lowest bit of each channel into the top of the
    // channel below; the mask clears those strays. In 565, white 0xFFFF shifts to 0x7FFF and is
    // masked to 0x7BEF, half of each channel.
    const uint16_t mask = PixelFormat::Is565() ? 0x7BEF : 0x3DEF;
    for (int32_t y = c.top; y < c.bottom; ++y) {
        uint16_t* row = PixelBlockPixels(block) + size_t(y) * size_t(bw);
        // A dark pixel such as 0x0001 would halve to 0 and turn transparent, so 1 is the floor for
        // pixels that were not zero.
        for (int32_t x = c.left; x < c.right; ++x)
            if (row[x] != 0) row[x] = std::max<uint16_t>(uint16_t((row[x] >> 1) & mask), 1);
    }
}

// Builds a button and adds it to `parent`, so callers need not keep the pointer. A negative
// tooltip leaves the button's own default number in place.
CButtonGump* PushButton(CGump* parent, int32_t x, int32_t y, int32_t normal, int32_t pressed, int32_t hover,
                        ButtonCallback action, int32_t tooltip) {
    auto* b = new CButtonGump(x, y, parent, kPushButton, 0, action, normal, pressed, false);
    b->hoverArt = hover;
    if (tooltip >= 0) b->tooltipTextNumber = tooltip;
    CGumpManager::AddGump(b, parent, 0);
    return b;
}

// Goes through unsigned char so that bytes from 0x80 up become 0x80 to 0xFF; a signed char would
// be sign-extended to 0xFF80 and above. Null gives an empty string.
std::u16string Widen(const char* text) {
    std::u16string out;
    for (const char* p = text; p && *p; ++p) out.push_back(char16_t(static_cast<unsigned char>(*p)));
    return out;
}

// Returns an empty string for number 0, for a missing text and before the language manager has
// started, so callers test for empty to use their fallback.
std::u16string Cliloc(uint32_t number) {
    if (number == 0 || !LanguageManager::isStarted()) return {};
    const CWideString s = LanguageManager::GetClilocString(static_cast<int32_t>(number), 0, 1);
    return s.isEmpty() ? std::u16string() : std::u16string(s.GetText());
}

const std::vector<Profession>& Professions() { return ProfessionList(); }

}  // namespace

// ================================================================================================
// Sliders

ProfessionSlider::ProfessionSlider(int32_t px, int32_t py, CGump* parent, int32_t sliderId, SliderGroup* g, int32_t lo,
                                   int32_t hi, int32_t v)
    : CGump(px, py, parent, nullptr, 0, kTrack + 20, 16), id(sliderId), group(g), minimum(lo), maximum(hi), value(v) {
    nameTag = "slidergump";
    // The size given to the base class is a stand-by: it is replaced by the art's measures below,
    // but only where these are above zero, so a slider without art can still be hit.
    GetGumpArtSize(216, thumbWidth, thumbHeight);
    // The track is its left end, three middle pieces and its right end side by side.
    int32_t w = 0, h = 0, total = 0;
    GetGumpArtSize(213, w, h);
    total += w;
    if (h > 0) height = std::max(h, thumbHeight);
    GetGumpArtSize(214, w, h);
    total += 3 * w;
    GetGumpArtSize(215, w, h);
    total += w;
    if (total > 0) width = std::max(total, thumbWidth);
    PlaceThumb();
}

// Sets the thumb from the value, the reverse way of HandleMouseDrag. The value is forced into the
// range first, the travel is kept from going negative when the thumb is wider than the track, and
// a maximum of 0 parks the thumb at the left instead of dividing by zero.
void ProfessionSlider::PlaceThumb() {
    value = std::clamp(value, minimum, maximum);
    const int32_t travel = std::max(0, kTrack - thumbWidth);
    thumbX = maximum > 0 ? travel * value / maximum : 0;
}

void ProfessionSlider::Draw(const ScreenRect& clip) {
    if (!visible) return;
    int32_t sx = 0, sy = 0;
    GumpToScreenCoords(sx, sy);
    int32_t w = 0, h = 0;
    GetGumpArtSize(213, w, h);
    int32_t cx = sx;
    DrawGumpArtOnScreen(213, cx, sy, clip, false, 0);
    cx += w;
    GetGumpArtSize(214, w, h);
    for (int i = 0; i < 3; ++i, cx += w) DrawGumpArtOnScreen(214, cx, sy, clip, false, 0);
    DrawGumpArtOnScreen(215, cx, sy, clip, false, 0);
    // The thumb is drawn last so that it lies over the track.
    DrawGumpArtOnScreen(216, sx + thumbX, sy, clip, false, 0);
}

bool ProfessionSlider::HitTest(int32_t px, int32_t py) {
    return visible && px >= 0 && py >= 0 && px < width && py < height;
}

// Only a press on the thumb starts a drag; a press elsewhere on the track changes nothing. Without
// art the thumb still counts as one pixel wide. grabOffset remembers where on the thumb the
// pointer took hold, so that the thumb does not jump to the pointer at the first move.
void ProfessionSlider::OnLButtonDown(int32_t px, int32_t py) {
    pressX = px;
    pressY = py;
    dragging = px >= thumbX && px < thumbX + std::max(thumbWidth, 1);
    grabOffset = px - thumbX;
    if (dragging) MouseManager::SetCapture(this);
}

void ProfessionSlider::OnLButtonUp(int32_t, int32_t) {
    dragging = false;
    MouseManager::SetCapture(nullptr);
}

// Turns the thumb's position into a value and lets the group settle the other two sliders. For a
// skill slider running from 0 to 50 with 100 pixels of travel, thumbX 50 gives 0 + 50 * 50 / 100 =
// 25. The travel is at least 1 here because it is a divisor.
void ProfessionSlider::HandleMouseDrag(int32_t px, int32_t) {
    if (!dragging) return;
    const int32_t travel = std::max(1, kTrack - thumbWidth);
    const int32_t pos = std::clamp(px - grabOffset, 0, std::max(0, width - thumbWidth));
    // A move that leaves the thumb where it is ends here, which spares the balancing and the
    // repaint that a listener may do.
    if (pos == thumbX) return;
    thumbX = std::min(pos, travel);
    value = std::clamp(minimum + (maximum - minimum) * thumbX / travel, minimum, maximum);
    if (group) group->Balance(this);
}

// Passes the three values to BalanceSliders and writes the results back. Anything but exactly
// three sliders is left alone, so the calls made before a group is filled do nothing. The range is
// read from the first slider, so all sliders of a group must share one range.
void SliderGroup::Balance(ProfessionSlider* changed) {
    if (sliders.size() != 3) return;
    SliderGroupValues v;
    v.total = total;
    v.minimum = sliders[0]->minimum;
    v.maximum = sliders[0]->maximum;
    int32_t which = 0;
    for (int32_t i = 0; i < 3; ++i) {
        v.values[i] = sliders[size_t(i)]->value;
        if (sliders[size_t(i)] == changed) which = i;
    }
    BalanceSliders(v, which);
    for (int32_t i = 0; i < 3; ++i) {
        ProfessionSlider* s = sliders[size_t(i)];
        // Must be worked out before the value is overwritten below. The two other sliders get
        // their thumbs placed anew, but the dragged one only if the balancing changed its value;
        // otherwise its thumb stays exactly where the pointer holds it.
        const bool moved = s != changed || s->value != v.values[i];
        s->value = v.values[i];
        if (moved) s->PlaceThumb();
    }
    // The listener is told once all three values are final. lastChanged is set after that, so
    // inside OnEvent it still names the slider of the previous change.
    if (listener) listener->OnEvent(event);
    lastChanged = changed ? changed->id : 0;
}

// ================================================================================================
// Profession buttons, skill fields and the skill list

ProfessionButton::ProfessionButton(int32_t px, int32_t py, ProfessionGump* s, int32_t p, int32_t i)
    : CGump(px, py, s, nullptr, 1, 195, 60), screen(s), profession(p), index(i) {
    nameTag = "profession button";
    frames[0] = AllocPixelBlock(width, height, "profession button");
    Paint();
}

// Paints the whole button anew for its current pressed state. The profession is an index into the
// profession list; an index outside it, -1 in practice, makes this the button of the advanced
// choice.
void ProfessionButton::Paint() {
    uint16_t* block = frames[0];
    ClearPixelBlock(block);
    DrawResizeFrame(10, 13, 175, 34, 3000, block, FrameOrnaments::None);
    const std::vector<Profession>& list = Professions();
    std::u16string text;
    if (profession >= 0 && size_t(profession) < list.size()) {
        const Profession& p = list[size_t(profession)];
        // The pressed picture follows the normal one in the art numbering, hence the + 1.
        ArtInto(block, int32_t(p.buttonArt) + (pressed ? 1 : 0), 130, 0);
        // The localized name comes first; the name from the profession's own data stands in when
        // the language files have none.
        text = Cliloc(p.nameId);
        if (text.empty()) text = Widen(p.name.c_str());
    } else {
        ArtInto(block, pressed ? 5506 : 5504, 130, 0);
        if (LanguageManager::isStarted())
            if (LanguageSection* s = LanguageManager::loadSection("professn", LanguageManager::getLanguageCode(),
                                                                  "professn", false, false, false))
                if (CWideString* w = s->getStr(0, true)) text = w->GetText();
        if (text.empty()) text = u"Advanced";
    }
    if (UnicodeFontsLoaded() && block) {
        // Font choice is global to the unicode text code, so it is saved here and restored after
        // drawing.
        const int32_t saved = UnicodeGetFont();
        UnicodeSetFont(1);
        // Black: the name stands on the field frame's paper middle.
        UnicodeDrawTextWrapped(PixelBlockPixels(block), 145 - 17, PixelBlockWidth(block), text.c_str(), 17, 20, 0x0001,
                               ScreenRect{0, 0, 145, height}, TextAlign::Left);
        UnicodeSetFont(saved);
    }
}

void ProfessionButton::Draw(const ScreenRect& clip) { DrawFrameZero(this, clip); }

bool ProfessionButton::HitTest(int32_t px, int32_t py) {
    return visible && px >= 0 && py >= 0 && px < width && py < height;
}

void ProfessionButton::OnLButtonDown(int32_t, int32_t) {
    pressed = true;
    Paint();
}

void ProfessionButton::OnLButtonUp(int32_t, int32_t) {
    pressed = false;
    Paint();
    // The capture is given up before the choice, while this button surely exists.
    MouseManager::SetCapture(nullptr);
    // Choosing deletes this button: nothing of it is touched afterwards.
    if (screen) screen->SelectProfession(this);
}

// Tells the screen which description to show: the profession's own id, or 0 for the advanced
// button. Leaving the button sends -1, which brings back the general text.
void ProfessionButton::HandleMouseMove(int32_t, int32_t) {
    const std::vector<Profession>& list = Professions();
    if (!screen) return;
    if (profession >= 0 && size_t(profession) < list.size())
        screen->ShowDescription(int32_t(list[size_t(profession)].id));
    else
        screen->ShowDescription(0);
}

void ProfessionButton::HandleMouseMoveAway() {
    if (screen) screen->ShowDescription(-1);
}

ProfessionSkillField::ProfessionSkillField(int32_t px, int32_t py, CGump* parent, ProfessionEvents* l, int32_t e)
    : CGump(px, py, parent, nullptr, 1, 175, 25), text(kClickHereText), listener(l), event(e) {
    nameTag = "skill field";
    frames[0] = AllocPixelBlock(width, height, "skill field");
    SetText(kClickHereText);
}

// Repaints the field at once, so no separate redraw is needed. Null counts as empty, and the text
// is clipped 4 pixels before the right edge to stay off the frame.
void ProfessionSkillField::SetText(const char* t) {
    text = t ? t : "";
    ClearPixelBlock(frames[0]);
    DrawResizeFrame(0, 0, width, height, 3000, frames[0], FrameOrnaments::None);
    TextInto(frames[0], 6, 4, 1, 902, text.c_str(), width - 4);
}

void ProfessionSkillField::Draw(const ScreenRect& clip) {
    if (visible) DrawFrameZero(this, clip);
}

bool ProfessionSkillField::HitTest(int32_t px, int32_t py) {
    return visible && px >= 0 && py >= 0 && px < width && py < height;
}

void ProfessionSkillField::OnLButtonDown(int32_t, int32_t) { pressed = true; }

// Reports only a release whose press began on this field. The event number given at construction
// (7, 8 or 9) tells the screen which of the three fields it was.
void ProfessionSkillField::OnLButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    if (!pressed) return;
    pressed = false;
    if (listener) listener->OnEvent(event);
}

// Fills the list once, in the order the skill table gives, and keeps it hidden until a skill field
// is pressed. Each row's id is the skill number, which is what Choose reads back; the row number
// itself means nothing outside the list, since skills may be skipped.
CProfessionChoiceGump::CProfessionChoiceGump(CGump* owner, ProfessionEvents* l)
    : CScrollChoiceGump(owner, 3000, 320, 168, 200, 215, nullptr, false, false), listener(l) {
    nameTag = "profession choice";
    rightButtonCloses = true;
    const SkillTable::Data& t = SkillTable::Get();
    for (int32_t i = 0; i < t.count && i < SkillTable::kSkills; ++i) {
        // The order table is checked entry by entry, as its numbers index the fixed-size usable
        // array.
        const int32_t skill = t.order[i];
        if (skill < 0 || skill >= SkillTable::kSkills || !t.usable[skill]) continue;
        // Skills a new character may not start with (and the newer ones the server has not
        // switched on) are not offered: the server would refuse the creation.
        if (!IsSkillSelectable(skill)) continue;
        AddRow(skill, SkillTable::Name(skill), kChoiceDefaultHue, nullptr, nullptr);
    }
    Fill();
    visible = false;
}

// Lets the base list make the choice with its owner taken away, so that HandleChildSelect is not
// sent, then puts the owner back and reports through the listener. Without a valid chosen row the
// list stays open and nothing is reported.
void CProfessionChoiceGump::Choose(int32_t px, int32_t py) {
    CGump* owner = ownerGump;
    ownerGump = nullptr;  // the screen hears of it as event 10
    CScrollChoiceGump::Choose(px, py);
    ownerGump = owner;
    const int32_t row = ChosenRow();
    if (row < 0 || row >= rows.count) return;
    // Stored ahead of the event, because OnEvent(10) reads chosenSkill to fill the field.
    chosenSkill = rows.ids[row];
    visible = false;
    // The press ends here: its release reaches whatever lies under the hidden list, and a press
    // still held would choose again the moment the list is opened for the next field.
    rows.pressed = false;
    rows.longPress = false;
    rows.idleCounter = 0;
    MouseManager::SetCapture(nullptr);
    if (listener) listener->OnEvent(10);
}

void CProfessionChoiceGump::Draw(const ScreenRect& clip) {
    if (visible) CScrollChoiceGump::Draw(clip);
}

// Closes the list without a choice: the listener is not called, so the field keeps its former
// skill.
void CProfessionChoiceGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    if (rightButtonCloses) visible = false;
}

// ================================================================================================
// The profession screen

ProfessionGump* ProfessionGump::Current() { return g_profession; }

namespace {
void OnProfessionNext(CGump* g) {
    if (auto* s = GumpCast<ProfessionGump>(g)) s->ProfessionNext();
}
void OnProfessionBack(CGump* g) {
    if (auto* s = GumpCast<ProfessionGump>(g)) s->ProfessionBack();
}
}  // namespace

// Builds the whole screen with its children hidden or shown later by ShowCategory. Sliders carry
// the ids 1 to 3 for the attributes and 4 to 6 for the skills, and the skill fields send the
// events 7 to 9, which OnEvent turns back into field numbers.
ProfessionGump::ProfessionGump() : CGump(0, 0, nullptr, nullptr, 1, 640, 480) {
    nameTag = "ProfessionGump";
    tooltipTextNumber = -1;
    g_profession = this;
    frames[0] = AllocPixelBlock(width, height, "ProfessionGump frame0");
    std::vector<Profession>& list = ProfessionList();
    // The professions are loaded only while the list is empty, so opening the screen again reuses
    // them.
    if (list.empty()) LoadProfessions();

    // The three groups lie 80 pixels apart, the same step Paint uses for the names and figures.
    // The attributes start at 60 + 10 + 10 = 80 points and the skills at 50 + 50 + 0 = 100.
    static constexpr int32_t kStatY[3] = {191, 271, 351}, kSkillY[3] = {201, 281, 361};
    static constexpr int32_t kStatStart[3] = {60, 10, 10}, kSkillStart[3] = {50, 50, 0};
    for (int32_t i = 0; i < 3; ++i) {
        sliders[i] = new ProfessionSlider(160, kStatY[i], this, i + 1, &stats_, 10, 60, kStatStart[i]);
        stats_.Add(sliders[i]);
        CGumpManager::AddGump(sliders[i], this, 0);
    }
    for (int32_t i = 0; i < 3; ++i) {
        sliders[3 + i] = new ProfessionSlider(340, kSkillY[i], this, 4 + i, &skills_, 0, 50, kSkillStart[i]);
        skills_.Add(sliders[3 + i]);
        CGumpManager::AddGump(sliders[3 + i], this, 0);
    }
    for (int32_t i = 0; i < 3; ++i) {
        fields[i] = new ProfessionSkillField(340, 171 + 80 * i, this, this, 7 + i);
        CGumpManager::AddGump(fields[i], this, 0);
    }
    skillList = new CProfessionChoiceGump(this, this);
    CGumpManager::AddGump(skillList, this, 0);
    nextButton = PushButton(this, 610, 445, 5540, 5542, 5541, &OnProfessionNext, -1);
    backButton = PushButton(this, 586, 445, 5537, 5539, 5538, &OnProfessionBack, -1);
    AddMainMenuButtons(this, MenuRow::QuitOnly);
    // Has to follow the creation of sliders and fields, since ShowCategory walks over all of them
    // to hide them.
    ShowCategory(-1);
    ShowDescription(-1);
    CharCreationValuesT& v = CharCreationValues();
    // Three equal entries are no valid choice, so ProfessionNext turns these starting values down.
    for (int32_t i = 0; i < 3; ++i) {
        chosenSkills[i] = 0;
        v.skillIndex[i] = 0;
        v.skillValue[i] = 0;
    }
    Paint();
}

ProfessionGump::~ProfessionGump() {
    if (g_profession == this) g_profession = nullptr;
}

// Rebuilds frame 0 from nothing, so text left from an earlier state cannot show through. The names
// and figures are added only while statsShown is set; the figures are read straight from the
// sliders, which is why OnEvent ends with a call to this method.
void ProfessionGump::Paint() {
    uint16_t* block = frames[0];
    ClearPixelBlock(block);
    DrawResizeFrame(100, 80, 470, 372, 2600, block, FrameOrnaments::None);
    ArtInto(block, 1419, 213, 57);
    ArtInto(block, 1417, 290, 44);
    ArtInto(block, 5546, 299, 53);
    if (!statsShown) return;
    static constexpr const char* kNames[3] = {"Strength", "Dexterity", "Intelligence"};
    char number[16];
    for (int32_t n = 0; n < 3; ++n) {
        TextInto(block, 160, 181 + 80 * n, 1, 1, kNames[n]);
        std::snprintf(number, sizeof number, "%d", sliders[n]->value);
        TextInto(block, 285, 181 + 80 * n, 1, 1, number);
        std::snprintf(number, sizeof number, "%d", sliders[3 + n]->value);
        // Row n starts at 211 + 80 * n, so the second skill's figure is at y 291; the clip at x
        // 530 bounds its width.
        TextInto(block, 495, 211 + 80 * n, 1, 1, number, 530);
    }
}

void ProfessionGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    DrawFrameZero(this, clip);
    // Back to front, so that the skill list brought to the front lies over the fields.
    GumpWalk walk(lastChild, GumpWalk::Direction::BackToFront);
    while (CGump* c = walk.Next())
        if (c->visible) c->Draw(clip);
}

// A press inside the area that art 5545 would cover at (231, 51) acts as event 0, one level up. If
// the art has no size, no point matches.
void ProfessionGump::OnLButtonDown(int32_t px, int32_t py) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(5545, w, h);
    if (px >= 231 && py >= 51 && px < 231 + w && py < 51 + h) OnEvent(0);
}

// IsValid skips buttons that are already gone, and the emptied list leaves no dead pointers for
// the next call.
void ProfessionGump::DeleteButtons() {
    for (ProfessionButton* b : buttons)
        if (IsValid(b, "creation_gumps", __LINE__)) delete b;
    buttons.clear();
}

// Shows one level of the profession tree, where p is a list index. A plain profession loads its
// figures into the sliders, a category places a button for each child, and any index outside the
// list, such as -1, gives the top level with the advanced button at its end. Buttons of the former
// level are not removed here: callers run DeleteButtons first, or come from the advanced view,
// which has none.
void ProfessionGump::ShowCategory(int32_t p) {
    for (ProfessionSlider* s : sliders) s->visible = false;
    for (ProfessionSkillField* f : fields) f->visible = false;
    statsShown = false;
    advanced = false;
    const std::vector<Profession>& list = Professions();
    const auto place = [this](int32_t profession, int32_t index) {
        // Two columns, filled row by row: index 3 goes to x 330 and y 137 + 1 * 70 = 207.
        auto* b = new ProfessionButton(index % 2 == 0 ? 135 : 330, 137 + (index / 2) * 70, this, profession, index);
        CGumpManager::AddGump(b, this, 0);
        buttons.push_back(b);
    };
    if (p >= 0 && size_t(p) < list.size() && !list[size_t(p)].category) {
        const Profession& pr = list[size_t(p)];
        for (ProfessionSlider* s : sliders) s->visible = true;
        statsShown = true;
        sliders[0]->value = pr.str;
        sliders[1]->value = pr.dex;
        sliders[2]->value = pr.intel;
        for (int32_t i = 0; i < 3; ++i) {
            // A profession may list fewer than three skills; the remaining entries get value 0 and
            // the numbers -1, -2 or -3 according to their place.
            const Profession::Skill s =
                size_t(i) < pr.skills.size() ? pr.skills[size_t(i)] : Profession::Skill{kNoSkill, 0};
            sliders[3 + i]->value = s.value;
            chosenSkills[i] = s.index == kNoSkill ? -1 - i : s.index;  // an empty entry never counts as chosen
        }
        // The values were written directly, without Balance, so the thumbs have to be placed by
        // hand.
        for (ProfessionSlider* s : sliders) s->PlaceThumb();
        chosenId = pr.id;
    } else if (p >= 0 && size_t(p) < list.size()) {
        const Profession& cat = list[size_t(p)];
        for (size_t i = 0; i < cat.children.size(); ++i) {
            // Children are stored by name and looked up in the list. The first name that is not
            // found raises the message and ends the loop, while buttons placed before it stay.
            const int32_t child = FindProfession(list, cat.children[i]);
            if (child < 0) {
                char text[256];
                std::snprintf(
                    text, sizeof text,
                    "Couldn't find Profession %s in profession.txt.  Please insure that QX is fully installed "
                    "on your computer.",
                    cat.children[i].c_str());
                CGumpManager::MessageBox(text, nullptr, false, false, false);
                break;
            }
            place(child, int32_t(i));
        }
    } else {
        int32_t index = 0;
        // index counts only the buttons placed, so entries below the top level leave no gaps in
        // the grid.
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].topLevel) place(int32_t(i), index++);
        place(-1, index);
    }
    Paint();
}

// Replaces the text box with a new one for the given id: -1 is the general text, 0 the advanced
// choice, and other values are looked up among the professions, giving an empty text if none fits.
// In the advanced view it does nothing, as the skill fields take that space.
void ProfessionGump::ShowDescription(int32_t id) {
    if (advanced) return;
    std::u16string text;
    if (id == -1) {
        text = Cliloc(1061225);
    } else if (id == 0) {
        text = Cliloc(1061226);
    } else {
        for (const Profession& p : Professions())
            if (int32_t(p.id) == id) {
                text = Cliloc(p.descId);
                break;
            }
    }
    // The box may already have been deleted elsewhere, so IsValid is asked before the old one is
    // removed.
    if (description && IsValid(description, "creation_gumps", __LINE__)) delete description;
    description = new HTMLBox(this, 0, 0x2022, 0, true);
    description->SetRect(155, 350, 355, 80);
    description->SetHTML(text.c_str(), 1);
}

// Acts on a pressed button: a category opens its next level, a plain profession goes straight on
// to the appearance screen, and the advanced button opens the sliders and skill fields. The index
// is copied out of the button first, because DeleteButtons destroys the button itself.
void ProfessionGump::SelectProfession(ProfessionButton* button) {
    const std::vector<Profession>& list = Professions();
    const int32_t p = button ? button->profession : -1;
    if (p >= 0 && size_t(p) < list.size()) {
        const uint32_t id = list[size_t(p)].id;
        // The two newer professions need the feature, and a server that offers the newer
        // content or is reached at an unciphered address.
        const bool allowed =
            HasFeature(0x10) && (CharacterListFlags().newerContent != 0 || Net().unencryptedAddress != 0);
        // The refusal comes before anything is changed, so the present level and its buttons stay
        // usable behind the message.
        if ((id == 4 || id == 5) && !allowed) {
            const CWideString text =
                LanguageManager::isStarted() ? LanguageManager::GetClilocString(1062042, 0, 1) : CWideString();
            CGumpManager::MessageBox(text.GetText() ? text.GetText() : u"", nullptr, false, false, false);
            return;
        }
        DeleteButtons();
        previous = current;
        current = p;
        ShowCategory(p);
        if (!list[size_t(p)].category) ProfessionNext();
        ShowDescription(-1);
        Paint();
        return;
    }
    DeleteButtons();
    // Set by hand here, not through ShowCategory, which would clear it. From now on
    // ShowDescription returns at once, so the box deleted below is not brought back when the
    // pointer moves.
    advanced = true;
    for (ProfessionSlider* s : sliders) s->visible = true;
    for (ProfessionSkillField* f : fields) {
        f->visible = true;
        f->SetText(kClickHereText);
    }
    statsShown = true;
    for (int32_t& c : chosenSkills) c = 0;
    // 0 is the id sent for a character without a ready-made profession.
    chosenId = 0;
    if (description && IsValid(description, "creation_gumps", __LINE__)) delete description;
    description = nullptr;
    HiveEvents::Server()->PostEvent(3, "i", HiveEvents::GumpValue(this));
    CopyValues();
    Paint();
}

// The single entry for everything the children report: 0 goes up one level, 7 to 9 open the skill
// list for a field, and 10 says that a skill was picked. Other numbers change nothing themselves,
// but they too reach the copy and the repaint at the end, which is how new slider values get
// stored and shown.
void ProfessionGump::OnEvent(int32_t event) {
    switch (event) {
    case 0: {
        const std::vector<Profession>& list = Professions();
        previous = current;
        // An index outside the list has no parent, so going up from the top level stays there.
        current = current >= 0 && size_t(current) < list.size() ? list[size_t(current)].parent : -1;
        DeleteButtons();
        ShowCategory(current);
        ShowDescription(-1);
        break;
    }
    case 7:
    case 8:
    case 9:
        // Remembers which field asked, since event 10 does not carry it: event 8 opens the list
        // for field 1, and the skill picked then goes to that field.
        listField = event - 7;
        skillList->visible = true;
        skillList->BringToFront(false);
        break;
    case 10: {
        const int32_t skill = skillList->chosenSkill;
        if (skill >= 0 && skill < SkillTable::kSkills) {
            chosenSkills[listField] = skill;
            fields[listField]->SetText(SkillTable::Name(skill));
        }
        break;
    }
    default: break;
    }
    CopyValues();
    Paint();
}

// Writes the screen's figures to the store that CreateCharacter reads. An empty skill entry,
// negative here, becomes 0xFF, and attributes are raised to at least 10. Slider values stay at 60
// or below, so the casts to one byte lose nothing.
void ProfessionGump::CopyValues() {
    CharCreationValuesT& v = CharCreationValues();
    for (int32_t i = 0; i < 3; ++i) {
        v.skillValue[i] = static_cast<uint8_t>(sliders[3 + i]->value);
        v.skillIndex[i] = static_cast<uint8_t>(chosenSkills[i] < 0 ? 0xFF : chosenSkills[i]);
    }
    v.str = static_cast<uint8_t>(std::max(10, sliders[0]->value));
    v.dex = static_cast<uint8_t>(std::max(10, sliders[1]->value));
    v.intel = static_cast<uint8_t>(std::max(10, sliders[2]->value));
    v.professionId = chosenId;
}

// Goes on to the appearance screen if three different skills are set, and otherwise hides this
// screen and shows the message. With the entries 5, 9 and 5 the first and third are equal, so the
// choice is refused.
void ProfessionGump::ProfessionNext() {
    const int32_t a = chosenSkills[0], b = chosenSkills[1], c = chosenSkills[2];
    // An empty entry of a profession with fewer than three skills never makes a valid choice.
    if (a < 0 || b < 0 || c < 0 || a == b || a == c || b == c) {
        visible = false;
        CGumpManager::MessageBox(kThreeSkillsText, this, false, false, false);
        return;
    }
    // An appearance screen left from an earlier pass is shown again with the looks the player
    // chose; a new one is built only if there is none.
    if (g_appearance) {
        g_appearance->visible = true;
    } else {
        auto* screen = new CCharCreationGump;
        CGumpManager::AddGump(screen, nullptr, 0);
    }
    LoginScreenState().appearance = true;
    visible = false;
    CopyValues();
}

// From the advanced view this only returns to the top level of professions. Otherwise the screen
// is closed, and the player gets the character list back if it holds characters, or is taken to
// the login server if it is empty or absent.
void ProfessionGump::ProfessionBack() {
    if (advanced) {
        ShowCategory(-1);
        ShowDescription(-1);
        return;
    }
    CLoginGump* list = CLoginGump::Current();
    // Decided before the deletion, so that everything needed afterwards is held in local
    // variables.
    const bool showList = list && list->Slots().Count() > 0;
    LoginScreenState().profession = false;
    // The screen goes first: going back to the login server may tear every screen down.
    delete this;
    if (showList) {
        list->visible = true;
    } else {
        LoginScreens::ReconnectToLoginServer();
    }
}

// ================================================================================================
// The appearance screen

CCharCreationGump* CCharCreationGump::Current() { return g_appearance; }

namespace {
void OnToggleGender(CGump* g) {
    if (auto* s = GumpCast<CCharCreationGump>(g)) s->ToggleGender();
}
void OnAppearanceNext(CGump* g) {
    if (auto* s = GumpCast<CCharCreationGump>(g)) s->AppearanceNext();
}
void OnAppearanceBack(CGump* g) {
    if (auto* s = GumpCast<CCharCreationGump>(g)) s->AppearanceBack();
}

// The five pickers share one place on the screen and start hidden; the press of a colour panel
// opens the one it belongs to.
CHueControl* Picker(CGump* owner, int32_t kind, int32_t tooltip, CHueControl::Pick pick) {
    auto* p = new CHueControl(489, 138, 125, 280, kind, owner, 3604, pick);
    p->visible = false;
    p->tooltipTextNumber = tooltip;
    CGumpManager::AddGump(p, owner, 0);
    return p;
}

CInputControlGump* Label(CGump* owner, int32_t px, int32_t py, const char* text, int32_t tooltip, int32_t width = 160) {
    // At least 16 characters, and never fewer than the label's own text ("Facial Hair Style"
    // has 17), which a shorter limit would cut.
    const int32_t limit = int32_t(std::max<size_t>(16, std::strlen(text)));
    auto* l = new CInputControlGump(px, py, owner, width, 30, kInputSelect, limit, 9, 1153, false, false, false);
    l->SetText(text);
    l->tooltipTextNumber = tooltip;
    CGumpManager::AddGump(l, owner, 0);
    l->Redraw();
    return l;
}

CFramedInputControlGump* Selector(CGump* owner, int32_t px, int32_t py, uint16_t font, int32_t tooltip) {
    auto* s = new CFramedInputControlGump(px, py, owner, 121, 24, kInputSelect, 10, font, 902, false, false, false);
    s->iconArt = 253;
    s->hoverHue = 0;
    s->highlightHue = 0;
    s->tooltipTextNumber = tooltip;
    CGumpManager::AddGump(s, owner, 0);
    return s;
}

// A one-row list used as a caption that can be pressed. Fill has to follow AddRow, as it paints
// the rows present at that moment.
CPanelChoiceGump* Panel(CGump* owner, int32_t py, const char* text, int32_t tooltip, bool shown) {
    auto* p = new CPanelChoiceGump(490, py, 130, 40, owner, nullptr, 3500, false);
    p->AddRow(1, text, 1153);
    p->Fill();
    p->tooltipTextNumber = tooltip;
    p->visible = shown;
    CGumpManager::AddGump(p, owner, 0);
    return p;
}
}  // namespace

// Builds the pickers first, because the starting hues are read from them, then the fields,
// selectors and panels, and paints the preview last. The skirt panel and the female button begin
// hidden, matching a male character.
CCharCreationGump::CCharCreationGump() : CGump(0, 0, nullptr, nullptr, 1, 640, 480) {
    nameTag = "CharCreation gump";
    artId = 1260;
    g_appearance = this;
    frames[0] = AllocPixelBlock(width, height, "CharCreation frame0 pBMP");
    hairPicker = Picker(this, 1, 100035, CHueControl::Pick::First);
    facialHairPicker = Picker(this, 2, 100037, CHueControl::Pick::First);
    skinPicker = Picker(this, 0, 100039, CHueControl::Pick::First);
    shirtPicker = Picker(this, 3, 100040, CHueControl::Pick::Random);
    pantsPicker = Picker(this, 4, 100041, CHueControl::Pick::Random);
    // Taking the hues from the pickers keeps the preview and the pickers in step from the start.
    skinHue = skinPicker->selectedValue;
    hairHue = hairPicker->selectedValue;
    facialHairHue = facialHairPicker->selectedValue;
    shirtHue = shirtPicker->selectedValue;
    pantsHue = pantsPicker->selectedValue;

    // The name field has no art of its own: the screen paints a paper frame under it (see
    // RefreshPreview), on which its text takes the dark hue of the other fields.
    nameField = new CInputControlGump(kNameField.left, kNameField.top, this, kNameField.Width(), kNameField.Height(),
                                      kInputText, 16, 5, kFieldHue, true, false, false);
    nameField->leftMargin = 7;
    nameField->topMargin = 2;
    nameField->nameCharactersOnly = true;
    nameField->tooltipTextNumber = 100043;
    CGumpManager::AddGump(nameField, this, 0);
    nameField->Redraw();

    // Named on its left, clear of the field so that it takes none of the field's clicks.
    nameLabel = Label(this, kNameField.left - kNameLabelWidth, kNameField.top + 3, "Name", 100043, kNameLabelWidth);
    hairLabel = Label(this, 97, 137, "Hair Style", 100036);
    hairSelector = Selector(this, 97, 154, 9, 100036);
    facialHairLabel = Label(this, 97, 182, "Facial Hair Style", 100037);
    facialHairSelector = Selector(this, 97, 199, 1, 100037);
    skinPanel = Panel(this, 140, "Skin Tone", 100039, true);
    shirtPanel = Panel(this, 185, "Shirt Color", 100040, true);
    pantsPanel = Panel(this, 230, "Pants Color", 100041, true);
    skirtPanel = Panel(this, 230, "Skirt Color", 100042, false);
    hairColourPanel = Panel(this, 275, "Hair Color", 100035, true);
    facialHairColourPanel = Panel(this, 320, "Facial Hair Color", 100037, true);

    // Both gender buttons lie on the same spot and only one is visible at a time; ToggleGender
    // swaps them.
    maleButton = PushButton(this, previewX + 72, previewY + 310, 1808, 1810, 1809, &OnToggleGender, 100038);
    femaleButton = PushButton(this, previewX + 72, previewY + 310, 1805, 1807, 1806, &OnToggleGender, 100038);
    femaleButton->visible = false;
    PushButton(this, 610, 445, 5540, 5542, 5541, &OnAppearanceNext, 100045);
    PushButton(this, 586, 445, 5537, 5539, 5538, &OnAppearanceBack, 100044);
    AddMainMenuButtons(this, MenuRow::QuitOnly);
    // Must come after both selectors exist, since it writes the style names into them.
    RefreshPreview();
    // The name is typed at once.
    CGumpManager::SetFocus(nameField);
}

CCharCreationGump::~CCharCreationGump() {
    if (g_appearance == this) g_appearance = nullptr;
    LoginScreenState().appearance = false;
}

// Repaints the figure from the chosen styles and hues, then the colour bars, and finally brings
// the two selectors' texts up to date. If the body art is missing, the picture stays empty but the
// selectors are still updated.
void CCharCreationGump::RefreshPreview() {
    uint16_t* block = frames[0];
    ClearPixelBlock(block);
    const int32_t body = female ? 1888 : 1889;
    int32_t bw = 0, bh = 0;
    GetGumpArtSize(body, bw, bh);
    if (bw > 0) {
        DrawResizeFrame(82, 125, 151, 310, 3600, block, FrameOrnaments::Draw);
        DrawResizeFrame(475, 125, 151, 310, 3600, block, FrameOrnaments::Draw);
        ArtInto(block, 1800, previewX, previewY);
        ArtInto(block, 1801, 280, 53);
        ArtInto(block, 1802, 240, 73);
        ArtInto(block, 1803, 247, 73);
        ArtInto(block, 1804, 463, 73);
        DrawResizeFrame(kNameField.left, kNameField.top, kNameField.Width(), kNameField.Height(), 3000, block,
                        FrameOrnaments::None);
        const auto layer = [&](int32_t art, int32_t hue) {
            if (art <= 0) return;
            if (hue > 0) {
                // SpanHueIndex is shared by the hue span operation, so it has to be set directly
                // before each hued layer. A hue of 0 or below takes the other branch and keeps the
                // art's own colours.
                SpanHueIndex = hue;  // the pickers count hues from 0: entry = hue
                ArtInto(block, art, previewX, previewY, SpanHueTransparent);
            } else {
                ArtInto(block, art, previewX, previewY);
            }
        };
        // The order is the dressing order: each layer covers those before it, so the body comes
        // first and the hair goes over the clothes.
        layer(body, skinHue);
        layer(female ? 1891 : 1890, 0);
        layer(female ? 1892 : 1848, pantsHue);
        layer(female ? 1812 : 1849, shirtHue);
        if (hairGraphic != 0 && hairIndex >= 0 && hairIndex < kHairStyles)
            layer(female ? HairStyleTable[hairIndex].femaleArt : HairStyleTable[hairIndex].maleArt, hairHue);
        if (facialHairGraphic != 0 && !female && facialHairIndex >= 0 && facialHairIndex < kFacialHairStyles)
            layer(FacialHairTable[facialHairIndex].art, facialHairHue);
        // In the order of the panels from top to bottom. Facial hair is last, so counting to 4
        // instead of 5 leaves it out for a female character.
        const int32_t hues[5] = {skinHue, shirtHue, pantsHue, hairHue, facialHairHue};
        const int32_t w = PixelBlockWidth(block);
        for (int32_t k = 0; k < (female ? 4 : 5); ++k) {
            const uint16_t colour = HueManager::GetEntry(hues[k]).colors[16];
            // Each bar is 24 rows high and starts 14 below its panel's top: for k = 2 that is 154
            // + 90 = 244, under the pants panel at 230.
            for (int32_t yy = 154 + 45 * k; yy < 154 + 45 * k + 24 && yy < PixelBlockHeight(block); ++yy)
                std::fill_n(PixelBlockPixels(block) + size_t(yy) * size_t(w) + 490, 121, colour);
        }
    }
    const int32_t hi = std::clamp(hairIndex, 0, kHairStyles - 1);
    // Holds the style's graphic number from here on; while a change is being reported,
    // HandleChildChanged reads the same field as a table index.
    hairSelector->numberValue = HairStyleTable[hi].graphic;
    hairSelector->SetText(HairStyleTable[hi].name);
    hairSelector->Redraw();
    const int32_t fi = std::clamp(facialHairIndex, 0, kFacialHairStyles - 1);
    facialHairSelector->numberValue = FacialHairTable[fi].graphic;
    facialHairSelector->SetText(FacialHairTable[fi].name);
    facialHairSelector->Redraw();
}

void CCharCreationGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    DrawFrameZero(this, clip);
    // Back to front, as the pointer finds them: an open picker brought to the front lies over
    // the colour panels' labels.
    GumpWalk walk(lastChild, GumpWalk::Direction::BackToFront);
    while (CGump* c = walk.Next())
        if (c->visible) c->Draw(clip);
}

bool CCharCreationGump::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CCharCreationGump::OnLButtonDown(int32_t px, int32_t py) {
    pressX = px;
    pressY = py;
    pressedFlag = true;
}

void CCharCreationGump::OnLButtonUp(int32_t, int32_t) {
    pressedFlag = false;
    MouseManager::SetCapture(nullptr);
}

void CCharCreationGump::OnRButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }

void CCharCreationGump::GetTooltipText(CWideString& result, int32_t, int32_t) { result = CWideString(); }

// Takes the reports of the panels, pickers and selectors. A panel opens its picker; a picker or
// selector changes the stored look, and the preview is painted again.
void CCharCreationGump::HandleChildChanged(CGump* child) {
    const auto open = [](CHueControl* p) {
        p->visible = true;
        // The swatches are drawn before the picker is moved to the front, so it appears complete
        // over the panels.
        p->DrawSwatches();
        p->BringToFront(false);
    };
    if (child == hairColourPanel) {
        open(hairPicker);
    } else if (child == skinPanel) {
        open(skinPicker);
    } else if (child == shirtPanel) {
        open(shirtPicker);
    } else if (child == pantsPanel || child == skirtPanel) {
        // Pants and skirt share one picker and one hue, so the colour survives a change of gender.
        open(pantsPicker);
    } else if (child == facialHairColourPanel) {
        if (!female) open(facialHairPicker);
    } else if (child == skinPicker || child == hairPicker || child == facialHairPicker || child == shirtPicker ||
               child == pantsPicker) {
        const int32_t value = GumpAs<CHueControl>(child)->selectedValue;
        if (child == skinPicker) skinHue = value;
        if (child == hairPicker) hairHue = value;
        if (child == facialHairPicker) facialHairHue = value;
        if (child == shirtPicker) shirtHue = value;
        if (child == pantsPicker) pantsHue = value;
        RefreshPreview();
    } else if (child == hairSelector) {
        // At this moment numberValue is the id of the picked list entry, which HandleChildSelect
        // made equal to the table index. It has to be read before RefreshPreview, which overwrites
        // it with the graphic number.
        const int32_t id = int32_t(hairSelector->numberValue);
        // Male characters have their own upper limit, the same count that HandleChildSelect offers
        // them.
        hairIndex = std::clamp(id, 0, female ? kHairStyles - 1 : kMaleHairStyles - 1);
        hairGraphic = HairStyleTable[hairIndex].graphic;
        RefreshPreview();
    } else if (child == facialHairSelector) {
        facialHairIndex = std::clamp(int32_t(facialHairSelector->numberValue), 0, kFacialHairStyles - 1);
        facialHairGraphic = FacialHairTable[facialHairIndex].graphic;
        RefreshPreview();
    }
}

// Opens the drop-down list of the pressed selector. Any other child, or the facial hair selector
// of a female character, leaves `list` null and opens nothing.
void CCharCreationGump::HandleChildSelect(CGump* child) {
    CFramedListBoxControlGump* list = nullptr;
    if (child == hairSelector) {
        list = new CFramedListBoxControlGump(97, 154, 3000, 130, 30, this, 1, 902, 0);
        const int32_t n = female ? kHairStyles : kMaleHairStyles;
        for (int32_t i = 0; i < n; ++i) list->AddEntry(i, HairStyleTable[i].name);
        // The list writes to a control of this screen although it is added without a parent, so
        // the target has to be named.
        list->target = hairSelector;
    } else if (child == facialHairSelector && !female) {
        list = new CFramedListBoxControlGump(100, 199, 3000, 170, 30, this, 1, 902, 0);
        for (int32_t i = 0; i < kFacialHairStyles; ++i) list->AddEntry(i, FacialHairTable[i].name);
        list->target = facialHairSelector;
    }
    if (!list) return;
    list->visible = true;
    list->Redraw(-1);
    CGumpManager::AddGump(list, nullptr, 0);
    // The list takes over the mouse, and the pointer's present position is handed to it as a drag,
    // so it need not wait for the next movement to react.
    MouseManager::SetCapture(list);
    int32_t mx = 0, my = 0;
    MouseManager::GetPosition(mx, my);
    list->ScreenToGumpCoords(mx, my);
    list->HandleMouseDrag(mx, my);
}

// Switches every control that differs between the genders. The facial hair choice is kept while
// female, but it is neither drawn nor sent, so it returns with the next switch.
void CCharCreationGump::ToggleGender() {
    female = !female;
    maleButton->visible = !female;
    femaleButton->visible = female;
    facialHairSelector->visible = !female;
    facialHairLabel->visible = !female;
    facialHairColourPanel->visible = !female;
    pantsPanel->visible = !female;
    skirtPanel->visible = female;
    if (!female) {
        // The last hair style is not offered to male characters, so it falls back to style 0.
        if (hairIndex == kHairStyles - 1) {
            hairIndex = 0;
            hairGraphic = 0;
        }
        // These controls were hidden, so they are painted again before they are next seen.
        facialHairSelector->Redraw();
        facialHairColourPanel->Fill();
        facialHairLabel->Redraw();
    }
    RefreshPreview();
}

// Checks the name, stores it and moves on. Advanced players get the city map; for the others the
// map is made only to carry a random city, and the character is created at once.
void CCharCreationGump::AppearanceNext() {
    const char* name = nameField->GetText();
    if (std::strlen(name) < kMinimumNameLength) {
        visible = false;
        CGumpManager::MessageBox(kNameTooShortText, this, false, false, false);
        return;
    }
    visible = false;
    // CheckCharacterName returns the message to show, or null if the name is accepted.
    if (const char* refusal = CheckCharacterName(name)) {
        CGumpManager::MessageBox(refusal, this, false, false, false);
        return;
    }
    CAppCore::State& s = CAppCore::state();
    std::snprintf(s.characterName, sizeof s.characterName, "%s", name);
    // While a map exists, a second press must not open another or send a second request.
    if (g_map) return;
    auto* map = new CCaldMapGump(this, 5528);
    LoginScreenState().cityMap = true;
    ProfessionGump* profession = ProfessionGump::Current();
    // Set before the drawing below, because CityShown decides by it which cities appear. The map's
    // constructor has already drawn once without it, hence the second DrawMap.
    map->advanced = profession && profession->advanced;
    if (map->advanced) {
        CGumpManager::AddGump(map, nullptr, 0);
        map->DrawMap();
    } else {
        // This map is not handed to CGumpManager. It stays reachable through g_map, and
        // CloseCreationScreens deletes it.
        map->visible = false;
        map->selectedCity = RandomInt(9);
        CreateCharacter(map);
    }
    HiveEvents::Server()->PostEvent(4, "i", HiveEvents::GumpValue(map));
    AddMainMenuButtons(map, MenuRow::QuitOnly);
}

// An advanced profession screen is shown again with its settings. One with a ready-made profession
// is deleted and built anew, since SelectProfession removed its buttons and there would be nothing
// to press.
void CCharCreationGump::AppearanceBack() {
    if (ProfessionGump* p = ProfessionGump::Current()) {
        if (p->advanced)
            p->visible = true;
        else
            delete p;
    }
    if (!ProfessionGump::Current()) {
        auto* p = new ProfessionGump;
        CGumpManager::AddGump(p, nullptr, 0);
    }
    LoginScreenState().profession = true;
    visible = false;
}

// ================================================================================================
// The city map

CCaldMapGump* CCaldMapGump::Current() { return g_map; }

namespace {
void OnMapNext(CGump* g) {
    if (auto* m = GumpCast<CCaldMapGump>(g)) CreateCharacter(m);
}
void OnMapBack(CGump* g) {
    if (auto* m = GumpCast<CCaldMapGump>(g)) LeaveCityMap(m);
}
}  // namespace

CCaldMapGump::CCaldMapGump(CGump*, int32_t mapArt) : CGump(0, 0, nullptr, nullptr, 1, 640, 480) {
    nameTag = "map gump";
    artId = mapArt;
    g_map = this;
    frames[0] = AllocPixelBlock(width, height, "CityChoice frame0 pBMP");
    ClearPixelBlock(frames[0]);
    nextButton = PushButton(this, 610, 445, 5540, 5542, 5541, &OnMapNext, -1);
    backButton = PushButton(this, 586, 445, 5537, 5539, 5538, &OnMapBack, -1);
    ShowCityDescription();
    DrawMap();
}

CCaldMapGump::~CCaldMapGump() {
    if (g_map == this) g_map = nullptr;
    LoginScreenState().cityMap = false;
}

// Finds the city whose name lies under the point; the first match in table order wins. The area
// reaches one text height above and below labelY: with labelY 100 and a height of 16 it covers 84
// to 116. Cities not shown are passed over, so they cannot be picked.
int32_t CCaldMapGump::CityAt(int32_t px, int32_t py) const {
    for (int32_t i = 0; i < kMapCities; ++i) {
        if (!CityShown(i, advanced)) continue;
        int32_t w = 0, h = 0, top = 0;
        FontManager::GetStringExtent(3, MapCityTable[i].name, &w, &h, &top);
        const MapCity& c = MapCityTable[i];
        if (px >= c.labelX && px <= c.labelX + w && py >= c.labelY - h && py <= c.labelY + h) return i;
    }
    return -1;
}

// Paints the map art again on each call, which wipes the former bands and names; otherwise every
// redraw would darken the bands further. All bands are laid before the first name, so that a band
// cannot dim the name of a neighbouring city.
void CCaldMapGump::DrawMap() {
    uint16_t* block = frames[0];
    ArtInto(block, artId, 57, 49);
    ArtInto(block, 5536, 0, 4);
    const ScreenRect clip{0, 0, 640, 480};
    // The names lie on land and sea alike, where the sea's blue swallows their dark outline and
    // their light blue: each stands on a band of the map at half brightness.
    for (int32_t i = 0; i < kMapCities; ++i) {
        if (!CityShown(i, advanced)) continue;
        const MapCity& c = MapCityTable[i];
        int32_t w = 0, h = 0, top = 0;
        FontManager::GetStringExtent(3, c.name, &w, &h, &top);
        DarkenInto(block, ScreenRect{c.labelX - 4, c.labelY - 3, c.labelX + w + 4, c.labelY + h + 3});
    }
    for (int32_t i = 0; i < kMapCities; ++i) {
        if (!CityShown(i, advanced)) continue;
        const MapCity& c = MapCityTable[i];
        ArtInto(block, i == selectedCity ? 1210 : 1209, c.markerX, c.markerY);
        // Being selected outranks being hovered, so the chosen city keeps its hue under the
        // pointer.
        const int32_t hue = i == selectedCity ? 1153 : (i == hoveredCity ? 153 : 88);
        FontManager::DrawStringBufEllips(c.labelX, c.labelY, 3, hue, c.name, PixelBlockPixels(block),
                                         PixelBlockWidth(block), clip);
    }
}

// Without a selected city or a text for it, the method returns before the deletion and the present
// box stays.
void CCaldMapGump::ShowCityDescription() {
    if (selectedCity < 0) return;
    const std::u16string text = GetCityText(selectedCity);
    if (text.empty()) return;
    if (description && IsValid(description, "creation_gumps", __LINE__)) delete description;
    description = new HTMLBox(this, 0, 0x2002, 0, true);
    description->SetHTML(text.c_str(), 1);
    description->SetRect(452, 60, 173, 367);
}

void CCaldMapGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    DrawFrameZero(this, clip);
    for (CGump* c = firstChild; c != nullptr; c = c->nextSibling)
        if (c->visible) c->Draw(clip);
}

// Takes points beyond the 640 x 480 frame as well, up to 840 x 630.
bool CCaldMapGump::HitTest(int32_t px, int32_t py) {
    return visible && px >= 0 && py >= 0 && px < width + 200 && py < height + 150;
}

// Pressing the selected city again changes nothing, which spares rebuilding the description.
void CCaldMapGump::SelectAt(int32_t px, int32_t py) {
    const int32_t i = CityAt(px, py);
    if (i != -1 && i != selectedCity) {
        selectedCity = i;
        ShowCityDescription();
    }
}

void CCaldMapGump::HandleMouseMove(int32_t px, int32_t py) {
    MouseManager::SetCursor(MouseManager::kPlainPointer);
    hoveredCity = CityAt(px, py);
    DrawMap();
}

// Selects on the press and counts it for the double click. The first press sets clickState to 1
// and notes the time; a press that finds it still at 1 makes it 2, and OnLButtonUp then creates
// the character.
void CCaldMapGump::OnLButtonDown(int32_t px, int32_t py) {
    SelectAt(px, py);
    DrawMap();
    pressX = px;
    pressY = py;
    pressedFlag = true;
    idleCounter = 1;
    BringToFront(false);
    if (clickState == 1) {
        clickState = 2;
    } else {
        clickState = 1;
        pressTime = qxp::TickCount();
    }
}

void CCaldMapGump::HandleMouseIdle() {
    // The first press lapses here, not in the button handlers. If the button is still held at that
    // time, the press counts as a long one, and its release only resets the state.
    if (clickState == 1 && qxp::TickElapsed(qxp::TickCount(), pressTime) > GetDoubleClickTime()) {
        clickState = 0;
        if (pressedFlag) longPress = true;
    }
    if (!pressedFlag) return;
    // While the button is held, the selection is repeated on every second idle call: the press
    // sets the counter to 1, the first call selects and sets 0, the next one only raises it to 1
    // again.
    if (idleCounter == 1) {
        idleCounter = 0;
        SelectAt(pressX, pressY);
        DrawMap();
    } else {
        ++idleCounter;
    }
}

// Only the release of a second press creates the character. After a single short press clickState
// stays 1, waiting for another press or for HandleMouseIdle to end it.
void CCaldMapGump::OnLButtonUp(int32_t, int32_t) {
    pressedFlag = false;
    MouseManager::SetCapture(nullptr);
    if (longPress) {
        longPress = false;
        clickState = 0;
    } else if (clickState == 2) {
        clickState = 0;
        CreateCharacter(this);
    }
}

std::u16string GetCityText(int32_t city) {
    if (!LanguageManager::isStarted()) return {};
    LanguageSection* s =
        LanguageManager::loadSection("citytext", LanguageManager::getLanguageCode(), "citytext", false, false, false);
    if (s == nullptr) return {};
    std::vector<std::u16string> strings;
    for (int32_t i = 0; i < s->getStringCount(); ++i) {
        CWideString* w = s->getStr(i, true);
        // A missing string is stored as an empty one instead of being skipped, so that the later
        // strings keep their positions.
        strings.push_back(w && w->GetText() ? std::u16string(w->GetText()) : std::u16string());
    }
    return CityTextFromStrings(strings, city);
}

// Gathers the looks, the city and a free slot, records the new character in the application state
// and settings, and sends the request. Skills and attributes are not read from the profession
// screen but from CharCreationValues, so CopyValues must have run, as ProfessionNext ensures.
void CreateCharacter(CCaldMapGump* map) {
    CharCreationValuesT& v = CharCreationValues();
    if (CCharCreationGump* a = CCharCreationGump::Current()) {
        v.female = a->female ? 1 : 0;
        // The pickers count hues from 0 while the request counts from 1, so a picked value of 4 is
        // sent as 5.
        v.skinHue = static_cast<uint16_t>(a->skinHue + 1);
        v.hairStyle = static_cast<uint16_t>(a->hairGraphic);
        v.hairHue = static_cast<uint16_t>(a->hairHue + 1);
        v.facialHairStyle = a->female ? 0 : static_cast<uint16_t>(a->facialHairGraphic);
        v.facialHairHue = static_cast<uint16_t>(a->facialHairHue + 1);
        v.shirtHue = static_cast<uint16_t>(a->shirtHue + 1);
        v.pantsHue = static_cast<uint16_t>(a->pantsHue + 1);
    }
    v.city = StartingCityByte(map ? map->selectedCity : 0);

    // Collects the slots that the character list already uses; without a list none counts as
    // taken.
    std::vector<int32_t> taken;
    if (CLoginGump* list = CLoginGump::Current())
        for (int32_t i = 0; i < list->Slots().Count(); ++i) taken.push_back(list->Slots().At(i).serverIndex);
    const int32_t slot = LowestFreeSlot(taken);
    CAppCore::State& s = CAppCore::state();
    s.currentSlot = slot;
    // The new character speaks in the usual speech hue until the player picks another.
    s.speechHue = 690;
    s.emoteHue = 549;
    // A slot number outside the table must not be used as an index into the arrays below.
    if (slot >= 0 && slot < CAppCore::kCharacterSlots) {
        s.slotSpeechHues[slot] = s.speechHue;
        s.slotEmoteHues[slot] = s.emoteHue;
        CharacterSlots().names[slot] = std::string(s.characterName).substr(0, CharacterSlotValues::kTextLength);
    }
    char number[16];
    std::snprintf(number, sizeof number, "%d", slot);
    // One read and one write of the settings file for both values.
    saveConfigDirectives({{DirectiveId::PlayerName, s.characterName}, {DirectiveId::DefaultChar, number}});

    // Any earlier waiting box is removed first, so that only the one for this request remains.
    LoginScreens::DeleteWaitingBox();
    LoginScreens::OpenWaitingBox(kCreatingCharacterText, BoxOwner::None);
    UnicodeSetStyle(0);

    CreateCharacterValues request;
    request.name = s.characterName;
    // A new character takes the server's stored settings: the block tells the server so.
    CServerConfigFiles::SetWillUse(1);
    // Only the low byte of the profession id fits into this block. The call has to follow
    // SetWillUse, whose setting the block reports.
    CAppCore::MakeClientInformation(request.info.bytes, static_cast<uint8_t>(v.professionId & 0xFF));
    request.female = v.female;
    request.stats[0] = v.str;
    request.stats[1] = v.dex;
    request.stats[2] = v.intel;
    for (int i = 0; i < 3; ++i) {
        request.skillNumber[i] = v.skillIndex[i];
        request.skillValue[i] = v.skillValue[i];
    }
    request.skinHue = v.skinHue;
    request.hairStyle = v.hairStyle;
    request.hairHue = v.hairHue;
    request.facialHairStyle = v.facialHairStyle;
    request.facialHairHue = v.facialHairHue;
    request.serverIndex = static_cast<uint8_t>(ServerList().currentServerId & 0xFF);
    request.cityIndex = v.city;
    request.slot = static_cast<uint32_t>(slot);
    request.localAddress = GetLocalAddress();
    request.shirtHue = v.shirtHue;
    request.pantsHue = v.pantsHue;
    PacketBuffer msg;
    BuildCreateCharacter(msg, request);
    SendPacket(msg);
    Config().allowWindowResize = 1;
}

// Brings the appearance screen back and deletes the map. The map's destructor clears g_map, which
// lets AppearanceNext open a new map later.
void LeaveCityMap(CCaldMapGump* map) {
    if (CCharCreationGump* a = CCharCreationGump::Current()) a->visible = true;
    if (map && CGump::IsValid(map, "creation_gumps", __LINE__)) delete map;
}

// Starts with a fresh profession screen at the top level, but leaves an existing appearance screen
// alone, so ProfessionNext may show it again. Returns false, with nothing changed, before the gump
// manager has started.
bool OpenCreationScreens() {
    if (!CGumpManager::IsStarted()) return false;
    if (CLoginGump* list = CLoginGump::Current()) list->visible = false;
    if (ProfessionGump* old = ProfessionGump::Current()) delete old;
    auto* screen = new ProfessionGump;
    CGumpManager::AddGump(screen, nullptr, 0);
    LoginScreenState().profession = true;
    return true;
}

// Screens that are not open need no check, since deleting null does nothing. Each destructor
// clears its own entry, so a second call is harmless.
void CloseCreationScreens() {
    delete g_map;
    delete g_appearance;
    delete g_profession;
}

bool CreationUnderWay() {
    if (!g_profession && !g_appearance && !g_map) return false;
    // Back on the character list, the screens kept for the next New do not count.
    CLoginGump* list = CLoginGump::Current();
    return list == nullptr || !list->visible;
}
