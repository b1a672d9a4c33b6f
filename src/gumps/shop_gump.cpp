/*
 * Shows a vendor's goods in one gump and the player's chosen quantities in a second, the bill, and
 * sends the trade once the bill is signed. The shop creates the bill and holds the shopping list;
 * the bill reads that list through its shop pointer and hands quantity changes back to the shop,
 * which limits them and then has the bill total and repaint itself. Buying reads its rows live
 * from two containers worn by the vendor and remembers positions by serial, while selling works on
 * a fixed vector of offers and remembers indexes. Deleting either gump deletes the other.
 */
#include "gumps/shop_gump.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gumps/text_manager.h"
#include "core/app.h"
#include "core/language_manager.h"
#include "core/main_window_ops.h"
#include "core/qx_report.h"
#include "core/wide_string.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/pixel_format.h"
#include "graphics/skip_draw_handler.h"
#include "graphics/span_ops.h"
#include "gumps/container_gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_host.h"
#include "gumps/html_box.h"
#include "gumps/html_document.h"
#include "gumps/mouse_manager.h"
#include "net/client_builders.h"
#include "net/packet_buffer.h"
#include "platform/clock.h"
#include "world/item_property_cache.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/tile_data.h"
#include "gumps/upper_windows.h"
#include "gumps/window_handles.h"
#include "world/targeting.h"

namespace {

constexpr uint16_t kNoticeFont = 3;

constexpr int32_t kNumberFont = 9;
constexpr int32_t kSignatureFont = 5;
constexpr uint16_t kSelectedHue = 33;
constexpr uint16_t kNumberHue = 543;
constexpr uint16_t kTotalHue = 902;
constexpr int32_t kSelectedColour = 0x4800;
constexpr int32_t kRowColour = 0x34E4;
constexpr int32_t kBoxFlags = 0x86;  // read-only, no scroll bar, no frame
// Both the measuring in TextHeight and the box placed by the shop's RedrawList use this width; if
// they differed, text would wrap to another height than the row reserved for it.
constexpr int32_t kRowTextWidth = 110;
// Least height a row takes, and the height assumed for a row without art.
constexpr int32_t kMinRow = 44;
// Height reserved for the strip between two rows. Drawing and RowAt both add it, so the rows stay
// under the mouse where they are seen.
constexpr int32_t kSeparator = 18;
// Bill lines have one fixed height, unlike shop rows, so LineAt can find a line by division and
// the line buttons can be placed by multiplication.
constexpr int32_t kLineHeight = 35;
constexpr int32_t kSignatureMax = 124;
// Pixels of the signature revealed by each Update. A name at the full width of 124 takes 21
// updates, since 20 steps reach only 120.
constexpr int32_t kSignatureStep = 6;
// Fixed place of the bill relative to the shop. The two are separate top-level gumps, so each drag
// handler restores this distance by hand.
constexpr int32_t kBillOffsetX = 170;
constexpr int32_t kBillOffsetY = 214;

// The row texts are shown by the gump's rows; the boxes never take the mouse themselves.
class RowTextBox : public HTMLBox {
public:
    // Starts hidden with a blank text; the owner's RedrawList gives the box its place and text and
    // makes it visible when a row needs it.
    explicit RowTextBox(CGump* owner) : HTMLBox(owner, 0, kBoxFlags, 0, true) {
        visible = false;
        SetHTML(u" ", 0x7FFF);
    }
    bool HitTest(int32_t, int32_t) override { return false; }
};

// A button of a shop or bill: pressing and releasing it starts the quantity steps afresh.
class StepButton : public CButtonGump {
public:
    StepButton(int32_t l, int32_t t, int32_t r, int32_t b, CGump* parent, ButtonType type, ButtonCallback cb,
               int32_t* counter)
        : CButtonGump(l, t, r, b, parent, type, 0, cb, false), counter_(counter) {}
    StepButton(int32_t px, int32_t py, CGump* parent, int32_t art, ButtonCallback cb, int32_t* counter)
        : CButtonGump(px, py, parent, kRepeatButton, 0, cb, art, art, false), counter_(counter) {}
    // The counter is cleared before the base class sees the press, so a callback run from that
    // press already starts with the smallest step.
    void OnLButtonDown(int32_t px, int32_t py) override {
        *counter_ = 0;
        CButtonGump::OnLButtonDown(px, py);
    }
    void OnLButtonUp(int32_t px, int32_t py) override {
        *counter_ = 0;
        CButtonGump::OnLButtonUp(px, py);
    }

private:
    int32_t* counter_;  // the parent's step counter; the button dies with its parent
};

// 8-bit text widened unsigned, byte by byte.
std::u16string Widen(const char* text) {
    std::u16string out;
    // The cast to unsigned char stops bytes above 127 from being sign-extended: 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    for (const char* c = text; *c != '\0'; ++c) out.push_back(char16_t(static_cast<unsigned char>(*c)));
    return out;
}

// A null text or a negative length gives an empty string.
std::u16string TextOf(const CWideString& text) {
    return text.GetText() != nullptr ? std::u16string(text.GetText(), size_t(std::max(text.GetLength(), 0)))
                                     : std::u16string();
}

// Callers add this to the y they pass for a number. The sample text is constant, so numbers with
// different digits share one line.
int32_t Baseline(int32_t font) {
    int32_t w = 0, h = 0, top = 0;
    FontManager::GetStringExtent(font, "Aq", &w, &h, &top);
    return top;
}

void AddTopLevel(CGump* g) { CGumpManager::AddGump(g, nullptr, 0); }

// Lays the text out in a temporary document, so the height is known before a box is assigned.
// RedrawList and RowAt both rely on it to agree about where rows end.
int32_t TextHeight(const std::u16string& text) {
    HTMLDocument doc(text.c_str(), kBoxFlags, kRowColour);
    int32_t widest = 0, height = 0;
    doc.Measure(kRowTextWidth, &widest, &height, 0, 0, false);
    return height;
}

// The art of a row: the world item's, or the offer's graphic.
const RleImage* RowArt(const CShopGump::Row& row, const CShopGump& shop) {
    if (row.item != nullptr) return row.item->GetObjectArt();
    if (row.index >= 0 && row.index < int32_t(shop.offers.size()))
        return GetArtImage(0x4000 + int32_t(shop.offers[size_t(row.index)].graphic));
    return nullptr;
}

// Missing art counts as a full minimum row, so the layout does not depend on whether the image
// could be found.
int32_t ArtHeight(const RleImage* image) { return image != nullptr ? image->Height() : kMinRow; }

void DrawNumber(uint16_t* block, int32_t px, int32_t py, uint16_t hue, const char* text, const ScreenRect& clip) {
    FontManager::DrawString(px, py, kNumberFont, hue, text, PixelBlockPixels(block), PixelBlockWidth(block), clip);
}

// Fills the clip's width with three consecutive art pieces: the left end, a middle repeated as
// often as needed, and the right end.
void DrawArtStrip(int32_t px, int32_t py, int32_t art, uint16_t* block, const ScreenRect& clip) {
    int32_t w0 = 0, h0 = 0, w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    GetGumpArtSize(art, w0, h0);
    GetGumpArtSize(art + 1, w1, h1);
    GetGumpArtSize(art + 2, w2, h2);
    // Without all three widths the strip is left out; a middle piece of width 0 would also keep
    // the loop below from advancing.
    if (w0 <= 0 || w1 <= 0 || w2 <= 0) return;
    uint16_t* pixels = PixelBlockPixels(block);
    const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
    const int32_t stripWidth = clip.right - clip.left;
    DrawGumpArtClipped(&SpanCopyTransparent, art, clip, px, py, pixels, bw, bh);
    // The last middle piece may run past the right end. The clip cuts it, and the right piece is
    // drawn afterwards on top of it.
    for (int32_t cx = px + w0; cx < px + stripWidth; cx += w1)
        DrawGumpArtClipped(&SpanCopyTransparent, art + 1, clip, cx, py, pixels, bw, bh);
    DrawGumpArtClipped(&SpanCopyTransparent, art + 2, clip, px + stripWidth - w2, py, pixels, bw, bh);
}

// Sets up a one-frame gump of the art's size with the background drawn.
void MakeFrame(CGump* g, int32_t art, const char* tag) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    // At least one pixel each way, so the frame can still be allocated when the art has no size.
    g->width = std::max(w, 1);
    g->height = std::max(h, 1);
    g->stride = g->width;
    g->frames[0] = AllocPixelBlock(g->width, g->height, tag);
}

void PaintBackground(CGump* g, int32_t art) {
    uint16_t* block = g->frames != nullptr ? g->frames[0] : nullptr;
    if (block == nullptr) return;
    uint16_t* px = PixelBlockPixels(block);
    // Numbers, strips and item art are painted into this same frame, and the background copy skips
    // transparent pixels, so leftovers of the previous drawing have to be wiped first.
    ClearPixelBlock(block);
    DrawGumpArt(&SpanCopyTransparent, art, 0, 0, px, PixelBlockWidth(block), PixelBlockHeight(block));
}

// Row positions of a list (thumb notices): position × count / range, at most count - 1.
int32_t ThumbRow(int32_t position, int32_t range, int32_t count) {
    if (count <= 0 || range <= 0) return 0;
    // The product is taken in 64 bits. With range 188 and 10 rows, position 94 gives row 5, and
    // position 188 gives 10, which is held to 9.
    const int64_t row = int64_t(std::max(position, 0)) * count / range;
    return int32_t(std::clamp<int64_t>(row, 0, count - 1));
}

// The gold of the player's latest status: a shop opened later starts from it.
uint32_t g_latestGold = 0;

// Button callbacks receive a plain CGump. This wrapper and those below cast it to the gump they
// serve and do nothing when the cast gives null.
void ScrollShopUp(CGump* g) {
    if (auto* w = GumpCast<CShopGump>(g)) w->ScrollUp();
}
void ScrollShopDown(CGump* g) {
    if (auto* w = GumpCast<CShopGump>(g)) w->ScrollDown();
}
void ScrollBillUp(CGump* g) {
    if (auto* w = GumpCast<CBillGump>(g)) w->ScrollUp();
}
void ScrollBillDown(CGump* g) {
    if (auto* w = GumpCast<CBillGump>(g)) w->ScrollDown();
}
void AcceptBill(CGump* g) {
    if (auto* w = GumpCast<CBillGump>(g)) w->Accept();
}
void ClearBill(CGump* g) {
    if (auto* w = GumpCast<CBillGump>(g)) w->Clear();
}
// The parameter is the line's serial, which UpdateLineButtons gave to the button as a signed
// number; the cast turns it back into the unsigned serial.
void IncreaseLine(CGump* g) {
    if (auto* w = GumpCast<CBillGump>(g)) w->Increase(uint32_t(g->lastButtonParam));
}
void DecreaseLine(CGump* g) {
    if (auto* w = GumpCast<CBillGump>(g)) w->Decrease(uint32_t(g->lastButtonParam));
}

// The row's item in the item properties display, as a click or a hover request.
void ShowItemProperties(uint32_t serial, bool click) {
    // RowSerial answers 0 for sell rows and for rows out of range, so those lead to no request.
    if (serial != 0) ItemPropertiesDisplay::Current().ShowItemProperties(serial, click, false);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared helpers

int32_t shop::StepSize(int32_t counter) {
    // NextStep raises the counter before asking, so the first step uses 1. Nine steps of 1 and ten
    // steps of 2 follow, 29 units in all, before steps of 5 begin; from 50 on it stays at 10.
    if (counter < 10) return 1;
    if (counter < 20) return 2;
    if (counter < 50) return 5;
    return 10;
}

// Takes the first source that yields text: the tooltip built for the serial, then the localized
// text a numeric name refers to, then the name itself. The first two get a price suffix in the
// user's language form, the last one always the English wording.
std::u16string shop::RowText(uint32_t serial, const std::string& name, uint32_t price, const char* languageCode) {
    // Only the first two letters count, and setting bit 0x20 folds their case, so "ENU" and "en"
    // are both English. A null or one-letter code is not.
    const bool english = languageCode != nullptr && std::strlen(languageCode) >= 2 && (languageCode[0] | 0x20) == 'e' &&
                         (languageCode[1] | 0x20) == 'n';
    char tail[48];
    std::snprintf(tail, sizeof tail, english ? " at %ugp" : " : %u", price);
    const std::u16string suffix = Widen(tail);

    CWideString line;
    CItemPropertyCache::BuildTooltip(serial, line, false, false);
    if (!line.isEmpty()) return TextOf(line) + suffix;

    // A name that is a number written exactly as it prints names a localized text.
    if (!name.empty() && name.size() < 12 && name.find_first_not_of("0123456789") == std::string::npos) {
        // strtoll sets errno only on failure, so an older error has to be cleared before the test
        // below can mean anything.
        errno = 0;
        const long long number = std::strtoll(name.c_str(), nullptr, 10);
        char printed[24];
        std::snprintf(printed, sizeof printed, "%lld", number);
        // Comparing with the printed form rejects leading zeros: "0123" prints as "123" and stays
        // a plain name. Up to 11 digits get this far, so the upper bound is needed before the cast
        // to 32 bits.
        if (errno == 0 && number > 0 && number <= INT32_MAX && name == printed) {
            const CWideString text = LanguageManager::GetClilocString(int32_t(number));
            return TextOf(text) + suffix;
        }
    }
    char plain[320];
    // The name is cut at 255 bytes; with the wording and a ten-digit price the line stays well
    // inside the buffer.
    std::snprintf(plain, sizeof plain, "%.255s at %ugp", name.c_str(), price);
    return Widen(plain);
}

// ---------------------------------------------------------------------------------------------
// CShopGump

CShopGump::CShopGump(int32_t px, int32_t py, CMobile* vendor) { Build(px, py, vendor); }

CShopGump::CShopGump(int32_t px, int32_t py, CMobile* vendor, std::vector<SellListEntry> sellOffers) {
    // Both members must be set before Build, which chooses the art by the form and already draws
    // the offers.
    sellForm = true;
    offers = std::move(sellOffers);
    Build(px, py, vendor);
}

// Shared by both constructors. The frame comes first because every drawing needs it, then the
// child gumps, then the bill, and the list is painted last.
void CShopGump::Build(int32_t px, int32_t py, CMobile* vendor) {
    nameTag = "shop gump";
    playerGold = g_latestGold;
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    owner = vendor;
    if (vendor != nullptr) {
        // Kept apart from the owner pointer, so SendTransaction can still address the vendor after
        // that pointer has been cleared.
        ownerSerial = vendor->serial;
        // The vendor's gump links: the object clears them (and this gump's owner) when it goes.
        if (vendor->attachedGump == nullptr)
            vendor->attachedGump = WindowHandles::Of(this);
        else
            vendor->messageGump = WindowHandles::Of(this);
    }
    AllocFrameTable(1);
    MakeFrame(this, sellForm ? shop::kSellArt : shop::kBuyArt, "shop frame");
    // Buying starts with the first stock item both on top and selected. With no stock these
    // members are left as they were, and FirstVisibleRow then answers row 0.
    if (!sellForm) {
        if (CContainerObj* stock = StockContainer(shop::kStockLayer); stock != nullptr && stock->contents != nullptr) {
            auto* first = static_cast<CDynamicObj*>(stock->contents);
            firstSerial = selectedSerial = first->serial;
            firstLayer = selectedLayer = shop::kStockLayer;
        }
    }
    // A fixed pool of text boxes. RedrawList hands them out from the start each time, and a row
    // beyond the pool is drawn without its text.
    for (GumpRef<HTMLBox>& box : boxes) box = new RowTextBox(this);
    thumb = new CThumbGump(236, 66, true, 188, this, shop::kThumbArt);
    CGumpManager::AddGump(thumb, this, 0);
    CGumpManager::AddGump(new StepButton(232, 48, 251, 61, this, kRepeatButton, &ScrollShopUp, &stepCounter), this, 0);
    CGumpManager::AddGump(new StepButton(234, 192, 252, 206, this, kRepeatButton, &ScrollShopDown, &stepCounter), this,
                          0);
    // The bill paints itself in its constructor and reads playerGold and the list through the shop
    // pointer, so those must be ready by now. It becomes a top-level gump rather than a child of
    // the shop.
    bill = new CBillGump(px + kBillOffsetX, py + kBillOffsetY, this, sellForm);
    AddTopLevel(bill);
    RedrawList();
    SyncThumb();
}

CShopGump::~CShopGump() {
    MouseManager::ReleaseCaptureOf(this);
    if (bill != nullptr) {
        // Both links are cut before the delete. The bill's destructor deletes a shop it is still
        // linked to, which would enter this destructor a second time.
        CBillGump* paired = bill;
        bill = nullptr;
        if (CGump::IsAlive(paired)) {
            paired->shop = nullptr;
            delete paired;
        }
    }
    // A new price list starts from fresh contents: the stock leaves the world with the shop.
    if (!sellForm) {
        CContainerObj* stock = StockContainer(shop::kStockLayer);
        CContainerObj* unique = StockContainer(shop::kUniqueLayer);
        // The contents are dropped only when both containers are present. The loop reads the head
        // of the list again after each Unlink, so it ends when the container is empty; Unlink
        // comes before Release because it still needs the item.
        if (stock != nullptr && unique != nullptr) {
            for (CContainerObj* box : {stock, unique})
                while (CObj* item = box->contents) {
                    item->Unlink();
                    item->Release();
                }
        }
    }
}

// Null once the owner has been cleared or when it is not a mobile; callers have to expect that at
// any time during the gump's life.
CMobile* CShopGump::Vendor() const {
    return owner != nullptr && owner->IsMobile() ? static_cast<CMobile*>(owner) : nullptr;
}

// Looked up anew on each call instead of being stored, so a container that has left the vendor is
// noticed at once. A missing vendor, an empty layer and an item that is no container all give
// null.
CContainerObj* CShopGump::StockContainer(int32_t layer) const {
    CMobile* vendor = Vendor();
    CDynamicObj* worn = vendor != nullptr ? vendor->GetLayerItem(layer) : nullptr;
    return worn != nullptr && worn->IsContainer() ? static_cast<CContainerObj*>(worn) : nullptr;
}

// Builds the row order used by drawing, hit testing and scrolling: sell offers in their order, or
// stock items followed by unique items. Buy rows hold plain pointers into the world, so the result
// is for immediate use and must not be kept.
std::vector<CShopGump::Row> CShopGump::Rows() const {
    std::vector<Row> rows;
    if (sellForm) {
        rows.reserve(offers.size());
        for (size_t i = 0; i < offers.size(); ++i) rows.push_back(Row{nullptr, 0, int32_t(i)});
        return rows;
    }
    for (int32_t layer : {shop::kStockLayer, shop::kUniqueLayer}) {
        CContainerObj* box = StockContainer(layer);
        if (box == nullptr) break;  // a missing layer-27 container ends the list
        for (CObj* o = box->contents; o != nullptr; o = o->contentsNext)
            if (o->IsDynamic()) rows.push_back(Row{static_cast<CDynamicObj*>(o), uint8_t(layer), -1});
    }
    return rows;
}

// When buying, the top row is remembered by serial and layer, so items added or removed above it
// do not shift the view. If that item is gone, the list goes back to the top.
int32_t CShopGump::FirstVisibleRow() const {
    if (sellForm) return topIndex;
    const std::vector<Row> rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].item->serial == firstSerial && rows[i].layer == firstLayer) return int32_t(i);
    return 0;
}

// Gives -1 when the selected item or offer no longer exists, so a caller must test the result
// before using it as an index.
int32_t CShopGump::SelectedRow() const {
    if (sellForm) return selectedIndex < offers.size() ? selectedIndex : -1;
    const std::vector<Row> rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].item->serial == selectedSerial && rows[i].layer == selectedLayer) return int32_t(i);
    return -1;
}

// An out-of-range row is moved to the nearest end, while an empty list leaves the stored position
// alone. Neither thumb nor drawing is touched; callers do that.
void CShopGump::SetFirstVisibleRow(int32_t row) {
    const std::vector<Row> rows = Rows();
    if (rows.empty()) return;
    row = std::clamp(row, 0, int32_t(rows.size()) - 1);
    if (sellForm) {
        topIndex = uint16_t(row);
        return;
    }
    firstSerial = rows[size_t(row)].item->serial;
    firstLayer = rows[size_t(row)].layer;
}

void CShopGump::SelectRow(const Row& row) {
    if (sellForm) {
        selectedIndex = uint16_t(std::max(row.index, 0));
        return;
    }
    selectedSerial = row.item->serial;
    selectedLayer = row.layer;
}

// While this is true, adding to the list and the scroll steps are refused, in the shop as in the
// bill.
bool CShopGump::Signing() const { return bill != nullptr && bill->signing; }

int32_t CShopGump::NextStep() {
    // The cap only keeps the counter from growing without end; the largest step is reached at 50
    // already.
    stepCounter = std::min(stepCounter + 1, 100);
    return shop::StepSize(stepCounter);
}

// The serial is the key of the shopping list. New entries are added only after this has answered
// -1, so a serial has at most one line.
int32_t CShopGump::FindEntry(uint32_t serial) const {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].serial == serial) return int32_t(i);
    return -1;
}

int32_t CShopGump::ChosenQuantity(uint32_t serial) const {
    const int32_t i = FindEntry(serial);
    return i >= 0 ? list[size_t(i)].quantity : 0;
}

// Prices are looked up when needed rather than copied into the entry. An item that has left its
// container, or an index beyond the offers, is priced 0 and adds nothing to the total.
uint32_t CShopGump::LinePrice(const ShoppingListEntry& e) const {
    if (sellForm) return e.sellIndex < offers.size() ? offers[e.sellIndex].price : 0;
    CContainerObj* box = StockContainer(e.layer);
    for (CObj* o = box != nullptr ? box->contents : nullptr; o != nullptr; o = o->contentsNext)
        if (o->IsDynamic() && static_cast<CDynamicObj*>(o)->serial == e.serial)
            return static_cast<CDynamicObj*>(o)->shopPrice;
    return 0;
}

// Removes the line and keeps the bill's scroll position valid, but neither totals nor repaints;
// the caller does both after its last change.
void CShopGump::RemoveEntry(int32_t index) {
    if (index < 0 || index >= int32_t(list.size())) return;
    list.erase(list.begin() + index);
    if (bill == nullptr) return;
    // The bill's first visible line moves to the next line, or the previous one at the end.
    if (index < bill->firstVisible) --bill->firstVisible;
    // With five lines and index 4 on top, removing index 4 leaves four lines, so index 3 becomes
    // the top one. An empty list gives 0.
    if (bill->firstVisible >= int32_t(list.size())) bill->firstVisible = std::max(int32_t(list.size()) - 1, 0);
}

// Adds a signed delta to an item's line, creating the line on the first increase and removing it
// when less than 1 remains. An item no longer found has amount 0, so any change then removes its
// line.
void CShopGump::ChangeBuyQuantity(int32_t layer, uint32_t serial, int32_t delta) {
    int32_t amount = 0;
    CContainerObj* box = StockContainer(layer);
    for (CObj* o = box != nullptr ? box->contents : nullptr; o != nullptr; o = o->contentsNext)
        if (o->IsDynamic() && static_cast<CDynamicObj*>(o)->serial == serial) amount = o->amount;
    const int32_t at = FindEntry(serial);
    if (at < 0) {
        // A decrease never creates a line, and neither does a sold-out item. Unique goods are
        // exempt from the stock test because they count as one piece whatever their amount says.
        if (delta <= 0 || (layer != shop::kUniqueLayer && amount == 0)) return;
        // The first step is limited by the stock too: a step of 10 with 4 pieces left enters 4.
        const int32_t q = layer == shop::kUniqueLayer ? 1 : std::min(delta, amount);
        list.push_back(ShoppingListEntry{uint8_t(layer), serial, 0, uint16_t(std::min(q, shop::kMaxQuantity))});
        if (list.size() == 1 && bill != nullptr) bill->firstVisible = 0;
    } else {
        // Widened so that the sum cannot overflow before it is limited. With 3 chosen and 6 in
        // stock, a delta of 5 gives 6, while a delta of -5 gives -2 and so removes the line.
        int64_t q = int64_t(list[size_t(at)].quantity) + delta;
        if (layer == shop::kUniqueLayer)
            q = std::min<int64_t>(q, 1);
        else
            q = std::min<int64_t>(q, amount);
        // The maximum is applied before the value is narrowed to the entry's 16 bits.
        if (q > shop::kMaxQuantity)
            list[size_t(at)].quantity = shop::kMaxQuantity;
        else if (q >= 1)
            list[size_t(at)].quantity = uint16_t(q);
        else
            RemoveEntry(at);
    }
    // The total has to be computed first, since the bill prints it while redrawing. The shop's own
    // list is left to the caller, although its remaining counts have changed too.
    if (bill != nullptr) {
        bill->RecomputeTotal();
        bill->RedrawList();
    }
}

// The sell counterpart of ChangeBuyQuantity, with the limit taken from the amount in the offer
// instead of from the world.
void CShopGump::ChangeSellQuantity(int32_t index, int32_t delta) {
    if (index < 0 || index >= int32_t(offers.size())) return;
    const SellListEntry& offer = offers[size_t(index)];
    const int32_t amount = offer.amount;
    const int32_t at = FindEntry(offer.serial);
    if (at < 0) {
        if (delta <= 0 || amount == 0) return;
        const int32_t q = std::min({delta, amount, shop::kMaxQuantity});
        // The offer's index is stored with the line so that price and name can be reached without
        // searching. This relies on the offers keeping their order while the shop is open.
        list.push_back(ShoppingListEntry{0, offer.serial, uint16_t(index), uint16_t(q)});
        if (list.size() == 1 && bill != nullptr) bill->firstVisible = 0;
    } else {
        const int64_t q = std::min<int64_t>(int64_t(list[size_t(at)].quantity) + delta, amount);
        if (q > shop::kMaxQuantity)
            list[size_t(at)].quantity = shop::kMaxQuantity;
        else if (q >= 1)
            list[size_t(at)].quantity = uint16_t(q);
        else
            RemoveEntry(at);
    }
    if (bill != nullptr) {
        bill->RecomputeTotal();
        bill->RedrawList();
    }
}

void CShopGump::AddSelected() {
    if (Signing()) return;
    if (sellForm) {
        if (offers.empty()) return;
        ChangeSellQuantity(selectedIndex, NextStep());
    } else {
        // The selected item may have left the stock since it was clicked.
        if (SelectedRow() < 0) return;
        ChangeBuyQuantity(selectedLayer, selectedSerial, NextStep());
    }
    // The shop shows what is left after the chosen quantity, so its number changes along with the
    // bill.
    RedrawList();
}

// Brings the shopping list in line with the world after an item changed. A vanished item loses its
// line, a smaller stock lowers the quantity, and anything else leaves the line as it is.
void CShopGump::OnItemChanged(uint32_t serial) {
    if (sellForm) return;
    const int32_t at = FindEntry(serial);
    if (at < 0) return;
    ShoppingListEntry& e = list[size_t(at)];
    CDynamicObj* item = nullptr;
    CContainerObj* box = StockContainer(e.layer);
    for (CObj* o = box != nullptr ? box->contents : nullptr; o != nullptr; o = o->contentsNext)
        if (o->IsDynamic() && static_cast<CDynamicObj*>(o)->serial == serial) item = static_cast<CDynamicObj*>(o);
    // Notices over the world take the outlined system font (3), which reads on any ground.
    if (item == nullptr) {
        RemoveEntry(at);
        TextManager::SystemMessage(0, kNoticeFont, "Item removed from shopping list.");
    } else if (e.layer == shop::kStockLayer && item->amount < e.quantity) {
        // With 10 chosen and the stock down to 4, the line becomes 4. A growing stock never raises
        // a quantity the player chose.
        e.quantity = item->amount;
        char line[160];
        // The text is written before the entry can be removed, because removal ends the life of
        // the element that e refers to.
        std::snprintf(line, sizeof line, "%.100s dropped to quantity (%d).", item->GetTileName(), int32_t(e.quantity));
        // An amount of 0 leaves nothing to buy.
        if (e.quantity == 0) RemoveEntry(at);
        TextManager::SystemMessage(0, kNoticeFont, line);
    } else {
        // No line changed, so the total and the bill's drawing are still right.
        return;
    }
    if (bill != nullptr) {
        bill->RecomputeTotal();
        bill->RedrawList();
    }
}

void CShopGump::ScrollDown() {
    if (Signing()) return;
    const int32_t count = RowCount();
    const int32_t first = FirstVisibleRow();
    // Scrolling may go on until the last row stands alone at the top.
    if (first < count - 1) SetFirstVisibleRow(first + 1);
    RedrawList();
    SyncThumb();
}

void CShopGump::ScrollUp() {
    if (Signing()) return;
    const int32_t first = FirstVisibleRow();
    if (first > 0) SetFirstVisibleRow(first - 1);
    RedrawList();
    SyncThumb();
}

void CShopGump::SyncThumb() {
    // An empty list still gives the thumb a range of 1, so it is never handed a range of zero.
    if (thumb != nullptr) thumb->SetPosition(FirstVisibleRow(), std::max(RowCount(), 1));
}

// Turns the thumb's pixel position into a row. SyncThumb is not called here, because the thumb is
// the source of the move and would be pushed to a new position while being dragged.
void CShopGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
    const int32_t count = RowCount();
    if (count <= 0) return;
    SetFirstVisibleRow(ThumbRow(position, range, count));
    RedrawList();
}

std::u16string CShopGump::TextOfRow(const Row& row) const {
    const char* language = LanguageManager::getUserLanguageCodeString();
    if (row.item != nullptr)
        return shop::RowText(row.item->serial, row.item->shopDescription, row.item->shopPrice, language);
    const SellListEntry& offer = offers[size_t(row.index)];
    return shop::RowText(offer.serial, offer.name, offer.price, language);
}

// Stock minus what is already on the bill: 20 in stock with 6 chosen shows 14. A unique item shows
// 1, or 0 once chosen.
int32_t CShopGump::AvailableOf(const Row& row) const {
    if (row.item != nullptr) {
        const int32_t chosen = ChosenQuantity(row.item->serial);
        return (row.layer == shop::kUniqueLayer ? 1 : row.item->amount) - chosen;
    }
    const SellListEntry& offer = offers[size_t(row.index)];
    return int32_t(offer.amount) - ChosenQuantity(offer.serial);
}

// Repaints the whole frame from the current rows and places the text boxes over it. RowAt repeats
// this layout without drawing, so a change to spacing or row heights here must be made there as
// well.
void CShopGump::RedrawList() {
    for (HTMLBox* box : boxes)
        if (box != nullptr) box->visible = false;
    PaintBackground(this, sellForm ? shop::kSellArt : shop::kBuyArt);
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr) return;
    const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
    const ScreenRect clip{kList.left + 2, kList.top + 2, kList.right - 1, kList.bottom - 1};
    const int32_t bottom = kList.bottom - 2;
    const int32_t baseline = Baseline(kNumberFont);
    const std::vector<Row> rows = Rows();
    const int32_t first = FirstVisibleRow();
    const int32_t selected = SelectedRow();

    // Item art is 555; a 565 display gets it drawn apart and converted as it merges.
    const bool convert = PixelFormat::Is565();
    std::vector<uint16_t> apart;
    // The separate buffer has the same size as the frame, so each pixel keeps its position when
    // the two are merged.
    if (convert) apart.assign(size_t(bw) * size_t(bh), 0);
    uint16_t* oldTarget = nullptr;
    int32_t oldPitch = 0, oldHeight = 0;
    // The blit target is shared state. It is saved here and put back after the loop, and no path
    // in between may return early, or later drawing would go into this function's buffer.
    GetBlitTarget(&oldTarget, &oldPitch, &oldHeight);
    SetBlitTarget(convert ? apart.data() : PixelBlockPixels(block), bw, bh);

    int32_t py = kList.top + 8;
    size_t nextBox = 0;
    for (int32_t i = first; i < int32_t(rows.size()); ++i) {
        if (py > bottom) break;
        const Row& row = rows[size_t(i)];
        const std::u16string text = TextOfRow(row);
        int32_t T = TextHeight(text);
        // A row below the first whose text would be cut at the list's bottom is left for the
        // scroll: cut, "a painted barrel at" would show without its price.
        if (i != first && py + kSeparator + T + 2 > bottom) break;
        if (i != first) {
            if (py + kSeparator < bottom) DrawArtStrip(kList.left + 2, py, shop::kStripArt, block, clip);
            py += kSeparator;
        }
        const RleImage* art = RowArt(row, *this);
        const int32_t A = ArtHeight(art);
        // Only the first row can get here too tall, since later ones ended the loop above. Its
        // text is shortened to the space left, so an oversized entry is still shown.
        if (py + T + 2 > bottom) T = bottom - py - 2;
        const int32_t R = std::max(A, T);
        // The taller of art and text sets the height, with 44 as the least: art 30 and text 50
        // take 50, art 20 and text 15 take 44.
        const int32_t advance = std::max(R, kMinRow);
        const bool isSelected = i == selected;
        if (T > 0 && nextBox < std::size(boxes) && boxes[nextBox] != nullptr) {
            HTMLBox* box = boxes[nextBox++];
            box->SetRect(kList.left + 62, py + 2, kRowTextWidth, T);
            box->visible = true;
            box->SetHTML(text.c_str(), isSelected ? kSelectedColour : kRowColour);
        }
        char number[16];
        std::snprintf(number, sizeof number, "%d", AvailableOf(row));
        // Measured first because the number is aligned to the right edge of the list.
        const int32_t nw = FontManager::GetStringWidth(kNumberFont, int32_t(std::strlen(number)), number);
        DrawNumber(block, kList.right - 2 - nw, py + advance - 29 + baseline, isSelected ? kSelectedHue : kNumberHue,
                   number, clip);
        if (art != nullptr) {
            const uint16_t h = row.item != nullptr ? row.item->drawHue : offers[size_t(row.index)].hue;
            // Hues count from 1 and the table index from 0, so hue 33 uses index 32. Hue 0 gives
            // -1, which is not used because the plain copy is chosen for it below.
            SpanHueIndex = h > 60000 ? 1 : int32_t(h) - 1;
            // Content shorter than the minimum row is moved down by half the rest: a height of 20
            // starts 12 pixels lower.
            const int32_t ay = R >= kMinRow ? py : py + (kMinRow - R) / 2;
            BlitRleClipped(h != 0 ? &SpanHue : &SpanCopy, art, clip, kList.left + 2, ay);
        }
        py += advance;
    }
    // Closes the list below the last row when there is still room for it.
    if (py <= bottom) DrawArtStrip(kList.left + 2, py, shop::kStripArt, block, clip);
    SetBlitTarget(oldTarget, oldPitch, oldHeight);
    // Strips and numbers went straight into the frame while item art went into the separate
    // buffer, so the art joins them only now.
    if (convert) MergeAs565(PixelBlockPixels(block), apart.data(), apart.size());
}

// Sell rows carry no world item, so they answer 0 just like an index out of range.
uint32_t CShopGump::RowSerial(int32_t row) const {
    const std::vector<Row> rows = Rows();
    if (row < 0 || row >= int32_t(rows.size()) || rows[size_t(row)].item == nullptr) return 0;
    return rows[size_t(row)].item->serial;
}

// Finds the row under a point by walking through the same heights as RedrawList. Each row owns a
// band of its height plus the separator below, so the bands leave no gaps. A first row of minimum
// height covers the first 62 pixels of the list.
int32_t CShopGump::RowAt(int32_t px, int32_t py) const {
    if (px < kList.left || px > kList.right || py < kList.top || py > kList.bottom) return -1;
    const std::vector<Row> rows = Rows();
    const int32_t bottom = kList.bottom - 2;
    int32_t drawY = kList.top + 8;
    // The bands start at the list's edge, 8 pixels above the first drawn row, so a click in that
    // margin still counts for it.
    int32_t bandStart = kList.top;
    const int32_t first = FirstVisibleRow();
    for (int32_t i = first; i < int32_t(rows.size()); ++i) {
        int32_t T = TextHeight(TextOfRow(rows[size_t(i)]));
        // As drawn: a row below the first whose text would be cut is not shown.
        if (i != first && drawY + kSeparator + T + 2 > bottom) break;
        if (i != first) drawY += kSeparator;
        // The text is cut exactly as in the drawing, or the first row's band would be taller than
        // what is shown.
        if (drawY + T + 2 > bottom) T = bottom - drawY - 2;
        const int32_t R = std::max(ArtHeight(RowArt(rows[size_t(i)], *this)), T);
        const int32_t bandEnd = bandStart + std::max(R, kMinRow) + kSeparator;
        if (py <= bandEnd) return i;
        bandStart = bandEnd;
        drawY += std::max(R, kMinRow);
        if (bandStart > kList.bottom) break;
    }
    return -1;
}

void CShopGump::Draw(const ScreenRect& clip) { CGump::Draw(clip); }

bool CShopGump::HitTest(int32_t px, int32_t py) { return SharedPixelHitTest(this, px, py); }

void CShopGump::OnLButtonDown(int32_t px, int32_t py) {
    SharedPressDown(this, press, px, py);
    // Remembered until the release: a press on a row selects and may add on a double click, while
    // a press elsewhere may drag the window.
    pressOnRow = false;
    const int32_t row = RowAt(px, py);
    if (row < 0) return;
    SelectRow(Rows()[size_t(row)]);
    pressOnRow = true;
    RedrawList();
}

void CShopGump::HandleMouseIdle() {
    const bool wasSingle = press.clickState == 1;
    SharedPressIdle(press);
    // A click counts as single only when the shared idle step takes the state from 1 back to 0,
    // that is, when no second press arrived to make it 2 and no drag began.
    if (!wasSingle || press.clickState != 0 || press.dragging) return;
    // With a target cursor active, a click on a row picks that row's item and opens no properties.
    // Sell rows have no item to pick, so nothing happens for them.
    if (Targeting::Active() && pressOnRow) {
        if (!sellForm && Targeting::Receiver() != nullptr) {
            const int32_t row = SelectedRow();
            if (row >= 0) Targeting::Pick(Rows()[size_t(row)].item);
        }
        return;
    }
    const int32_t row = RowAt(press.pressX, press.pressY);
    if (row >= 0) ShowItemProperties(RowSerial(row), true);
}

void CShopGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (!press.mouseDown) return;
    // Movement of up to 4 pixels still counts as a click, so a slightly shaky double click is not
    // lost.
    if (std::abs(px - press.pressX) > 4 || std::abs(py - press.pressY) > 4) {
        press.dragging = true;
        press.clickState = 0;
    }
    if (!press.dragging || pressOnRow) return;
    MoveBy(px - press.pressX, py - press.pressY, true, true);
    // The bill is no child of the shop and does not follow by itself, so it is set to its fixed
    // offset from the new position.
    if (CGump::IsAlive(bill)) {
        bill->x = bill->normalX = x + kBillOffsetX;
        bill->y = bill->normalY = y + kBillOffsetY;
    }
}

void CShopGump::OnLButtonUp(int32_t, int32_t) {
    press.mouseDown = false;
    if (press.dragging) {
        press.dragging = false;
        press.clickState = 0;
    } else if (press.clickState == 2) {
        press.clickState = 0;
        // The second press made the click state 2; the release of that press adds the selected row
        // to the bill.
        if (pressOnRow) AddSelected();
    }
    MouseManager::ReleaseCaptureOf(this);
}

void CShopGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    // The destructor takes the bill along. No member may be touched after this.
    delete this;
}

void CShopGump::HandleMouseMove(int32_t px, int32_t py) {
    ::ResetGameCursor(0);
    const int32_t row = RowAt(px, py);
    if (row >= 0)
        ShowItemProperties(RowSerial(row), false);
    else
        GetGumpHost().ItemPropsHide();
}

void CShopGump::SendTransaction() {
    CMobile* vendor = Vendor();
    // Until TradeAnswered clears it, NotifyShopGumps passes this shop by, so stock changes that
    // arrive meanwhile do not alter the list just sent.
    pending = true;
    PacketBuffer msg;
    if (sellForm) {
        std::vector<SellItem> items;
        for (const ShoppingListEntry& e : list) items.push_back(SellItem{e.serial, e.quantity});
        BuildSellItems(msg, vendor != nullptr ? vendor->serial : ownerSerial, items);
    } else {
        std::vector<BuyItem> items;
        for (const ShoppingListEntry& e : list) items.push_back(BuyItem{e.layer, e.serial, e.quantity});
        BuildBuyItems(msg, vendor != nullptr ? vendor->serial : ownerSerial, 2, items);
    }
    CObjectManager::Send(msg);
}

void CShopGump::TradeAnswered() {
    pending = false;
    // Both gumps are repainted because updates were skipped while the answer was awaited.
    RedrawList();
    if (CGump::IsAlive(bill)) bill->RedrawList();
}

// ---------------------------------------------------------------------------------------------
// CBillGump

CBillGump::CBillGump(int32_t px, int32_t py, CShopGump* owningShop, bool isSell) : shop(owningShop), sellForm(isSell) {
    nameTag = "bill gump";
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    AllocFrameTable(1);
    MakeFrame(this, sellForm ? shop::kBillSellArt : shop::kBillBuyArt, "bill frame");
    for (GumpRef<HTMLBox>& box : boxes) box = new RowTextBox(this);
    thumb = new CThumbGump(236, 66, true, 154, this, shop::kThumbArt);
    CGumpManager::AddGump(thumb, this, 0);
    CGumpManager::AddGump(new StepButton(232, 50, 251, 62, this, kRepeatButton, &ScrollBillUp, &stepCounter), this, 0);
    CGumpManager::AddGump(new StepButton(232, 156, 251, 171, this, kRepeatButton, &ScrollBillDown, &stepCounter), this,
                          0);
    CGumpManager::AddGump(new StepButton(34, 196, 54, 218, this, kPushButton, &AcceptBill, &stepCounter), this, 0);
    // Accepting and clearing use push buttons, while the scroll and quantity buttons repeat, as
    // the step counter expects.
    CGumpManager::AddGump(new StepButton(207, 200, 223, 215, this, kPushButton, &ClearBill, &stepCounter), this, 0);
    RedrawList();
}

CBillGump::~CBillGump() {
    MouseManager::ReleaseCaptureOf(this);
    if (shop != nullptr) {
        // The mirror of the shop's destructor: links are cut first, then the partner is deleted.
        // When the shop started the deletion, it has already cleared this pointer and the block is
        // skipped.
        CShopGump* paired = shop;
        shop = nullptr;
        if (CGump::IsAlive(paired)) {
            paired->bill = nullptr;
            delete paired;
        }
    }
}

int32_t CBillGump::NextStep() {
    stepCounter = std::min(stepCounter + 1, 100);
    return shop::StepSize(stepCounter);
}

void CBillGump::RecomputeTotal() {
    total = 0;
    if (shop == nullptr) return;
    // Computed in 64 bits, since a 16-bit quantity times a 32-bit price can exceed 32 bits. Three
    // at 20 and one at 150 give 210.
    for (const ShoppingListEntry& e : shop->list) total += int64_t(e.quantity) * int64_t(shop->LinePrice(e));
}

// Paints the visible lines, the total and, when buying, the player's gold. The total is printed as
// stored, so RecomputeTotal has to run before this whenever a quantity changed.
void CBillGump::RedrawList() {
    for (HTMLBox* box : boxes)
        if (box != nullptr) box->visible = false;
    PaintBackground(this, sellForm ? shop::kBillSellArt : shop::kBillBuyArt);
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    if (block == nullptr) return;
    const ScreenRect clip{kList.left + 2, kList.top + 2, kList.right - 1, kList.bottom - 1};
    const int32_t baseline = Baseline(kNumberFont);
    const char* language = LanguageManager::getUserLanguageCodeString();
    size_t nextBox = 0;
    if (shop != nullptr) {
        int32_t py = kList.top + 2;
        // A last line that only partly fits is still drawn and cut by the clip, unlike in the
        // shop, where such a row is left out.
        for (size_t i = size_t(std::max(firstVisible, 0)); i < shop->list.size() && py <= kList.bottom - 2; ++i) {
            const ShoppingListEntry& e = shop->list[i];
            char number[16];
            std::snprintf(number, sizeof number, "%d", int32_t(e.quantity));
            DrawNumber(block, kList.left + 2, py + 4 + baseline, kNumberHue, number, clip);
            if (nextBox < std::size(boxes) && boxes[nextBox] != nullptr) {
                // Stays empty when the offer or item can no longer be found; RowText still
                // produces a line from that.
                std::string name;
                if (sellForm) {
                    if (e.sellIndex < shop->offers.size()) name = shop->offers[e.sellIndex].name;
                } else if (CDynamicObj* item = CObjectManager::FindObject(e.serial)) {
                    name = item->shopDescription;
                }
                HTMLBox* box = boxes[nextBox++];
                box->SetRect(kList.left + 22, py, 130, kLineHeight);
                box->visible = true;
                box->SetHTML(shop::RowText(e.serial, name, shop->LinePrice(e), language).c_str(), kRowColour);
            }
            py += kLineHeight;
        }
    }
    // The sums stand below the list, so they need a clip that covers the whole frame.
    const ScreenRect whole{0, 0, PixelBlockWidth(block), PixelBlockHeight(block)};
    char number[32];
    std::snprintf(number, sizeof number, "%lld", static_cast<long long>(total));
    if (sellForm) {
        FontManager::DrawString(188, 172 + baseline, kNumberFont, kTotalHue, number, PixelBlockPixels(block),
                                PixelBlockWidth(block), whole);
    } else {
        FontManager::DrawString(70, 171 + baseline, kNumberFont, kTotalHue, number, PixelBlockPixels(block),
                                PixelBlockWidth(block), whole);
        std::snprintf(number, sizeof number, "%u", shop != nullptr ? shop->playerGold : 0u);
        FontManager::DrawString(188, 171 + baseline, kNumberFont, kTotalHue, number, PixelBlockPixels(block),
                                PixelBlockWidth(block), whole);
    }
    // Comes with every redraw because scrolling, adding and removing all change which line a
    // button belongs to.
    UpdateLineButtons();
}

void CBillGump::UpdateLineButtons() {
    // Buttons of lines that are gone are deleted; every line keeps one pair.
    for (size_t i = 0; i < lineButtons.size();) {
        if (shop != nullptr && shop->FindEntry(lineButtons[i].serial) >= 0) {
            ++i;
            continue;
        }
        delete lineButtons[i].plus;
        delete lineButtons[i].minus;
        lineButtons.erase(lineButtons.begin() + std::ptrdiff_t(i));
    }
    if (shop == nullptr) return;
    for (size_t k = 0; k < shop->list.size(); ++k) {
        const uint32_t serial = shop->list[k].serial;
        // Pairs are matched by serial rather than by line number, so scrolling or removing another
        // line moves the existing buttons instead of replacing them, even while one is held down.
        auto it = std::find_if(lineButtons.begin(), lineButtons.end(),
                               [&](const LineButtons& b) { return b.serial == serial; });
        if (it == lineButtons.end()) {
            LineButtons pair;
            pair.serial = serial;
            pair.plus = new StepButton(kList.right - 42, 0, this, shop::kPlusArt, &IncreaseLine, &stepCounter);
            pair.minus = new StepButton(kList.right - 22, 0, this, shop::kMinusArt, &DecreaseLine, &stepCounter);
            for (CButtonGump* b : {pair.plus, pair.minus}) {
                b->parameter = int32_t(serial);
                b->storeParameter = true;
                CGumpManager::AddGump(b, this, 0);
            }
            lineButtons.push_back(pair);
            it = lineButtons.end() - 1;
        }
        const int32_t line = int32_t(k) - firstVisible;
        const int32_t py = kList.top + 10 + kLineHeight * line;
        const bool shown = line >= 0 && py <= kList.bottom - 2;
        for (CButtonGump* b : {it->plus, it->minus}) {
            b->visible = shown;
            if (!shown) continue;
            b->y = b->normalY = py;
            int32_t w = 0, h = 0;
            GetGumpArtSize(b->artId, w, h);
            // The height is limited to the space above the list's bottom and never goes below 0,
            // so the buttons of a partly visible line do not reach into the area of the sums.
            b->height = std::max(std::min({17, h, kList.bottom - 2 - py}), 0);
        }
    }
}

void CBillGump::Increase(uint32_t serial) {
    if (signing || shop == nullptr) return;
    const int32_t at = shop->FindEntry(serial);
    if (at < 0) return;
    // Copied, not referenced: the change below may erase the entry from the list.
    const ShoppingListEntry e = shop->list[size_t(at)];
    const int32_t step = NextStep();
    if (sellForm)
        shop->ChangeSellQuantity(e.sellIndex, step);
    else
        shop->ChangeBuyQuantity(e.layer, e.serial, step);
    // The bill has been repainted by the quantity change; the shop still needs it for its
    // remaining count.
    if (CGump::IsAlive(shop)) shop->RedrawList();
}

// Uses the same growing steps as Increase. A step that would leave less than 1 removes the line: 3
// chosen with a step of 5 does so.
void CBillGump::Decrease(uint32_t serial) {
    if (signing || shop == nullptr) return;
    const int32_t at = shop->FindEntry(serial);
    if (at < 0) return;
    const ShoppingListEntry e = shop->list[size_t(at)];
    const int32_t step = NextStep();
    if (sellForm)
        shop->ChangeSellQuantity(e.sellIndex, -step);
    else
        shop->ChangeBuyQuantity(e.layer, e.serial, -step);
    if (CGump::IsAlive(shop)) shop->RedrawList();
}

void CBillGump::ScrollDown() {
    if (signing || shop == nullptr) return;
    if (firstVisible + 1 < int32_t(shop->list.size())) ++firstVisible;
    RedrawList();
    if (thumb != nullptr) thumb->SetPosition(firstVisible, std::max(int32_t(shop->list.size()), 1));
}

void CBillGump::ScrollUp() {
    if (signing || shop == nullptr) return;
    if (firstVisible > 0) --firstVisible;
    RedrawList();
    if (thumb != nullptr) thumb->SetPosition(firstVisible, std::max(int32_t(shop->list.size()), 1));
}

void CBillGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
    if (shop == nullptr || shop->list.empty()) return;
    // The list is known to hold at least one line here, so the result is a valid index.
    firstVisible = ThumbRow(position, range, int32_t(shop->list.size()));
    RedrawList();
}

void CBillGump::Clear() {
    if (shop == nullptr) return;
    // Taking each line's whole quantity away brings it to 0, which removes it, so the front entry
    // is a new one on each pass. The entry is copied because it is erased meanwhile.
    while (!shop->list.empty()) {
        const ShoppingListEntry e = shop->list.front();
        const size_t before = shop->list.size();
        if (sellForm)
            shop->ChangeSellQuantity(e.sellIndex, -int32_t(e.quantity));
        else
            shop->ChangeBuyQuantity(e.layer, e.serial, -int32_t(e.quantity));
        if (shop->list.size() == before) shop->RemoveEntry(0);  // never loop on a line that stays
    }
    firstVisible = 0;
    RecomputeTotal();
    RedrawList();
    shop->RedrawList();
    if (thumb != nullptr) thumb->SetPosition(0, 1);
}

// Only starts the signature; nothing is sent until Update has finished it. Pressing again while it
// runs does not restart it.
void CBillGump::Accept() {
    if (signing) return;
    signing = true;
    progress = 0;
}

// Reveals a little more of the character's name on each call while signing, and sends the trade
// when the whole width is shown.
void CBillGump::Update() {
    if (!signing) return;
    const char* stored = CAppCore::state().characterName;
    const std::string name = stored[0] != '\0'
                                 ? std::string(stored, strnlen(stored, sizeof CAppCore::state().characterName))
                                 : std::string("NoName");
    // The signature's width is limited to its space on the bill, and a longer name is cut there.
    const int32_t w =
        std::min(FontManager::GetStringWidth(kSignatureFont, int32_t(name.size()), name.c_str()) + 2, kSignatureMax);
    progress += kSignatureStep;
    const bool finished = progress >= w;
    // For a width of 50, eight steps reach 48 and the ninth reaches 54, which finishes and is held
    // to 50 so that the copy stays inside the scratch image.
    progress = std::min(progress, w);

    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    int32_t tw = 0, th = 0, top = 0;
    FontManager::GetStringExtent(kSignatureFont, "Aq", &tw, &th, &top);
    if (block != nullptr && w > 0 && th > 0) {
        // The name is drawn whole into a separate image, and only its first columns are copied,
        // which makes it appear to be written from left to right.
        std::vector<uint16_t> scratch(size_t(w) * size_t(th), 0);
        const ScreenRect sclip{0, 0, w, th};
        FontManager::DrawString(0, 0, kSignatureFont, kTotalHue, name.c_str(), scratch.data(), w, sclip);
        const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
        uint16_t* px = PixelBlockPixels(block);
        // Copying starts at column 0 each time, so a repaint of the bill during the signature is
        // made good by the next step.
        for (int32_t row = 0; row < th && 194 + row < bh; ++row)
            for (int32_t col = 0; col < progress && 72 + col < bw; ++col) {
                const uint16_t p = scratch[size_t(row) * size_t(w) + size_t(col)];
                // Zero pixels are the empty part of the scratch image and leave the bill's
                // background visible.
                if (p != 0) px[size_t(194 + row) * size_t(bw) + size_t(72 + col)] = p;
            }
    }
    if (!finished) return;
    // Signing ends whether or not a shop is still linked; without one nothing is sent.
    signing = false;
    if (shop != nullptr) shop->SendTransaction();
}

uint32_t CBillGump::LineSerial(int32_t line) const {
    if (shop == nullptr || line < 0 || line >= int32_t(shop->list.size())) return 0;
    return shop->list[size_t(line)].serial;
}

int32_t CBillGump::LineAt(int32_t px, int32_t py) const {
    if (shop == nullptr || px <= kList.left + 2 || px >= kList.right - 2 || py < kList.top + 2) return -1;
    const int32_t line = (py - kList.top - 2) / kLineHeight;
    if (kList.top + 2 + line * kLineHeight > kList.bottom - 2) return -1;
    const int32_t index = firstVisible + line;
    return index < int32_t(shop->list.size()) ? index : -1;
}

void CBillGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    DrawFrameZero(this, clip);
    int32_t sx = 0, sy = 0;
    GumpToScreenCoords(sx, sy);
    const ScreenRect list{sx + kList.left, sy + kList.top, sx + kList.right + 1, sy + kList.bottom + 1};
    // Text boxes and line buttons are cut to the list, so a partly visible line does not cover the
    // sums. The thumb stands outside the list and therefore gets the full clip.
    const ScreenRect inner = clip.Intersect(list);
    GumpWalk walk(lastChild, GumpWalk::Direction::BackToFront);
    while (CGump* child = walk.Next()) {
        if (child == thumb)
            child->Draw(clip);
        else if (!inner.IsEmpty())
            child->Draw(inner);
    }
}

bool CBillGump::HitTest(int32_t px, int32_t py) { return SharedPixelHitTest(this, px, py); }

void CBillGump::OnLButtonDown(int32_t px, int32_t py) {
    // The shop comes to the front, and with it this bill.
    if (CGump::IsAlive(shop))
        shop->BringToFront(false);
    else
        BringToFront(false);
    press.pressX = px;
    press.pressY = py;
    press.mouseDown = true;
    // The drag starts with the press, without the shop's 4-pixel threshold, because a press on the
    // bill selects nothing.
    press.dragging = true;
    if (press.clickState == 1) {
        press.clickState = 2;
    } else {
        press.clickState = 1;
        press.firstPressTick = qxp::TickCount();
    }
}

void CBillGump::HandleMouseIdle() {
    const bool wasSingle = press.clickState == 1;
    // Read before the shared idle step; a button that is still down means the player is holding or
    // dragging the bill, so no properties are shown.
    const bool held = press.mouseDown;
    SharedPressIdle(press);
    const int32_t line = LineAt(press.pressX, press.pressY);
    if (wasSingle && press.clickState == 0 && !held && line >= 0) ShowItemProperties(LineSerial(line), true);
}

void CBillGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (!press.mouseDown) return;
    MoveBy(px - press.pressX, py - press.pressY, true, true);
    // The shop is placed from the bill's position with the same offset subtracted, so either
    // window can lead the drag.
    if (CGump::IsAlive(shop)) {
        shop->x = shop->normalX = x - kBillOffsetX;
        shop->y = shop->normalY = y - kBillOffsetY;
    }
}

void CBillGump::OnLButtonUp(int32_t, int32_t) {
    press.mouseDown = false;
    press.dragging = false;
    if (press.clickState == 2) press.clickState = 0;
    MouseManager::ReleaseCaptureOf(this);
}

void CBillGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    delete this;
}

void CBillGump::HandleMouseMove(int32_t px, int32_t py) {
    ::ResetGameCursor(0);
    const int32_t line = LineAt(px, py);
    if (line >= 0)
        ShowItemProperties(LineSerial(line), false);
    else
        GetGumpHost().ItemPropsHide();
}

// ---------------------------------------------------------------------------------------------
// Services of the world model and the network layer

std::vector<CShopGump*> ShopGumpsOf(uint32_t vendorSerial) {
    // The gumps are gathered before anything is done with them, so a caller can delete them
    // without disturbing the walk through the siblings. Shops whose owner has been cleared are
    // left out.
    std::vector<CShopGump*> out;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsShopGump() && g->ownerSerial == vendorSerial && g->owner != nullptr)
            out.push_back(GumpAs<CShopGump>(g));
    return out;
}

void NotifyShopGumps(CObj* vendorStock, uint32_t serial) {
    if (vendorStock == nullptr || !vendorStock->IsDynamic()) return;
    // The container that holds the stock is itself worn by the vendor, so one step outward gives
    // the mobile whose shops are affected.
    CObj* vendor = static_cast<CDynamicObj*>(vendorStock)->container;
    if (vendor == nullptr || !vendor->IsMobile()) return;
    for (CShopGump* shopGump : ShopGumpsOf(static_cast<CMobile*>(vendor)->serial)) {
        // Sell forms do not show the vendor's stock, and a shop waiting for its answer keeps the
        // list it has sent.
        if (shopGump->sellForm || shopGump->pending) continue;
        shopGump->OnItemChanged(serial);
        shopGump->RedrawList();
    }
}

void CloseShopOfStock(CObj* container) {
    if (container == nullptr || !container->IsDynamic()) return;
    CObj* vendor = static_cast<CDynamicObj*>(container)->container;
    if (vendor == nullptr || !vendor->IsMobile()) return;
    // Applies to buy and sell forms alike, pending or not, and each deleted shop takes its bill
    // with it.
    for (CShopGump* shopGump : ShopGumpsOf(static_cast<CMobile*>(vendor)->serial)) delete shopGump;
}

void SetShopGold(uint32_t gold) {
    // Stored even when no shop is open, because Build takes its starting gold from here.
    g_latestGold = gold;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
        if (!g->IsShopGump()) continue;
        auto* shopGump = GumpAs<CShopGump>(g);
        shopGump->playerGold = gold;
        // The gold is printed on the bill, so only that gump needs repainting.
        if (CGump::IsAlive(shopGump->bill)) shopGump->bill->RedrawList();
    }
}

void RedrawAllShops() {
    // Bills are top-level gumps as well, so this one walk reaches both halves of a trade.
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
        if (g->IsShopGump())
            GumpAs<CShopGump>(g)->RedrawList();
        else if (g->IsBillGump())
            GumpAs<CBillGump>(g)->RedrawList();
    }
}
