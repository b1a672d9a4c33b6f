// What the window layer's base asks of the windows built on it: the chat and GM tools, the
// skill and spell windows, the options window, the item properties display and the login
// road. The base (the gump manager, the shared controls and the common windows) lies below
// them, so it only declares what it needs here, one small port per concern; the application
// installs the answers at start-up (app/upper_windows_client.h). Until one is installed the
// base stands alone: those windows do not exist, nothing opens and nothing is sent.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "core/port_slot.h"

class CGump;
class CObj;
class HTMLBox;

// The session's two ends: the login road's waiting box, and the desktop kept on quitting.
class SessionWindows : public PortSlot<SessionWindows> {
public:
    virtual ~SessionWindows();
    // A waiting box's button or Enter: true when it was the login road's box, whose road then
    // decides what follows (the box is dealt with).
    virtual bool CloseRoadBox(CGump* /*box*/) { return false; }
    // Writes the desktop layout and its companions; false when nothing was written.
    virtual bool SaveDesktop() { return false; }
};

// The chat window and the input line.
class ChatWindows : public PortSlot<ChatWindows> {
public:
    virtual ~ChatWindows();
    // The chat window comes forward, or the server is asked to open the chat.
    virtual void OpenChat() {}
    // The chat window's message area, where its corner sizes it (`window` is a chat window).
    virtual void ChatMessageArea(const CGump* /*window*/, int32_t& /*width*/, int32_t& /*height*/) {}
    // The input line starts a tell to a party slot (1-based) or a party line.
    virtual void StartPartyTell(int32_t /*member*/) {}
    virtual void StartPartyLine() {}
};

// The GM tools: the call window, its messenger and the GM chat session.
class GMToolWindows : public PortSlot<GMToolWindows> {
public:
    virtual ~GMToolWindows();
    // The customer the call window marks (0: none), the call window's menu, a messenger
    // link's page asked over the GM chat socket, and a fresh GM chat session.
    virtual uint32_t MarkedCustomerSerial() { return 0; }
    virtual void ShowGMCallMenu(HTMLBox* /*window*/) {}
    virtual void RequestMessengerPage(const std::u16string& /*address*/) {}
    virtual void ResetGMChatSession() {}
};

// The options window: made, and moved by its scroll bar.
class OptionsWindows : public PortSlot<OptionsWindows> {
public:
    virtual ~OptionsWindows();
    // The options window's scroll bar: one item up or down, or the thumb moved.
    virtual void ScrollOptionsOneItem(CGump* /*window*/, bool /*down*/) {}
    virtual void SetOptionsScrollPosition(CGump* /*window*/, int32_t /*position*/, int32_t /*range*/) {}
    // A new options window (the caller adds it), or null.
    virtual CGump* CreateOptionsWindow() { return nullptr; }
};

// The play windows the base opens itself: a target's window and the ability book.
class PlayWindows : public PortSlot<PlayWindows> {
public:
    virtual ~PlayWindows();
    // A mobile just targeted gets its last-target window.
    virtual void OpenLastTargetWindow(CObj* /*mobile*/) {}
    // The ability book, opened or brought up; null when none could be made.
    virtual CGump* OpenAbilityBook() { return nullptr; }
};

// The edits the upper windows keep when one of theirs loses the keyboard focus.
class FocusLossEdits : public PortSlot<FocusLossEdits> {
public:
    virtual ~FocusLossEdits();
    // A skill group's name edited in place in `input` is kept (`skillWindow` is a skill window).
    virtual void CommitSkillRename(CGump* /*skillWindow*/, CGump* /*input*/) {}
    // The edits committed when `former` loses the keyboard focus: the escalation text's caret,
    // an edit list's highlight.
    virtual void CommitFocusLoss(CGump* /*former*/) {}
};

// The item properties display: asked to show an object, stepped, and asked what it shows.
class ItemPropertiesDisplay : public PortSlot<ItemPropertiesDisplay> {
public:
    virtual ~ItemPropertiesDisplay();
    // Shown for an object under the pointer, and the display's once per frame step.
    virtual void ShowItemProperties(uint32_t /*serial*/, bool /*click*/, bool /*keepAmount*/) {}
    virtual void UpdateItemProperties() {}
    // The display's mode (0 "At Icon" .. 3 "Single Click"; -1 without the display), the serial
    // it shows and the one waiting for the hover delay (0 for none).
    virtual int32_t ItemPropertiesMode() { return -1; }
    virtual uint32_t ItemPropertiesShownSerial() { return 0; }
    virtual uint32_t ItemPropertiesPendingSerial() { return 0; }
};
