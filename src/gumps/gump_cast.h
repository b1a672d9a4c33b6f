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

// One kind per class reached by a downcast or answered by a type query (CGump::IsXxxGump()),
// a bit each in CGump::kinds.
enum class GumpKind : uint8_t {
    AbilityBook,
    AbilityIcon,
    AcctLogin,
    Bark,
    BBLine,
    BBMsg,
    BBoard,
    Bill,
    Book,
    BookFamily,
    Button,
    CaldMap,
    CharCreation,
    ChatBorder,
    ChatDialog,
    ChatWidget,
    ChatWindow,
    ComposeMessage,
    Container,
    ContextHelp,
    Course,
    DamageNumbers,
    DeleteChar,
    Drag,
    EditGroup,
    EditList,
    EditListBase,
    Escalate,
    Fighting,
    GameAreaEdge,
    Generic,
    GMChat,
    GMChatWidget,
    HouseComponents,
    HueControl,
    HuePicker,
    Icon,
    Input,
    InputControl,
    ItemProp,
    ListBoxControl,
    Login,
    MacroCmd,
    MacroKeyInput,
    MacroList,
    Map,
    MessageListBox,
    Messenger,
    MessengerConfirm,
    MessengerNotice,
    Missile,
    NewMessage,
    ObjPicker,
    Options,
    OverheadCliloc,
    Paperdoll,
    Party,
    PlayChar,
    Pointer,
    Profession,
    Profile,
    Radar,
    Resize,
    ScrollChoice,
    ServerList,
    ShardMenu,
    Shop,
    Sign,
    Skill,
    SkillIcon,
    SkillStateButton,
    Spellbook,
    SpellIcon,
    Stack,
    Status,
    StringPicker,
    StringQuery,
    Target,
    Text,
    TextButton,
    TextPopup,
    Thumb,
    Tips,
    ToggleControl,
    Tooltip,
    Trade,
    UnicodeEditList,
    UnicodeInputControl,
    Waiting,
    WeatherParticle,
    YesNo,
    // Marked by test doubles that answer a type query for a class they are not: the query says
    // yes, every cast says no.
    QueryOnly,
    Count
};
inline constexpr unsigned kGumpKindCount = static_cast<unsigned>(GumpKind::Count);

// True when the window (not null) was constructed as a class of that kind.
bool GumpHasKind(const CGump* g, GumpKind kind);
// True when a cast to that kind may take the window: it has the kind and is no test double.
bool GumpCastable(const CGump* g, GumpKind kind);
// Adds the kind to the window's set, and takes it away (GumpKindMark and test doubles only).
void MarkGumpKind(CGump* g, GumpKind kind);
void UnmarkGumpKind(CGump* g, GumpKind kind);
// A GumpAs whose window is not of the kind: a fault in the caller, reported.
void ReportGumpKindMismatch(const CGump* g, GumpKind kind);

// The member by which a class marks its kind: declared after the class's kKind,
//   const GumpKindMark<kKind> kindMark_{this};
// It runs after the base classes are built and before the constructor body, and takes the kind
// away again once the class's destructor body is done: while a base class tears down, the window
// is no longer of the derived kind (as a virtual call there would not reach the derived class).
template <GumpKind K>
class GumpKindMark {
public:
    explicit GumpKindMark(CGump* g) : g_(g) { MarkGumpKind(g, K); }
    ~GumpKindMark() { UnmarkGumpKind(g_, K); }
    GumpKindMark(const GumpKindMark&) = delete;
    GumpKindMark& operator=(const GumpKindMark&) = delete;

private:
    CGump* const g_;
};

// The window as a T, or null when g is null or not a T.
template <class T>
T* GumpCast(CGump* g) {
    return g != nullptr && GumpCastable(g, T::kKind) ? static_cast<T*>(g) : nullptr;
}
template <class T>
const T* GumpCast(const CGump* g) {
    return g != nullptr && GumpCastable(g, T::kKind) ? static_cast<const T*>(g) : nullptr;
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
