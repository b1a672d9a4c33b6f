// The messenger's message store: what the messenger service last sent.
//
// Two lists, each kept sorted and holding at most 1999 entries: the received messages (headers,
// and the body once a "/r" answer brought it) and the user's address book. The store parses the
// payloads of the service's "/s" (message list), "/r" (one message) and "/b" (address book)
// lines, answers two service notices on its own (a NEW_ADDRESS notice is deleted with "/o" and
// the address book asked for again; a DEAD body asks for the list again), and parses the mail
// date format.
//
// Windows keep message NUMBERS and ADDRESSES, never list indexes: a "/s" refresh or a delete
// shifts the lists under them. They look entries up with `FindMessage` / `FindAddress` and take
// copies out with the `Get...` calls, which hold the lock, so an action aimed at a message that
// has gone does nothing.
//
// Everything is called on the main thread; one critical section still guards both lists, so a
// caller that takes it never sees them half-shifted.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One received message. Texts hold at most `kFieldUnits` - 1 units.
struct MessengerMessage {
    static constexpr size_t kFieldUnits = 256;

    std::u16string toName;       // the quoted part of the "To: " header
    std::u16string toAddress;    // the part in angle brackets of the "To: " header
    std::u16string fromName;     // the quoted part of the "From: " header
    std::u16string fromAddress;  // the part in angle brackets of the "From: " header
    std::u16string subject;
    std::u16string dateText;  // month/day/yy, empty when the date could not be read
    int64_t dateKey = 0;      // seconds-like sort key of the date; 0 without a date
    int32_t number = 0;       // the service's number ("/r", "/o", "/j")
    uint8_t bodyLoaded = 0;   // 1 once a "/r" answer stored the body
    std::u16string body;      // empty until loaded
    int32_t readValue = 0;    // 0 unread, anything else read
};

// One address-book entry. Texts hold at most 255 units.
struct AddressBookEntry {
    std::u16string address;      // the part in angle brackets
    std::u16string name;         // the quoted part
    std::u16string description;  // the parenthesised part
    uint8_t systemFlag = 0;      // the description starts with a unit of code 1..5
};

// What changed, told to the observers registered with `AddMessageStoreObserver`.
enum class MessageStoreEvent {
    kRefresh,          // `RefreshMessengerWindows`: lay the open windows out again
    kMessagesParsed,   // a message list was parsed: the message list box redraws
    kAddressesParsed,  // an address book was parsed: the address list boxes redraw
};
using MessageStoreObserver = std::function<void(MessageStoreEvent)>;

// The fields `SanitizeHeaderField` cleans for: each loses the delimiters that would let it end
// early or open a field that follows it.
enum class HeaderFieldKind {
    kAddress,      // inside "<...>": loses < > " ( )
    kName,         // inside "\"...\"": loses " ( ) < >
    kDescription,  // inside "(...)": loses ( )
    kSubject,      // the rest of a "Subject: " line
};

namespace MessageStore {

// The arrays hold 2000 slots; a new entry is refused when the count plus one would reach it.
inline constexpr int32_t kCapacity = 2000;
inline constexpr int32_t kMaxEntries = kCapacity - 1;

// ---- parsing the service's payloads ----
// "/s": the message list (the caller resets the list first).
void ParseMessageList(std::u16string_view payload);
// One listed message numbered `number`, its header lines starting at `start`; returns the
// position where parsing stopped (the next message's number line, or the end).
size_t ParseMessageHeader(std::u16string_view text, size_t start, int32_t number);
// "/r": stores the body of the message it names; the message's index, or -1 (unknown number,
// or a DEAD answer, which asks for the list again).
int32_t StoreMessageBody(std::u16string_view payload);
// "/b": the address book, one line at a time up to the end or a line starting with '.'.
void ParseAddressList(std::u16string_view payload);
// One address line; false when it was refused (the book is full).
bool ParseAddressLine(std::u16string_view line);

// ---- changes ----
void DeleteMessage(int32_t index);         // nothing for an index outside the list
bool DeleteMessageNumber(int32_t number);  // false when no message has that number
void ClearMessages();
void ResetMessages();  // list state 3, then cleared
void DeleteAddress(int32_t index);
bool DeleteAddressNamed(std::u16string_view address);  // the first entry with that address
void ClearAddresses();
void ResetAddresses();  // leaves the list state alone
// Read value 1 (the windows mark read locally and send "/j"); false when the number is gone.
bool MarkRead(int32_t number);
// A new description for the first entry with that address (at most 255 units); false when gone.
bool SetAddressDescription(std::u16string_view address, std::u16string_view description);

// ---- questions ----
int32_t CountUnread();
int32_t MessageCount();
int32_t AddressCount();
// Indexes of the first entry that matches, or -1.
int32_t FindMessage(int32_t number);
int32_t FindAddress(std::u16string_view address);
int32_t FindAddress(std::u16string_view address, std::u16string_view name);
// Copies taken under the lock; false (out untouched) when there is no such entry.
bool GetMessage(int32_t number, MessengerMessage& out);
bool GetMessageAt(int32_t index, MessengerMessage& out);
bool GetAddress(std::u16string_view address, AddressBookEntry& out);
bool GetAddressAt(int32_t index, AddressBookEntry& out);
// The whole lists in order (message bodies left out), for the list boxes.
std::vector<MessengerMessage> MessageHeaders();
std::vector<AddressBookEntry> Addresses();
// Set while the last message list held a NEW_ADDRESS notice.
bool AddressBookChanged();

}  // namespace MessageStore

// After the store changed: paperdolls redraw and the observers lay the open messenger windows
// out again.
void RefreshMessengerWindows();

// Observers (the messenger windows and list boxes) register here; the id removes them again.
int32_t AddMessageStoreObserver(MessageStoreObserver observer);
void RemoveMessageStoreObserver(int32_t id);

// Copies the part of the first line of `text` that follows `open` into `out`: up to the matching
// closing character (')' for '(', '>' for '<', '}' for '{', ']' for '[', else `open` itself), a
// line break or the end, at most `max` - 1 units. Empty when `open` is not on the first line.
void ExtractDelimited(std::u16string& out, std::u16string_view text, char16_t open, size_t max);

// The mail date "Www, Mon d hh:mm:ss yyyy ZONE" moved by the zone's offset to universal time, as
// the local calendar (`TZ`, read as standard time) gives it, in `out`; 0, or -1 no text, -2 bad
// format, month or zone, -3 / -4 the time conversion failed. On failure `out` is zeroed.
int32_t ParseMessageDate(std::tm* out, const char* text);
// month/day/yy of a parsed date, no leading zeros but the year's (3/7/03).
std::u16string MessageDateText(const std::tm& time);
// ((((365 x years since 1900 + day of the year) x 24 + hour) x 60 + minute) x 60 + second).
int64_t MessageDateKey(const std::tm& time);

// User text bound for a mail header or an address line, cleaned so that it cannot end its field
// or forge another: control units (CR, LF, NUL and the rest below 32) and the field's delimiters
// removed, at most 255 units.
std::u16string SanitizeHeaderField(HeaderFieldKind kind, std::u16string_view text);

// Back to an empty store with no observers (tests).
void ResetMessageStoreModule();
