// CShopGump and CBillGump: a vendor trade as a pair of top-level windows. The shop lists what
// the vendor offers (buy form: the contents of the two stock containers the vendor wears in
// layers 26 and 27, each item carrying the name and price of the price message) or what it will
// take from the player (sell form: the offers of the sell-list message). The bill is the
// shopping list with quantities, the running total, an accept button that signs it and a clear
// button. Choosing is local; only the finished signature sends the whole list (0x3B or 0x9F).
// The two live and die together.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gumps/gump.h"
#include "gumps/gump_press.h"

class CMobile;
class CContainerObj;
class CDynamicObj;
class CThumbGump;
class CButtonGump;
class HTMLBox;
class CBillGump;

// One offer of the sell form.
struct SellListEntry {
    uint32_t serial = 0;
    uint16_t graphic = 0;  // already remapped
    uint16_t hue = 0;
    uint16_t amount = 0;
    uint16_t price = 0;
    std::string name;  // as the server sent it; may be a decimal localized-text number
};

// One line of the shopping list.
struct ShoppingListEntry {
    uint8_t layer = 0;  // buy form: 26 or 27
    uint32_t serial = 0;
    uint16_t sellIndex = 0;  // sell form: index into the offers
    uint16_t quantity = 0;   // 1..999
};

namespace shop {
constexpr int32_t kStockLayer = 26;   // items sold by the piece
constexpr int32_t kUniqueLayer = 27;  // items sold once each
constexpr int32_t kMaxQuantity = 999;
constexpr int32_t kTextBoxes = 10;
constexpr int32_t kBuyArt = 2160;
constexpr int32_t kBillBuyArt = 2161;
constexpr int32_t kSellArt = 2162;
constexpr int32_t kBillSellArt = 2163;
constexpr int32_t kStripArt = 57;  // 57, 58, 59: left piece, repeated middle, right piece
constexpr int32_t kPlusArt = 55;
constexpr int32_t kMinusArt = 56;
constexpr int32_t kThumbArt = 2088;

// The step size after `counter` steps (the counter already counts this step).
int32_t StepSize(int32_t counter);
// The text a row or bill line shows for an item: its cached name line, else a localized text
// when `name` is a number written exactly as it prints, else "name at Ngp". The separator and
// suffix follow `languageCode` (" at " and "gp" for English, " : " and none otherwise).
std::u16string RowText(uint32_t serial, const std::string& name, uint32_t price, const char* languageCode);
}  // namespace shop

class CShopGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Shop;
    const GumpKindMark<kKind> kindMark_{this};
    // Buy form of a vendor mobile (which must not be null).
    CShopGump(int32_t x, int32_t y, CMobile* vendor);
    // Sell form with the offers of a sell list.
    CShopGump(int32_t x, int32_t y, CMobile* vendor, std::vector<SellListEntry> offers);
    ~CShopGump() override;

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
    bool IsDropTarget() override { return true; }

    void RedrawList();
    void RedrawSellList() { RedrawList(); }
    void ScrollUp();
    void ScrollDown();
    void AddSelected();
    void ChangeBuyQuantity(int32_t layer, uint32_t serial, int32_t delta);
    void ChangeSellQuantity(int32_t index, int32_t delta);
    // A vendor stock item changed (put in, moved or gone): the shopping list keeps in step.
    void OnItemChanged(uint32_t serial);
    void SendTransaction();
    // The server's answer to a trade: the pending flag clears and both redraw.
    void TradeAnswered();
    // One quantity step of the gump's own counter.
    int32_t NextStep();

    CMobile* Vendor() const;
    CContainerObj* StockContainer(int32_t layer) const;
    // The item's chosen quantity, 0 without a line.
    int32_t ChosenQuantity(uint32_t serial) const;
    // The price of the line's item (0 once the item is gone).
    uint32_t LinePrice(const ShoppingListEntry& e) const;
    int32_t FindEntry(uint32_t serial) const;
    void RemoveEntry(int32_t index);
    int32_t RowCount() const { return static_cast<int32_t>(Rows().size()); }
    int32_t FirstVisibleRow() const;
    int32_t SelectedRow() const;
    void SetFirstVisibleRow(int32_t row);

    bool sellForm = false;
    std::vector<SellListEntry> offers;
    std::vector<ShoppingListEntry> list;
    // Buy form: first visible and selected item, by serial and container layer.
    uint32_t firstSerial = 0;
    uint8_t firstLayer = 0;
    uint32_t selectedSerial = 0;
    uint8_t selectedLayer = 0;
    // Sell form.
    uint16_t topIndex = 0;
    uint16_t selectedIndex = 0;
    uint32_t playerGold = 0;
    bool pending = false;
    int32_t stepCounter = 0;
    bool pressOnRow = false;
    GumpPressRecord press;
    GumpRef<HTMLBox> boxes[shop::kTextBoxes] = {};
    GumpRef<CThumbGump> thumb;
    GumpRef<CBillGump> bill;

    static constexpr ScreenRect kList{30, 58, 228, 236};  // inclusive corners

    // One row of the list: a vendor item (buy form) or an offer (sell form).
    struct Row {
        CDynamicObj* item = nullptr;
        uint8_t layer = 0;
        int32_t index = -1;
    };
    std::vector<Row> Rows() const;
    // The row under a point in gump coordinates, or -1.
    int32_t RowAt(int32_t x, int32_t y) const;
    // The serial of a row's item, 0 for none.
    uint32_t RowSerial(int32_t row) const;

private:
    void Build(int32_t x, int32_t y, CMobile* vendor);
    void SelectRow(const Row& row);
    bool Signing() const;
    std::u16string TextOfRow(const Row& row) const;
    int32_t AvailableOf(const Row& row) const;
    void SyncThumb();
};

class CBillGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Bill;
    const GumpKindMark<kKind> kindMark_{this};
    CBillGump(int32_t x, int32_t y, CShopGump* shop, bool sellForm);
    ~CBillGump() override;

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
    void Update() override;
    bool IsDropTarget() override { return true; }

    void RedrawList();
    void RecomputeTotal();
    void UpdateLineButtons();
    void Accept();
    void Clear();
    void Increase(uint32_t serial);
    void Decrease(uint32_t serial);
    void ScrollUp();
    void ScrollDown();
    int32_t NextStep();
    // The shopping-list line under a point in gump coordinates, or -1.
    int32_t LineAt(int32_t x, int32_t y) const;
    // The serial of a line's item, 0 for none.
    uint32_t LineSerial(int32_t line) const;

    GumpRef<CShopGump> shop;
    bool sellForm = false;
    int32_t firstVisible = 0;  // index into the shop's list
    int64_t total = 0;
    bool signing = false;
    int32_t progress = 0;
    int32_t stepCounter = 0;
    GumpPressRecord press;
    GumpRef<HTMLBox> boxes[shop::kTextBoxes] = {};
    GumpRef<CThumbGump> thumb;
    struct LineButtons {
        uint32_t serial = 0;
        GumpRef<CButtonGump> plus;
        GumpRef<CButtonGump> minus;
    };
    std::vector<LineButtons> lineButtons;

    static constexpr ScreenRect kList{32, 66, 228, 156};  // inclusive corners
};

// Every open shop of the vendor (top-level gumps), front first.
std::vector<CShopGump*> ShopGumpsOf(uint32_t vendorSerial);
// The world model's notice: an item of a vendor stock container changed. Every buy-form shop of
// the vendor without a pending trade keeps its list in step and redraws.
void NotifyShopGumps(CObj* vendorStock, uint32_t serial);
// A contents message is about to refill `container`: the shop of its vendor closes.
void CloseShopOfStock(CObj* container);
// The player's gold from the latest status goes into every open shop (and into shops opened
// later); bills redraw.
void SetShopGold(uint32_t gold);
// Item properties arrived: every shop and bill redraws its rows.
void RedrawAllShops();
