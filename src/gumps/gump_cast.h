// Checked downcasts from CGump to the window classes that code elsewhere needs to reach.
//
// Every class listed in GumpKind marks its kind on construction (a GumpKindMark member), so a
// window carries the kinds of all its classes: a spellbook window is both BookFamily and
// Spellbook. A cast reads that set, never the pointer's guess:
//
//   if (auto* status = GumpCast<CStatusGump>(g)) status->Refresh(...);   // null when not one
//   GumpAs<CStackGump>(g)->Accept();   // the caller knows the kind already; checked all the same
//
// gump.h includes this header, so every file that sees CGump sees the casts.
#pragma once
#include <cstdint>

class CGump;

// One kind per class reached by a downcast. At most 64 (a bit each in CGump::kinds).
enum class GumpKind : uint8_t {
    AbilityBook,
    AbilityIcon,
    AcctLogin,
    BBoard,
    BBLine,
    BBMsg,
    Bill,
    Book,
    BookFamily,
    Button,
    ChatBorder,
    ChatDialog,
    ChatWindow,
    ChatWidget,
    Container,
    Course,
    EditGroup,
    EditList,
    Escalate,
    Fighting,
    Generic,
    HueControl,
    HuePicker,
    Icon,
    InputControl,
    ItemProp,
    MacroCmd,
    MacroList,
    Messenger,
    Missile,
    ObjPicker,
    Options,
    Paperdoll,
    Profile,
    Radar,
    Shop,
    Skill,
    Spellbook,
    Stack,
    Status,
    StringPicker,
    StringQuery,
    Text,
    Thumb,
    ToggleControl,
    Trade,
    UnicodeInputControl,
    Waiting,
    WeatherParticle,
    Count
};
static_assert(static_cast<unsigned>(GumpKind::Count) <= 64, "CGump::kinds holds one bit per kind");

// True when the window (not null) was constructed as a class of that kind.
bool GumpHasKind(const CGump* g, GumpKind kind);
// Adds the kind to the window's set (GumpKindMark only).
void MarkGumpKind(CGump* g, GumpKind kind);
// A GumpAs whose window is not of the kind: a fault in the caller, reported.
void ReportGumpKindMismatch(const CGump* g, GumpKind kind);

// The member by which a class marks its kind: declared after the class's kKind,
//   GumpKindMark<kKind> kindMark_{this};
// It runs after the base classes are built and before the constructor body.
template <GumpKind K>
struct GumpKindMark {
    explicit GumpKindMark(CGump* g) { MarkGumpKind(g, K); }
};

// The window as a T, or null when g is null or not a T.
template <class T>
T* GumpCast(CGump* g) {
    return g != nullptr && GumpHasKind(g, T::kKind) ? static_cast<T*>(g) : nullptr;
}
template <class T>
const T* GumpCast(const CGump* g) {
    return g != nullptr && GumpHasKind(g, T::kKind) ? static_cast<const T*>(g) : nullptr;
}

// For callers that know the kind already (they asked the type query, or built the window):
// the same check, and a window of another kind is reported before the null is returned.
template <class T>
T* GumpAs(CGump* g) {
    T* t = GumpCast<T>(g);
    if (t == nullptr && g != nullptr) ReportGumpKindMismatch(g, T::kKind);
    return t;
}
template <class T>
const T* GumpAs(const CGump* g) {
    const T* t = GumpCast<T>(g);
    if (t == nullptr && g != nullptr) ReportGumpKindMismatch(g, T::kKind);
    return t;
}
