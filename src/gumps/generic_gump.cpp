/*
 * Turns a layout text into a tree of elements, then lays out, paints and runs the dialog until it
 * is answered. The constructor parses each brace command into an element that Place links or
 * deletes, and Redraw then settles the size and the HTML boxes of the current page. Pixels come
 * later: Redraw only marks a painting as owed, and Block, GetPixels or Draw carries it out. Mouse
 * and key input goes down to the elements, which may flip the page, take the focus or close the
 * dialog. Since closing deletes the gump in the middle of a handler, the press and release loops
 * watch a shared alive flag.
 */
#include "gumps/generic_gump.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/hive_events.h"
#include "core/language_manager.h"
#include "core/qx_report.h"
#include "graphics/unicode_font.h"
#include "gumps/gump_event_value.h"
#include "gumps/gump_manager.h"
#include "graphics/gump_art.h"
#include "gumps/mouse_manager.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "world/art_table.h"
#include "graphics/skip_draw_handler.h"
#include "graphics/text_record.h"

namespace {

// Set by Place once an element is linked and cleared by the constructor before and after parsing,
// so it holds no pointer into a finished dialog that may be deleted later.
GenericGumpElement* g_lastCreated = nullptr;
// Shared by the generic gumps: a move to the point seen last is ignored, whichever of them saw it.
int32_t g_mouseX = -1, g_mouseY = -1;

// Positions are kept within a block's reach either way, sizes within one block: every sum
// the elements form stays far from 32-bit overflow, and the block never passes 2048 pixels.
int32_t Coord(int32_t v) { return std::clamp(v, -GenericGump::kMaxSide, GenericGump::kMaxSide); }
int32_t Side(int32_t v) { return std::clamp(v, 0, GenericGump::kMaxSide); }

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Signed decimal numbers separated by white space. A number missing from the end (or a word
// that is not one) reads 0; a number outside 32 bits makes the whole command void.
class Numbers {
public:
    // Keeps only a view, so the command text must outlive the reader.
    explicit Numbers(std::string_view s) : s_(s) {}

    // Skips white space, reads an optional sign and digits, and moves on only when a number was
    // found. "12 x 7" therefore gives 12, 0, 0: the reader stays at the x. Trouble with the range
    // is remembered in overflow(), which callers test once after their last read instead of after
    // each number.
    int32_t Next() {
        while (pos_ < s_.size() && IsWhite(s_[pos_])) ++pos_;
        size_t p = pos_;
        bool negative = false;
        if (p < s_.size() && (s_[p] == '-' || s_[p] == '+')) negative = s_[p++] == '-';
        if (p >= s_.size() || s_[p] < '0' || s_[p] > '9') return 0;  // stays here: later ones read 0 too
        int64_t v = 0;
        while (p < s_.size() && s_[p] >= '0' && s_[p] <= '9') {
            v = v * 10 + (s_[p++] - '0');
            // Holding the value at 4294967296 keeps the next multiplication by ten far inside 64
            // bits, however many digits follow. The digits are still consumed, so the next number
            // starts in the right place.
            if (v > int64_t(std::numeric_limits<uint32_t>::max()) + 1) overflow_ = true, v = 0x100000000LL;
        }
        pos_ = p;
        if (negative) v = -v;
        // Ids and hues may come as unsigned 32-bit numbers; they keep their bits.
        if (v < std::numeric_limits<int32_t>::min() || v > int64_t(std::numeric_limits<uint32_t>::max())) {
            // Catches what the loop lets through: 4294967296 exactly, and negatives below
            // -2147483648.
            overflow_ = true;
            return 0;
        }
        // The detour through unsigned keeps the bits: 4294967295 and -1 both come out as -1.
        return static_cast<int32_t>(static_cast<uint32_t>(v));
    }
    // A comma right after the last number (tile pictures carry "g,h").
    bool TakeComma() {
        // The comma must touch the number. "5,12" gives tile 5 with hue 12, while in "5 ,12" the
        // reader stands on the space and no hue is taken.
        if (pos_ < s_.size() && s_[pos_] == ',') {
            ++pos_;
            return true;
        }
        return false;
    }
    bool overflow() const { return overflow_; }

private:
    std::string_view s_;
    size_t pos_ = 0;
    bool overflow_ = false;
};

std::u16string TextAt(const std::vector<std::u16string>& texts, int32_t index) {
    // A bad index gives an empty text rather than voiding the command, so the element is still
    // made.
    if (index < 0 || size_t(index) >= texts.size()) return {};
    return texts[size_t(index)];
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Unlike the plain gump art size, an element's art size is held to the sides a generic gump
// allows, as every other size a server's description sets.
void SidedArtSize(int32_t art, int32_t& w, int32_t& h) {
    const GumpArtExtent s = GumpArtSize(art);
    w = Side(s.w);
    h = Side(s.h);
}

// Counts the element itself, so a group directly under the gump has depth 1. Place refuses
// children of a holder at depth kMaxGroupDepth, which also bounds the recursion of the tree walks
// here.
int32_t Depth(const GenericGumpElement* e) {
    int32_t d = 0;
    for (; e != nullptr; e = e->parent) ++d;
    return d;
}

void HideBoxes(GenericGumpElement* e) {
    // Walks the whole tree whatever page its elements are on, because the boxes to hide belong to
    // the page shown before. Redraw calls it ahead of ShowBoxes, which turns the wanted ones back
    // on.
    for (; e != nullptr; e = e->next) {
        if (e->IsHtml()) static_cast<GenericGumpHtmlElement*>(e)->ShowBox(false);
        HideBoxes(e->firstChild);
    }
}

// Shows the HTML boxes of the elements the page shows: those of its own elements and, through
// the groups it shows, of theirs (an HTML element's children are never shown).
void ShowBoxes(GenericGumpElement* e, int32_t page) {
    for (; e != nullptr; e = e->next) {
        if (!e->ShowsOn(page)) continue;
        if (e->IsHtml())
            static_cast<GenericGumpHtmlElement*>(e)->ShowBox(true);
        else
            ShowBoxes(e->firstChild, e->ownPage);
    }
}

// Parent first, then its children, then the next sibling. Siblings are looped over and only
// nesting recurses, so a long flat list costs no stack.
void Collect(GenericGumpElement* e, std::vector<GenericGumpElement*>& out) {
    for (; e != nullptr; e = e->next) {
        out.push_back(e);
        Collect(e->firstChild, out);
    }
}

// The far corner of what the shown elements draw, so the block is grown once per compose.
void Extent(GenericGumpElement* e, int32_t shownPage, int32_t& w, int32_t& h) {
    // Groups count only through their children, whose positions are taken as they stand with no
    // group offset added. HTML elements are left out because their box is a gump of its own. A
    // picture at x 100 that is 50 wide asks for a block 150 wide.
    for (; e != nullptr; e = e->next) {
        if (!e->ShowsOn(shownPage)) continue;
        if (e->kind == GenericGumpElement::kGroup) {
            Extent(e->firstChild, e->ownPage, w, h);
        } else if (!e->IsHtml()) {
            w = std::max(w, e->x + e->width);
            h = std::max(h, e->y + e->height);
        }
    }
}

}  // namespace

GenericGumpElement* LastCreatedGenericGumpElement() { return g_lastCreated; }
void ResetGenericGumpMousePoint() { g_mouseX = g_mouseY = -1; }

// ---------------------------------------------------------------------------------------------

GenericGump::GenericGump(int32_t px, int32_t py, std::string_view layout, const std::vector<std::u16string>& texts,
                         uint32_t s, uint32_t id)
    : serial(s), gumpId(id) {
    nameTag = "generic gump";
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    // Cleared first so that a tooltip command ahead of any element finds no target left by an
    // earlier dialog.
    g_lastCreated = nullptr;
    Parse(layout, texts);
    g_lastCreated = nullptr;
    // The frame table must exist before Redraw, which returns at once without one.
    AllocFrameTable(1);
    // The block is made when the dialog is first painted (see Redraw).
    frames[0] = nullptr;
    width = height = stride = 1;
    Redraw();
    CGumpManager::AddGump(this, nullptr, 1);
    HiveEvents::Server()->PostEvent(51, "is", HiveEvents::GumpValue(this), "");
}

GenericGump::~GenericGump() {
    *alive_ = false;
    // The base destructor forgets the focus without a commit: nothing is redrawn on the way out.
    pressed = focused = nullptr;
    // Each root element takes its children (and an HTML element its box) with it.
    while (root != nullptr) {
        // The root moves on before the delete, so the list never starts with a freed element.
        GenericGumpElement* e = root;
        root = e->next;
        delete e;
    }
}

// ---- parsing --------------------------------------------------------------------------------

void GenericGump::Parse(std::string_view layout, const std::vector<std::u16string>& texts) {
    // Elements ahead of the first page command get page 0 and so show on every page. The dialog
    // itself opens on page 1.
    parsePage_ = 0;
    parseGroup_ = 0;
    size_t pos = 0;
    while (pos < layout.size()) {
        const size_t open = layout.find('{', pos);
        // Text outside braces is skipped, and a second opening brace inside a command does not
        // start a new one.
        if (open == std::string_view::npos) break;
        size_t start = open + 1;
        while (start < layout.size() && IsWhite(layout[start])) ++start;
        size_t close = layout.find('}', start);
        // An unclosed last command runs to the end of the text. The position set below then passes
        // the end and stops the loop.
        if (close == std::string_view::npos) close = layout.size();
        // The command buffer holds 1023 characters and its terminator; the rest is cut.
        size_t end = std::min(close, start + kCommandBuffer - 1);
        while (end > start && IsWhite(layout[end - 1])) --end;
        ParseCommand(layout.substr(start, end - start), texts);
        pos = close + 1;
    }
}

// Splits off the lower-cased keyword, reads the numbers in the order that keyword expects and
// hands the new element to Place. An unknown keyword does nothing. Branches test for overflow
// before they create anything, since an element belongs to nobody until Place takes it.
void GenericGump::ParseCommand(std::string_view command, const std::vector<std::u16string>& texts) {
    size_t k = 0;
    while (k < command.size() && command[k] == ' ') ++k;
    const size_t wordEnd = std::min(command.find(' ', k), command.size());
    std::string keyword(command.substr(k, wordEnd - k));
    for (char& c : keyword)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    const std::string_view args = wordEnd < command.size() ? command.substr(wordEnd + 1) : std::string_view{};
    Numbers n(args);

    using E = GenericGumpElement;
    auto make = [&](E::Kind kind, int32_t ex, int32_t ey, int32_t w, int32_t h, const char16_t* t = nullptr) {
        auto* e = new E(kind, t);
        e->x = Coord(ex);
        e->y = Coord(ey);
        e->width = Side(w);
        e->height = Side(h);
        return e;
    };

    if (keyword == "page") {
        const int32_t v = n.Next();
        // Affects only the elements that follow; a number out of range leaves the page as it was.
        if (!n.overflow()) parsePage_ = v;
    } else if (keyword == "nodispose") {
        // This flag is what IsClosable reports. The two below act elsewhere: movable is tested
        // when dragging, closable on a right click.
        disposable = false;
    } else if (keyword == "nomove") {
        movable = false;
    } else if (keyword == "noclose") {
        closable = false;
    } else if (keyword == "group") {
        const int32_t v = n.Next();
        if (n.overflow()) return;
        // The new group goes into the group that was current before it, so its number has to be
        // saved before it is replaced. After "group 1" and "group 2", group 2 is a child of group
        // 1 and later elements go into group 2. After "group 0" they go to the root again.
        const int32_t previous = parseGroup_;
        parseGroup_ = v;
        auto* e = new E(E::kGroup, nullptr);
        e->group = v;
        Place(e, previous);
    } else if (keyword == "gumppic") {
        // Split into words because the part after the three numbers is made of name=value pairs in
        // any order. Words without an equals sign are passed over, and of a repeated name the last
        // one counts.
        std::vector<std::string_view> words;
        for (size_t p = 0; p < args.size();) {
            const size_t q = std::min(args.find(' ', p), args.size());
            if (q > p) words.push_back(args.substr(p, q - p));
            p = q + 1;
        }
        if (words.size() < 3) return;
        int32_t v[3];
        for (int i = 0; i < 3; ++i) {
            Numbers w(words[size_t(i)]);
            v[i] = w.Next();
            if (w.overflow()) return;
        }
        int32_t pictureHue = 0;
        bool virtue = false;
        for (size_t i = 3; i < words.size(); ++i) {
            const size_t eq = words[i].find('=');
            if (eq == std::string_view::npos) continue;
            const std::string_view key = words[i].substr(0, eq), value = words[i].substr(eq + 1);
            if (key == "hue") {
                Numbers h(value);
                pictureHue = h.Next();
                if (h.overflow()) return;
            } else if (key == "class") {
                virtue = EqualsNoCase(value, "VirtueGumpItem");
            }
        }
        // Built by hand because make only creates plain elements; position and size are limited
        // here in the same way.
        E* e = virtue ? new VirtueGumpItem() : new E(E::kPicture, nullptr);
        int32_t w = 0, h = 0;
        SidedArtSize(v[2], w, h);
        e->x = Coord(v[0]);
        e->y = Coord(v[1]);
        e->width = w;
        e->height = h;
        e->value1 = v[2];
        e->hue = pictureHue;
        e->owner = this;
        Place(e, parseGroup_);
    } else if (keyword == "tilepic" || keyword == "tilepichue") {
        // Declarators of one declaration are evaluated from left to right, so these reads follow
        // the order of the layout. The same numbers read as arguments of one call would have no
        // fixed order.
        const int32_t ex = n.Next(), ey = n.Next();
        int32_t g = n.Next();
        int32_t h = 0;
        if (keyword == "tilepichue")
            h = n.Next();
        else if (n.TakeComma())
            h = n.Next();
        if (n.overflow()) return;
        // With the tile number below 0xC000, adding 0x4000 gives at most 0xFFFF and fits the
        // 16-bit id. Numbers outside this range skip the table.
        if (const ArtTable* art = GetArtTable(ArtTableId::Art); art != nullptr && g >= 0 && g < 0x10000 - 0x4000) {
            const uint16_t id = uint16_t(0x4000 + g);
            if (art->Has(id)) {
                g = int32_t(art->Remap(id, 0)) - 0x4000;
                // The hue is looked up with the id from the layout, not the remapped one, and only
                // where tilepic gave no hue of its own. An explicit 0 in tilepichue stays 0.
                if (keyword == "tilepic" && h == 0) h = art->GetHue(id);
            }
        }
        int32_t w = 0, ht = 0;
        // Tested again because remapping may have moved the number out of range. Without an image
        // the element is still placed, with no size.
        if (g >= 0 && g < 0x10000 - 0x4000)
            if (const RleImage* image = GetArtImage(0x4000 + g)) w = image->Width(), ht = image->Height();
        E* e = make(E::kTilePicture, ex, ey, w, ht);
        e->value1 = g;
        e->hue = h;
        e->owner = this;
        Place(e, parseGroup_);
    } else if (keyword == "text") {
        const int32_t ex = n.Next(), ey = n.Next(), textHue = n.Next(), index = n.Next();
        if (n.overflow()) return;
        const std::u16string t = TextAt(texts, index);
        int32_t w = 0, h = 0, third = 0;
        // Only the width is used; the height is one line of the font. While the fonts are not
        // loaded the width stays 0, and the element is 2 pixels wide.
        if (UnicodeFontsLoaded()) UnicodeCalcInfo(t.c_str(), &w, &h, &third);
        E* e = make(E::kText, ex, ey, w + 2, kUnicodeLineHeight + 2, t.c_str());
        e->value1 = textHue;
        Place(e, parseGroup_);
    } else if (keyword == "croppedtext" || keyword == "textentry") {
        const bool entry = keyword == "textentry";
        const int32_t ex = n.Next(), ey = n.Next(), w = n.Next(), h = n.Next(), textHue = n.Next();
        // An entry carries one more number than a cropped text, and it stands before the text
        // index, so it must be read first.
        const int32_t entryId = entry ? n.Next() : 0;
        const int32_t index = n.Next();
        if (n.overflow()) return;
        const std::u16string t = TextAt(texts, index);
        // Limited before the 2 is added, so the sum cannot overflow: a width of 2147483647 becomes
        // 2048, then 2050, and make brings it back to 2048.
        E* e = make(entry ? E::kTextEntry : E::kCroppedText, ex, ey, int32_t(int64_t(Side(w)) + 2),
                    int32_t(int64_t(Side(h)) + 2), t.c_str());
        e->value1 = textHue;
        e->id = entryId;
        Place(e, parseGroup_);
    } else if (keyword == "radio" || keyword == "checkbox") {
        const int32_t ex = n.Next(), ey = n.Next(), off = n.Next(), on = n.Next(), st = n.Next(), sw = n.Next();
        if (n.overflow()) return;
        int32_t w = 0, h = 0;
        // The unchecked art sets the size, and the checked art does not change it.
        SidedArtSize(off, w, h);
        E* e = make(keyword == "radio" ? E::kRadio : E::kCheckBox, ex, ey, w, h);
        e->value1 = off;
        e->value2 = on;
        e->parameter = st;
        e->state = st != 0 ? 1 : 0;
        e->id = sw;
        e->owner = this;
        Place(e, parseGroup_);
    } else if (keyword == "button") {
        const int32_t ex = n.Next(), ey = n.Next(), normal = n.Next(), down = n.Next(), reply = n.Next(),
                      target = n.Next(), buttonId = n.Next();
        if (n.overflow()) return;
        int32_t w = 0, h = 0;
        SidedArtSize(normal, w, h);
        E* e = make(E::kButton, ex, ey, w, h);
        e->value1 = normal;
        e->value2 = down;
        // The two bits are independent, so one button can both reply and name a page.
        e->flags = (reply != 0 ? E::kReplyBit : 0) | (target != 0 ? E::kPageBit : 0);
        e->parameter = target;
        e->id = buttonId;
        e->owner = this;
        Place(e, parseGroup_);
    } else if (keyword == "resizepic" || keyword == "gumppictiled") {
        const bool frame = keyword == "resizepic";
        const int32_t ex = n.Next(), ey = n.Next();
        // A resizepic gives its art before the size and a gumppictiled after it, hence the two
        // places where it is read.
        int32_t art = frame ? n.Next() : 0;
        const int32_t w = n.Next(), h = n.Next();
        if (!frame) art = n.Next();
        if (n.overflow()) return;
        E* e = make(frame ? E::kFrame : E::kTiledPicture, ex, ey, w, h);
        e->value1 = art;
        Place(e, parseGroup_);
    } else if (keyword == "checkertrans") {
        const int32_t ex = n.Next(), ey = n.Next(), w = n.Next(), h = n.Next();
        if (n.overflow()) return;
        Place(make(E::kChecker, ex, ey, w, h), parseGroup_);
    } else if (keyword == "htmlgump" || keyword == "xmfhtmlgump" || keyword == "xmfhtmlgumpcolor") {
        const int32_t ex = n.Next(), ey = n.Next(), w = n.Next(), h = n.Next(), source = n.Next(),
                      background = n.Next(), scrollBar = n.Next();
        const int32_t colour = keyword == "xmfhtmlgumpcolor" ? n.Next() : 0;
        if (n.overflow()) return;
        std::u16string t;
        if (keyword == "htmlgump") {
            t = TextAt(texts, source);
        } else {
            // Here the source number names a localized string, while htmlgump takes it as an index
            // into the dialog's own texts. A missing string leaves the text empty.
            CWideString localized = LanguageManager::GetClilocString(source, 0, 1);
            if (localized.GetText() != nullptr) t = localized.GetText();
            if (t.size() > 2047) t.resize(2047);
        }
        auto* e = new GenericGumpHtmlElement(this, t.c_str(), Coord(ex), Coord(ey), Side(w), Side(h), colour,
                                             background != 0, scrollBar != 0);
        Place(e, parseGroup_);
    } else if (keyword == "tooltip") {
        const int32_t v = n.Next();
        if (n.overflow()) return;
        if (g_lastCreated != nullptr) g_lastCreated->tooltip = v;
    }
}

// Takes over the element: it is either linked into the tree or deleted, so callers must not use it
// afterwards without checking the result. The holding group is looked up first, then the element
// count and the depth are tested, and nothing is linked until all of these pass.
bool GenericGump::Place(GenericGumpElement* e, int32_t inGroup) {
    e->page = parsePage_;
    if (e->kind != GenericGumpElement::kGroup) e->group = parseGroup_;
    GenericGumpElement* holder = nullptr;
    if (inGroup != 0) {
        holder = FindGroup(inGroup);
        if (holder == nullptr) {
            delete e;
            return false;
        }
    }
    if (elementCount_ >= kMaxElements) {
        if (!reportedElements_)
            QXReport::warning("GenericGump: more than %d elements in gump 0x%X; the rest are dropped\n", kMaxElements,
                              gumpId);
        reportedElements_ = true;
        delete e;
        return false;
    }
    if (holder != nullptr && Depth(holder) >= kMaxGroupDepth) {
        if (!reportedDepth_)
            QXReport::warning("GenericGump: groups nested deeper than %d in gump 0x%X; the rest are dropped\n",
                              kMaxGroupDepth, gumpId);
        reportedDepth_ = true;
        delete e;
        return false;
    }
    if (holder != nullptr) {
        holder->AppendChild(e);
    } else if (root == nullptr) {
        root = e;
    } else {
        // Appending keeps the layout order, which is the order of painting, of hit tests and of
        // the reply.
        GenericGumpElement* last = root;
        while (last->next != nullptr) last = last->next;
        last->next = e;
    }
    ++elementCount_;
    g_lastCreated = e;
    return true;
}

GenericGumpElement* GenericGump::FindGroup(int32_t groupNumber) {
    for (GenericGumpElement* e = root; e != nullptr; e = e->next) {
        // Compares the number and not the kind. The group element is still met first, because its
        // members carry the same number but sit below it. Number 0 is never looked for here, as
        // Place takes it to mean the root.
        if (e->group == groupNumber) return e;
        if (GenericGumpElement* found = e->FindGroup(groupNumber)) return found;
    }
    return nullptr;
}

std::vector<GenericGumpElement*> GenericGump::AllElements() const {
    std::vector<GenericGumpElement*> out;
    Collect(root, out);
    return out;
}

// ---- composing ------------------------------------------------------------------------------

void GenericGump::Redraw() {
    redrawOwed = false;
    if (frames == nullptr) return;
    // What the page shows is settled now (its size, and which HTML boxes are shown, as the
    // pointer and the manager read them); its pixels are painted when next drawn or read, so
    // a press, its release and a key in one frame paint the dialog once.
    HideBoxes(root);
    ShowBoxes(root, currentPage);
    // Starting from 1 gives a page without drawn elements a valid size.
    int32_t w = 1, h = 1;
    Extent(root, currentPage, w, h);
    const int32_t needW = std::clamp(w, 1, kMaxSide), needH = std::clamp(h, 1, kMaxSide);
    uint16_t* block = frames[0];
    if (block != nullptr && PixelBlockWidth(block) == needW && PixelBlockHeight(block) == needH) {
        // A block of the size the page needs is cleared and drawn again rather than made anew
        // (a dialog can be 2048 pixels square), when it is painted.
        width = stride = needW;
        height = needH;
    } else {
        // The block of the new size is made when the page is first painted: a dialog that
        // closes (or lays out again) before it is drawn never clears pixels it would not show.
        FreePixelBlock(frames[0], "generic frame");
        frames[0] = nullptr;
        // GrowFrame only enlarges while there is no block, so the size must start small again.
        // Otherwise a page needing 200 pixels after one of 400 would stay 400 wide.
        width = height = stride = 1;
        ink_ = ScreenRect{};
    }
    GrowFrame(w, h);
    paintOwed_ = true;
}

void GenericGump::Paint() {
    // Lowered before the elements draw, so a call to Block during the painting returns the block
    // instead of painting again.
    paintOwed_ = false;
    if (frames == nullptr) return;
    if (frames[0] == nullptr) {
        frames[0] = AllocPixelBlock(width, height, "generic frame");
        ink_ = ScreenRect{};
    }
    uint16_t* block = frames[0];
    // If the allocation failed nothing is drawn, and the next try comes only with the next Redraw.
    if (block == nullptr) return;
    const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
    // Only where the last painting reached needs clearing: the rest is still zero.
    if (textrec::On()) textrec::ForgetTarget(PixelBlockPixels(block), size_t(bw) * size_t(bh));
    const ScreenRect ink = ink_.Intersect(ScreenRect{0, 0, bw, bh});
    if (!ink.IsEmpty()) {
        uint16_t* px = PixelBlockPixels(block);
        // Ink over the full width lies in one run of memory and is cleared in one go; otherwise
        // each row is cleared by itself.
        if (ink.left == 0 && ink.right == bw)
            std::memset(px + size_t(ink.top) * size_t(bw), 0, size_t(ink.Height()) * size_t(bw) * sizeof(uint16_t));
        else
            for (int32_t row = ink.top; row < ink.bottom; ++row)
                std::memset(px + size_t(row) * size_t(bw) + size_t(ink.left), 0,
                            size_t(ink.Width()) * sizeof(uint16_t));
    }
    // Emptied before drawing, because the elements report their reach again as they draw.
    ink_ = ScreenRect{};
    for (GenericGumpElement* e = root; e != nullptr; e = e->next)
        if (e->ShowsOn(currentPage) && !e->IsHtml()) e->Draw(this);
}

uint16_t* GenericGump::Block() {
    if (paintOwed_) Paint();
    return frames ? frames[0] : nullptr;
}

uint16_t* GenericGump::GetPixels() {
    if (paintOwed_) Paint();
    return CGump::GetPixels();
}

void GenericGump::Draw(const ScreenRect& clip) {
    if (paintOwed_) Paint();
    CGump::Draw(clip);
}

// Never shrinks the block. When it has to grow, the old block is freed, so pixel pointers taken
// before the call are stale afterwards.
void GenericGump::GrowFrame(int32_t w, int32_t h) {
    if (frames == nullptr) return;
    if (frames[0] == nullptr) {
        // No block yet (see Redraw): only the size it will be made with grows.
        width = stride = std::clamp(std::max(width, w), 1, kMaxSide);
        height = std::clamp(std::max(height, h), 1, kMaxSide);
        return;
    }
    const int32_t oldW = PixelBlockWidth(frames[0]), oldH = PixelBlockHeight(frames[0]);
    const int32_t newW = std::clamp(std::max(oldW, w), 1, kMaxSide);
    const int32_t newH = std::clamp(std::max(oldH, h), 1, kMaxSide);
    if (newW == oldW && newH == oldH) return;
    uint16_t* grown = AllocPixelBlock(newW, newH, "generic frame");
    // On failure the old block and its size stay in use together.
    if (grown == nullptr) return;
    // The new block comes zeroed: only what was drawn needs copying, where it was.
    const ScreenRect ink = ink_.Intersect(ScreenRect{0, 0, oldW, oldH});
    const uint16_t* src = PixelBlockPixels(frames[0]);
    uint16_t* dst = PixelBlockPixels(grown);
    if (!ink.IsEmpty())
        for (int32_t row = ink.top; row < ink.bottom; ++row)
            std::memcpy(dst + size_t(row) * size_t(newW) + size_t(ink.left),
                        src + size_t(row) * size_t(oldW) + size_t(ink.left), size_t(ink.Width()) * 2);
    FreePixelBlock(frames[0], "generic frame");
    frames[0] = grown;
    width = stride = newW;
    height = newH;
}

void GenericGump::AddInk(const ScreenRect& reach) {
    if (frames == nullptr || frames[0] == nullptr) return;
    const ScreenRect r = reach.Intersect(ScreenRect{0, 0, PixelBlockWidth(frames[0]), PixelBlockHeight(frames[0])});
    if (r.IsEmpty()) return;
    // An empty area has to be replaced, not merged: its zero corner would stretch the union to the
    // top left of the block.
    if (ink_.IsEmpty()) {
        ink_ = r;
        return;
    }
    // Keeps one bounding box: areas (0,0)-(10,10) and (50,50)-(60,60) give (0,0)-(60,60),
    // including the untouched pixels between.
    ink_ = ScreenRect{std::min(ink_.left, r.left), std::min(ink_.top, r.top), std::max(ink_.right, r.right),
                      std::max(ink_.bottom, r.bottom)};
}

GenericGumpElement* GenericGump::AddHoverText(const char16_t* t) {
    auto* e = new GenericGumpElement(GenericGumpElement::kText, t);
    // Page 0 keeps the text visible when the page changes. It is appended at the end of the root
    // list, so it is painted after the elements already there; the tree owns it and the caller
    // gets a plain pointer.
    e->page = 0;
    e->group = 0;
    e->value1 = -1;
    PlaceHoverText(e);
    if (root == nullptr) {
        root = e;
    } else {
        GenericGumpElement* last = root;
        while (last->next != nullptr) last = last->next;
        last->next = e;
    }
    ++elementCount_;
    return e;
}

void GenericGump::PlaceHoverText(GenericGumpElement* e) {
    const int32_t textWidth = UnicodeFontsLoaded() ? UnicodeStringWidth(e->text.c_str()) : 0;
    e->width = Side(textWidth + 8);
    e->height = kUnicodeLineHeight + 4;
    // A text 92 pixels wide gets a box of 100 and starts at 155 - 50 = 105.
    e->x = 155 - e->width / 2;
    e->y = 165 - e->height / 2;
}

// ---- the reply ------------------------------------------------------------------------------

bool GenericGump::BuildReply(int32_t buttonId, PacketBuffer& msg) const {
    std::vector<uint32_t> switches;
    std::vector<const GenericGumpElement*> entries;
    for (const GenericGumpElement* e = root; e != nullptr; e = e->next) {
        e->CollectSwitches(switches);
        e->CollectEntries(entries);
    }
    // The fixed part is 23 bytes: 3 at the head, four double words and the count of entries. With
    // two switches this is 31, and an entry of five characters adds 4 + 10 to make 45.
    size_t length = 3 + 4 + 4 + 4 + 4 + 4 * switches.size() + 4;
    size_t fit = 0;
    for (const GenericGumpElement* e : entries) {
        const size_t n = std::min(e->text.size(), size_t(GenericGumpElement::kMaxEntryLength));
        // Stops at the first entry that does not fit, even if a shorter one follows, so what is
        // sent is an unbroken run from the start. The count written later must be this number and
        // not the size of the list.
        if (length + 4 + 2 * n > kMaxMessageLength) break;
        length += 4 + 2 * n;
        ++fit;
    }
    if (fit < entries.size())
        QXReport::warning("GenericGump::SendReply: %zu of %zu text entries pass the message length; dropped\n",
                          entries.size() - fit, entries.size());
    PacketBegin(msg, 0xB1);
    PacketWriteDword(msg, serial);
    PacketWriteDword(msg, gumpId);
    PacketWriteDword(msg, uint32_t(buttonId));
    PacketWriteDword(msg, uint32_t(switches.size()));
    for (uint32_t s : switches) PacketWriteDword(msg, s);
    PacketWriteDword(msg, uint32_t(fit));
    for (size_t i = 0; i < fit; ++i) {
        const GenericGumpElement* e = entries[i];
        const size_t n = std::min(e->text.size(), size_t(GenericGumpElement::kMaxEntryLength));
        PacketWriteWord(msg, uint32_t(e->id));
        PacketWriteWord(msg, uint32_t(n));
        PacketWriteUnicodeBE(msg, e->text.c_str(), n);
    }
    // Switches are not trimmed to the message length, so a list too long for the buffer shows up
    // here and SendReply then sends nothing.
    return !msg.overflowed();
}

void GenericGump::SendReply(int32_t buttonId) {
    // Without a game connection the message is lost in SendPacket.
    if (serial == 0) return;
    PacketBuffer msg;
    if (BuildReply(buttonId, msg)) SendPacket(msg);
}

// Ignores the call when the id is that of another dialog. Otherwise the gump is gone on return,
// and the reply must come before the delete because it is read from the elements.
void GenericGump::CloseWithButton(int32_t id, int32_t buttonId) {
    if (uint32_t(id) != gumpId) return;
    SendReply(buttonId);
    delete this;
}

void GenericGump::ReleaseTextFocus() {
    if (focused == nullptr) return;
    // The editing mark has to go before the redraw, or the entry would be painted as still being
    // edited. During a press the redraw is left to the end of OnLButtonDown.
    focused->state = 0;
    if (holdRedraw)
        redrawOwed = true;
    else
        Redraw();
    focused = nullptr;
}

// ---- mouse and keys -------------------------------------------------------------------------

CGump* GenericGump::GetGumpAt(int32_t px, int32_t py, CGump* exclude) {
    // The block is a rectangle with empty areas. If the base class picks this gump but no shown
    // element is under the point, the result is null; any other gump it found is passed on
    // unchanged.
    CGump* g = CGump::GetGumpAt(px, py, exclude);
    if (g == this && !HitTest(px, py)) return nullptr;
    return g;
}

bool GenericGump::HitTest(int32_t px, int32_t py) {
    for (GenericGumpElement* e = root; e != nullptr; e = e->next)
        if (e->ShowsOn(currentPage) && e->HitTest(px, py) != nullptr) return true;
    return false;
}

void GenericGump::OnLButtonDown(int32_t px, int32_t py) {
    holdRedraw = true;
    BringToFront(false);
    mouseDown = true;
    pressedX = px;
    pressedY = py;
    // A copy of the shared pointer, because the flag must still be readable after the gump and its
    // own member are destroyed.
    const std::shared_ptr<bool> alive = alive_;
    // The page is fixed for the whole loop, so when an element flips it, those of the new page do
    // not receive the same press.
    const int32_t page = currentPage;
    for (GenericGumpElement* e = root; e != nullptr; e = e->next) {
        if (!e->ShowsOn(page)) continue;
        GenericGumpElement* hit = e->HitTest(px, py);
        if (hit == nullptr) continue;
        const bool stop = hit->OnMouseDown(px, py, this) == 0;
        // From here on no member may be touched, not even holdRedraw, since the object no longer
        // exists.
        if (!*alive) return;  // the element closed the dialog
        if (stop) break;
    }
    holdRedraw = false;
    if (redrawOwed) Redraw();
}

void GenericGump::OnLButtonUp(int32_t px, int32_t py) {
    mouseDown = false;
    const std::shared_ptr<bool> alive = alive_;
    const int32_t page = currentPage;
    for (GenericGumpElement* e = root; e != nullptr; e = e->next) {
        if (!e->ShowsOn(page)) continue;
        // Finds the element by the point of the press, not of the release, so the one that got the
        // press also gets the release. The release point is passed along for it to judge.
        GenericGumpElement* hit = e->HitTest(pressedX, pressedY);
        if (hit == nullptr) continue;
        const bool stop = hit->OnMouseUp(px, py, this) == 0;
        if (!*alive) return;  // a reply button closed the dialog
        if (stop) break;
    }
    // Cleared only after the loop, so elements can still see during the release which one was
    // pressed.
    pressed = nullptr;
    MouseManager::SetCapture(nullptr);
}

void GenericGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    if (!closable) return;
    // Button 0 answers for a dialog closed without pressing a button. The delete comes last, as
    // nothing may use the gump after it.
    SendReply(0);
    delete this;
}

void GenericGump::HandleMouseDrag(int32_t px, int32_t py) {
    // A press that an element has claimed does not drag the dialog.
    if (!movable || !mouseDown || pressed != nullptr) return;
    // The step is the distance from the press point: pressed at x 30 and now at 42 moves the
    // dialog by 12.
    MoveBy(px - pressedX, py - pressedY, true, true);
}

void GenericGump::HandleMouseMove(int32_t px, int32_t py) {
    if (px == g_mouseX && py == g_mouseY) return;
    MouseManager::SetCursor(17);
    g_mouseX = px;
    g_mouseY = py;
    // Remembers what was hit so that the rest can be sent (-1, -1) below. That second pass runs
    // over a copy of the element list, so a hover handler that adds an element does not disturb
    // it.
    std::vector<GenericGumpElement*> under;
    for (GenericGumpElement* e = root; e != nullptr; e = e->next) {
        if (!e->ShowsOn(currentPage)) continue;
        if (GenericGumpElement* hit = e->HitTest(px, py)) {
            hit->HandleMouseMove(px, py);
            under.push_back(hit);
        }
    }
    // Every other element ends its hover, inside groups too (a hover text must not outlive
    // the pointer leaving a grouped picture).
    for (GenericGumpElement* e : AllElements())
        if (std::find(under.begin(), under.end(), e) == under.end()) e->HandleMouseMove(-1, -1);
}

void GenericGump::HandleKey(uint32_t key) {
    if (focused != nullptr) focused->HandleKey(key, this);
}

void GenericGump::GetTooltipText(CWideString& result, int32_t sx, int32_t sy) {
    // Emptied first, so that each early return leaves no text.
    result = CWideString();
    int32_t px = sx, py = sy;
    ScreenToGumpCoords(px, py);
    for (GenericGumpElement* e = root; e != nullptr; e = e->next) {
        if (!e->ShowsOn(currentPage)) continue;
        GenericGumpElement* hit = e->HitTest(px, py);
        // An element without a tooltip does not block the search, and one further on in the list
        // may still answer.
        if (hit == nullptr || hit->tooltip == GenericGumpElement::kNoTooltip) continue;
        // A tooltip of -1 ends the search with an empty text, unlike kNoTooltip, which lets it go
        // on.
        if (hit->tooltip == -1) return;
        if (const CWideString* t = GetGumpText(hit->tooltip)) result = *t;
        return;
    }
}
