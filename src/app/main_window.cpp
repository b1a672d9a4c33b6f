#include "app/main_window.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/music_manager.h"
#include "audio/sound_manager.h"
#include "chat/input_window.h"
#include "app/app.h"
#include "app/exit_list.h"
#include "core/config.h"
#include "core/key_routing.h"
#include "app/macro_playback.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "graphics/display.h"
#include "graphics/graphic_tables.h"
#include "gumps/target_replies.h"
#include "dialogs/options_gump.h"
#include "gumps/context_help.h"
#include "windows/desktop_layout.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "net/speech_senders.h"
#include "login/login_state.h"
#include "login/video_gump.h"
#include "platform/clipboard.h"
#include "platform/keys.h"
#include "platform/message_box.h"
#include "platform/timer.h"
#include "platform/display_loss.h"
#include "world/movement.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "windows/house_components_gump.h"
#include "world/spell_table.h"
#include "world/targeting.h"

namespace {

constexpr uint32_t kMouseTimerPeriodMs = 25;
constexpr uint32_t kMouseTimerUserValue = 1;

constexpr int kLayoutWidth = 640;  // the layout size a fresh process starts with
constexpr int kLayoutHeight = 480;

struct WindowState {
    bool closing = false;
    bool modeSwitch = false;        // a screen-mode switch runs: destruction does not quit
    bool systemCursorShown = true;  // the system shows its cursor at start
    bool control = false;           // modifiers of the last key message
    bool shift = false;
    bool alt = false;
    uint64_t savedKeyWParam = 0;  // the last key, for the macro editor's key field
    int64_t savedKeyLParam = 0;
    BackBufferLayout backBuffer{kLayoutWidth, kLayoutHeight, 0, 0};
};

WindowState g;

// The mouse timer's state is shared with its thread.
qxp::PeriodicTimer gMouseTimer;
std::atomic<uint32_t> gMouseTimerId{0};
std::atomic<uint32_t> gNextMouseTimerId{1};
std::atomic<bool> gMouseTimerProcRunning{false};
std::atomic<uint64_t> gMouseTimerWork{0};
// The pointer position the timer last handled, packed as the platform reports it.
constexpr uint64_t kNoPointerSeen = ~0ull;
std::atomic<uint64_t> gMouseTimerSeen{kNoPointerSeen};

uint64_t PackPointer(int x, int y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }

// Nothing for the timer to draw: the pointer stands where it last drew it and the cursor's
// shape is unchanged. Every window message rouses it again (a pointer move comes as one).
bool MouseTimerMayRest() {
    int x = 0, y = 0;
    qxp::CursorClientPosition(x, y);
    return gMouseTimerSeen.load() == PackPointer(x, y) && !MouseManager::IsCursorChanged();
}

bool HoldTabForCombatOption() { return Options().holdTabForCombat != 0; }
bool MouseThreadOption() { return Options().mouseThread != 0; }
bool FullScreenOption() { return Options().fullScreen != 0; }
bool PlayerInWorld() { return CApp::session().inWorld; }

bool KeyDown(int vk) { return (qxp::KeyState(vk) & qxp::kKeyDownBit) != 0; }

FocusKind CurrentFocus() {
    CGump* focus = CGumpManager::GetFocusGump();
    if (!focus) return FocusKind::None;
    // The options window's macro key field is an input control that takes keys, not text.
    if (IsMacroKeyField(focus)) return FocusKind::MacroKeyField;
    if (focus->IsInputControlGump() || focus->IsUnicodeInputControlGump()) return FocusKind::InputControl;
    return FocusKind::Other;
}

void SendKeyToFocus(int32_t code) {
    if (CGump* focus = CGumpManager::GetFocusGump()) focus->HandleKey(static_cast<uint32_t>(code));
}

void UpdateSystemCursor() {
    int x = 0;
    int y = 0;
    qxp::CursorClientPosition(x, y);
    const qxp::WindowSize layout = LayoutScreenSize();
    const bool wanted =
        SystemCursorWanted(qxp::WindowHasKeyboardFocus(), qxp::CurrentScreenMode() == qxp::ScreenMode::FullScreen, x, y,
                           layout.width, layout.height);
    // Only a change is passed on, so the system's show count never drifts.
    if (wanted == g.systemCursorShown) return;
    qxp::SetSystemCursorVisible(wanted ? qxp::Visibility::Shown : qxp::Visibility::Hidden);
    g.systemCursorShown = wanted;
}

void OnSize(const qxp::Message& msg) {
    const int width = qxp::LParamX(msg.lParam) & 0xffff;
    const int height = qxp::LParamY(msg.lParam) & 0xffff;
    if (width == 0 || height == 0) return;
    const qxp::WindowSize layout = LayoutScreenSize();
    if (WindowResizeAllowed()) {
        // The frame may be dragged to any size; the window settles on one the back buffer
        // can use as it is (the layout size at least, a multiple of 4, within the desktop).
        const qxp::WindowSize wanted =
            ClampClientSize(width, height, true, layout.width, layout.height, qxp::DesktopSize());
        if ((wanted.width != width || wanted.height != height) && qxp::CurrentScreenMode() == qxp::ScreenMode::Windowed)
            qxp::SetClientSize(wanted.width, wanted.height);
    }
    g.backBuffer = SizeBackBufferToClient(width, height, WindowResizeAllowed(), layout.width, layout.height,
                                          GameAreaOffsetX(), GameAreaOffsetY());
    SetGameAreaOffset(g.backBuffer.offsetX, g.backBuffer.offsetY);
    SetBackBufferSize(g.backBuffer.width, g.backBuffer.height);
    CGumpManager::CreateGumpDC();
}

// Escape while a target cursor is up: a text-command target gets no object (it ends without a
// message); a server's request is answered with nothing.
void CancelTarget() {
    if (Targeting::Pick(nullptr)) {
        if (!Targeting::Active()) return;
    }
    SendTargetCancel();
}

void ToggleScreenMode() {
    g.modeSwitch = true;
    if (qxp::CurrentScreenMode() == qxp::ScreenMode::Windowed)
        SwitchToFullScreenMode();
    else
        SwitchToWindowedMode();
    g.modeSwitch = false;
}

// The war state a Tab key expects: the pending request while the server has not answered,
// else the player's own flag.
bool ExpectWar() {
    const int32_t pending = CApp::session().pendingWarMode;
    if (pending != -1) return pending != 0;
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    return player != nullptr && player->warMode != 0;
}

KeyRouteState CurrentKeyRouteState() {
    KeyRouteState s;
    s.inWorld = PlayerInWorld();
    s.holdTabForCombat = HoldTabForCombatOption();
    s.expectWar = ExpectWar();
    s.focus = CurrentFocus();
    s.macros = MacroKeyBindings();
    s.contextHelpOpen = ContextHelpWindow != nullptr;
    s.control = g.control;
    s.shift = g.shift;
    s.alt = g.alt;
    return s;
}

// Removes the message that follows a macro key pressed with Alt when it is the system
// character it produced; any other message is dispatched as it would have been.
void DropFollowingSystemChar() {
    qxp::Message next;
    if (!qxp::PeekMessage(next)) return;
    if (next.message == qxp::WM_SYSCHAR || next.message == qxp::WM_CHAR) return;
    if (next.message == qxp::WM_QUIT) {
        qxp::PostQuitMessage(static_cast<int>(next.wParam));
        return;
    }
    MainWindowProc(next);
}

void OnKeyDown(const qxp::Message& msg) {
    const uint32_t vk = static_cast<uint32_t>(msg.wParam & 0xffff);
    for (const KeyAction& action : RouteKeyDown(vk, msg.lParam, CurrentKeyRouteState())) {
        switch (action.kind) {
        case KeyActionKind::RequestWar: CAppCore::SetWarMode(1); break;
        case KeyActionKind::RequestPeace: CAppCore::SetWarMode(0); break;
        case KeyActionKind::ToggleWar: CAppCore::SetWarMode(-1); break;
        case KeyActionKind::CaptureMacroKey:
            g.savedKeyWParam = msg.wParam;
            g.savedKeyLParam = msg.lParam;
            MacroKeyFieldTookKey(CGumpManager::GetFocusGump(), uint32_t(g.savedKeyWParam & 0xffff), g.savedKeyLParam);
            return;
        case KeyActionKind::RunMacro: RunMacro(action.value); break;
        case KeyActionKind::DropSystemChar: DropFollowingSystemChar(); break;
        case KeyActionKind::RaiseContextHelp:
        case KeyActionKind::OpenContextHelp: OpenOrRaiseContextHelp(); break;
        case KeyActionKind::FocusGumpKey: SendKeyToFocus(action.value); break;
        case KeyActionKind::OfferToInputWindow: {
            CInputWindow* input = GetInputWindow();
            if (input && input->OnKey(vk, msg.lParam)) return;
            break;
        }
        case KeyActionKind::Swallow: return;
        case KeyActionKind::Default: qxp::DefaultWindowProc(msg); return;
        }
    }
}

void OnKeyUp(const qxp::Message& msg) {
    const uint32_t vk = static_cast<uint32_t>(msg.wParam & 0xffff);
    for (const KeyAction& action : RouteKeyUp(vk, CurrentKeyRouteState())) {
        if (action.kind == KeyActionKind::RequestPeace) CAppCore::SetWarMode(0);
    }
}

void OnMouseButton(const qxp::Message& msg) {
    const int x = qxp::LParamX(msg.lParam);
    const int y = qxp::LParamY(msg.lParam);
    const bool down = msg.message == qxp::WM_LBUTTONDOWN || msg.message == qxp::WM_RBUTTONDOWN;
    qxp::CaptureMouse(down);
    switch (msg.message) {
    case qxp::WM_LBUTTONDOWN: MouseManager::OnLButtonDown(x, y); break;
    case qxp::WM_LBUTTONUP: MouseManager::OnLButtonUp(x, y); break;
    case qxp::WM_RBUTTONDOWN: MouseManager::OnRButtonDown(x, y); break;
    case qxp::WM_RBUTTONUP: MouseManager::OnRButtonUp(x, y); break;
    default: break;
    }
}

}  // namespace

// ---- sizing rules ----------------------------------------------------------------------

namespace {
int RoundUpTo4(int v) { return (v + 3) & ~3; }
}  // namespace

BackBufferLayout SizeBackBufferToClient(int clientWidth, int clientHeight, bool allowResize, int layoutWidth,
                                        int layoutHeight, int offsetX, int offsetY) {
    if (!allowResize) return {layoutWidth, layoutHeight, 0, 0};
    return {RoundUpTo4(std::max(clientWidth, layoutWidth)), RoundUpTo4(std::max(clientHeight, layoutHeight)),
            std::max(offsetX, 0), std::max(offsetY, 0)};
}

qxp::WindowSize ClampClientSize(int width, int height, bool allowResize, int layoutWidth, int layoutHeight,
                                qxp::WindowSize desktop) {
    if (!allowResize) return {layoutWidth, layoutHeight};
    qxp::WindowSize out{RoundUpTo4(std::max(width, layoutWidth)), RoundUpTo4(std::max(height, layoutHeight))};
    if (desktop.width > 0) out.width = std::min(out.width, desktop.width);
    if (desktop.height > 0) out.height = std::min(out.height, desktop.height);
    return out;
}

bool WindowResizeAllowedOnScreen(bool allow, int screenWidth, int screenHeight, std::string_view gamePlayWindowSize) {
    if (screenWidth == 640 && screenHeight == 480) return false;
    if (screenWidth == 800 && screenHeight == 600 && gamePlayWindowSize == "800x600") return false;
    return allow;
}

bool SystemCursorWanted(bool hasFocus, bool fullScreen, int x, int y, int screenWidth, int screenHeight) {
    const bool inside = x >= 0 && x < screenWidth && y >= 0 && y < screenHeight;
    return !(hasFocus && (fullScreen || inside));
}

BackBufferLayout MainWindowBackBuffer() { return g.backBuffer; }
qxp::WindowSize LayoutScreenSize() { return {GraphicManager::GetScreenWidth(), GraphicManager::GetScreenHeight()}; }

void HideSystemCursorOnce() {
    if (!g.systemCursorShown) return;
    qxp::SetSystemCursorVisible(qxp::Visibility::Hidden);
    g.systemCursorShown = false;
}

bool SystemCursorShown() { return g.systemCursorShown; }

// ---- creation and the small window operations ---------------------------------------------

std::string MainWindowTitleFor(std::string_view account, std::string_view lastName) {
    std::string title = kMainWindowTitle;
    if (!account.empty() && !lastName.empty()) {
        title += " - ";
        title += account;
        title += ' ';
        title += lastName;
    }
    return title;
}

bool CreateMainWindow() {
    const qxp::WindowSize desktop = qxp::DesktopSize();
    int width = 640;
    int height = 480;
    if (desktop.width > 0) width = std::min(width, desktop.width);
    if (desktop.height > 0) height = std::min(height, desktop.height);

    const CApp::State& app = CApp::state();
    const std::string title = MainWindowTitleFor(app.accountName, app.accountLastName);
    qxp::WindowOptions options;
    options.resizing = WindowResizeAllowed() ? qxp::Resizing::Resizable : qxp::Resizing::Fixed;
    options.visibility = qxp::Visibility::Shown;
    if (!qxp::CreateWindow(title.c_str(), width, height, options)) {
        QXReport::error("CreateMainWindow: the main window could not be created.\n");
        return false;
    }
    if (WindowResizeAllowed()) {
        const qxp::WindowSize layout = LayoutScreenSize();
        qxp::SetMinimumClientSize(std::min(layout.width, width), std::min(layout.height, height));
    }
    if (FullScreenOption()) HandleMainWindowCommand(kCmdToggleScreenModeKey);
    return true;
}

void SetMainWindowTitle(const char* text) {
    std::string title = kMainWindowTitle;
    if (text) {
        // A Unicode window widened at most 500 characters of the text; keep the same bound.
        title += " - ";
        title.append(text, std::min<size_t>(std::char_traits<char>::length(text), 500));
    }
    qxp::SetWindowTitle(title.c_str());
}

void ShowMessageBox(const char* text, const char* caption, int exitAfter) {
    qxp::ShowMessageBox(text, caption, qxp::MessageBoxIcon::None);
    if (exitAfter) {
        ExitList::Run();
        std::exit(1);
    }
}

bool IsMainWindowClosing() { return g.closing; }

// ---- commands and accelerators -------------------------------------------------------

bool HandleMainWindowCommand(int32_t id) {
    switch (id) {
    case kCmdExit: {
        qxp::Message close;
        close.message = qxp::WM_CLOSE;
        MainWindowProc(close);
        return true;
    }
    case kCmdOptions:
    case kCmdOptionsMenu:
        if (PlayerInWorld()) CGumpManager::OpenGump(nullptr, 5000, nullptr, false, false);
        return true;
    case kCmdToggleScreenMode:
    case kCmdToggleScreenModeKey: ToggleScreenMode(); return true;
    case kCmdToggleMusic: {
        const bool on = !MusicManager::IsEnabled();
        Options().music = on ? 1 : 0;
        MusicManager::SetEnabled(on);
        return true;
    }
    case kCmdToggleSound: {
        const bool on = !SoundManager::IsEnabled();
        Options().sound = on ? 1 : 0;
        SoundManager::SetEnabled(on);
        return true;
    }
    case kCmdToggleWar:
        if (PlayerInWorld()) CAppCore::SetWarMode(-1);
        return true;
    case kCmdOpenSpellbook:
        if (PlayerInWorld()) RequestOpenSpellbook(1);
        return true;
    case kCmdOpenRadar:
        if (PlayerInWorld()) CGumpManager::OpenGump(nullptr, 5010, nullptr, false, false);
        return true;
    case kCmdToggleObscenityFilter: Options().obscenityFilter = Options().obscenityFilter ? 0 : 1; return true;
    case kCmdToggleFootsteps: Options().footsteps = Options().footsteps ? 0 : 1; return true;
    case kCmdHelpRequest: SendHelpRequest(); return true;
    default: return false;
    }
}

bool TranslateAccelerator(const qxp::Message& msg) {
    if (msg.message != qxp::WM_KEYDOWN && msg.message != qxp::WM_SYSKEYDOWN) return false;
    const uint32_t vk = static_cast<uint32_t>(msg.wParam & 0xffff);
    const bool alt = KeyDown(qxp::VK_MENU) || (msg.lParam & qxp::kKeyAltBit) != 0;
    const int32_t command = AcceleratorCommand(vk, KeyDown(qxp::VK_CONTROL), KeyDown(qxp::VK_SHIFT), alt);
    if (command == 0) return false;
    qxp::Message cmd;
    cmd.message = qxp::WM_COMMAND;
    cmd.wParam = static_cast<uint64_t>(command);
    MainWindowProc(cmd);
    return true;
}

// ---- characters and paste ------------------------------------------------------------

void DispatchCharCode(int32_t code) {
    CInputWindow* input = GetInputWindow();
    CharRouteState state;
    state.focus = CurrentFocus();
    state.promptPending = input && input->IsPromptPending();
    state.targeting = Targeting::Active();
    state.houseComponentsOpen = CHouseComponentsGump::Instance() != nullptr;
    for (const CharAction& action : RouteCharCode(code, state)) {
        switch (action.kind) {
        case CharActionKind::AnswerPromptEmpty:
            if (input) input->SendPromptReply(0, "");
            break;
        case CharActionKind::CancelTarget: CancelTarget(); break;
        case CharActionKind::CancelHouseSelection:
            if (CHouseComponentsGump* bar = CHouseComponentsGump::Instance()) bar->CancelSelection();
            break;
        case CharActionKind::FocusGumpKey: SendKeyToFocus(action.value); break;
        case CharActionKind::Walk:
            Movement::StepFromKey(action.value, 0, (qxp::KeyState(qxp::VK_CONTROL) & 0x8000) != 0);
            break;
        case CharActionKind::InputWindowChar:
            if (input) input->OnChar(action.value);
            break;
        }
    }
}

void PasteClipboardText() {
    std::u16string text;
    if (!qxp::GetClipboardText(text)) return;
    // The paste takes 8-bit text: characters beyond it become '?'.
    std::string bytes;
    bytes.reserve(text.size());
    for (char16_t unit : text) bytes.push_back(unit < 0x100 ? static_cast<char>(unit) : '?');
    for (int32_t code : PastedCharCodes(bytes, CurrentFocus())) DispatchCharCode(code);
}

// ---- the mouse timer ----------------------------------------------------------------

qxp::CriticalSection& MainDisplayLock() { return MouseManager::DisplayLock(); }

bool StartMouseTimer() {
    if (gMouseTimer.running()) return false;
    const uint32_t id = gNextMouseTimerId++;
    gMouseTimerId = id;
    gMouseTimerSeen = kNoPointerSeen;
    gMouseTimer.setResting(&MouseTimerMayRest);
    if (!gMouseTimer.start(kMouseTimerPeriodMs, [id] { MouseTimerProc(id, kMouseTimerUserValue); })) {
        gMouseTimerId = 0;
        return false;
    }
    return true;
}

void KillMouseTimer() {
    {
        // Clearing the id inside the display lock stops any drawing the timer has not begun.
        qxp::CriticalSectionLock lock(MainDisplayLock());
        gMouseTimerId = 0;
    }
    // Joined outside the lock: a call already drawing the cursor waits for the display lock,
    // and waiting for it while holding that lock would never end.
    gMouseTimer.stop();
}

bool MouseTimerRunning() { return gMouseTimer.running(); }
uint32_t CurrentMouseTimerId() { return gMouseTimerId; }
uint64_t MouseTimerWorkCount() { return gMouseTimerWork; }

void MouseTimerProc(uint32_t timerId, uint32_t userValue) {
    if (!SoundManager::TryTakeBusy()) return;
    if (timerId != 0 && timerId == gMouseTimerId && userValue == kMouseTimerUserValue &&
        !gMouseTimerProcRunning.exchange(true)) {
        ++gMouseTimerWork;
        int x = 0;
        int y = 0;
        qxp::CursorClientPosition(x, y);
        // Updates the shape, takes the position and, when it or the cursor changed, draws the
        // cursor at once; it reads the world only through what the main thread published.
        MouseManager::TimerTick(x, y);
        gMouseTimerSeen = PackPointer(x, y);
        gMouseTimerProcRunning = false;
    }
    SoundManager::ReleaseBusy();
}

// ---- the window procedure ------------------------------------------------------------

void MainWindowProc(const qxp::Message& msg) {
    UpdateSystemCursor();
    // A message may have moved the pointer or changed the cursor: the timer looks again.
    gMouseTimer.rouse();
    // The logo and intro videos take the keys pressed over them whole, before any routing.
    if (VideoKeys::Consume(msg.message, msg.wParam, msg.lParam)) return;
    switch (msg.message) {
    case qxp::WM_CREATE:
        if (MouseThreadOption() && !StartMouseTimer())
            QXReport::warning("MainWindowProc: the mouse timer could not be started.\n");
        return;
    case qxp::WM_DESTROY:
        // A lost display destroys the window for good, mode switch or not; the program
        // quits as on a close, with a code that says it did not end by choice.
        if (g.modeSwitch && !qxp::DisplayLost()) return;
        DesktopLayout::SaveDesktop();
        g.closing = true;
        qxp::PostQuitMessage(qxp::DisplayLost() ? qxp::kDisplayLostExitCode : 0);
        return;
    case qxp::WM_SIZE: OnSize(msg); return;
    case qxp::WM_ACTIVATE:
        if ((msg.wParam & 0xffff) != qxp::WA_INACTIVE && Targeting::Active())
            MouseManager::SetCursor(MouseManager::kPlainPointer);
        qxp::DefaultWindowProc(msg);
        return;
    case qxp::WM_PAINT: return;
    case qxp::WM_CLOSE:
        if (PlayerInWorld()) {
            // The window asks to quit; it goes when the quit is finished (at once, or when
            // the server has stored the settings).
            LoginScreens::QuitWithSettingsUpload(&g);
            return;
        }
        qxp::DefaultWindowProc(msg);
        return;
    case qxp::WM_KEYDOWN:
    case qxp::WM_SYSKEYDOWN:
        g.control = KeyDown(qxp::VK_CONTROL);
        g.shift = KeyDown(qxp::VK_SHIFT);
        g.alt = KeyDown(qxp::VK_MENU) || (msg.lParam & qxp::kKeyAltBit) != 0;
        OnKeyDown(msg);
        return;
    case qxp::WM_KEYUP: OnKeyUp(msg); return;
    case qxp::WM_CHAR: DispatchCharCode(static_cast<int32_t>(msg.wParam & 0xffff)); return;
    case qxp::WM_COMMAND: HandleMainWindowCommand(static_cast<int32_t>(msg.wParam & 0xffff)); return;
    case qxp::WM_LBUTTONDOWN:
    case qxp::WM_RBUTTONDOWN:
    case qxp::WM_LBUTTONUP:
    case qxp::WM_RBUTTONUP: OnMouseButton(msg); return;
    case WM_HOTKEY:
        if (qxp::WindowHasKeyboardFocus()) RunMacro(static_cast<int32_t>(msg.wParam));
        return;
    case MM_MCINOTIFY: MusicManager::OnSongEnded(); return;
    default: qxp::DefaultWindowProc(msg); return;
    }
}

// ---- what the lower floors reach through the host -----------------------------------------

namespace {

class ClientMainWindowHost final : public MainWindowHost {
public:
    void SetCursor(int32_t cursor) override { MouseManager::SetCursor(cursor); }
    void ToggleScreenMode() override {
        qxp::Message msg;
        msg.message = qxp::WM_COMMAND;
        msg.wParam = kCmdToggleScreenModeKey;
        MainWindowProc(msg);
    }
    qxp::WindowSize LayoutScreenSize() override { return ::LayoutScreenSize(); }
};

}  // namespace

void InstallClientMainWindowHost() {
    static ClientMainWindowHost host;
    MainWindowHost::Install(host);
}

void ResetMainWindowForTests() {
    KillMouseTimer();
    g = WindowState{};
}
