// The messenger windows: the service's main page, the received messages, the address book and
// its picker, the compose and new-message windows, the read window and the description box.
//
// Every window reads the message store and talks to the service only through the GM chat
// socket's lines. Windows remember MESSAGE NUMBERS and ADDRESSES, never positions in the store:
// the store is rebuilt by every list the service sends and shrinks with every delete, so a
// position taken before a refresh can name another message afterwards. A command whose message
// or address has gone does nothing.
//
// One window of each kind is open at a time; each constructor replaces (or its opener brings
// to front) the open one, and each destructor clears its slot. The compose and new-message
// windows share one slot.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "chat/messenger_gump.h"

class CMessageListBox;
class CAddressListBox;

// The commands of the windows' bar buttons and boxes (the kinds 5..13 are bar buttons).
enum MessengerCommand : int32_t {
    kMessengerBack = 5,
    kMessengerWrite = 6,  // compose to the selected address; send in a compose window
    kMessengerReply = 7,
    kMessengerDelete = 8,
    kMessengerDeleteCard = 9,
    kMessengerForward = 10,
    kMessengerEditDescription = 11,
    kMessengerNewMessage = 12,
    kMessengerAddressBook = 13,
    kMessengerQuote = 14,
    kMessengerDeleteMany = 47,
    kMessengerDeleteCards = 48,
    kMessengerRead = 49,  // raised by the message list box on a second click
    kMessengerChooseRecipient = 50,
};

// The texts a compose window starts with; an untouched body cannot be sent.
inline constexpr char16_t kBodyPlaceholder[] = u"[Enter message body here.]";
inline constexpr char16_t kSubjectPlaceholder[] = u"[Enter message subject here.]";
inline constexpr char16_t kRecipientPlaceholder[] = u"[Click here to select recipient.]";

// The service's page in an HTML box, with a back button over the visited pages.
class CMessengerMainGump : public CMessengerGump {
public:
    static constexpr char16_t kLoadingPage[] = u"<TITLE>LOADING</TITLE><BODY>Loading page, please wait...</BODY>";

    CMessengerMainGump(int32_t x, int32_t y, int32_t width, int32_t height);
    ~CMessengerMainGump() override;
    static CMessengerMainGump* Instance();

    // Replaces the page; the window's title becomes the document's title.
    void SetPage(const std::u16string& html);
    void HandleButtonPress(int32_t command) override;
    void UpdateButtons() override;
};

// The received messages, grouped by recipient, in a message list box.
class CMessageListGump : public CMessengerGump {
public:
    CMessageListGump(int32_t x, int32_t y, int32_t width, int32_t height);
    ~CMessageListGump() override;
    static CMessageListGump* Instance();

    void HandleButtonPress(int32_t command) override;
    bool HandleCommand(int32_t code, int32_t a, int32_t b) override;
    void UpdateButtons() override;

    CMessageListBox* listBox() const;
    // The selected message numbers in list order (empty: none).
    std::vector<int32_t> SelectedNumbers() const;
    // The numbers a delete question asked about; its answer acts on these.
    const std::vector<int32_t>& numbersAsked() const { return asked_; }

private:
    // Reply (7), forward (10) or read (49) the first selected message.
    void OpenOrRequest(int32_t command);
    std::vector<int32_t> asked_;
};

// The address book: write to, delete or describe an address.
class CAddressBookGump : public CMessengerGump {
public:
    CAddressBookGump(CGump* owner, int32_t x, int32_t y, int32_t width, int32_t height);
    ~CAddressBookGump() override;
    static CAddressBookGump* Instance();

    void HandleButtonPress(int32_t command) override;
    bool HandleCommand(int32_t code, int32_t a, int32_t b) override;
    bool HandleCommandText(int32_t code, const std::u16string& text) override;
    void UpdateButtons() override;

    CAddressListBox* listBox() const;
    // The selected address (empty: none).
    std::u16string SelectedAddress() const;
    const std::u16string& addressAsked() const { return asked_; }

private:
    std::u16string asked_;  // the address a question or the description box is about
};

// Chooses a recipient for its owner (a compose or new-message window).
class CAddressPickerGump : public CMessengerGump {
public:
    CAddressPickerGump(CGump* owner, int32_t x, int32_t y, int32_t width, int32_t height);
    ~CAddressPickerGump() override;
    static CAddressPickerGump* Instance();

    void HandleButtonPress(int32_t command) override;
    CAddressListBox* listBox() const;

    GumpRef<CGump> owner;
};

// What the compose and new-message windows share: a recipient (by address), a subject box, a
// body box, the discard question before an edited mail is thrown away, and the mail text.
class CMessengerComposeBase : public CMessengerGump {
public:
    // The system line that tells a mail went to the service, or waits for it.
    static constexpr const char* kMailSentText = "Your message has been sent.";
    static constexpr const char* kMailQueuedText =
        "The messenger service is not reachable; your message will be sent when it is.";

    ~CMessengerComposeBase() override;
    // The open compose or new-message window, or null.
    static CMessengerComposeBase* Instance();

    void OnLButtonDown(int32_t x, int32_t y) override;
    void HandleTab() override;
    bool HandleCommandText(int32_t code, const std::u16string& text) override;
    bool HandleCommand(int32_t code, int32_t a, int32_t b) override;
    // An edited mail is not thrown away without the discard question.
    void CloseWindow() override;

    // Whether the user changed anything since the window opened.
    bool Edited() const;
    // The body's and the subject's texts as they would be sent.
    std::u16string SubjectText() const;
    bool BodyUntouched() const;

    std::u16string recipientAddress;  // chosen from the address book; empty: none
    bool fromAccount = false;

protected:
    CMessengerComposeBase();
    // The common part of the constructors' start: the open compose window goes first.
    void TakeSlot();
    // Opens the discard question (once).
    void AskDiscard();
    void ChooseRecipient();
    // The recipient's text in the recipient box and the sender in the FROM line.
    void ShowRecipient();
    // Sends the mail with the given recipient fields and the body text; closes the window.
    void SendMail(const std::u16string& address, const std::u16string& name, const std::u16string& description,
                  const std::u16string& body);
    // The body's first run as it stands (what the user typed).
    std::u16string FirstBodyRun() const;

    std::u16string initialSubject_, initialBody_;
    bool hadRecipient_ = false;
};

// Reply to, forward or write a new message.
class CComposeMessageGump : public CMessengerComposeBase {
public:
    static constexpr GumpKind kKind = GumpKind::ComposeMessage;
    const GumpKindMark<kKind> kindMark_{this};
    // `address` preselects a recipient (empty: none); `replyTo` and `forward` are message
    // numbers (-1: not used).
    CComposeMessageGump(CGump* owner, int32_t x, int32_t y, int32_t width, int32_t height,
                        const std::u16string& address, int32_t replyTo, int32_t forward);

    void HandleButtonPress(int32_t command) override;
    void UpdateButtons() override;

    bool replying = false;
    bool quote = false;
};

// The window a mail of the program (a help mail, a notice) opens for the user to finish.
class CNewMessageGump : public CMessengerComposeBase {
public:
    static constexpr GumpKind kKind = GumpKind::NewMessage;
    const GumpKindMark<kKind> kindMark_{this};
    CNewMessageGump(CGump* owner, int32_t x, int32_t y, int32_t width, int32_t height, bool pickRecipient,
                    const std::u16string& address, const std::u16string& name, bool fromAccount, bool editableSubject,
                    const std::u16string& subject, bool editableBody, const std::u16string& body,
                    const std::u16string& windowTitle);

    void HandleButtonPress(int32_t command) override;
    void UpdateButtons() override;
    bool Sendable() const;

    std::u16string storedAddress;  // the fixed recipient when there is no recipient box
};

// One message with its body; marks it read on the service when it opens.
class CReadMessageGump : public CMessengerGump {
public:
    CReadMessageGump(CGump* owner, int32_t x, int32_t y, int32_t width, int32_t height, int32_t number);
    ~CReadMessageGump() override;
    static CReadMessageGump* Instance();

    void HandleButtonPress(int32_t command) override;
    bool HandleCommand(int32_t code, int32_t a, int32_t b) override;
    void UpdateButtons() override;

    int32_t number = -1;  // the message's number on the service
};

// A one-line editor for an address's description.
class CEditDescriptionGump : public CMessengerGump {
public:
    CEditDescriptionGump(CGump* parent, int32_t x, int32_t y, int32_t width, int32_t height, int32_t code,
                         const std::u16string& text, const std::u16string& html);
    void HandleButtonPress(int32_t command) override;

    int32_t code = 0;
};

// The store changed: the open message list, read and compose windows are laid out again.
void RelayoutMessengerWindows();
// The "/r" answer after the store kept the body of message `number`: the window waiting for it
// opens (a reply, a forward or the read window).
void OpenPendingMessageWindow(int32_t number);
// Back to no open messenger window and no store observer (tests).
void ResetMessengerWindowSlots();
