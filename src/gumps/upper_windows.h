// What the window layer's base asks of the windows built on it: the chat and GM tools, the
// skill and spell windows, the options window, the item properties display and the login
// road. The base (the gump manager, the shared controls and the common windows) lies below
// them, so it only declares what it needs here; the application installs the answer at
// start-up (InstallClientUpperWindows, app/upper_windows_client.h). While none is installed
// the base stands alone: those windows do not exist, nothing opens and nothing is sent.
#pragma once
#include <cstdint>
#include <string>

class CGump;
class CObj;
class HTMLBox;

class UpperWindows {
public:
    virtual ~UpperWindows() = default;

    // A waiting box's button or Enter: true when it was the login road's box, whose road then
    // decides what follows (the box is dealt with).
    virtual bool CloseRoadBox(CGump* /*box*/) { return false; }

    // The chat window comes forward, or the server is asked to open the chat.
    virtual void OpenChat() {}
    // The chat window's message area, where its corner sizes it (`window` is a chat window).
    virtual void ChatMessageArea(const CGump* /*window*/, int32_t& /*width*/, int32_t& /*height*/) {}
    // Writes the desktop layout and its companions; false when nothing was written.
    virtual bool SaveDesktop() { return false; }

    // The GM tools: the customer the call window marks (0: none), the call window's menu, a
    // messenger link's page asked over the GM chat socket, and a fresh GM chat session.
    virtual uint32_t MarkedCustomerSerial() { return 0; }
    virtual void ShowGMCallMenu(HTMLBox* /*window*/) {}
    virtual void RequestMessengerPage(const std::u16string& /*address*/) {}
    virtual void ResetGMChatSession() {}

    // The input line starts a tell to a party slot (1-based) or a party line.
    virtual void StartPartyTell(int32_t /*member*/) {}
    virtual void StartPartyLine() {}

    // The options window's scroll bar: one item up or down, or the thumb moved.
    virtual void ScrollOptionsOneItem(CGump* /*window*/, bool /*down*/) {}
    virtual void SetOptionsScrollPosition(CGump* /*window*/, int32_t /*position*/, int32_t /*range*/) {}
    // A new options window (the caller adds it), or null.
    virtual CGump* CreateOptionsWindow() { return nullptr; }

    // A mobile just targeted gets its last-target window.
    virtual void OpenLastTargetWindow(CObj* /*mobile*/) {}
    // The ability book, opened or brought up; null when none could be made.
    virtual CGump* OpenAbilityBook() { return nullptr; }

    // A skill group's name edited in place in `input` is kept (`skillWindow` is a skill window).
    virtual void CommitSkillRename(CGump* /*skillWindow*/, CGump* /*input*/) {}
    // The edits the upper windows commit when `former` loses the keyboard focus: the escalation
    // text's caret, an edit list's highlight.
    virtual void CommitFocusLoss(CGump* /*former*/) {}

    // The item properties display: shown for an object under the pointer, and its once per
    // frame step.
    virtual void ShowItemProperties(uint32_t /*serial*/, bool /*click*/, bool /*keepAmount*/) {}
    virtual void UpdateItemProperties() {}
    // The display's mode (0 "At Icon" .. 3 "Single Click"; -1 without the display), the serial
    // it shows and the one waiting for the hover delay (0 for none).
    virtual int32_t ItemPropertiesMode() { return -1; }
    virtual uint32_t ItemPropertiesShownSerial() { return 0; }
    virtual uint32_t ItemPropertiesPendingSerial() { return 0; }
};

// The installed windows (a stand-alone answer while none is installed). The caller keeps the
// object alive while it is installed; null uninstalls.
void SetUpperWindows(UpperWindows* windows);
bool UpperWindowsInstalled();
UpperWindows& GetUpperWindows();
