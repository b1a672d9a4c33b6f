/*
 * Answers the window base's questions by passing each one to the concrete window class or helper
 * that knows. The one Openers object keeps no state itself; what changes lives in the windows, in
 * g_deletingTexts and behind the functions called. Several calls take a window whose kind the base
 * does not know, so they test it with GumpCast and give null, false or no action for another kind.
 * The base reaches these answers once InstallClientWindowOpeners has installed the object.
 */
#include "gumps/window_openers_client.h"

#include "core/qx_report.h"
#include "graphics/gump_art.h"
#include "gumps/bark_gump.h"
#include "gumps/book_gump.h"
#include "gumps/bulletin_board.h"
#include "gumps/chat_widget.h"
#include "gumps/container_gump.h"
#include "gumps/desktop_state.h"
#include "gumps/drag_gump.h"
#include "gumps/generic_gump.h"
#include "gumps/gump_input.h"
#include "gumps/gump_menubar.h"
#include "gumps/gump_simple.h"
#include "gumps/journal_gump.h"
#include "gumps/overhead_text.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/popup_menu.h"
#include "gumps/profile_gump.h"
#include "gumps/radar_gump.h"
#include "gumps/shop_gump.h"
#include "gumps/status_gump.h"
#include "gumps/text_popup_gump.h"
#include "gumps/unicode_input.h"
#include "gumps/upper_windows.h"
#include "gumps/window_openers.h"
#include "graphics/display.h"
#include "world/objects.h"

namespace {

class Openers final : public WindowOpeners {
public:
    CGump* OpenStatusBar(CMobile* mobile) override { return CStatusGump::OpenFor(mobile, StatusOpen::FromGumpManager); }

    // The leading :: is needed: without it the name would find this method itself and call it
    // without end.
    CGump* FindPaperdoll(uint32_t serial) override { return ::FindPaperdoll(serial); }

    // The mobile must not be null, since its IsPlayer picks which art is measured.
    CGump* NewPaperdoll(CGump* parent, CMobile* mobile) override {
        auto* doll = new CPaperdollGump(0, 0, parent, mobile, 1, 0, 0, "", 0);
        int32_t w = 0, h = 0;
        GetGumpArtSize(mobile->IsPlayer() ? 10 : 11, w, h);
        // Puts the doll flush with the right edge: in a window 1024 wide, art 260 wide gives x =
        // 764. normalX is set along with x so the two agree from the start.
        doll->x = doll->normalX = WindowWidth() - w;
        return doll;
    }

    CGump* NewShop(CMobile* vendor) override { return new CShopGump(150, 5, vendor); }

    CGump* NewAmountWindow(int32_t x, int32_t y, CObj* pile) override { return new CStackGump(x, y, pile); }

    CGump* OpenJournal() override { return CTextGump::Open(); }
    CGump* NewJournal() override { return new CTextGump(0, 0); }

    // With no radar open, the new one has the requested art and stands at 0, 0. With one open, the
    // request's art is ignored and the call toggles between the two sizes.
    CGump* NewRadar(int32_t art) override {
        int32_t rx = 0, ry = 0;
        bool swapped = false;
        if (CRadarGump* open = CRadarGump::Open()) {
            // An open map of 100 columns or fewer is the small one and gives way to the large art;
            // 101 or more gives way to the small.
            art = open->MapColumns() <= 100 ? CRadarGump::kLargeArt : CRadarGump::kSmallArt;
            rx = open->x;
            ry = open->y;
            swapped = true;
            // The place has to be read before this, as the old radar is gone afterwards.
            delete open;
        }
        auto* radar = new CRadarGump(rx, ry, art);
        // The new radar keeps the old corner but not the old size, so at that place it could reach
        // past the screen.
        if (swapped) radar->ClampToScreen();
        return radar;
    }

    CGump* NewContainer(int32_t x, int32_t y, CGump* parent, CObj* container, int32_t width, int32_t height,
                        int32_t art) override {
        return new CContainerGump(x, y, parent, container, 1, width, height, art);
    }

    // The tests are separate and not an else chain, because one window can need several steps: an
    // input control inside a skill group is redrawn here and later has its name committed as well.
    // The former window must still be alive and not null.
    void CommitFocusLoss(CGump* former) override {
        if (former->IsInputControlGump() || former->IsUnicodeInputControlGump()) {
            // The art is changed before the redraw below, so the redraw already works with 2443.
            if (former->artId == 2444) former->artId = 2443;
            // The caret goes when the focus does.
            if (former->IsUnicodeInputControlGump())
                GumpAs<CUnicodeInputControlGump>(former)->Redraw();
            else if (auto* input = GumpCast<CInputControlGump>(former))
                input->Redraw();
        }
        // The amount gump loses its caret.
        if (former->IsStackGump()) GumpAs<CStackGump>(former)->RedrawAmount();
        if (auto* widget = GumpCast<ChatWidget>(former)) widget->FocusLost();
        // A board message window loses its caret.
        if (former->IsBBMsgGump()) GumpAs<CBBMsgGump>(former)->FocusLost();
        // A server dialog's text entry stops being edited.
        if (former->IsGenericGump()) GumpAs<GenericGump>(former)->ReleaseTextFocus();
        // A skill group's name being edited in place is kept.
        if (former->IsInputControlGump() && former->parent != nullptr &&
            CGump::IsValid(former->parent, "gumps", __LINE__) && former->parent->IsSkillGump())
            FocusLossEdits::Current().CommitSkillRename(former->parent, former);
        // A book loses its caret.
        if (former->IsBookGump()) GumpAs<CBookGump>(former)->FocusLost();
        // A profile being edited stops being edited.
        if (former->IsProfileGump()) GumpAs<CProfileGump>(former)->KillFocus();
        // The escalation text is drawn again without its caret; an edit list's highlighted line
        // goes back to its own colour.
        if (former->IsEscalateGump() || former->IsEditListGump() || former->IsUnicodeEditListGump())
            FocusLossEdits::Current().CommitFocusLoss(former);
    }

    void ForgetWindow(CGump* gump) override { CWaitingGump::ForgetReferencesTo(gump); }
    void PlaceRestoredWindow(CGump* gump) override { DesktopLayout::PlaceRestoredWindow(gump); }

    // A text that is no CBarkGump has no speaker, so damage numbers give null here.
    CObj* SpeakerOf(CGump* text) override {
        const auto* speech = GumpCast<CBarkGump>(text);
        return speech != nullptr ? speech->speaker : nullptr;
    }

    // Only speech texts and damage numbers keep a time of their own; any other window reports
    // false and stays.
    bool TextExpired(CGump* text, uint32_t now) override {
        if (auto* bark = GumpCast<CBarkGump>(text)) return bark->Expired(now);
        if (auto* number = GumpCast<CDamageNumbersGump>(text)) return number->Expired(now);
        return false;
    }

    void FollowSpeaker(CGump* text) override {
        if (auto* bark = GumpCast<CBarkGump>(text)) bark->FollowObject();
    }

    void UpdateDamageNumbers() override {
        // The link is read after the call, so UpdatePosition must leave the number it runs on
        // alive.
        for (CDamageNumbersGump* n = FirstDamageNumber(); n; n = n->nextNumber) n->UpdatePosition();
    }

    void AnchorDamageNumbers() override {
        for (CDamageNumbersGump* n = FirstDamageNumber(); n; n = n->nextNumber) n->AnchorToMobile();
    }

    CGump* TextAnchor(CGump* text) override { return CBarkGump::AnchorOf(text); }

    // Hands back the former value so that a caller can restore it afterwards, which keeps nested
    // uses from switching the setting off too early.
    bool SetTextsClosingTogether(bool together) override {
        const bool was = g_deletingTexts;
        g_deletingTexts = together;
        return was;
    }

    // On false, out is left as the caller had it, so it may be read only after true.
    bool StatusGroupExtremes(CGump* bar, ScreenRect& out) override {
        auto* status = GumpCast<CStatusGump>(bar);
        if (status == nullptr || !status->Grouped()) return false;
        out = status->GroupExtremes();
        return true;
    }

    CGump* ShopBill(CGump* shop) override {
        auto* s = GumpCast<CShopGump>(shop);
        return s != nullptr ? static_cast<CGump*>(s->bill) : nullptr;
    }

    CObj* ContainerItemAt(CGump* container, int32_t x, int32_t y) override {
        auto* c = GumpCast<CContainerGump>(container);
        return c != nullptr ? c->ItemAt(x, y) : nullptr;
    }

    bool HelpTextKeepsOpen(CGump* gump) override { return CTextPopupGump::KeepsOpen(gump); }

    void CloseGenericWithButton(CGump* dialog, int32_t gumpId, int32_t button) override {
        if (auto* generic = GumpCast<GenericGump>(dialog)) generic->CloseWithButton(gumpId, button);
    }

    // Both totals are written only on success; for a parent that is no journal they keep the
    // caller's values.
    bool JournalViewOf(CGump* parent, int64_t& above, int64_t& total) override {
        ::JournalView view;
        if (!GetJournalView(parent, view)) return false;
        above = view.above;
        total = view.total;
        return true;
    }

    void TickRadar() override { CRadarGump::TickOpen(); }
    // Qualified with gumpdraw, as are the tooltip calls below: the bare name would be this method
    // again.
    void KeepMenuBar() override { gumpdraw::KeepMenuBar(); }
    CGump* MenuBar() override { return CMenuBarGump::Current(); }
    void KeepTooltip() override { gumpdraw::KeepTooltip(); }
    void DismissTooltip() override { gumpdraw::DismissTooltip(); }
    void ResetTooltip() override { gumpdraw::ResetTooltip(); }
    void RefreshStatusBars() override { CStatusGump::RefreshAll(); }

    void ClosePopupMenuOutside(int32_t x, int32_t y) override {
        // The hit test is asked only while a menu is open, and a press inside leaves the menu to
        // handle it.
        if (IsPopupMenuOpen() && !PopupMenuHitTest(x, y)) ClosePopupMenu();
    }
};

}  // namespace

// The object is built on the first call and lasts until the program ends, so the reference given
// to Install stays valid.
WindowOpeners& ClientWindowOpeners() {
    static Openers openers;
    return openers;
}

void InstallClientWindowOpeners() { WindowOpeners::Install(ClientWindowOpeners()); }
