// FIXME: stand-ins, see pending_services.h. Nothing here is the real service.
#include "core/pending_services.h"

#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/wide_text.h"

namespace PendingServices {
namespace {

constexpr size_t kMaxCalls = 1000;

struct StandInState {
    std::vector<std::string> calls;
};
StandInState g;

void Note(const std::string& call) {
    if (g.calls.size() < kMaxCalls) g.calls.push_back(call);
}

std::string Num(int64_t v) { return std::to_string(v); }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

}  // namespace

const std::vector<std::string>& Calls() { return g.calls; }

bool WasCalled(const std::string& prefix) {
    for (const std::string& c : g.calls)
        if (c.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

void NoteCall(const std::string& call) { Note(call); }

void Reset() {
    g = StandInState{};
    SentConfigFiles().clear();
}

void SoundSetVolume(int32_t volume) { Note("SoundManager::SetVolume(" + Num(volume) + ")"); }
void MusicSetVolume(int32_t volume) { Note("MusicManager::SetVolume(" + Num(volume) + ")"); }

int32_t ParseColour(const char* text) {
    if (!text) return 0;
    int32_t red, green, blue;
    if (text[0] == '#') {
        int d[6] = {};
        for (int i = 0; i < 6 && text[1 + i]; ++i) d[i] = HexDigit(text[1 + i]);
        red = d[0] * 16 + d[1];
        green = d[2] * 16 + d[3];
        blue = d[4] * 16 + d[5];
    } else if (text[0] == '-') {
        return std::atoi(text);
    } else {
        int32_t v = std::atoi(text);
        red = (v >> 16) & 255;
        green = (v >> 8) & 255;
        blue = v & 255;
    }
    return ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
}

void SetPopupHelpSticky(int32_t on) { Note("PopupHelp::SetSticky(" + Num(on) + ")"); }
void SetPopupHelpTextColour(int32_t colour) { Note("PopupHelp::SetTextColour(" + Num(colour) + ")"); }
void SetPopupHelpFont(int32_t font) { Note("PopupHelp::SetFont(" + Num(font) + ")"); }
void LoadMacros() { Note("CApp::LoadMacros()"); }
void FreeMacros() { Note("FreeMacros()"); }

DesktopLoad LoadDesktopFile() {
    Note("CGumpManager::LoadDesktopFile()");
    return {};
}

void ItemPropsSetMode(int32_t mode) { Note("ItemProps::SetMode(" + Num(mode) + ")"); }
void OpenItemPropsGump() { Note("CNewItemPropGump(-1,-1)"); }
void LoadSkillGroups() { Note("LoadSkillGroups()"); }
void MultiCacheTrim(int32_t size) { Note("CMultiCache::Trim(" + Num(size) + ")"); }

}  // namespace PendingServices
