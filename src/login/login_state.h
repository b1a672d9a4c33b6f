// `LoginScreenState`: which login screen exists, the progress or message box of the login road,
// and the flags of the log-in. The login state is simply which screens exist; every failure
// returns to a fresh main menu.
//
// The operations the network handlers and the session core use to move between the screens are
// the free functions of namespace LoginScreens. They keep this state; the screens themselves
// (main menu, account login gump, boxes) are drawn by the gump layer from it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Whose box it is: closing a box shows its owner again.
enum class BoxOwner : uint8_t { None, MainMenu, AcctLogin, CharacterSelection };
// What closing the box does besides showing the owner.
enum class BoxClose : uint8_t { CloseOnly, DisconnectAll };

struct LoginBox {
    bool open = false;
    bool isMessageBox = false;  // a message box with an OK button, else a waiting box
    std::string text;
    BoxOwner owner = BoxOwner::None;
    BoxClose onClose = BoxClose::CloseOnly;
};

struct LoginCharacterEntry {
    std::string name;
    int32_t serverIndex = -1;
};

struct LoginScreenStateValues {
    // Which screens exist (and whether the account login is shown).
    bool mainMenu = false;
    bool acctLogin = false;
    bool acctLoginVisible = false;
    bool serverList = false;
    bool characterSelection = false;
    bool profession = false, appearance = false, cityMap = false;
    // The box of the login road ("Connecting... ", "Verifying Account... ", a refusal, ...).
    LoginBox box;
    // What the account login gump's two fields hold (16 characters each at most).
    std::string accountField, passwordField;
    int32_t focusField = 1;  // 0 account, 1 password
    // The characters the character selection lists, in slot order, and the selected position.
    std::vector<LoginCharacterEntry> characters;
    int32_t selectedCharacter = 0;
    // The remember-password flag is the `RememberAcctPW` option, the do-not-remember flag
    // `Config().forgetPassword` and the global-queue flag the `GlobalQueue` option.
    bool rememberChoice = false;  // the remember-password box of the account login gump
    uint32_t mainMenusBuilt = 0;  // counts fresh main menus (tests and the automation layer)
    // A logout with server-stored settings waits for the server's answer.
    bool logoutPending = false;
    void* quitRequester = nullptr;
};
LoginScreenStateValues& LoginScreenState();
// Back to a fresh process (tests).
void ResetLoginScreenState();

namespace LoginScreens {

inline constexpr size_t kFieldLength = 16;

// ---- boxes -------------------------------------------------------------------------------
void OpenWaitingBox(const char* text, BoxOwner owner, BoxClose onClose = BoxClose::CloseOnly);
void OpenMessageBox(const char* text, BoxOwner owner, BoxClose onClose = BoxClose::CloseOnly);
void DeleteWaitingBox();
bool WaitingBoxOpen();
// The button of the box (`CloseWaitingGump`): shows the owner again and closes the box, or
// disconnects everything when the box was opened that way.
void CloseWaitingGump();

// ---- screens -----------------------------------------------------------------------------
// Deletes the main menu when it exists and builds a fresh one with its account login gump.
void CreateMainMenu();
void SetAcctLoginVisible(bool visible);
void DeleteServerList();
void DeleteCharacterSelection();
void DeleteCreationScreens();
// The login road's own screens and boxes go.
void CloseAllScreens();
// Every window goes: the login screens and the world's windows alike.
void CloseEveryWindow();
// The server list arrived: opens the server list screen.
void OpenServerList();
// The older combined list of a login server arrived: opens its modal shard choice list.
void OpenServerChoiceList();
// The character list arrived: opens character selection with the listed characters, or
// character creation when there are none.
void OpenCharacterSelection(const std::vector<LoginCharacterEntry>& characters);

// ---- the road ----------------------------------------------------------------------------
// `ConnectToLoginServer`: the OK button and Enter of the account login gump.
void ConnectToLoginServer();
// `ReturnToMainMenu`: Escape in the account login gump.
void ReturnToMainMenu();
// `LeaveServerList`: the back button of the server list.
void LeaveServerList();
// `LeaveCharacterList`: Escape in character selection.
void LeaveCharacterList();
// The intro replayed from the main menu: the server is told the client leaves (0x01), the
// connection closes and the login flags start afresh; the intro's end returns to the menu.
void LeaveForIntro();
// `ReconnectToLoginServer`: the back button of character selection.
void ReconnectToLoginServer();
// Chooses a server of the list by its id (`CServerListGump::SelectServer`).
void SelectServer(uint16_t id);
// Plays the character at a position of the character selection (`PlayCharacter`), with the
// password typed in the play dialog for a character that has one.
void PlayCharacter(int32_t position, const char* password = "");
// Closes the main connection and forgets its record, so the next poll does not report it lost;
// `LoginReplyPending` is cleared (`CloseConnection` as the login screens use it).
void DropLoginConnection();
// `DisconnectAll`: ends every connection and the per-login state and builds a fresh main menu.
void DisconnectAll();
// The main connection was lost with no other shard to switch to.
void ConnectionLost();
// `QuitClient`: the quit button of the login screens. Ends the process through the quit hook
// with the exit code.
void QuitClient(int exitCode = 0);
// `QuitWithSettingsUpload`: the quit command; with server-stored settings in the world it
// uploads them and waits for the server's logout answer.
void QuitWithSettingsUpload(void* requester);
// Where the process ends. Tests replace it; the default posts the quit to the main loop.
extern void (*QuitHook)(int exitCode);

// The account login gump's fields, as the automation layer and the key path set them.
void SetCredentials(const char* account, const char* password);

// What changed, for the screens that show this state (login_gumps.h keeps the gumps in step).
enum class ScreenChange : uint8_t {
    Screens,      // which screens exist, which are shown, the box
    Credentials,  // the account login gump's fields were set from outside
    DrawNow,      // a blocking step follows: the screens must be on the window first
    CloseAll,     // every connection ended: the world's windows go as well
};
// Called after every change of the state above; null while no screen shows it (tests of the
// road alone, and before the gump layer starts).
extern void (*ScreensChanged)(ScreenChange change);

}  // namespace LoginScreens
