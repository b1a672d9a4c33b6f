// The editing both one-line text fields share (the 8-bit field of gump_input.h and the UTF-16
// one of unicode_input.h): a terminated character buffer with a caret and the first character
// in view. Inserting, erasing, the caret moves, the length limit and keeping the caret in view
// live here once; which keys a field takes, what it shows and how it tells its parent stay with
// the field.
#pragma once
#include <cstdint>

// The editing keys as the fields receive them (virtual-key codes raised into 0xE000).
namespace editkey {
constexpr uint32_t kBackspace = 8;
constexpr uint32_t kEnd = 0xE023;
constexpr uint32_t kHome = 0xE024;
constexpr uint32_t kLeft = 0xE025;
constexpr uint32_t kUp = 0xE026;
constexpr uint32_t kRight = 0xE027;
constexpr uint32_t kDown = 0xE028;
constexpr uint32_t kDelete = 0xE02E;
}  // namespace editkey

// A field's text measured in its font.
template <class Char>
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // How many leading characters of `text` fit in `room` pixels.
    virtual int32_t CharsThatFit(const Char* text, int32_t room) const = 0;
    // The width of the first `count` characters of `text`.
    virtual int32_t Width(int32_t count, const Char* text) const = 0;
    virtual int32_t CharWidth(Char c) const = 0;
};

// A view over a field's own state: the buffer (room for `capacity` characters and a
// terminator), the caret and the first character in view. The field keeps the state; the
// editor only changes it.
template <class Char>
class LineEditor {
public:
    // When the caret goes before the view, the view steps back this many characters at once.
    static constexpr int32_t kViewStep = 8;

    LineEditor(Char* text, int32_t capacity, int32_t& caret, int32_t& firstVisible)
        : text_(text), capacity_(capacity < 0 ? 0 : capacity), caret_(caret), firstVisible_(firstVisible) {}

    // Characters before the terminator (at most the capacity).
    int32_t Length() const;
    // The text becomes `value` cut to `limit` characters (and the buffer); the caret goes to its
    // end and the view no further than the caret. A null value empties the text.
    void Set(const Char* value, int32_t limit);
    // Inserts c at the caret when the text holds fewer than `limit` characters (the limit held
    // to the buffer); the caret goes past it. False when the text is full.
    bool Insert(Char c, int32_t limit);
    // Backspace (forward false) or Delete (forward true). False when the key does nothing at all:
    // an empty text, or Delete at the end. Backspace at the start removes nothing and still
    // counts as done (the field tells its parent of the keypress as of any other edit).
    bool Erase(bool forward);
    // The caret and the view to the start; false when the caret was there already.
    bool Home();
    // The caret to `end` (the length, or the shown digits of a number); false when it was at or
    // past it already.
    bool End(int32_t end);
    // One character left, the view following; false at the start.
    bool Left();
    // One character right; false at `end`.
    bool Right(int32_t end);
    // The view steps back when the caret went before it.
    void StepBackView();
    // The view moves forward until the caret lies within `room` pixels of `shown` (the text as
    // the field shows it, terminated).
    void KeepCaretInView(const Char* shown, int32_t room, const TextMeasure<Char>& measure);

private:
    int32_t ClampedCaret(int32_t length) const;

    Char* text_;
    int32_t capacity_;
    int32_t& caret_;
    int32_t& firstVisible_;
};

extern template class LineEditor<char>;
extern template class LineEditor<char16_t>;
