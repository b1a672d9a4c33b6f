/*
 * Edits a terminated text in the caller's buffer and keeps the caller's caret and first visible
 * index in step. Set, Insert and Erase work from the terminator rather than a stored length. Left
 * and Erase only ever step the view back; it follows the caret forward when the field calls
 * KeepCaretInView.
 */
#include "gumps/line_editor.h"

#include <algorithm>

template <class Char>
int32_t LineEditor<Char>::Length() const {
    int32_t n = 0;
    while (n < capacity_ && text_[n] != Char(0)) ++n;
    return n;
}

template <class Char>
int32_t LineEditor<Char>::ClampedCaret(int32_t length) const {
    return std::clamp(caret_, 0, length);
}

template <class Char>
void LineEditor<Char>::Set(const Char* value, int32_t limit) {
    const int32_t room = std::clamp(limit, 0, capacity_);
    int32_t n = 0;
    while (value != nullptr && n < room && value[n] != Char(0)) {
        text_[n] = value[n];
        ++n;
    }
    // At full capacity this writes at index capacity_, the buffer's extra place.
    text_[n] = Char(0);
    caret_ = n;
    firstVisible_ = std::min(firstVisible_, caret_);
}

template <class Char>
bool LineEditor<Char>::Insert(Char c, int32_t limit) {
    const int32_t length = Length();
    if (length >= std::clamp(limit, 0, capacity_)) return false;
    caret_ = ClampedCaret(length);
    // The terminator moves along.
    std::copy_backward(text_ + caret_, text_ + length + 1, text_ + length + 2);
    text_[caret_] = c;
    ++caret_;
    return true;
}

template <class Char>
bool LineEditor<Char>::Erase(bool forward) {
    const int32_t length = Length();
    if (length == 0) return false;
    caret_ = ClampedCaret(length);
    // Delete steps over the character and then works as Backspace: "abc" with the caret at 1 goes
    // to 2, loses "b" and ends as "ac" at 1.
    if (forward) {
        if (caret_ >= length) return false;
        ++caret_;
    }
    if (caret_ > 0) {
        std::copy(text_ + caret_, text_ + length + 1, text_ + caret_ - 1);
        --caret_;
    }
    StepBackView();
    return true;
}

template <class Char>
bool LineEditor<Char>::Home() {
    if (caret_ <= 0) return false;
    caret_ = firstVisible_ = 0;
    return true;
}

template <class Char>
bool LineEditor<Char>::End(int32_t end) {
    if (caret_ >= end) return false;
    caret_ = end;
    return true;
}

template <class Char>
bool LineEditor<Char>::Left() {
    if (caret_ <= 0) return false;
    --caret_;
    StepBackView();
    return true;
}

template <class Char>
bool LineEditor<Char>::Right(int32_t end) {
    if (caret_ >= end) return false;
    ++caret_;
    return true;
}

template <class Char>
void LineEditor<Char>::StepBackView() {
    // With the view at 10 and the caret at 9, the view goes to 2, so some text before the caret
    // shows again.
    if (caret_ < firstVisible_) firstVisible_ = std::max(firstVisible_ - kViewStep, 0);
}

template <class Char>
void LineEditor<Char>::KeepCaretInView(const Char* shown, int32_t room, const TextMeasure<Char>& measure) {
    int32_t length = 0;
    while (shown[length] != Char(0)) ++length;
    firstVisible_ = std::clamp(firstVisible_, 0, length);
    const int32_t target = std::clamp(caret_, 0, length);
    const int32_t fitting = measure.CharsThatFit(shown + firstVisible_, room);
    if (firstVisible_ + fitting >= target) return;
    // The width of what lies between the view's end and the caret is taken off its front.
    const int32_t from = firstVisible_ + fitting;
    // With characters 6 wide, room for 10, the view at 0 and the caret at 13, the excess is 18 and
    // three characters leave the front.
    int32_t excess = measure.Width(target - from, shown + from);
    while (excess > 0 && firstVisible_ < length - 1) {
        excess -= measure.CharWidth(shown[firstVisible_]);
        ++firstVisible_;
    }
}

// The member bodies are visible only here, so another character type needs its own line.
template class LineEditor<char>;
template class LineEditor<char16_t>;
