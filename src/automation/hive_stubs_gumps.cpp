// The stubs of the gump entries: a gump's place, links, clicks and type queries; the gump
// manager and the screen; the server-described dialogs and their elements; the login screens
// that the login road keeps.
//
// Every gump, element and HTML box crosses the interface as a handle; a row whose target must
// be of one class (a book, a list box, the options window, ...) refuses a gump of another.
#include <cstdint>

#include "automation/hive_stub.h"
#include "automation/hive_table.h"
#include "dialogs/options_gump.h"
#include "world/frame_driver.h"
#include "graphics/graphic_tables.h"
#include "gumps/book_gump.h"
#include "gumps/generic_gump.h"
#include "gumps/gump.h"
#include "gumps/gump_input.h"
#include "gumps/gump_lists.h"
#include "gumps/gump_manager.h"
#include "gumps/html_box.h"
#include "login/acct_login_gump.h"
#include "login/creation_gumps.h"
#include "login/login_gumps.h"
#include "login/server_list_gump.h"
#include "world/objects.h"

namespace {

using Generic = HiveGumpRef<GenericGump>;
using Element = HiveElementRef<>;
using HtmlElement = HiveElementRef<GenericGumpHtmlElement>;

// A book, a spellbook or an ability book: the two families share no base that has the click.
struct BookTarget {};

// Gives the 32-bit 1 or 0 for int32_t rows. The one-byte rows, entries 96 and 127, convert by
// themselves because their result type is uint8_t.
int32_t Flag(bool value) { return value ? 1 : 0; }

}  // namespace

namespace hive_detail {

// Tells the row templates how to turn a handle into a BookTarget. It has to stand before entry
// 111, the row that uses it: a specialization declared after its first use is an error in C++.
template <>
struct TargetRule<BookTarget> {
    // Holds the plain CGump pointer, which is what the lambda of entry 111 receives as its
    // reference. BookClick casts it again to reach the click.
    struct Resolved {
        CGump* object = nullptr;
    };
    // A false return means the handle names no usable book, and the object is then null as well.
    // The lambda can therefore take its gump by reference without testing it.
    static bool Get(uint32_t handle, Resolved& r) {
        // Zero is turned away before the registry is asked. Any other handle is looked up as kind
        // Gump, the kind that gump handles carry.
        CGump* g = handle ? HiveHandles::As<CGump>(handle, HiveHandleKind::Gump) : nullptr;
        // The cast serves only as a test, and the pointer kept is g itself. The && binds before
        // the ?:, so a null g skips the cast and gives null.
        r.object = g && GumpCast<CBookGump>(g) ? g : nullptr;
        return r.object != nullptr;
    }
};

}  // namespace hive_detail

namespace {

// Every book, the spellbooks too, takes its clicks through the books' base.
void BookClick(CGump& g, int32_t x, int32_t y) {
    // A gump that came through BookTarget has already passed this same cast, so the test holds for
    // entry 111. For any other gump the function does nothing.
    if (auto* book = GumpCast<CBookGump>(&g)) book->HandleClick(x, y);
}

// HiveGumpRef<> takes a gump of any class, while a class name inside the brackets hands the lambda
// that class and its members. Entries 118, 146, 148 and 149 are here by subject and not by number,
// so check the other fill functions before using a number that seems free.
void FillGumpRows(HiveStub* rows) {
    rows[85] = [](CXDRBuffer* b) { HiveVoid<HiveGumpRef<>>(b, [](CGump& g) { g.BringToFront(false); }); };
    rows[86] = [](CXDRBuffer* b) {
        HiveVoid<HiveGumpRef<>, int32_t, int32_t>(b,
                                                  [](CGump& g, int32_t x, int32_t y) { g.MoveTo(x, y, true, false); });
    };
    // Press and release are separate entries: a whole left click is entry 87 followed by entry 88,
    // and neither sends the other. For the right button only the release, entry 89, is served. The
    // coordinates are passed on as received.
    rows[87] = [](CXDRBuffer* b) {
        HiveVoid<HiveGumpRef<>, int32_t, int32_t>(b, [](CGump& g, int32_t x, int32_t y) { g.OnLButtonDown(x, y); });
    };
    rows[88] = [](CXDRBuffer* b) {
        HiveVoid<HiveGumpRef<>, int32_t, int32_t>(b, [](CGump& g, int32_t x, int32_t y) { g.OnLButtonUp(x, y); });
    };
    rows[89] = [](CXDRBuffer* b) {
        HiveVoid<HiveGumpRef<>, int32_t, int32_t>(b, [](CGump& g, int32_t x, int32_t y) { g.OnRButtonUp(x, y); });
    };
    rows[90] = [](CXDRBuffer* b) { HiveVoid<HiveGumpRef<>>(b, [](CGump& g) { g.HandleEnter(); }); };
    rows[91] = [](CXDRBuffer* b) { HiveCall<int32_t, HiveGumpRef<>>(b, [](CGump& g) { return g.GetX(); }); };
    rows[92] = [](CXDRBuffer* b) { HiveCall<int32_t, HiveGumpRef<>>(b, [](CGump& g) { return g.GetY(); }); };
    // An operation the interface keeps a place for; the client does nothing with it.
    rows[93] = [](CXDRBuffer* b) { HiveVoid<HiveGumpRef<>>(b, [](CGump&) {}); };
    rows[94] = [](CXDRBuffer* b) { HiveCall<uint32_t, HiveGumpRef<>>(b, [](CGump& g) { return g.GetSizePacked(); }); };
    rows[95] = [](CXDRBuffer* b) {
        HiveCall<HiveRect, HiveGumpRef<>>(b, [](CGump& g) {
            int32_t r[4] = {};
            // GetRect fills four numbers through the array, which go out in the same order. The
            // array starts zeroed, so no stray stack value can reach the caller.
            g.GetRect(r);
            return HiveRect{r[0], r[1], r[2], r[3]};
        });
    };
    rows[96] = [](CXDRBuffer* b) {
        HiveCall<uint8_t, HiveGumpRef<>, const char*>(
            b, [](CGump& g, const char* path) { return static_cast<uint8_t>(g.CompareWithBitmap(path) ? 1 : 0); });
    };
    // The name query and the name field both give the name tag.
    rows[98] = [](CXDRBuffer* b) {
        HiveCall<HiveTextResult, HiveGumpRef<>>(b, [](CGump& g) { return HiveTextResult(g.nameTag); });
    };
    rows[99] = [](CXDRBuffer* b) {
        HiveCall<int32_t, HiveGumpRef<>>(b, [](CGump& g) { return Flag(g.IsButtonGump()); });
    };
    rows[100] = [](CXDRBuffer* b) {
        HiveCall<int32_t, HiveGumpRef<>>(b, [](CGump& g) { return Flag(g.IsContainerGump()); });
    };
    rows[101] = [](CXDRBuffer* b) {
        HiveCall<int32_t, HiveGumpRef<>>(b, [](CGump& g) { return Flag(g.IsListBoxControlGump()); });
    };
    // Reads only the gump's own flag. The parents' flags are not looked at, so a caller who wants
    // to know whether the whole chain is visible has to ask for each gump.
    rows[102] = [](CXDRBuffer* b) {
        HiveProperty<int32_t, HiveGumpRef<>>(b, [](CGump& g) { return Flag(g.visible); });
    };
    rows[103] = [](CXDRBuffer* b) {
        HiveProperty<HiveTextResult, HiveGumpRef<>>(b, [](CGump& g) { return HiveTextResult(g.nameTag); });
    };
    // Together with entries 105 to 107 this lets a caller walk the gump tree: forwards from the
    // first child by next sibling, or backwards from the last child by previous sibling. Each link
    // is read at its own request, so a gump opened or closed in between changes the walk.
    rows[104] = [](CXDRBuffer* b) {
        HiveProperty<uint32_t, HiveGumpRef<>>(b, [](CGump& g) { return HiveHandleOf(g.nextSibling); });
    };
    rows[105] = [](CXDRBuffer* b) {
        HiveProperty<uint32_t, HiveGumpRef<>>(b, [](CGump& g) { return HiveHandleOf(g.prevSibling); });
    };
    rows[106] = [](CXDRBuffer* b) {
        HiveProperty<uint32_t, HiveGumpRef<>>(b, [](CGump& g) { return HiveHandleOf(g.firstChild); });
    };
    rows[107] = [](CXDRBuffer* b) {
        HiveProperty<uint32_t, HiveGumpRef<>>(b, [](CGump& g) { return HiveHandleOf(g.lastChild); });
    };
    rows[108] = [](CXDRBuffer* b) { HiveProperty<int32_t, HiveGumpRef<>>(b, [](CGump& g) { return g.artId; }); };
    // Objects live in type-stable pools: an owner that has gone reads as invalid and gets no handle.
    rows[109] = [](CXDRBuffer* b) {
        // The null test comes first, then IsValid on the owner's pool slot, and only a live owner
        // reaches HiveHandleOf. In the other cases the result is 0, the same value BookTarget
        // turns away as no gump.
        HiveProperty<uint32_t, HiveGumpRef<>>(
            b, [](CGump& g) { return g.owner && g.owner->IsValid() ? HiveHandleOf(g.owner) : 0u; });
    };
    // A field of the gump itself, read without looking at the owner. It therefore still answers
    // when entry 109 gives 0 for an owner that has gone.
    rows[110] = [](CXDRBuffer* b) { HiveProperty<uint32_t, HiveGumpRef<>>(b, [](CGump& g) { return g.ownerSerial; }); };
    rows[111] = [](CXDRBuffer* b) {
        HiveVoid<BookTarget, int32_t, int32_t>(b, [](CGump& g, int32_t x, int32_t y) { BookClick(g, x, y); });
    };
    rows[146] = [](CXDRBuffer* b) {
        HiveVoid<HiveGumpRef<OptionsGump>, int32_t>(b, [](OptionsGump& g, int32_t tab) { g.SelectTab(tab); });
    };
    rows[148] = [](CXDRBuffer* b) {
        HiveVoid<HiveGumpRef<CListBoxControlGump>, int32_t>(
            b, [](CListBoxControlGump& g, int32_t direction) { g.Scroll(direction); });
    };
    rows[149] = [](CXDRBuffer* b) {
        HiveProperty<int32_t, HiveGumpRef<CListBoxControlGump>>(b, [](CListBoxControlGump& g) { return g.firstShown; });
    };
    rows[118] = [](CXDRBuffer* b) {
        HiveVoid<HiveGumpRef<CInputControlGump>, const char*>(
            b, [](CInputControlGump& g, const char* text) { SetInputControlText(&g, text); });
    };
}

// These entries have no target: they ask the gump manager or the screen as a whole. A gump they
// find or open goes back as a handle, which the caller then uses as the target of the gump
// entries.
void FillManagerRows(HiveStub* rows) {
    rows[120] = [](CXDRBuffer* b) {
        HiveProperty<uint32_t>(b, [] { return HiveHandleOf(CGumpManager::GetBackGump()); });
    };
    rows[124] = [](CXDRBuffer* b) {
        HiveCall<uint32_t, HiveGlobal, HiveOptObj<>, int32_t, HiveOptGump<>, int32_t, int32_t>(
            b, [](CObj* owner, int32_t id, CGump* parent, int32_t asContainer, int32_t wantStatusBar) {
                // The owner and the parent are optional handles. The two flags arrive as whole
                // numbers and any value but 0 counts as true, so 2 or -1 works like 1.
                return HiveHandleOf(CGumpManager::OpenGump(owner, id, parent, asContainer != 0, wantStatusBar != 0));
            });
    };
    rows[125] = [](CXDRBuffer* b) {
        HiveCall<uint32_t, HiveGlobal, const char*>(
            b, [](const char* name) { return HiveHandleOf(CGumpManager::FindGumpByName(name)); });
    };
    rows[126] = [](CXDRBuffer* b) { HiveVoid(b, [] { CGumpManager::CloseClosableGumps(); }); };
    rows[127] = [](CXDRBuffer* b) {
        HiveCall<uint8_t, HiveGlobal, const char*>(b, [](const char* path) {
            return static_cast<uint8_t>(GraphicManager::CompareScreenWithBitmap(path) ? 1 : 0);
        });
    };
    // Width and height here come from the graphics side, while entries 3 and 4 measure the
    // window's client area. They are separate sources, so neither pair should be swapped for the
    // other.
    rows[128] = [](CXDRBuffer* b) { HiveCall<int32_t>(b, [] { return GraphicManager::GetScreenWidth(); }); };
    rows[129] = [](CXDRBuffer* b) { HiveCall<int32_t>(b, [] { return GraphicManager::GetScreenHeight(); }); };
}

// A caller reaches the elements of a dialog from its root, entry 153, then goes down by first
// child, entry 80, along by next, entry 81, and back up by parent, entry 69. The fields of each
// element are then read one per request, with the element's own handle as target.
void FillGenericRows(HiveStub* rows) {
    rows[66] = [](CXDRBuffer* b) { HiveProperty<int32_t, Generic>(b, [](GenericGump& g) { return g.currentPage; }); };
    rows[67] = [](CXDRBuffer* b) {
        HiveProperty<int32_t, Generic>(b, [](GenericGump& g) { return Flag(g.mouseDown); });
    };
    rows[153] = [](CXDRBuffer* b) {
        HiveProperty<uint32_t, Generic>(b, [](GenericGump& g) { return HiveHandleOf(g.root); });
    };
    rows[154] = [](CXDRBuffer* b) {
        HiveProperty<uint32_t, Generic>(b, [](GenericGump& g) { return HiveHandleOf(g.pressed); });
    };
    rows[155] = [](CXDRBuffer* b) {
        HiveProperty<uint32_t, Generic>(b, [](GenericGump& g) { return HiveHandleOf(g.focused); });
    };
    // The press may answer the server and delete the dialog (and with it the element).
    rows[84] = [](CXDRBuffer* b) {
        // The element is the target and the dialog a separate argument after the button, so the
        // caller sends both handles. The call must stay the last thing the lambda does: afterwards
        // neither e nor g may be touched.
        HiveVoid<Element, int32_t, Generic>(
            b, [](GenericGumpElement& e, int32_t button, GenericGump* g) { e.PressReplyButton(button, g); });
    };
    // Worth asking before entries 151 and 152, whose target must be an HTML element and not just
    // any element.
    rows[68] = [](CXDRBuffer* b) {
        HiveCall<int32_t, Element>(b, [](GenericGumpElement& e) { return Flag(e.IsHtml()); });
    };
    rows[69] = [](CXDRBuffer* b) {
        HiveProperty<uint32_t, Element>(b, [](GenericGumpElement& e) { return HiveHandleOf(e.parent); });
    };
    rows[70] = [](CXDRBuffer* b) { HiveProperty<int32_t, Element>(b, [](GenericGumpElement& e) { return e.page; }); };
    rows[71] = [](CXDRBuffer* b) {
        HiveProperty<int32_t, Element>(b, [](GenericGumpElement& e) { return e.ownPage; });
    };
    rows[72] = [](CXDRBuffer* b) { HiveProperty<int32_t, Element>(b, [](GenericGumpElement& e) { return e.group; }); };
    rows[73] = [](CXDRBuffer* b) { HiveProperty<int32_t, Element>(b, [](GenericGumpElement& e) { return e.x; }); };
    rows[74] = [](CXDRBuffer* b) { HiveProperty<int32_t, Element>(b, [](GenericGumpElement& e) { return e.y; }); };
    rows[75] = [](CXDRBuffer* b) { HiveProperty<int32_t, Element>(b, [](GenericGumpElement& e) { return e.width; }); };
    rows[76] = [](CXDRBuffer* b) { HiveProperty<int32_t, Element>(b, [](GenericGumpElement& e) { return e.height; }); };
    rows[77] = [](CXDRBuffer* b) { HiveProperty<int32_t, Element>(b, [](GenericGumpElement& e) { return e.value1; }); };
    rows[78] = [](CXDRBuffer* b) { HiveProperty<int32_t, Element>(b, [](GenericGumpElement& e) { return e.value2; }); };
    rows[79] = [](CXDRBuffer* b) { HiveProperty<int32_t, Element>(b, [](GenericGumpElement& e) { return e.id; }); };
    rows[80] = [](CXDRBuffer* b) {
        HiveProperty<uint32_t, Element>(b, [](GenericGumpElement& e) { return HiveHandleOf(e.firstChild); });
    };
    rows[81] = [](CXDRBuffer* b) {
        HiveProperty<uint32_t, Element>(b, [](GenericGumpElement& e) { return HiveHandleOf(e.next); });
    };
    // The element keeps no link after its next one: the slot the interface reads there is
    // always empty.
    rows[82] = [](CXDRBuffer* b) { HiveProperty<uint32_t, Element>(b, [](GenericGumpElement&) { return 0u; }); };
    rows[83] = [](CXDRBuffer* b) {
        // The kind goes out as the number of its enumerator. Reordering or inserting enumerators
        // would change what callers see, even though this row still compiles.
        HiveProperty<int32_t, Element>(b, [](GenericGumpElement& e) { return static_cast<int32_t>(e.kind); });
    };
    rows[151] = [](CXDRBuffer* b) {
        HiveProperty<HiveTextResult, HtmlElement>(b, [](GenericGumpHtmlElement& e) { return HiveTextResult(e.utf8); });
    };
    rows[152] = [](CXDRBuffer* b) {
        // The box gets its handle with the kind spelled out, so it is registered as an HtmlBox and
        // not as an ordinary gump. The cast to CGump comes first so that the registry is given the
        // address of the base part, as the lookup by CGump does for gumps.
        HiveProperty<uint32_t, HtmlElement>(b, [](GenericGumpHtmlElement& e) {
            return HiveHandles::Of(static_cast<const CGump*>(e.box), HiveHandleKind::HtmlBox);
        });
    };
}

// Gives the handles of the login screens as they stand at the moment of the request. The session
// stubs take the first two as targets: entries 116 and 117 need the server list, and entry 119 the
// account login.
void FillLoginRows(HiveStub* rows) {
    rows[121] = [](CXDRBuffer* b) {
        HiveProperty<uint32_t>(b, [] { return HiveHandleOf(CServerListGump::Current()); });
    };
    rows[122] = [](CXDRBuffer* b) { HiveProperty<uint32_t>(b, [] { return HiveHandleOf(LoginGumps::AcctLogin()); }); };
    rows[123] = [](CXDRBuffer* b) {
        HiveProperty<uint32_t>(b, [] { return HiveHandleOf(ProfessionGump::Current()); });
    };
}

}  // namespace

// The groups write separate slots, so their order is free. The highest slot is 155, so the array
// needs at least 156. With the core and session fills, slots 0 to 155 are each written once;
// leaving out one of the three calls would leave gaps in the table.
void FillHiveGumpStubs(HiveStub* rows) {
    FillGumpRows(rows);
    FillManagerRows(rows);
    FillGenericRows(rows);
    FillLoginRows(rows);
}
