/*
 * Implements the mail windows: the page viewer, message list, address book, recipient picker,
 * compose, read and description windows. Each kind except the description box has one slot in
 * `g_slots`, and opening a second window of that kind deletes the first. The windows read and
 * change the local message store and tell the service about it by sending lines. A message whose
 * body is not loaded is requested and noted in a pending record, from which
 * `OpenPendingMessageWindow` opens the wanted window later. Questions are asked in child boxes,
 * while the window remembers what was asked about until the answer comes through `HandleCommand`
 * or `HandleCommandText`.
 */
#include "chat/messenger_windows.h"

#include <algorithm>
#include <string>

#include "audio/sound_manager.h"
#include "chat/gm_chat_socket.h"
#include "chat/message_list_box.h"
#include "chat/message_store.h"
#include "core/app.h"
#include "core/memory_manager.h"
#include "core/session_view.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/html_box.h"
#include "gumps/html_document.h"
#include "gumps/mouse_manager.h"
#include "gumps/text_manager.h"

namespace {

// The constructors fill these slots and the destructors clear them if they still name the window
// being destroyed. An `observer` of -1 means that no store observer is registered.
struct Slots {
    GumpRef<CMessengerMainGump> main;
    GumpRef<CMessageListGump> list;
    GumpRef<CAddressBookGump> book;
    GumpRef<CAddressPickerGump> picker;
    GumpRef<CMessengerComposeBase> compose;
    GumpRef<CReadMessageGump> read;
    int32_t observer = -1;
};
Slots g_slots;

template <class T>
T* Open(const GumpRef<T>& window) {
    return window.Get();
}

// Deletes at once, without the question `CloseWindow` may ask. Null and windows already gone are
// accepted, so a slot can be passed without a check.
void DeleteWindow(CGump* window) {
    if (!CGump::IsAlive(window)) return;
    MouseManager::ReleaseCaptureOf(window);
    delete window;
}

// The windows hear about store changes through one observer, registered with the first window.
void Observe() {
    // Each window calls this, but an id of 0 or more shows that the observer is already there; a
    // second one would lay the windows out twice for each event.
    if (g_slots.observer >= 0) return;
    g_slots.observer = AddMessageStoreObserver([](MessageStoreEvent event) {
        if (event == MessageStoreEvent::kRefresh) RelayoutMessengerWindows();
    });
}

std::u16string Decimal(int64_t value) {
    const std::string s = std::to_string(value);
    // Digits and the minus sign have the same codes in both character types, so copying them one
    // by one is enough.
    return std::u16string(s.begin(), s.end());
}

std::u16string Widen(const char* text) {
    std::u16string out;
    // The step through `uint8_t` keeps bytes above 127 from being sign-extended: byte 0xE9 becomes
    // U+00E9 and not U+FFE9. A null pointer gives an empty text.
    for (const char* p = text; p != nullptr && *p; ++p) out.push_back(char16_t(uint8_t(*p)));
    return out;
}

std::u16string Field(HeaderFieldKind kind, const std::u16string& text) { return SanitizeHeaderField(kind, text); }

// "<address> \"name\" (description)": the form the service reads an address-book entry in.
std::u16string AddressLine(const std::u16string& address, const std::u16string& name,
                           const std::u16string& description) {
    return u"<" + Field(HeaderFieldKind::kAddress, address) + u"> \"" + Field(HeaderFieldKind::kName, name) + u"\" (" +
           Field(HeaderFieldKind::kDescription, description) + u")";
}

// The name, and " (description)" unless the description is empty or marks a system entry.
std::u16string RecipientText(const AddressBookEntry& e) {
    std::u16string text = e.name;
    // A first character with a code from 0 to 5 marks a system entry, and its description is not
    // shown. An ordinary entry named Ann with the description friend reads Ann (friend).
    if (!e.description.empty() && e.description[0] > 5) text += u" (" + e.description + u")";
    return text;
}

// The question boxes sit in the middle of the window that asks.
CMessengerConfirmGump* Ask(CMessengerGump* window, int32_t code, const std::u16string& text, int32_t h = 190) {
    // The offsets are half of 260 and half of the default height 190, so in a window of 400 by 300
    // the box sits at 70, 55. A greater `h` keeps the same top edge and extends downwards. The box
    // becomes a child of the window, which is why callers can ignore the returned pointer.
    return new CMessengerConfirmGump(window, window->width / 2 - 130, window->height / 2 - 95, 260, h, code, text);
}

// Whether the window already shows a question box.
bool Asking(CGump* window) {
    // Question boxes are recognised by the name their constructor sets, so renaming it there would
    // let a second question open over the first. Description boxes and notices do not count.
    for (CGump* c = window->firstChild; CGump::IsAlive(c); c = c->nextSibling)
        if (std::string(c->nameTag) == "MessengerConfirm") return true;
    return false;
}

// "/o" for a message the store still holds, then it leaves the store. False when it had gone.
bool DeleteOnService(int32_t number) {
    // The check keeps a second delete of the same number from sending another line.
    if (MessageStore::FindMessage(number) < 0) return false;
    GMChatSendLine(kGMChatDeleteMessage, Decimal(number));
    MessageStore::DeleteMessageNumber(number);
    return true;
}

// A greeting card goes with its sender's address-book entry ("/v") and the message itself.
void DeleteCard(int32_t number) {
    // The message is read first because its sender address is the key to the address-book entry.
    // If the book has no such entry, nothing is sent and just the local message goes. The callers
    // ask the service for a fresh message list afterwards.
    MessengerMessage m;
    if (!MessageStore::GetMessage(number, m)) return;
    AddressBookEntry e;
    if (MessageStore::GetAddress(m.fromAddress, e)) {
        GMChatSendLine(kGMChatDeleteCard, AddressLine(e.address, e.name, e.description));
        MessageStore::DeleteAddressNamed(e.address);
    }
    MessageStore::DeleteMessageNumber(number);
}

// The message is read: locally, and on the service with "/j".
void MarkRead(int32_t number) {
    // When the store reports that nothing was marked, neither the service nor the windows are
    // told.
    if (!MessageStore::MarkRead(number)) return;
    GMChatSendLine(kGMChatMarkRead, Decimal(number));
    RefreshMessengerWindows();
}

// Mail bodies travel with CR LF line ends; the page shows a CR as a glyph of its own, so the
// windows show (and quote) bodies with plain line feeds.
std::u16string PlainLines(const std::u16string& body) {
    // A CR LF pair and a lone CR both become one line feed: a, CR, LF, b, CR, c turns into a, LF,
    // b, LF, c. The result is at most as long as the input, so the reserved size suffices.
    std::u16string out;
    out.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != u'\r') {
            out.push_back(body[i]);
            continue;
        }
        out.push_back(u'\n');
        if (i + 1 < body.size() && body[i + 1] == u'\n') ++i;
    }
    return out;
}

// The first run holds what the user types; in a reply or forward the quoted text is in the later
// runs. A missing box, a missing document and a document without runs all give an empty text.
std::u16string FirstRun(const HTMLBox* box) {
    if (!CGump::IsAlive(box) || !box->document || box->document->RunCount() == 0) return {};
    return box->document->runs[0]->text;
}

}  // namespace

// Zero for both sizes keeps the present ones, so this recomputes the layout and has the frames
// painted again. The page viewer, the address book and the picker are not included.
void RelayoutMessengerWindows() {
    if (CMessageListGump* w = Open(g_slots.list)) w->Relayout(0, 0);
    if (CReadMessageGump* w = Open(g_slots.read)) w->Relayout(0, 0);
    if (CMessengerComposeBase* w = Open(g_slots.compose)) w->Relayout(0, 0);
}

void ResetMessengerWindowSlots() {
    // The observer has to be removed before the slots are reset, as its id is kept in them. The
    // windows themselves are not deleted here, just forgotten.
    if (g_slots.observer >= 0) RemoveMessageStoreObserver(g_slots.observer);
    g_slots = Slots{};
}

// ---------------------------------------------------------------------------------------------
// CMessengerMainGump

CMessengerMainGump::CMessengerMainGump(int32_t px, int32_t py, int32_t w, int32_t h) {
    nameTag = "MessengerMain";
    // The old window goes before the slot is taken. Its destructor then clears the slot while it
    // still names the old window, not the new one.
    DeleteWindow(g_slots.main);
    g_slots.main = this;
    Observe();
    titleCentred = true;
    bodyBox = new HTMLBox(this, 0, 0, 0, true);
    VisitedAddressHistory& history = VisitedAddressHistory::Get();
    // An empty history starts with the home page as its one entry, so that the back button has
    // something to request.
    if (history.count == 0) {
        history.entries[0] = Widen(MessengerHomePage());
        history.current = 0;
        history.count = 1;
    }
    AddButton(kMessengerClose, 0);
    AddButton(kMessengerResize, 0);
    AddButton(kMessengerBack, 5);
    // This page and title stand in until `SetPage` delivers the real one.
    bodyBox->SetHTML(kLoadingPage, 1);
    title = u"LOADING";
    Finish(nullptr, px, py, w, h);
}

CMessengerMainGump::~CMessengerMainGump() {
    // The slot is cleared only if it still names this window, so that a window that has taken it
    // over keeps it.
    if (g_slots.main == this) g_slots.main = nullptr;
    if (CurrentSession().InWorld()) GMChatSendLine(kGMChatEcho, u"leaving");
}

CMessengerMainGump* CMessengerMainGump::Instance() { return Open(g_slots.main); }

// The title comes from the document that `SetHTML` has just filled, so the order matters. It is
// part of the painted frame, which is why a relayout follows even though the size stays the same.
void CMessengerMainGump::SetPage(const std::u16string& html) {
    if (!CGump::IsAlive(bodyBox)) return;
    bodyBox->SetHTML(html.c_str(), 1);
    title = bodyBox->document ? bodyBox->document->title.substr(0, 256) : std::u16string();
    Relayout(0, 0);
}

void CMessengerMainGump::HandleButtonPress(int32_t command) {
    // Besides the back button, commands 14 to 49 lead to the same page request.
    if (command != kMessengerBack && (command < 14 || command > 49)) return;
    VisitedAddressHistory& history = VisitedAddressHistory::Get();
    if (history.current < 0) return;
    GMChatSendLine(kGMChatPage, history.entries[size_t(history.current % VisitedAddressHistory::kSize)]);
    // With two or more pages this alternates between the newest two.
    if (history.current == (history.count - 1) % VisitedAddressHistory::kSize)
        --history.current;
    else
        ++history.current;
}

void CMessengerMainGump::UpdateButtons() { EnableButton(kMessengerBack, VisitedAddressHistory::Get().current >= 0); }

// ---------------------------------------------------------------------------------------------
// CMessageListGump

CMessageListGump::CMessageListGump(int32_t px, int32_t py, int32_t w, int32_t h) {
    nameTag = "MessageList";
    // Deleting an earlier list also deletes the compose, read, address and picker windows that
    // belong to it, as its destructor shows.
    DeleteWindow(g_slots.list);
    g_slots.list = this;
    Observe();
    minWidth = 400;
    minHeight = 300;
    title = u"Messages";
    // A request left from an earlier list is forgotten, so a late body does not open a window over
    // this one.
    PendingMessageRequest() = PendingMessageRequestRecord{};
    messageList = new CMessageListBox(this);
    AddButton(kMessengerMinimize, 0);
    AddButton(kMessengerClose, 0);
    AddButton(kMessengerResize, 0);
    // The six buttons from here on use placements 1, 6, 7, 8, 9 and 5, which makes one evenly
    // spaced row of six.
    AddButton(kMessengerNewMessage, 1);
    AddButton(kMessengerReply, 6);
    AddButton(kMessengerDeleteCard, 7);
    AddButton(kMessengerForward, 8);
    AddButton(kMessengerDelete, 9);
    AddButton(kMessengerAddressBook, 5);
    SoundManager::PlaySound(kRestoreSound, 0, 0, 0, 0, 0);
    Finish(nullptr, px, py, w, h);
}

CMessageListGump::~CMessageListGump() {
    if (g_slots.list == this) g_slots.list = nullptr;
    // These windows depend on the list and go with it. They are deleted directly, so an edited
    // mail is dropped here without the discard question.
    DeleteWindow(g_slots.compose);
    DeleteWindow(g_slots.read);
    DeleteWindow(g_slots.book);
    DeleteWindow(g_slots.picker);
    GMChatSendLine(kGMChatListClosed, {});
    // This comes after the deletes because the read window's destructor still writes to the
    // record.
    PendingMessageRequest() = PendingMessageRequestRecord{};
}

CMessageListGump* CMessageListGump::Instance() { return Open(g_slots.list); }

CMessageListBox* CMessageListGump::listBox() const { return CGump::IsAlive(messageList) ? messageList : nullptr; }

std::vector<int32_t> CMessageListGump::SelectedNumbers() const {
    CMessageListBox* box = listBox();
    return box != nullptr ? box->SelectedMessageNumbers() : std::vector<int32_t>{};
}

// Acts on the first selected message, even when several are marked. With a loaded body the window
// opens at once. Otherwise the command and number are noted and the body is requested, and
// `OpenPendingMessageWindow` finishes the job. There is one record, so a later request replaces an
// earlier one and the earlier body opens nothing.
void CMessageListGump::OpenOrRequest(int32_t command) {
    const std::vector<int32_t> selected = SelectedNumbers();
    if (selected.empty()) return;
    const int32_t number = selected.front();
    MessengerMessage m;
    if (!MessageStore::GetMessage(number, m)) return;
    if (m.bodyLoaded) {
        if (command == kMessengerRead)
            new CReadMessageGump(this, 0, 0, width, height, number);
        else
            new CComposeMessageGump(this, 5, 5, width, height, {}, command == kMessengerReply ? number : -1,
                                    command == kMessengerForward ? number : -1);
        return;
    }
    PendingMessageRequestRecord& pending = PendingMessageRequest();
    pending.command = command;
    pending.overList = 1;
    pending.number = number;
    GMChatSendLine(kGMChatReadMessage, Decimal(number));
}

void CMessageListGump::HandleButtonPress(int32_t command) {
    switch (command) {
    case kMessengerReply:
    case kMessengerForward:
        // One mail can be written at a time, so a reply or forward is ignored while a compose
        // window is open. Reading has no such limit.
        if (!Open(g_slots.compose)) OpenOrRequest(command);
        return;
    case kMessengerRead: OpenOrRequest(command); return;
    case kMessengerDelete:
    case kMessengerDeleteCard: {
        std::vector<int32_t> selected = SelectedNumbers();
        if (selected.empty() || Asking(this)) return;
        // The numbers are kept because the selection may change while the question is open;
        // `HandleCommand` works on these and not on the selection of that moment.
        asked_ = selected;
        // One or several messages lead to different codes and wordings, though `HandleCommand`
        // treats both codes alike.
        const bool many = selected.size() > 1;
        if (command == kMessengerDelete) {
            Ask(this, many ? kMessengerDeleteMany : kMessengerDelete,
                many ? u"Are you sure you want to delete these messages?"
                     : u"Are you sure you want to delete this message?");
        } else if (many) {
            Ask(this, kMessengerDeleteCards,
                u"This will permanently delete all of these greeting cards. Are you sure you want to do this?");
        } else {
            MessengerMessage m;
            std::u16string from;
            // If the message has gone in the meantime, the name stays empty and the question is
            // asked without it.
            if (MessageStore::GetMessage(selected.front(), m)) from = m.fromName;
            Ask(this, kMessengerDeleteCard,
                u"This will permanently delete the greeting card you gave " + from +
                    u". Are you sure you want to do this?");
        }
        return;
    }
    case kMessengerNewMessage:
        if (!Open(g_slots.compose)) new CComposeMessageGump(this, 5, 5, width, height, {}, -1, -1);
        return;
    // Half the list's size is asked for, but the address book raises it to its minimum: from a
    // list of 400 by 300 the request is 200 by 150 and the window becomes 400 by 400.
    case kMessengerAddressBook: new CAddressBookGump(this, width / 4, height / 4, width / 2, height / 2); return;
    default: return;
    }
}

bool CMessageListGump::HandleCommand(int32_t code, int32_t, int32_t) {
    // The answer acts on the messages the question was about, by number: a list that arrived
    // meanwhile may have moved them, or taken them away (then nothing happens to them).
    const std::vector<int32_t> numbers = std::move(asked_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly; a later answer
    // then finds nothing left over.
    asked_.clear();
    switch (code) {
    case kMessengerDelete:
    case kMessengerDeleteMany: {
        bool any = false;
        // The call stands on the left of the `||` so that it runs for every number. The other way
        // round, the first success would stop the remaining messages from being deleted.
        for (int32_t n : numbers) any = DeleteOnService(n) || any;
        if (any) RefreshMessengerWindows();
        break;
    }
    case kMessengerDeleteCard:
    case kMessengerDeleteCards: {
        bool any = false;
        for (int32_t n : numbers) {
            // `DeleteCard` does not report whether the message was there. Checking first keeps
            // `any` false, and so avoids a refresh and a list request, when nothing was deleted.
            if (MessageStore::FindMessage(n) < 0) continue;
            DeleteCard(n);
            any = true;
        }
        if (any) {
            RefreshMessengerWindows();
            // Asked for once after the whole loop, not once for each card.
            GMChatSendLine(kGMChatMessageList, {});
        }
        break;
    }
    default: return true;
    }
    if (CGump::IsAlive(this)) Relayout(0, 0);
    return true;
}

// Runs before each draw, so the buttons follow the selection and the compose window without being
// told. An open compose window blocks reply, forward and new message.
void CMessageListGump::UpdateButtons() {
    const bool composing = Open(g_slots.compose) != nullptr;
    const bool selected = !SelectedNumbers().empty();
    EnableButton(kMessengerReply, !composing && selected);
    EnableButton(kMessengerForward, !composing && selected);
    EnableButton(kMessengerDelete, selected);
    EnableButton(kMessengerDeleteCard, selected);
    EnableButton(kMessengerNewMessage, !composing);
    EnableButton(kMessengerAddressBook, true);
}

// ---------------------------------------------------------------------------------------------
// CAddressBookGump

CAddressBookGump::CAddressBookGump(CGump*, int32_t px, int32_t py, int32_t w, int32_t h) {
    nameTag = "AddressBook";
    DeleteWindow(g_slots.book);
    g_slots.book = this;
    Observe();
    minWidth = 400;
    minHeight = 400;
    title = u"Addresses";
    addressList = new CAddressListBox(this);
    AddButton(kMessengerClose, 0);
    AddButton(kMessengerResize, 0);
    AddButton(kMessengerWrite, 1);
    AddButton(kMessengerDeleteCard, 2);
    AddButton(kMessengerEditDescription, 5);
    // The window is top-level, although it is opened from the list; the list's destructor closes
    // it through its slot and not as a child.
    Finish(nullptr, px, py, w, h);
}

CAddressBookGump::~CAddressBookGump() {
    if (g_slots.book == this) g_slots.book = nullptr;
}

CAddressBookGump* CAddressBookGump::Instance() { return Open(g_slots.book); }

CAddressListBox* CAddressBookGump::listBox() const { return CGump::IsAlive(addressList) ? addressList : nullptr; }

std::u16string CAddressBookGump::SelectedAddress() const {
    CAddressListBox* box = listBox();
    // An empty text means that nothing is selected, and callers test for that before they look up
    // the entry.
    return box != nullptr && box->HasSelection() ? box->SelectedAddress() : std::u16string();
}

// The entry is looked up afresh, since the list may still show one the store no longer has. System
// entries can be written to but neither deleted nor edited. `e` is filled just when `selected` is
// true, so that has to be tested first.
void CAddressBookGump::HandleButtonPress(int32_t command) {
    const std::u16string address = SelectedAddress();
    AddressBookEntry e;
    const bool selected = !address.empty() && MessageStore::GetAddress(address, e);
    switch (command) {
    case kMessengerWrite:
        if (selected && !Open(g_slots.compose)) new CComposeMessageGump(this, 5, 5, width, height, address, -1, -1);
        return;
    case kMessengerDelete:
    case kMessengerDeleteCard:
        if (!selected || e.systemFlag || Asking(this)) return;
        // The address is kept, not the row, because the list can change before the question is
        // answered.
        asked_ = address;
        if (command == kMessengerDelete)
            Ask(this, kMessengerDelete,
                u"This will permanently delete the greeting card you received from " + RecipientText(e) +
                    u". Are you sure you want to do this?",
                220);
        else
            Ask(this, kMessengerDeleteCard,
                u"This will permanently delete the greeting card you gave " + RecipientText(e) +
                    u". Are you sure you want to do this?");
        return;
    case kMessengerEditDescription:
        if (!selected || e.systemFlag || Asking(this)) return;
        asked_ = address;
        // The offsets are half of 250 and 150, which centres the box in this window. The name is
        // shown as fixed text and the description can be edited; the answer returns through
        // `HandleCommandText` with the same code.
        new CEditDescriptionGump(this, width / 2 - 125, height / 2 - 75, 250, 150, kMessengerEditDescription, e.name,
                                 e.description);
        return;
    default: return;
    }
}

bool CAddressBookGump::HandleCommand(int32_t code, int32_t, int32_t) {
    if (code != kMessengerDelete && code != kMessengerDeleteCard) return true;
    // The entry the question named, by address; gone meanwhile: nothing happens.
    const std::u16string address = std::move(asked_);
    asked_.clear();
    AddressBookEntry e;
    // The entry is checked again because it may have become a system entry or vanished since the
    // question. Returning true still lets the box close.
    if (!MessageStore::GetAddress(address, e) || e.systemFlag) return true;
    // Built from the copy in `e` before the store entry is deleted, as the service needs name and
    // description as well as the address.
    const std::u16string line = AddressLine(e.address, e.name, e.description);
    if (code == kMessengerDelete) {
        GMChatSendLine(kGMChatDeleteAddress, line);
        MessageStore::DeleteAddressNamed(address);
    } else {
        GMChatSendLine(kGMChatDeleteCard, line);
        MessageStore::DeleteAddressNamed(address);
        // Deleting a card also asks for the message list again; deleting an address does not.
        GMChatSendLine(kGMChatMessageList, {});
    }
    if (CAddressListBox* box = listBox()) box->Redraw();
    Relayout(0, 0);
    return true;
}

// The edit box hands over its text here. It is cut to 255 characters and cleaned once, and the
// same result goes into the store and to the service, so that both hold the same description.
bool CAddressBookGump::HandleCommandText(int32_t code, const std::u16string& text) {
    if (code != kMessengerEditDescription) return true;
    const std::u16string address = std::move(asked_);
    asked_.clear();
    AddressBookEntry e;
    if (!MessageStore::GetAddress(address, e) || e.systemFlag) return true;
    const std::u16string description = Field(HeaderFieldKind::kDescription, text.substr(0, 255));
    MessageStore::SetAddressDescription(address, description);
    GMChatSendLine(kGMChatStoreAddress, AddressLine(e.address, e.name, description));
    if (CAddressListBox* box = listBox()) box->Redraw();
    Relayout(0, 0);
    return true;
}

// These conditions mirror the tests in `HandleButtonPress`, which still makes them itself because
// the store can change between a draw and a press.
void CAddressBookGump::UpdateButtons() {
    const std::u16string address = SelectedAddress();
    AddressBookEntry e;
    const bool selected = !address.empty() && MessageStore::GetAddress(address, e);
    EnableButton(kMessengerWrite, selected && !Open(g_slots.compose));
    const bool editable = selected && !e.systemFlag;
    EnableButton(kMessengerDelete, editable);
    EnableButton(kMessengerDeleteCard, editable);
    EnableButton(kMessengerEditDescription, editable);
}

// ---------------------------------------------------------------------------------------------
// CAddressPickerGump

CAddressPickerGump::CAddressPickerGump(CGump* ownerGump, int32_t px, int32_t py, int32_t w, int32_t h)
    : owner(ownerGump) {
    nameTag = "AddressPicker";
    // One picker exists at a time. `owner` is stored separately because the picker is added as a
    // top-level window and so has no parent to report to.
    DeleteWindow(g_slots.picker);
    g_slots.picker = this;
    Observe();
    minWidth = 400;
    minHeight = 200;
    title = u"Addresses";
    addressList = new CAddressListBox(this);
    AddButton(kMessengerClose, 0);
    AddButton(kMessengerResize, 0);
    AddButton(kMessengerAnswer, 1);
    AddButton(kMessengerCancel, 5);
    Finish(nullptr, px, py, w, h);
}

CAddressPickerGump::~CAddressPickerGump() {
    if (g_slots.picker == this) g_slots.picker = nullptr;
}

CAddressPickerGump* CAddressPickerGump::Instance() { return Open(g_slots.picker); }

CAddressListBox* CAddressPickerGump::listBox() const { return CGump::IsAlive(addressList) ? addressList : nullptr; }

void CAddressPickerGump::HandleButtonPress(int32_t command) {
    if (command == kMessengerAnswer) {
        CAddressListBox* box = listBox();
        const std::u16string address = box != nullptr && box->HasSelection() ? box->SelectedAddress() : u"";
        // The owner may have closed while the picker was open, so it is checked before the call.
        // Without a selection nothing is passed on, and the picker closes all the same.
        if (CGump::IsAlive(owner) && owner->IsMessengerGump() && !address.empty())
            GumpAs<CMessengerGump>(owner)->HandleCommandText(kMessengerChooseRecipient, address);
        DeleteWindow(this);
    } else if (command == kMessengerCancel) {
        DeleteWindow(this);
    }
}

// ---------------------------------------------------------------------------------------------
// The compose windows' common part

CMessengerComposeBase::CMessengerComposeBase() {
    minWidth = 450;
    minHeight = 300;
}

CMessengerComposeBase::~CMessengerComposeBase() {
    if (g_slots.compose == this) g_slots.compose = nullptr;
    // The picker chooses a recipient for this mail and has no use without it, so it closes too.
    DeleteWindow(g_slots.picker);
}

CMessengerComposeBase* CMessengerComposeBase::Instance() { return Open(g_slots.compose); }

// The subclass constructors call this first. A compose window already open is deleted without the
// discard question, which is why the buttons check the slot before they open a new one.
void CMessengerComposeBase::TakeSlot() {
    DeleteWindow(g_slots.compose);
    g_slots.compose = this;
    Observe();
}

void CMessengerComposeBase::OnLButtonDown(int32_t px, int32_t py) {
    CMessengerGump::OnLButtonDown(px, py);
    // The picker choosing this mail's recipient stays in front of it.
    if (CAddressPickerGump* picker = Open(g_slots.picker)) picker->BringToFront(false);
}

// The tab key moves the keyboard to the body, whichever box had it; the old focus is dropped
// before the new one is set.
void CMessengerComposeBase::HandleTab() {
    if (!CGump::IsAlive(bodyBox)) return;
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(bodyBox);
}

std::u16string CMessengerComposeBase::FirstBodyRun() const { return FirstRun(bodyBox); }

bool CMessengerComposeBase::BodyUntouched() const {
    // The new-message window's placeholder has no line break; neither form is a mail.
    const std::u16string body = FirstBodyRun();
    return body == std::u16string(kBodyPlaceholder) + u"\n" || body == kBodyPlaceholder;
}

std::u16string CMessengerComposeBase::SubjectText() const {
    const std::u16string subject = FirstRun(subjectBox);
    // The placeholder is shown as if it were text, so it is turned into an empty subject before
    // the mail is built.
    return subject == kSubjectPlaceholder ? std::u16string() : subject;
}

// Compares with the texts the constructor recorded, so a prepared subject or quoted body is no
// edit, and typing something and removing it again is none either. A recipient counts when one has
// been chosen and the window started without one.
bool CMessengerComposeBase::Edited() const {
    return FirstRun(subjectBox) != initialSubject_ || FirstBodyRun() != initialBody_ ||
           (!recipientAddress.empty() && !hadRecipient_);
}

void CMessengerComposeBase::AskDiscard() {
    if (Asking(this)) return;
    // The code is the cancel kind, which `HandleCommand` below takes as the consent to discard.
    Ask(this, kMessengerCancel, u"You have not sent this message. Are you sure you want to discard it?");
}

// Serves the close button and the right click, which ask just after an edit. The cancel button
// calls `AskDiscard` directly and so asks in any case.
void CMessengerComposeBase::CloseWindow() {
    if (Edited())
        AskDiscard();
    else
        DeleteWindow(this);
}

void CMessengerComposeBase::ChooseRecipient() {
    new CAddressPickerGump(this, width / 4, height / 4, width / 2, height / 2);
}

// The sender name depends on the recipient, as a system entry switches `fromAccount` on. Both are
// therefore set again with each choice. An unknown address leaves everything as it was.
void CMessengerComposeBase::ShowRecipient() {
    AddressBookEntry e;
    if (recipientAddress.empty() || !MessageStore::GetAddress(recipientAddress, e)) return;
    fromAccount = e.systemFlag != 0;
    fromText = MessengerSenderName(fromAccount);
    if (CGump::IsAlive(recipientBox)) {
        recipientBox->SetHTML(RecipientText(e).c_str(), 1);
        recipientBox->placeholder = 0;
    }
}

bool CMessengerComposeBase::HandleCommand(int32_t code, int32_t, int32_t) {
    if (code == kMessengerCancel) {
        DeleteWindow(this);
        // The question box is a child of the window just deleted. False tells the box not to touch
        // itself any more.
        return false;
    }
    return true;
}

bool CMessengerComposeBase::HandleCommandText(int32_t code, const std::u16string& address) {
    if (code != kMessengerChooseRecipient) return true;
    AddressBookEntry e;
    // The picker can return an address that has left the store meanwhile; the earlier recipient
    // then stays.
    if (!MessageStore::GetAddress(address, e)) return true;
    recipientAddress = e.address;
    ShowRecipient();
    Relayout(0, 0);
    return true;
}

// Builds the mail as To, From and Subject lines ending in CR LF, an empty line and then the body.
// The sender address is the account number, an at sign and the domain, so account 1234 writes as
// 1234 at that domain. Names, description and subject go through `Field`, while the body is added
// as it is.
void CMessengerComposeBase::SendMail(const std::u16string& address, const std::u16string& name,
                                     const std::u16string& description, const std::u16string& body) {
    std::u16string mail = u"To: " + AddressLine(address, name, description) + u"\r\nFrom: <" +
                          Decimal(MessengerAccountNumber()) + u"@" + Widen(MessengerAddressDomain()) + u"> \"" +
                          Field(HeaderFieldKind::kName, fromText) + u"\"\r\nSubject: " +
                          Field(HeaderFieldKind::kSubject, SubjectText()) + u"\r\n\r\n" + body;
    GMChatSendLine(kGMChatSendMail, mail);
    // The window closes as the mail leaves; without a word the user cannot tell a sent mail from
    // a discarded one. A line queued while the service is unreachable goes when it is reached.
    if (IsGMChatSocketConnected())
        TextManager::SystemMessage(0, 3, kMailSentText);
    else
        TextManager::SystemMessage(0, 3, kMailQueuedText);
    // Closed directly and not through `CloseWindow`, which would find the text edited and ask
    // whether to discard a mail already sent. Nothing may use the window after this.
    DeleteWindow(this);
}

// ---------------------------------------------------------------------------------------------
// CComposeMessageGump

CComposeMessageGump::CComposeMessageGump(CGump* owner, int32_t px, int32_t py, int32_t w, int32_t h,
                                         const std::u16string& address, int32_t replyTo, int32_t forward) {
    nameTag = "ComposeMessage";
    TakeSlot();
    RelayoutMessengerWindows();

    MessengerMessage reply, fwd;
    // A reply goes before a forward, and a number of -1 stands for neither. Both need the message
    // in the store; if it has gone, the window opens without a quote.
    replying = replyTo >= 0 && MessageStore::GetMessage(replyTo, reply);
    const bool forwarding = !replying && forward >= 0 && MessageStore::GetMessage(forward, fwd);
    // Points to one of the two local copies, so it must not be kept beyond the constructor.
    const MessengerMessage* quoted = replying ? &reply : forwarding ? &fwd : nullptr;

    // A reply goes to the sender when the address book knows the sender.
    recipientAddress = address;
    if (replying) {
        AddressBookEntry e;
        recipientAddress.clear();
        if (MessageStore::FindAddress(reply.fromAddress, reply.fromName) >= 0 &&
            MessageStore::GetAddress(reply.fromAddress, e))
            recipientAddress = e.address;
    }
    AddressBookEntry recipient;
    const bool hasRecipient = !recipientAddress.empty() && MessageStore::GetAddress(recipientAddress, recipient);
    // An address the store does not know is dropped, which leaves the send button disabled until a
    // recipient is chosen.
    if (!hasRecipient) recipientAddress.clear();
    hadRecipient_ = hasRecipient;

    title = replying ? u"Reply To Message" : forward < 0 ? u"Send Message" : u"Forward Message";
    showTo = showFrom = showSubject = true;
    // A new or forwarded mail gets a box from which the picker is opened. A reply shows its
    // recipient as fixed text, and `HandleButtonPress` refuses to change it.
    if (!replying) {
        recipientBox = new HTMLBox(this, kMessengerChooseRecipient, 823, 0, true);
        recipientBox->SetHTML(hasRecipient ? RecipientText(recipient).c_str() : kRecipientPlaceholder, 1);
        if (hasRecipient) recipientBox->placeholder = 0;
    } else {
        toText = hasRecipient ? RecipientText(recipient) : kRecipientPlaceholder;
    }
    fromAccount = hasRecipient && recipient.systemFlag != 0;
    fromText = MessengerSenderName(fromAccount);

    subjectBox = new HTMLBox(this, 0, 309, 1, true);
    if (quoted != nullptr) {
        subjectBox->SetHTML(((replying ? u"Re: " : u"Fwd: ") + quoted->subject).c_str(), 1);
        subjectBox->placeholder = 0;
    } else {
        subjectBox->SetHTML(kSubjectPlaceholder, 1);
    }

    // The original text is put in only when the window has been opened from a live one; otherwise
    // the body starts with the placeholder alone.
    const bool withOwner = CGump::IsAlive(owner) && quoted != nullptr;
    if (withOwner) {
        bodyBox = new HTMLBox(this, 0, quoted->toName.empty() ? HTMLDocFlags::kNoLinks : 0, 0, true);
        // The text to be typed comes first and the original follows as a quote. Sending relies on
        // this order, since it takes the first run as the answer and the later ones as the quote.
        const std::u16string text =
            std::u16string(kBodyPlaceholder) + u"\n\n<BQ>" + PlainLines(quoted->body) + u"\n</BQ>";
        bodyBox->SetHTML(text.c_str(), 1);
    } else {
        bodyBox = new HTMLBox(this, 0, HTMLDocFlags::kNoLinks, 0, true);
        bodyBox->SetHTML((std::u16string(kBodyPlaceholder) + u"\n").c_str(), 1);
    }

    AddButton(kMessengerMinimize, 0);
    AddButton(kMessengerClose, 0);
    AddButton(kMessengerResize, 0);
    if (replying) {
        AddButton(kMessengerCheck, 1);
        AddButton(kMessengerWrite, 4);
    } else {
        AddButton(kMessengerWrite, 1);
    }
    AddButton(kMessengerCancel, 5);
    // Replaces the general tooltip that `AddButton` gave this kind, as the button sends the mail
    // here.
    if (CButtonGump* send = button(kMessengerWrite)) send->tooltipTextNumber = kSendTooltip;
    checkLabel = u"Include Original Message";
    quote = quoted != nullptr;
    // The box starts in its second state to agree with `quote`, which is on whenever there is an
    // original.
    if (CButtonGump* check = button(kMessengerCheck); check != nullptr && quote) check->currentFrame = 1;

    // Recorded once both boxes are filled and before the user can type; `Edited` compares with
    // these.
    initialSubject_ = FirstRun(subjectBox);
    initialBody_ = FirstBodyRun();
    Finish(nullptr, px, py, w, h);

    // Comes last because it refreshes the mail windows, and this one should be complete by then.
    if (quoted != nullptr) MarkRead(quoted->number);
}

void CComposeMessageGump::HandleButtonPress(int32_t command) {
    switch (command) {
    case kMessengerCancel: AskDiscard(); return;
    case kMessengerWrite: {
        AddressBookEntry e;
        // The button is disabled under the same conditions, but they are tested again since the
        // recipient may have left the address book after the last draw.
        if (recipientAddress.empty() || !MessageStore::GetAddress(recipientAddress, e) || BodyUntouched()) return;
        std::u16string body = FirstBodyRun();
        // Run 0 is the user's own text and is already in `body`. Each later run that is not empty
        // is wrapped as a quote of its own, so with runs 0 to 2 filled the mail carries the answer
        // followed by two quotes.
        if (quote && CGump::IsAlive(bodyBox) && bodyBox->document)
            for (int32_t i = 1; i < bodyBox->document->RunCount(); ++i) {
                // Empty runs (the quote's own closing) carry nothing to quote.
                const std::u16string& run = bodyBox->document->runs[size_t(i)]->text;
                if (!run.empty()) body += u"<BQ>" + run + u"\n</BQ>";
            }
        SendMail(e.address, e.name, e.description, body);
        return;
    }
    case kMessengerQuote:
        quote = !quote;
        if (CGump::IsAlive(bodyBox) && bodyBox->document) {
            // The flag changes just what the document shows. The quoted runs stay in it, so the
            // original can be switched on again, and sending looks at `quote` instead.
            if (quote)
                bodyBox->document->flags &= ~HTMLDocFlags::kFirstRunOnly;
            else
                bodyBox->document->flags |= HTMLDocFlags::kFirstRunOnly;
            bodyBox->Redraw();
        }
        Relayout(0, 0);
        return;
    case kMessengerChooseRecipient:
        if (!replying) ChooseRecipient();
        return;
    default: return;
    }
}

void CComposeMessageGump::UpdateButtons() {
    AddressBookEntry e;
    EnableButton(kMessengerWrite,
                 !recipientAddress.empty() && MessageStore::GetAddress(recipientAddress, e) && !BodyUntouched());
}

// ---------------------------------------------------------------------------------------------
// CNewMessageGump

CNewMessageGump::CNewMessageGump(CGump*, int32_t px, int32_t py, int32_t w, int32_t h, bool pickRecipient,
                                 const std::u16string& address, const std::u16string& name, bool account,
                                 bool editableSubject, const std::u16string& subject, bool editableBody,
                                 const std::u16string& body, const std::u16string& windowTitle) {
    nameTag = "NewMessage";
    TakeSlot();
    title = windowTitle.empty() ? u"Send Message" : windowTitle.substr(0, 255);
    showTo = showFrom = showSubject = true;
    // There are two forms: the user picks a recipient from the address book, or the caller gives a
    // fixed name and address. `Sendable` tells them apart by whether the recipient box exists.
    if (pickRecipient) {
        recipientBox = new HTMLBox(this, kMessengerChooseRecipient, 823, 0, true);
        recipientBox->SetHTML(kRecipientPlaceholder, 1);
        recipientBox->placeholder = 0;
    } else {
        toText = name.substr(0, 255);
        storedAddress = address.substr(0, 255);
    }
    fromAccount = account;
    fromText = MessengerSenderName(account);

    subjectBox = new HTMLBox(this, 0, editableSubject ? 309 : 311, 1, true);
    if (!subject.empty()) {
        subjectBox->SetHTML(subject.c_str(), 1);
        subjectBox->placeholder = 0;
    } else {
        subjectBox->SetHTML(kSubjectPlaceholder, 1);
    }
    bodyBox = new HTMLBox(this, 0, editableBody ? 0 : HTMLDocFlags::kReadOnly, 0, true);
    if (!body.empty()) {
        bodyBox->SetHTML(body.c_str(), 1);
        bodyBox->placeholder = 0;
    } else {
        bodyBox->SetHTML(kBodyPlaceholder, 1);
    }
    AddButton(kMessengerMinimize, 0);
    AddButton(kMessengerClose, 0);
    AddButton(kMessengerResize, 0);
    AddButton(kMessengerWrite, 1);
    AddButton(kMessengerCancel, 5);
    if (CButtonGump* send = button(kMessengerWrite)) send->tooltipTextNumber = kSendTooltip;
    // Texts supplied by the caller are part of the starting state, so a prepared mail closes
    // without a question unless it is changed.
    initialSubject_ = FirstRun(subjectBox);
    initialBody_ = FirstBodyRun();
    Finish(nullptr, px, py, w, h);
}

// A fixed recipient needs no address-book entry, a picked one does. The body must differ from the
// placeholder; a body supplied by the caller does so from the start, and such a mail can be sent
// unchanged.
bool CNewMessageGump::Sendable() const {
    AddressBookEntry e;
    const bool recipientOk =
        !CGump::IsAlive(recipientBox) || (!recipientAddress.empty() && MessageStore::GetAddress(recipientAddress, e));
    return recipientOk && !BodyUntouched();
}

void CNewMessageGump::HandleButtonPress(int32_t command) {
    switch (command) {
    case kMessengerCancel: AskDiscard(); return;
    case kMessengerWrite: {
        if (!Sendable()) return;
        AddressBookEntry e;
        if (!recipientAddress.empty() && MessageStore::GetAddress(recipientAddress, e))
            SendMail(e.address, e.name, e.description, FirstBodyRun());
        else
            SendMail(storedAddress, toText, u"dummy", FirstBodyRun());
        return;
    }
    case kMessengerChooseRecipient:
        if (CGump::IsAlive(recipientBox)) ChooseRecipient();
        return;
    default: return;
    }
}

void CNewMessageGump::UpdateButtons() { EnableButton(kMessengerWrite, Sendable()); }

// ---------------------------------------------------------------------------------------------
// CReadMessageGump

CReadMessageGump::CReadMessageGump(CGump*, int32_t px, int32_t py, int32_t w, int32_t h, int32_t messageNumber)
    : number(messageNumber) {
    nameTag = "ReadMessage";
    // Opening another message replaces the window already open for reading.
    DeleteWindow(g_slots.read);
    g_slots.read = this;
    Observe();
    PendingMessageRequest().overRead = 0;
    minWidth = 450;
    minHeight = 300;
    title = u"Read Message";
    showTo = showFrom = showDate = showSubject = true;
    MessengerMessage m;
    // If the message is not in the store, `m` keeps its empty texts: the window opens blank and
    // nothing is marked as read.
    const bool known = MessageStore::GetMessage(number, m);
    // A message without a recipient name is shown as addressed to the player's own account. The
    // same test decides about links in the body below.
    toText = !m.toName.empty() ? m.toName : Widen(CAppCore::state().accountName);
    fromText = m.fromName;
    dateText = m.dateText;
    subjectText = m.subject;
    bodyBox = new HTMLBox(this, 0,
                          m.toName.empty() ? HTMLDocFlags::kReadOnly : HTMLDocFlags::kReadOnly | HTMLDocFlags::kNoLinks,
                          0, true);
    bodyBox->SetHTML(PlainLines(m.body).c_str(), 1);
    bodyBox->placeholder = 0;
    AddButton(kMessengerMinimize, 0);
    AddButton(kMessengerClose, 0);
    AddButton(kMessengerResize, 0);
    AddButton(kMessengerReply, 1);
    AddButton(kMessengerForward, 3);
    AddButton(kMessengerDelete, 4);
    AddButton(kMessengerDeleteCard, 5);
    Finish(nullptr, px, py, w, h);
    // Done after `Finish`, as marking refreshes the open mail windows and this one is among them.
    if (known) MarkRead(number);
}

CReadMessageGump::~CReadMessageGump() {
    if (g_slots.read == this) g_slots.read = nullptr;
    // A reply or forward requested from this window must not open over it once it has gone.
    PendingMessageRequest().overRead = 0;
}

CReadMessageGump* CReadMessageGump::Instance() { return Open(g_slots.read); }

void CReadMessageGump::HandleButtonPress(int32_t command) {
    switch (command) {
    case kMessengerReply:
    case kMessengerForward: {
        if (Open(g_slots.compose)) return;
        MessengerMessage m;
        if (!MessageStore::GetMessage(number, m)) return;
        // With the body at hand the compose window opens now. Otherwise the request is noted as
        // coming from this window, and the answer to it opens the compose window.
        if (m.bodyLoaded) {
            new CComposeMessageGump(this, 5, 5, width, height, {}, command == kMessengerReply ? number : -1,
                                    command == kMessengerForward ? number : -1);
            return;
        }
        PendingMessageRequestRecord& pending = PendingMessageRequest();
        pending.command = command;
        pending.overRead = 1;
        pending.number = number;
        GMChatSendLine(kGMChatReadMessage, Decimal(number));
        return;
    }
    case kMessengerDelete:
        if (!Asking(this)) Ask(this, kMessengerDelete, u"Are you sure you want to delete this message?");
        return;
    case kMessengerDeleteCard:
        if (!Asking(this))
            Ask(this, kMessengerDeleteCard,
                u"This will permanently delete the greeting card you gave " + fromText +
                    u". Are you sure you want to do this?");
        return;
    default: return;
    }
}

// The window closes after either delete, even if the message had already left the store, as there
// is nothing left to show. Both deletes end in false because the question box goes with its
// parent; other codes return true and leave the window open.
bool CReadMessageGump::HandleCommand(int32_t code, int32_t, int32_t) {
    if (code == kMessengerDelete) {
        if (DeleteOnService(number)) RefreshMessengerWindows();
    } else if (code == kMessengerDeleteCard) {
        if (MessageStore::FindMessage(number) >= 0) {
            DeleteCard(number);
            RefreshMessengerWindows();
            GMChatSendLine(kGMChatMessageList, {});
        }
    } else {
        return true;
    }
    DeleteWindow(this);
    return false;
}

void CReadMessageGump::UpdateButtons() {
    const bool composing = Open(g_slots.compose) != nullptr;
    EnableButton(kMessengerReply, !composing);
    EnableButton(kMessengerForward, !composing);
}

// ---------------------------------------------------------------------------------------------
// CEditDescriptionGump

CEditDescriptionGump::CEditDescriptionGump(CGump* parentGump, int32_t px, int32_t py, int32_t w, int32_t h,
                                           int32_t commandCode, const std::u16string& text, const std::u16string& html)
    : code(commandCode) {
    nameTag = "EditDescription";
    minWidth = 150;
    minHeight = 75;
    title = u"Edit Description";
    titleCentred = true;
    messageText = text.substr(0, 255);
    // The body box then gets a fixed height below the name and not the whole remaining area.
    bodyBelowText = true;
    bodyBox = new HTMLBox(this, 0, 309, 0, true);
    bodyBox->SetHTML(html.c_str(), 1);
    AddButton(kMessengerAnswer, 1);
    AddButton(kMessengerCancel, 5);
    Finish(parentGump, px, py, w, h);
}

void CEditDescriptionGump::HandleButtonPress(int32_t command) {
    if (command == kMessengerAnswer) {
        // The answer goes to the window that asked, with the code it supplied. If the parent or
        // the document is missing, the box closes without reporting, as it does on cancel.
        if (CGump::IsAlive(parent) && parent->IsMessengerGump() && CGump::IsAlive(bodyBox) && bodyBox->document)
            GumpAs<CMessengerGump>(parent)->HandleCommandText(code, FirstRun(bodyBox));
        DeleteWindow(this);
    } else if (command == kMessengerCancel) {
        DeleteWindow(this);
    }
}

// ---------------------------------------------------------------------------------------------
// The "/r" answer

void OpenPendingMessageWindow(int32_t number) {
    CMessageListGump* list = Open(g_slots.list);
    if (list == nullptr) return;
    PendingMessageRequestRecord& pending = PendingMessageRequest();
    // Only the body that was asked for opens a window.
    if (pending.command < 0 || pending.number != number) return;
    // The request is copied and marked as done before a window opens: the read window's
    // constructor changes the record, and a second answer for the same number must not open
    // another window.
    const PendingMessageRequestRecord request = pending;
    pending.command = -1;
    switch (request.command) {
    case kMessengerReply:
    case kMessengerForward: {
        // A request from the list goes before one from the read window. The chosen window supplies
        // the size of the new one, and if neither applies nothing opens.
        CMessengerGump* over = request.overList   ? GumpAs<CMessengerGump>(list)
                               : request.overRead ? Open(g_slots.read)
                                                  : nullptr;
        if (over == nullptr) return;
        new CComposeMessageGump(over, 0, 0, over->width, over->height, {},
                                request.command == kMessengerReply ? number : -1,
                                request.command == kMessengerForward ? number : -1);
        return;
    }
    case kMessengerRead:
        // Reading can be requested from the list alone, so the other origin is not considered
        // here.
        if (request.overList) new CReadMessageGump(list, 0, 0, list->width, list->height, number);
        return;
    default: return;
    }
}
