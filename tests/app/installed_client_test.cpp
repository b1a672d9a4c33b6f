// The install target as a packager and a player use it: `cmake --install` into a scratch
// prefix, an install written by the installed data maker where the client looks for one by
// itself (the user's data folder; no QX_INSTALL), and the installed client started on a virtual
// X display of its own until its screen shows the main menu. The installed automation library
// must be found beside the client (its socket appears), and the desktop files must be in place.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/child_process.h"
#include "mkdata/graphics_encode.h"
#include "mkdata/graphics_ids.h"
#include "support/virtual_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A private scratch folder, removed with what it holds.
class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "qx-installed-XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A virtual X display on a free number whose screen is kept as an image file in `fbdir`.
class VirtualScreen {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    explicit VirtualScreen(const fs::path& fbdir)
        : fbdir_((fs::create_directories(fbdir), fbdir)),
          display_(std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24", {"-fbdir", fbdir.string()}) {}

    bool Running() const { return display_.Running(); }
    const std::string& Name() const { return display_.Name(); }

    // The screen as 0xRRGGBB values, row by row; empty when the image cannot be read.
    std::vector<uint32_t> Grab() const {
        const std::string xwd = ReadFile(fbdir_ / "Xvfb_screen0");
        auto field = [&](size_t i) -> uint32_t {
            const size_t at = i * 4;
            if (at + 4 > xwd.size()) return 0;
            const auto* b = reinterpret_cast<const uint8_t*>(xwd.data() + at);
            return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
        };
        // The image file's header: big-endian words (header size, ..., byte order at 7, bits
        // per pixel at 11, bytes per line at 12, the colour masks at 14..16, colours at 19).
        const uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
        const uint32_t bitsPerPixel = field(11), bytesPerLine = field(12), ncolors = field(19);
        const uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16);
        if (width != kWidth || height != kHeight || bitsPerPixel != 32 || redMask != 0xff0000 || greenMask != 0xff00 ||
            blueMask != 0xff)
            return {};
        const size_t pixels = size_t{headerSize} + size_t{ncolors} * 12;
        if (pixels + size_t{bytesPerLine} * height > xwd.size()) return {};
        std::vector<uint32_t> out(size_t{width} * height);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const auto* b =
                    reinterpret_cast<const uint8_t*>(xwd.data() + pixels + size_t{y} * bytesPerLine + x * 4);
                const uint32_t v = byteOrder == 0
                                       ? (uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0])
                                       : (uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]);
                out[size_t{y} * width + x] = v & 0xffffff;
            }
        return out;
    }

private:
    fs::path fbdir_;
    qxtest::VirtualDisplay display_;
};

// The share of the main menu's picture (as the data maker draws it) that the screen shows at
// the top left, where the client's window stands on a display without a window manager. A
// pixel counts when each channel is within one step of the picture's 5-bit value; the login
// panel and the buttons cover the rest.
double MainMenuShare(const std::vector<uint32_t>& screen) {
    static const mkdata::Picture menu = [] {
        std::map<int32_t, mkdata::Picture> pictures;
        mkdata::AddControlGumpPictures(pictures);
        return pictures[mkdata::gfx::kGumpMainMenu];
    }();
    if (screen.empty() || menu.width != VirtualScreen::kWidth || menu.height != VirtualScreen::kHeight) return 0;
    auto near = [](int a, int b) { return a - b <= 1 && b - a <= 1; };
    size_t same = 0, drawn = 0;
    for (int y = 0; y < menu.height; ++y)
        for (int x = 0; x < menu.width; ++x) {
            const uint16_t p = menu.get(x, y);
            if (p == 0) continue;
            ++drawn;
            const uint32_t s = screen[size_t(y) * VirtualScreen::kWidth + x];
            if (near((p >> 10) & 31, int(s >> 19) & 31) && near((p >> 5) & 31, int(s >> 11) & 31) &&
                near(p & 31, int(s >> 3) & 31))
                ++same;
        }
    return drawn ? double(same) / double(drawn) : 0;
}

bool IsPng(const fs::path& path, uint32_t size) {
    const std::string png = ReadFile(path);
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0) return false;
    auto word = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
    };
    return word(16) == size && word(20) == size;
}

// A loopback port nobody listens on at this moment.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// The processes `parent` started, with their program files.
std::vector<std::pair<pid_t, fs::path>> ChildPrograms(pid_t parent) {
    std::vector<std::pair<pid_t, fs::path>> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = ReadFile(entry.path() / "stat");
        // "pid (name) state ppid ...": the name may hold blanks, so the fields count from ")".
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        long ppid = 0;
        if (!(fields >> state >> ppid) || ppid != parent) continue;
        std::error_code linkError;
        const fs::path program = fs::read_symlink(entry.path() / "exe", linkError);
        if (!linkError) out.emplace_back(static_cast<pid_t>(std::stol(name)), program);
    }
    return out;
}

bool Executable(const fs::path& path) { return access(path.c_str(), X_OK) == 0 && fs::is_regular_file(path); }

TEST(InstalledClient, InstallsAndStartsFromThePrefixAsFarAsTheMainMenu) {
    Scratch scratch;
    const fs::path prefix = scratch / "prefix";
    qxtest::ChildEnvironment buildEnv;
    const qxtest::ChildResult installed =
        qxtest::RunChild({QX_CMAKE_COMMAND, "--install", QX_BUILD_DIR, "--prefix", prefix.string()}, buildEnv,
                         scratch.path(), "install");
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;

    // The layout of the prefix.
    for (const char* program : {"bin/qx", "bin/qx-mkdata", "lib/qx/XlatHost.exe"})
        EXPECT_TRUE(Executable(prefix / program)) << program;
    EXPECT_TRUE(fs::is_regular_file(prefix / "lib/qx/hive_server.so"));
    for (uint32_t size : {48u, 128u, 256u}) {
        const std::string icon =
            "share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/qx.png";
        EXPECT_TRUE(IsPng(prefix / icon, size)) << icon;
    }
    const std::string desktop = ReadFile(prefix / "share/applications/qx.desktop");
    for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nExec=qx\n", "\nIcon=qx\n"})
        EXPECT_NE(desktop.find(line), std::string::npos) << line;
    const std::string metainfo = ReadFile(prefix / "share/metainfo/qx.metainfo.xml");
    EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">qx.desktop</launchable>"), std::string::npos);
    EXPECT_NE(metainfo.find(std::string("<release version=\"") + QX_EXPECTED_VERSION + "\""), std::string::npos);
    const std::string manual = ReadFile(prefix / "share/man/man6/qx.6");
    EXPECT_EQ(manual.rfind(".TH QX 6 ", 0), 0u);
    EXPECT_NE(manual.find(std::string("\"QX ") + QX_EXPECTED_VERSION + "\""), std::string::npos);

    // The player's side: a home of their own, the install where the client looks by itself.
    const fs::path data = scratch / "data";
    const fs::path installFolder = data / "qx/install";
    qxtest::ChildEnvironment env;
    env.unset("QX_INSTALL")
        .unset("QX_CONFIG_HOME")
        .unset("QX_VIDEO")
        .unset("SDL_VIDEODRIVER")
        .unset("WAYLAND_DISPLAY")
        .unset("XDG_RUNTIME_DIR")
        .set("HOME", (scratch / "home").string())
        .set("XDG_DATA_HOME", data.string())
        .set("XDG_CONFIG_HOME", (scratch / "config").string())
        .set("XDG_STATE_HOME", (scratch / "state").string())
        .set("QX_LOCK_DIR", (scratch / "lock").string())
        .set("QX_HIVE_SOCKET", (scratch / "hive.sock").string())
        .set("SDL_AUDIODRIVER", "dummy");
    const qxtest::ChildResult version =
        qxtest::RunChild({(prefix / "bin/qx").string(), "--version"}, env, scratch.path(), "version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("qx ") + QX_EXPECTED_VERSION + "\n");
    const qxtest::ChildResult made =
        qxtest::RunChild({(prefix / "bin/qx-mkdata").string(), installFolder.string()}, env, scratch.path(), "mkdata");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // A returning player (the logos play, the intro does not) who has translations on: the
    // client starts the installed translation program.
    const int translationPort = FreePort();
    ASSERT_NE(translationPort, 0);
    {
        std::string config = ReadFile(installFolder / "qx.cfg");
        const size_t at = config.find("ClientFirstLaunch=on");
        ASSERT_NE(at, std::string::npos);
        config.replace(at, 20, "ClientFirstLaunch=no");
        config +=
            "TranslationServer=on\r\nTranslationServerIPAddress=127.0.0.1," + std::to_string(translationPort) + "\r\n";
        std::ofstream(installFolder / "qx.cfg", std::ios::binary) << config;
    }
    ASSERT_FALSE(fs::exists(installFolder / "XlatHost.exe")) << "the data maker does not carry the program";

    VirtualScreen screen(scratch / "fb");
    if (!screen.Running()) GTEST_SKIP() << "no virtual X display (Xvfb) here";
    env.set("DISPLAY", screen.Name());
    qxtest::ChildProcess client({(prefix / "bin/qx").string()}, env, scratch.path(), "client");
    ASSERT_TRUE(client.Started());

    // The logos play first; then the main menu stays.
    double share = 0;
    const auto deadline = std::chrono::steady_clock::now() + 150s;
    while (std::chrono::steady_clock::now() < deadline && client.Running()) {
        share = MainMenuShare(screen.Grab());
        if (share > 0.6) break;
        std::this_thread::sleep_for(250ms);
    }
    ASSERT_TRUE(client.Running()) << "the installed client ended early:\n" << client.Err();
    EXPECT_GT(share, 0.6) << "the main menu never showed; share of its picture on screen " << share;
    // The installed automation library was found beside the client: its socket is open.
    struct stat st {};
    EXPECT_TRUE(lstat((scratch / "hive.sock").c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        << "the installed automation library did not start";

    // ... and the translation program among its helpers.
    const fs::path translator = fs::canonical(prefix / "lib/qx/XlatHost.exe");
    bool translatorStarted = false;
    for (const auto& [pid, program] : ChildPrograms(client.Pid())) {
        if (program != translator) continue;
        translatorStarted = true;
        // Ended with the client only when the client closes; this one is stopped from outside.
        kill(pid, SIGTERM);
    }
    EXPECT_TRUE(translatorStarted) << "the installed translation program was not started";

    // The only install is the one in the user's data folder: the picture came from there.
    client.Stop();
}

}  // namespace
