/*
 * Lets the base of the window layer reach windows built on top of it without depending on them.
 * The answer classes hold no state: they find the window through its owner, or cast the gump they
 * are given, and pass the request on. The accessors at the end return one shared object per
 * concern, built on first use.
 */
#include "app/upper_windows_client.h"

#include "chat/chat_system.h"
#include "chat/gm_call.h"
#include "chat/gm_chat_socket.h"
#include "chat/input_window.h"
#include "dialogs/edit_lists.h"
#include "dialogs/options_gump.h"
#include "gumps/gump.h"
#include "gumps/upper_windows.h"
#include "login/login_gumps.h"
#include "windows/desktop_layout.h"
#include "windows/item_props.h"
#include "windows/skill_gump.h"
#include "windows/spellbook_gump.h"
#include "windows/target_gump.h"

namespace {

class SessionWindowsAnswer final : public SessionWindows {
public:
    bool CloseRoadBox(CGump* box) override { return LoginGumps::CloseRoadBox(box); }
    bool SaveDesktop() override { return DesktopLayout::SaveDesktop(); }
};

class ChatWindowsAnswer final : public ChatWindows {
public:
    void OpenChat() override {
        // An open chat window comes forward; otherwise the server is asked to open the chat (it
        // answers with the window, or first asks for a chat name).
        if (ChatGump* chat = ChatGump::Instance()) {
            // A minimized chat is restored before it is raised, so it is the full window that
            // comes forward.
            if (chat->minimized) chat->RestoreFromIcon();
            chat->BringToFront(false);
            // Leaving here keeps an open chat from sending the server another open request.
            return;
        }
        ChatSendOpen(u"");
    }
    void ChatMessageArea(const CGump* window, int32_t& width, int32_t& height) override {
        // The result is used without a null test, so the caller must pass a chat window. Width and
        // height are outputs only; their old values are not read.
        const auto* chat = GumpAs<ChatGump>(window);
        width = chat->MessageWidth();
        height = chat->MessageHeight();
    }
    void StartPartyTell(int32_t member) override {
        // Without an input window, as after shutdown has deleted it, the request is dropped;
        // StartPartyLine does the same.
        if (CInputWindow* input = GetInputWindow()) input->StartTell(member);
    }
    void StartPartyLine() override {
        if (CInputWindow* input = GetInputWindow()) input->StartPartyLine();
    }
};

class GMToolWindowsAnswer final : public GMToolWindows {
public:
    uint32_t MarkedCustomerSerial() override { return GMCallMarkedCustomer(); }
    // The :: reaches the global function; the bare name would call this method again without end.
    // OpenAbilityBook below has the same need.
    void ShowGMCallMenu(HTMLBox* window) override { ::ShowGMCallMenu(window); }
    void RequestMessengerPage(const std::u16string& address) override { GMChatSendLine(kGMChatPage, address); }
    void ResetGMChatSession() override { ResetGMChatSessionState(); }
};

class OptionsWindowsAnswer final : public OptionsWindows {
public:
    void ScrollOptionsOneItem(CGump* window, bool down) override {
        // The caller's flag becomes the gump's own direction: true scrolls down, false scrolls up.
        // The window must be the options gump, as it must for SetOptionsScrollPosition.
        GumpAs<OptionsGump>(window)->ScrollOneItem(down ? OptionsGump::ScrollDirection::Down
                                                        : OptionsGump::ScrollDirection::Up);
    }
    void SetOptionsScrollPosition(CGump* window, int32_t position, int32_t range) override {
        GumpAs<OptionsGump>(window)->SetScrollPosition(position, range);
    }
    CGump* CreateOptionsWindow() override { return CreateOptionsGump(); }
};

class PlayWindowsAnswer final : public PlayWindows {
public:
    void OpenLastTargetWindow(CObj* mobile) override { OpenLastTargetGump(mobile); }
    CGump* OpenAbilityBook() override { return ::OpenAbilityBook(); }
};

class FocusLossEditsAnswer final : public FocusLossEdits {
public:
    void CommitSkillRename(CGump* skillWindow, CGump* input) override {
        // Two gumps are involved: the skill window does the commit, and the input is the field in
        // it that lost the focus.
        GumpAs<CSkillGump>(skillWindow)->CommitRenameOnFocusLoss(input);
    }
    // Takes whichever gump had the focus before, which must not be null. The kind is tested before
    // the cast, so a gump of another kind is left alone.
    void CommitFocusLoss(CGump* former) override {
        // The escalation text is drawn again without its caret.
        if (former->IsEscalateGump()) GumpAs<CEscalateGump>(former)->Relayout();
        // An edit list's highlighted line goes back to its own colour.
        if (former->IsEditListGump() || former->IsUnicodeEditListGump()) GumpAs<CEditListBase>(former)->EndEdit();
    }
};

class ItemPropertiesDisplayAnswer final : public ItemPropertiesDisplay {
public:
    void ShowItemProperties(uint32_t serial, bool click, bool keepAmount) override {
        ItemProps::ShowForObject(serial, click, keepAmount);
    }
    void UpdateItemProperties() override { ItemProps::Update(); }
    int32_t ItemPropertiesMode() override { return ItemProps::GetMode(); }
    uint32_t ItemPropertiesShownSerial() override { return ItemProps::ShownSerial(); }
    uint32_t ItemPropertiesPendingSerial() override { return ItemProps::PendingSerial(); }
};

}  // namespace

// The local static is built on the first call, so the order in which files are initialised does
// not matter; later calls return the same object. The other accessors follow this pattern.
SessionWindows& ClientSessionWindows() {
    static SessionWindowsAnswer windows;
    return windows;
}
ChatWindows& ClientChatWindows() {
    static ChatWindowsAnswer windows;
    return windows;
}
GMToolWindows& ClientGMToolWindows() {
    static GMToolWindowsAnswer windows;
    return windows;
}
OptionsWindows& ClientOptionsWindows() {
    static OptionsWindowsAnswer windows;
    return windows;
}
PlayWindows& ClientPlayWindows() {
    static PlayWindowsAnswer windows;
    return windows;
}
FocusLossEdits& ClientFocusLossEdits() {
    static FocusLossEditsAnswer edits;
    return edits;
}
ItemPropertiesDisplay& ClientItemPropertiesDisplay() {
    static ItemPropertiesDisplayAnswer display;
    return display;
}
