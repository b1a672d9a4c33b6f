/*
 * Turns the messenger service's text payloads into two sorted in-memory lists, one of messages and
 * one of address-book entries, and hands out copies of them. A message list is cut at its number
 * lines; the headers under each number fill a local message, its date is converted to a sort key,
 * and the finished message is inserted in order. A body arrives later in its own payload and is
 * attached by message number. Both lists sit in one static state behind one lock, which callers
 * may take again while holding it. Parsing appends to what is already there, so a fresh list needs
 * a reset first, and observers are called once a whole list payload has been read.
 */
#include "chat/message_store.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

#include "chat/gm_chat_socket.h"
#include "core/qx_report.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/paperdoll_gump.h"
#include "platform/sync.h"

namespace {

constexpr size_t kFieldMax = MessengerMessage::kFieldUnits;  // 255 units and the terminator

// The two lists are changed under Lock(). The flag, the drop counter and the observers are also
// touched outside it, so they rely on being used from one thread.
struct StoreState {
    // Held by pointer, so an insert or erase in the middle shifts pointers and not whole messages
    // with their strings.
    std::vector<std::unique_ptr<MessengerMessage>> messages;
    std::vector<std::unique_ptr<AddressBookEntry>> addresses;
    bool addressBookChanged = false;
    // Messages a full list could not take during the present list payload.
    int32_t droppedMessages = 0;
    std::vector<std::pair<int32_t, MessageStoreObserver>> observers;
    // ResetMessageStoreModule leaves this counter running, so an id kept from before a reset does
    // not remove an observer registered after it.
    int32_t nextObserverId = 1;
};

StoreState& State() {
    static StoreState state;
    return state;
}

// Guards both lists; made before first use and kept for the life of the process.
qxp::CriticalSection& Lock() {
    // Must allow the same thread to enter again: GetMessage, for example, holds it while calling
    // FindMessage and GetMessageAt, which each take it too.
    static qxp::CriticalSection section;
    return section;
}

bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

// Does `text` from `at` begin with `prefix`, ignoring the case of ASCII letters?
bool StartsWithNoCase(std::u16string_view text, size_t at, std::u16string_view prefix) {
    // The position is tested first because the subtraction is unsigned and would wrap to a huge
    // length if `at` lay past the end.
    if (at > text.size() || text.size() - at < prefix.size()) return false;
    for (size_t k = 0; k < prefix.size(); ++k)
        if (Lower(text[at + k]) != Lower(prefix[k])) return false;
    return true;
}

size_t LineEnd(std::u16string_view text, size_t at) {
    while (at < text.size() && !IsBreak(text[at])) ++at;
    return at;
}

// Past one line break and, when another break character follows, that one too.
size_t SkipBreak(std::u16string_view text, size_t at) {
    if (at < text.size() && IsBreak(text[at])) ++at;
    if (at < text.size() && IsBreak(text[at])) ++at;
    return at;
}

// A decimal number at `at`, read as the wide-text helper reads one ('-' negates, '+' is skipped,
// digits accumulate wrapping in 32 bits, anything else stops), but never past `end`.
int32_t ReadNumber(std::u16string_view text, size_t at, size_t end) {
    // Unsigned arithmetic makes overflow wrap instead of being undefined.
    uint32_t sign = 1, value = 0;
    for (; at < end && at < text.size(); ++at) {
        const char16_t c = text[at];
        if (c == u'-') {
            // A '-' flips the sign wherever it stands among the digits: "12-3" gives -123 and
            // "--5" gives 5.
            sign = 0u - sign;
            continue;
        }
        if (c == u'+') continue;
        if (c < u'0' || c > u'9') break;
        value = value * 10u + uint32_t(c - u'0');
    }
    return int32_t(sign * value);
}

int32_t LineNumber(std::u16string_view text, size_t at) { return ReadNumber(text, at, LineEnd(text, at)); }

// The rest of the line from `at`, at most `max` - 1 units.
std::u16string RestOfLine(std::u16string_view text, size_t at, size_t max) {
    // `at` may equal the text's length but not exceed it, or substr throws; `max` must be at least
    // 1. The callers pass the length of a prefix they have just matched, which keeps `at` in
    // range.
    const size_t end = LineEnd(text, at);
    return std::u16string(text.substr(at, std::min(end - at, max - 1)));
}

// Observers run in the order they registered. Since the loop walks the copy, one removed during
// the round still gets this event, and one added during it waits for the next.
void Notify(MessageStoreEvent event) {
    // A copy: an observer may register or remove observers (a window closing itself).
    const auto observers = State().observers;
    for (const auto& [id, observer] : observers)
        if (observer) observer(event);
}

// The raw text must show name, address and description in exactly this order with no spaces
// between them; whatever follows the closing parenthesis is not looked at.
bool IsServiceSender(std::u16string_view text, size_t at) { return StartsWithNoCase(text, at, u"\"0\"<0@0>(0)"); }

// Where a new message goes: before the first greater To name, or the first equal To name with a
// later date.
size_t MessageInsertIndex(const StoreState& s, const MessengerMessage& m) {
    // Both comparisons are strict, so a message equal in name and date lands after the ones
    // already stored and arrival order is kept. With keys 10 and 20 under one name, another 20
    // gets index 2.
    for (size_t i = 0; i < s.messages.size(); ++i) {
        const MessengerMessage& e = *s.messages[i];
        if (e.toName > m.toName || (e.toName == m.toName && e.dateKey > m.dateKey)) return i;
    }
    return s.messages.size();
}

// System entries first; within each group by name, then by description.
size_t AddressInsertIndex(const StoreState& s, const AddressBookEntry& a) {
    size_t i = 0;
    // An ordinary entry starts its search behind the system group. With system "B", then plain "A"
    // and "C", a plain "B" starts at 1, passes "A" and is placed at 2.
    if (!a.systemFlag)
        while (i < s.addresses.size() && s.addresses[i]->systemFlag) ++i;
    for (; i < s.addresses.size(); ++i) {
        const AddressBookEntry& e = *s.addresses[i];
        // A system entry that sorts after the rest of its group stops at the first ordinary one,
        // which keeps the group together at the front.
        if (a.systemFlag && !e.systemFlag) return i;
        if (e.name > a.name || (e.name == a.name && e.description > a.description)) return i;
    }
    return i;
}

std::u16string Decimal(int32_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string Clip(std::u16string_view text) { return std::u16string(text.substr(0, kFieldMax - 1)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Parsing

void ExtractDelimited(std::u16string& out, std::u16string_view text, char16_t open, size_t max) {
    out.clear();
    if (max == 0) return;
    const size_t end = LineEnd(text, 0);
    // The search is confined to the first line, so a delimiter on a later line is not picked up.
    const size_t at = text.substr(0, end).find(open);
    if (at == std::u16string_view::npos) return;
    char16_t close = open;
    switch (open) {
    case u'(': close = u')'; break;
    case u'<': close = u'>'; break;
    case u'{': close = u'}'; break;
    case u'[': close = u']'; break;
    default: break;
    }
    // Starting one past the opener matters for quotes, where opener and closer are the same
    // character. From "Ann"<a@b> the opener '<' yields a@b; a field that is never closed runs to
    // the end of the line.
    for (size_t k = at + 1; k < end && text[k] != close && out.size() + 1 < max; ++k) out.push_back(text[k]);
}

namespace MessageStore {

void ParseMessageList(std::u16string_view payload) {
    StoreState& s = State();
    // Both values describe a single payload, so they start afresh here; ParseMessageHeader sets
    // them while the loop runs.
    s.addressBookChanged = false;
    s.droppedMessages = 0;
    size_t at = 0;
    while (at < payload.size()) {
        const int32_t number = LineNumber(payload, at);
        const size_t lf = payload.find(u'\n', at);
        // A number line with no line feed after it has no headers to read, so parsing ends there.
        if (lf == std::u16string_view::npos) break;
        at = lf + 1;
        // Lines without a positive number are passed over. ParseMessageHeader returns the start of
        // the next numbered line, or the end, so the loop picks up exactly where it stopped.
        if (number > 0) at = ParseMessageHeader(payload, at, number);
    }
    if (s.droppedMessages > 0)
        QXReport::warning("MessageStore::ParseMessageList: the message list is full; %d messages dropped\n",
                          s.droppedMessages);
    // Sent after the loop, so several notices in one payload lead to a single request for the
    // address book.
    if (s.addressBookChanged) GMChatSendLine(kGMChatAddressBook, {});
    // ParseMessageHeader has released the lock by now, and observers see the complete list rather
    // than one still being filled.
    Notify(MessageStoreEvent::kMessagesParsed);
}

size_t ParseMessageHeader(std::u16string_view text, size_t start, int32_t number) {
    StoreState& s = State();
    MessengerMessage m;
    bool fromService = false;
    size_t at = std::min(start, text.size());
    std::u16string dropped;
    // Header lines begin with letters and therefore read as 0, while a line that begins with a
    // positive number belongs to the next message. Unknown headers and empty lines fall through
    // the tests below and are skipped.
    while (at < text.size() && LineNumber(text, at) <= 0) {
        const size_t end = LineEnd(text, at);
        const std::u16string_view line = text.substr(at, end - at);
        if (StartsWithNoCase(line, 0, u"To: ")) {
            const std::u16string_view rest = line.substr(4);
            ExtractDelimited(m.toAddress, rest, u'<', kFieldMax);
            ExtractDelimited(m.toName, rest, u'"', kFieldMax);
            ExtractDelimited(dropped, rest, u'(', kFieldMax);
        } else if (StartsWithNoCase(line, 0, u"From: ")) {
            const std::u16string_view rest = line.substr(6);
            ExtractDelimited(m.fromAddress, rest, u'<', kFieldMax);
            ExtractDelimited(m.fromName, rest, u'"', kFieldMax);
            ExtractDelimited(dropped, rest, u'(', kFieldMax);
            // Tested on the raw line because the extracted fields no longer show the order and
            // spacing that the match depends on.
            fromService = IsServiceSender(rest, 0);
        } else if (StartsWithNoCase(line, 0, u"Date: ")) {
            m.dateText = RestOfLine(line, 6, kFieldMax);
        } else if (StartsWithNoCase(line, 0, u"Subject: ")) {
            m.subject = RestOfLine(line, 9, kFieldMax);
        } else if (StartsWithNoCase(line, 0, u"Read: ")) {
            // A "Read: " line with nothing after it reads as unread.
            m.readValue = line.size() > 6 ? int32_t(line[6]) - int32_t(u'0') : 0;
        }
        at = SkipBreak(text, end);
    }

    // The service's own notice that the address book changed is answered, never stored.
    if (fromService && StartsWithNoCase(m.subject, 0, u"NEW_ADDRESS")) {
        // Only the flag is set here; the request itself is left to ParseMessageList. The notice is
        // deleted on the service under its own number, and returning now keeps it out of the list.
        s.addressBookChanged = true;
        GMChatSendLine(kGMChatDeleteMessage, Decimal(number));
        return at;
    }

    std::string narrow;
    // The date parser takes plain characters, so units of 128 and above are left out rather than
    // narrowed into other values.
    for (char16_t c : m.dateText)
        if (c < 128) narrow.push_back(char(c));
    tzset();
    std::tm time{};
    // A readable date replaces the service's text with the short display form. An unreadable one
    // does not cost the message: it is kept with an empty date and key 0.
    if (ParseMessageDate(&time, narrow.c_str()) == 0) {
        m.dateText = MessageDateText(time);
        m.dateKey = MessageDateKey(time);
    } else {
        m.dateText.clear();
        m.dateKey = 0;
    }
    m.number = number;

    qxp::CriticalSectionLock lock(Lock());
    // With 1998 messages stored, 1998 + 1 is below 2000 and the message goes in; with 1999 it is
    // refused. The position is still returned so that the caller can read on and count the rest.
    if (int32_t(s.messages.size()) + 1 >= kCapacity) {
        ++s.droppedMessages;
        return at;
    }
    // Position and insert share one lock, since the index is only right while the list stands
    // still. It is also computed before `m` is moved from.
    const size_t index = MessageInsertIndex(s, m);
    s.messages.insert(s.messages.begin() + std::ptrdiff_t(index), std::make_unique<MessengerMessage>(std::move(m)));
    return at;
}

int32_t StoreMessageBody(std::u16string_view payload) {
    StoreState& s = State();
    const int32_t number = LineNumber(payload, 0);
    bool dead = false;
    int32_t index = -1;
    {
        // The block ends the lock before the request below is sent, so no line goes out while the
        // list is held.
        qxp::CriticalSectionLock lock(Lock());
        for (size_t i = 0; i < s.messages.size(); ++i)
            if (s.messages[i]->number == number) {
                index = int32_t(i);
                break;
            }
        if (index < 0) return -1;
        const size_t crlf = payload.find(u"\r\n");
        std::u16string body;
        if (crlf != std::u16string_view::npos) {
            // The DEAD line must come straight after the number line, so the match starts at the
            // first line break itself.
            if (StartsWithNoCase(payload, crlf, u"\r\nDEAD\r\n")) {
                dead = true;
            } else {
                // Searching from the first break lets that break be half of the blank line:
                // "7\r\n\r\nHi" gives the body "Hi". Without a blank line the body stays empty.
                const size_t blank = payload.find(u"\r\n\r\n", crlf);
                if (blank != std::u16string_view::npos) body = std::u16string(payload.substr(blank + 4));
            }
        }
        if (!dead) {
            constexpr std::u16string_view kEnd = u"\r\n.\r\n";
            // Takes off the closing line that holds a single dot, together with the break before
            // it: "Hi\r\n.\r\n" becomes "Hi".
            if (body.size() >= kEnd.size() && std::u16string_view(body).substr(body.size() - kEnd.size()) == kEnd)
                body.resize(body.size() - kEnd.size());
            MessengerMessage& m = *s.messages[size_t(index)];
            // Set for an empty body as well, so this flag, not the text, tells a loaded message
            // from one still to be fetched.
            m.bodyLoaded = 1;
            m.body = std::move(body);
        }
    }
    if (dead) {
        // The message is gone on the service: the list there is newer than ours.
        GMChatSendLine(kGMChatMessageList, {});
        // The stored message is left as it was; the caller gets the same -1 as for an unknown
        // number.
        return -1;
    }
    return index;
}

void ParseAddressList(std::u16string_view payload) {
    int32_t refused = 0;
    size_t at = 0;
    // A dot ends the book only as the first character of a line; elsewhere in a line it is
    // ordinary text.
    while (at < payload.size() && payload[at] != u'.') {
        const size_t end = LineEnd(payload, at);
        // An empty line between breaks carries no entry.
        if (end > at && !ParseAddressLine(payload.substr(at, end - at))) ++refused;
        at = SkipBreak(payload, end);
    }
    // Reading goes on after a refusal, so one warning reports the total instead of one for each
    // entry.
    if (refused > 0)
        QXReport::warning("MessageStore::ParseAddressList: the address book is full; %d entries dropped\n", refused);
    Notify(MessageStoreEvent::kAddressesParsed);
}

bool ParseAddressLine(std::u16string_view line) {
    StoreState& s = State();
    // ParseAddressList already passes a single line; the cut serves callers that pass longer text.
    line = line.substr(0, LineEnd(line, 0));
    AddressBookEntry a;
    // A delimiter that is missing leaves its field empty, and the entry is stored all the same.
    ExtractDelimited(a.address, line, u'<', kFieldMax);
    ExtractDelimited(a.name, line, u'"', kFieldMax);
    ExtractDelimited(a.description, line, u'(', kFieldMax);
    // The test is for the control codes 1 to 5, not the digits '1' to '5'. The flag decides which
    // group the entry is sorted into, so it must be set before AddressInsertIndex runs.
    a.systemFlag = (!a.description.empty() && a.description[0] >= 1 && a.description[0] <= 5) ? 1 : 0;
    qxp::CriticalSectionLock lock(Lock());
    if (int32_t(s.addresses.size()) + 1 >= kCapacity) return false;
    const size_t index = AddressInsertIndex(s, a);
    s.addresses.insert(s.addresses.begin() + std::ptrdiff_t(index), std::make_unique<AddressBookEntry>(std::move(a)));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Changes

void DeleteMessage(int32_t index) {
    StoreState& s = State();
    qxp::CriticalSectionLock lock(Lock());
    // The check also absorbs the -1 that FindMessage returns for an unknown number.
    if (index < 0 || index >= int32_t(s.messages.size())) return;
    s.messages.erase(s.messages.begin() + index);
}

bool DeleteMessageNumber(int32_t number) {
    // Held across both the search and the delete, so the index found cannot go stale in between.
    qxp::CriticalSectionLock lock(Lock());
    const int32_t index = FindMessage(number);
    if (index < 0) return false;
    DeleteMessage(index);
    return true;
}

void ClearMessages() {
    qxp::CriticalSectionLock lock(Lock());
    State().messages.clear();
}

void ResetMessages() {
    SetMessageListState(3);
    ClearMessages();
}

void DeleteAddress(int32_t index) {
    StoreState& s = State();
    qxp::CriticalSectionLock lock(Lock());
    if (index < 0 || index >= int32_t(s.addresses.size())) return;
    s.addresses.erase(s.addresses.begin() + index);
}

bool DeleteAddressNamed(std::u16string_view address) {
    qxp::CriticalSectionLock lock(Lock());
    const int32_t index = FindAddress(address);
    if (index < 0) return false;
    DeleteAddress(index);
    return true;
}

void ClearAddresses() {
    qxp::CriticalSectionLock lock(Lock());
    State().addresses.clear();
}

void ResetAddresses() { ClearAddresses(); }

// Changes the stored value alone: nothing is sent to the service and no observer is told from
// here.
bool MarkRead(int32_t number) {
    qxp::CriticalSectionLock lock(Lock());
    const int32_t index = FindMessage(number);
    if (index < 0) return false;
    State().messages[size_t(index)]->readValue = 1;
    return true;
}

bool SetAddressDescription(std::u16string_view address, std::u16string_view description) {
    qxp::CriticalSectionLock lock(Lock());
    const int32_t index = FindAddress(address);
    if (index < 0) return false;
    State().addresses[size_t(index)]->description = Clip(description);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Questions

int32_t CountUnread() {
    qxp::CriticalSectionLock lock(Lock());
    int32_t count = 0;
    // Only an exact 0 counts as unread. The parser stores the "Read: " character minus '0', so '1'
    // gives 1 and a letter such as 'N' gives 78 - 48 = 30, which counts as read.
    for (const auto& m : State().messages)
        if (m->readValue == 0) ++count;
    return count;
}

int32_t MessageCount() {
    qxp::CriticalSectionLock lock(Lock());
    return int32_t(State().messages.size());
}

int32_t AddressCount() {
    qxp::CriticalSectionLock lock(Lock());
    return int32_t(State().addresses.size());
}

int32_t FindMessage(int32_t number) {
    qxp::CriticalSectionLock lock(Lock());
    const auto& list = State().messages;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->number == number) return int32_t(i);
    return -1;
}

// The match is exact, including case. The book is sorted by name and not by address, so the search
// has to go through it from the start.
int32_t FindAddress(std::u16string_view address) {
    qxp::CriticalSectionLock lock(Lock());
    const auto& list = State().addresses;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->address == address) return int32_t(i);
    return -1;
}

// The name tells apart entries that share one address, where the lookup by address alone would
// stop at the first.
int32_t FindAddress(std::u16string_view address, std::u16string_view name) {
    qxp::CriticalSectionLock lock(Lock());
    const auto& list = State().addresses;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->address == address && list[i]->name == name) return int32_t(i);
    return -1;
}

bool GetMessage(int32_t number, MessengerMessage& out) {
    qxp::CriticalSectionLock lock(Lock());
    // A number that is not found arrives as index -1, which GetMessageAt refuses without touching
    // `out`.
    return GetMessageAt(FindMessage(number), out);
}

bool GetMessageAt(int32_t index, MessengerMessage& out) {
    qxp::CriticalSectionLock lock(Lock());
    const auto& list = State().messages;
    if (index < 0 || index >= int32_t(list.size())) return false;
    out = *list[size_t(index)];
    return true;
}

bool GetAddress(std::u16string_view address, AddressBookEntry& out) {
    qxp::CriticalSectionLock lock(Lock());
    return GetAddressAt(FindAddress(address), out);
}

bool GetAddressAt(int32_t index, AddressBookEntry& out) {
    qxp::CriticalSectionLock lock(Lock());
    const auto& list = State().addresses;
    if (index < 0 || index >= int32_t(list.size())) return false;
    out = *list[size_t(index)];
    return true;
}

std::vector<MessengerMessage> MessageHeaders() {
    qxp::CriticalSectionLock lock(Lock());
    std::vector<MessengerMessage> out;
    out.reserve(State().messages.size());
    for (const auto& m : State().messages) {
        // Copied field by field so that long bodies are not duplicated for a list box. A new field
        // in MessengerMessage must be added here too, or the copies carry its default.
        // `bodyLoaded` may be 1 while the copy's body is empty.
        MessengerMessage copy;
        copy.toName = m->toName;
        copy.toAddress = m->toAddress;
        copy.fromName = m->fromName;
        copy.fromAddress = m->fromAddress;
        copy.subject = m->subject;
        copy.dateText = m->dateText;
        copy.dateKey = m->dateKey;
        copy.number = m->number;
        copy.bodyLoaded = m->bodyLoaded;
        copy.readValue = m->readValue;
        out.push_back(std::move(copy));
    }
    return out;
}

std::vector<AddressBookEntry> Addresses() {
    qxp::CriticalSectionLock lock(Lock());
    std::vector<AddressBookEntry> out;
    out.reserve(State().addresses.size());
    for (const auto& a : State().addresses) out.push_back(*a);
    return out;
}

// Stays set after the request was sent, until the next message list is parsed or the module is
// reset.
bool AddressBookChanged() { return State().addressBookChanged; }

}  // namespace MessageStore

// ---------------------------------------------------------------------------------------------
// Windows

void RefreshMessengerWindows() {
    GumpWalk walk(CGumpManager::GetFrontGump());
    // The type test comes first because the walk visits gumps of other kinds, and the cast is
    // meant for paperdolls only.
    while (CGump* g = walk.Next())
        if (g->IsPaperdollGump()) GumpAs<CPaperdollGump>(g)->Invalidate();
    Notify(MessageStoreEvent::kRefresh);
}

int32_t AddMessageStoreObserver(MessageStoreObserver observer) {
    StoreState& s = State();
    const int32_t id = s.nextObserverId++;
    s.observers.emplace_back(id, std::move(observer));
    return id;
}

void RemoveMessageStoreObserver(int32_t id) {
    auto& list = State().observers;
    // An id that is not registered matches nothing and leaves the list unchanged.
    list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& e) { return e.first == id; }), list.end());
}

void ResetMessageStoreModule() {
    {
        qxp::CriticalSectionLock lock(Lock());
        State().messages.clear();
        State().addresses.clear();
    }
    StoreState& s = State();
    s.addressBookChanged = false;
    s.droppedMessages = 0;
    s.observers.clear();
}

// ---------------------------------------------------------------------------------------------
// Dates

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// A reader of the date line that takes fields the way "%4c %3c %d %d:%d:%d %d %s" does, without
// the C library's unbounded string field.
struct DateScanner {
    // The cursor into a NUL-terminated string. Int and Chars leave it where it was, apart from
    // skipped blanks, when they fail.
    const char* p;

    void SkipBlanks() {
        while (*p && IsBlank(*p)) ++p;
    }
    bool Chars(char* out, size_t n) {
        // Looks for the terminator first so that the copy below does not read past a short string.
        // Blanks count as characters here.
        for (size_t k = 0; k < n; ++k)
            if (!p[k]) return false;
        std::memcpy(out, p, n);
        p += n;
        return true;
    }
    bool Int(int64_t& out) {
        SkipBlanks();
        const char* q = p;
        bool negative = false;
        if (*q == '+' || *q == '-') negative = *q++ == '-';
        if (*q < '0' || *q > '9') return false;
        int64_t value = 0;
        // Clamping after each digit keeps a long run from overflowing, and the result still fits
        // an int: 99999999999 becomes 2147483647.
        for (; *q >= '0' && *q <= '9'; ++q) value = std::min<int64_t>(value * 10 + (*q - '0'), INT32_MAX);
        out = negative ? -value : value;
        p = q;
        return true;
    }
    bool Literal(char c) {
        // No blanks are skipped before the character, so "12 :30" fails here, while "12: 30" reads
        // because Int skips them.
        if (*p != c) return false;
        ++p;
        return true;
    }
    // The token's length and its first five characters.
    bool Token(char* out, size_t room, size_t& length) {
        SkipBlanks();
        length = 0;
        while (p[length] && !IsBlank(p[length])) {
            // Storing stops at `room`, but the length goes on counting. A twelve-letter zone
            // therefore reaches ZoneOffset as length 12 and is refused, not mistaken for a shorter
            // one. No terminator is written.
            if (length < room) out[length] = p[length];
            ++length;
        }
        p += length;
        return length > 0;
    }
};

// Zero-based, as tm_mon expects. Only the letters that tell months apart are looked at: "Jan" is
// settled by its second letter, "Jun" by its third, and what remains under J is July.
int32_t MonthIndex(const char* m) {
    switch (Upper(m[0])) {
    case 'A': return Upper(m[1]) == 'P' ? 3 : 7;
    case 'D': return 11;
    case 'F': return 1;
    case 'J':
        if (Upper(m[1]) == 'A') return 0;
        return Upper(m[2]) == 'N' ? 5 : 6;
    case 'M': return Upper(m[2]) == 'R' ? 2 : 4;
    case 'N': return 10;
    case 'O': return 9;
    case 'S': return 8;
    default: return -1;
    }
}

// The zone's offset from universal time in minutes; false for an unknown zone.
bool ZoneOffset(const char* zone, size_t length, int32_t& minutes) {
    minutes = 0;
    switch (length) {
    case 1: {
        const char c = Upper(zone[0]);
        // One letter is accepted unless it is J, and it counts as offset 0 whichever letter it is.
        return c >= 'A' && c <= 'Z' && c != 'J';
    }
    case 2: return true;
    case 3: {
        // The middle letter separates standard from daylight time: EST gives -300 minutes, EDT
        // gives -240.
        const bool standard = Upper(zone[1]) == 'S';
        switch (Upper(zone[0])) {
        case 'C': minutes = standard ? -360 : -300; return true;
        case 'E': minutes = standard ? -300 : -240; return true;
        case 'G': minutes = 0; return true;
        case 'M': minutes = standard ? -420 : -360; return true;
        case 'P': minutes = standard ? -480 : -420; return true;
        default: return false;
        }
    }
    case 5: {
        for (size_t k = 1; k < 5; ++k)
            if (zone[k] < '0' || zone[k] > '9') return false;
        // Hours and minutes after a sign: "-0530" gives 5 * 60 + 30 = 330, then -330. A first
        // character other than '-' counts as plus.
        const int32_t value = ((zone[1] - '0') * 10 + (zone[2] - '0')) * 60 + (zone[3] - '0') * 10 + (zone[4] - '0');
        minutes = zone[0] == '-' ? -value : value;
        return true;
    }
    default: return false;
    }
}

int32_t ParseDateInto(std::tm& out, const char* text) {
    DateScanner in{text};
    in.SkipBlanks();
    if (!*in.p) return -1;
    char weekday[4], month[3];
    int64_t day = 0, hour = 0, minute = 0, second = 0, year = 0;
    char zone[8] = {};
    size_t zoneLength = 0;
    int fields = 0;
    // Each field counts only when the ones before it were read, as a scanf count does.
    if (in.Chars(weekday, 4)) {
        ++fields;
        in.SkipBlanks();
        if (in.Chars(month, 3)) {
            ++fields;
            if (in.Int(day)) {
                ++fields;
                if (in.Int(hour)) {
                    ++fields;
                    if (in.Literal(':') && in.Int(minute)) {
                        ++fields;
                        if (in.Literal(':') && in.Int(second)) {
                            ++fields;
                            if (in.Int(year)) {
                                ++fields;
                                if (in.Token(zone, sizeof zone, zoneLength)) ++fields;
                            }
                        }
                    }
                }
            }
        }
    }
    // Seven fields means everything up to the year was read. The weekday has to be present but its
    // text is not checked.
    if (fields < 7) return -2;
    // The zone is the one optional field; a date without it is taken as universal time.
    if (fields == 7) {
        // zone is counted by zoneLength, never terminated.
        std::memcpy(zone, "UT", 2);  // NOLINT(bugprone-not-null-terminated-result)
        zoneLength = 2;
    }
    const int32_t monthIndex = MonthIndex(month);
    if (monthIndex < 0) return -2;
    int32_t offset = 0;
    if (!ZoneOffset(zone, zoneLength, offset)) return -2;

    std::tm t{};
    t.tm_mon = monthIndex;
    t.tm_mday = int(day);
    t.tm_hour = int(hour);
    t.tm_min = int(minute);
    t.tm_sec = int(second);
    const int64_t years = year - 1900;
    // A large negative year can fall below the int range once 1900 is subtracted, so it is refused
    // before the narrowing.
    if (years < INT_MIN || years > INT_MAX) return -3;
    t.tm_year = int(years);
    // Tells mktime to read the fields as standard time. It also normalises values out of range, so
    // day 32 runs on into the next month.
    t.tm_isdst = 0;
    const time_t seconds = mktime(&t);
    if (seconds == time_t(-1)) return -3;
    // The offset is subtracted, so 10:00 EST becomes 10:00 + 300 minutes = 15:00. mktime and
    // localtime_r use the same local zone, whose own offset cancels out while standard time is in
    // force.
    const time_t universal = seconds - time_t(60) * offset;
    std::tm result{};
    if (localtime_r(&universal, &result) == nullptr) return -4;
    out = result;
    return 0;
}

}  // namespace

int32_t ParseMessageDate(std::tm* out, const char* text) {
    if (out == nullptr) return -1;
    *out = std::tm{};
    if (text == nullptr) return -1;
    const int32_t result = ParseDateInto(*out, text);
    if (result != 0) *out = std::tm{};
    return result;
}

std::u16string MessageDateText(const std::tm& time) {
    // The second step turns a negative remainder positive. For tm_year 103 the result is 2003 %
    // 100 = 3, shown as "03".
    const int32_t year = ((time.tm_year + 1900) % 100 + 100) % 100;
    std::string text = std::to_string(time.tm_mon + 1) + "/" + std::to_string(time.tm_mday) + "/" +
                       (year < 10 ? "0" : "") + std::to_string(year);
    return std::u16string(text.begin(), text.end());
}

int64_t MessageDateKey(const std::tm& time) {
    // Needs 64 bits: the start of 2003 is already 365 * 103 * 86400 = 3248208000. The year term
    // leaves out leap days, so the value serves for ordering and not for measuring elapsed time.
    return ((((365 * int64_t(time.tm_year) + time.tm_yday) * 24 + time.tm_hour) * 60 + time.tm_min) * 60) + time.tm_sec;
}

// ---------------------------------------------------------------------------------------------
// Header fields typed by the user

std::u16string SanitizeHeaderField(HeaderFieldKind kind, std::u16string_view text) {
    // Stays empty for a subject, which runs to the end of its line and so loses only control
    // units.
    std::u16string_view drop;
    switch (kind) {
    case HeaderFieldKind::kAddress: drop = u"<>\"()"; break;
    case HeaderFieldKind::kName: drop = u"\"()<>"; break;
    case HeaderFieldKind::kDescription: drop = u"()"; break;
    case HeaderFieldKind::kSubject: break;
    }
    std::u16string out;
    for (char16_t c : text) {
        if (c < 0x20 || drop.find(c) != std::u16string_view::npos) continue;
        // Tested after the filter, so removed units do not use up any of the 255.
        if (out.size() == kFieldMax - 1) break;
        out.push_back(c);
    }
    // A lone high surrogate at the cut would start a character that never ends.
    if (!out.empty() && out.back() >= 0xD800 && out.back() <= 0xDBFF) out.pop_back();
    return out;
}
