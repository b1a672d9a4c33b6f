#include "gumps/text_manager.h"

#include <cstdio>
#include <cstring>

#include "core/file_manager.h"
#include "core/main_window_ops.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/running_managers.h"
#include "core/system_messages.h"
#include "graphics/dirty_rects.h"
#include "graphics/display.h"
#include "graphics/font_manager.h"
#include "graphics/unicode_font.h"
#include "graphics/hue_manager.h"
#include "graphics/text_record.h"
#include "gumps/bark_gump.h"
#include "gumps/journal_gump.h"
#include "platform/window.h"

uint8_t TextManager::SpeakerMode = TextManager::kPlain;
char TextManager::SpeakerName[TextManager::kSpeakerNameField] = {};
bool TextManager::SuppressJournal = false;

namespace {

struct JournalState {
    bool started = false;
    JournalLine* oldest = nullptr;
    JournalLine* newest = nullptr;
    int32_t count = 0;
    std::string fileName;
    FILE* file = nullptr;
};
JournalState g;

void FreeLines() {
    CTextGump::OnJournalCleared();
    for (JournalLine* l = g.oldest; l;) {
        JournalLine* next = l->next;
        delete l;
        l = next;
    }
    g.oldest = g.newest = nullptr;
    g.count = 0;
}

// Takes the oldest line out of the journal; the caller frees it or writes a new line into it.
JournalLine* TakeOldest() {
    JournalLine* old = g.oldest;
    if (!old) return nullptr;
    // An open journal window showing the oldest line moves on to the next one.
    CTextGump::OnJournalLineDropping(old);
    g.oldest = old->next;
    if (g.oldest)
        g.oldest->prev = nullptr;
    else
        g.newest = nullptr;
    old->next = old->prev = nullptr;
    --g.count;
    return old;
}

// A line to fill in for the end of the journal: once the journal is full the line that drops
// out is reused, its text storage with it, so a full journal takes new lines without
// allocating.
JournalLine* NewLine() {
    if (g.count < TextManager::kJournalCapacity) return new JournalLine;
    JournalLine* line = TakeOldest();
    if (!line) return new JournalLine;
    line->text.clear();
    line->wide.clear();
    line->hue = 0;
    line->height = line->baseline = 0;
    line->unicode = false;
    return line;
}

void Append(JournalLine* line) {
    if (g.count >= TextManager::kJournalCapacity) delete TakeOldest();
    line->prev = g.newest;
    if (g.newest)
        g.newest->next = line;
    else
        g.oldest = line;
    g.newest = line;
    ++g.count;
}

bool OpenFile() {
    if (g.fileName.empty()) return false;
    if (!g.file) g.file = FileManager::openAbsolute(g.fileName.c_str(), "a+");
    return g.file != nullptr;
}

void PutUnit(char16_t u) {
    const unsigned char b[2] = {static_cast<unsigned char>(u & 0xFF), static_cast<unsigned char>(u >> 8)};
    std::fwrite(b, 1, 2, g.file);
}

// The line in the journal file: 8-bit lines end with CR LF; a UTF-16 file takes the 16-bit
// units little-endian followed by LF and CR (in that order).
void WriteLine(const JournalLine& line) {
    if (!OpenFile()) return;
    if (Options().journalSaveUnicode) {
        if (line.unicode)
            for (char16_t u : line.wide) PutUnit(u);
        else
            for (char c : line.text) PutUnit(static_cast<char16_t>(static_cast<unsigned char>(c)));
        PutUnit(0x000A);
        PutUnit(0x000D);
    } else {
        std::string out;
        if (line.unicode) {
            for (char16_t u : line.wide)
                if (u < 128) out += static_cast<char>(u);
        } else {
            out = line.text;
        }
        std::fwrite(out.data(), 1, out.size(), g.file);
        std::fwrite("\r\n", 1, 2, g.file);
    }
    std::fflush(g.file);
}

void Journal(JournalLine* line) {
    Append(line);
    WriteLine(*line);
    CTextGump::OnJournalLineAdded();
}

}  // namespace

void TextManager::startup() {
    QXReport::message("TextManager::startup: begin.\n");
    FreeLines();
    ResetSpeaker();
    SuppressJournal = false;
    if (g.started) return;
    g.started = true;
    RunningManagers::Mark("TextManager");
}

void TextManager::shutdown() {
    FreeLines();
    ResetSpeaker();
    CloseJournalFile();
    // The text service stops: the lines the fonts kept of the last texts go too, so a text
    // service started again lays out its first texts as the first service did.
    FontManager::ForgetLaidOutText();
    UnicodeForgetLaidOutText();
    if (!g.started) return;
    g.started = false;
    RunningManagers::Unmark("TextManager");
}

bool TextManager::isStarted() { return g.started; }

void TextManager::AddJournalLine(const char* text, uint32_t hue) {
    if (SuppressJournal) return;
    JournalLine* line = NewLine();
    line->text = text ? text : "";
    line->hue = hue;
    int32_t w = 0, h = 0, top = 0;
    FontManager::GetStringExtent(9, line->text.c_str(), &w, &h, &top);
    line->height = h;
    line->baseline = top;
    Journal(line);
}

void TextManager::AddJournalLineUnicode(const char16_t* text, uint32_t hue) {
    if (SuppressJournal) return;
    JournalLine* line = NewLine();
    line->wide = text ? text : u"";
    line->unicode = true;
    line->hue = hue;
    line->height = 18;
    line->baseline = 0;
    Journal(line);
}

uint16_t TextManager::SystemLineHue(uint16_t hue) {
    if (hue == 0) return 0;
    // Over the world a system line is written in its hue's lightest colours inside a black
    // outline. A hue whose lightest colour does not stand 4.5:1 apart from that outline (a deep
    // blue) leaves the words unreadable over dark ground: such a line takes the font's own light
    // fill. The journal keeps the asked hue: it writes on light paper.
    const uint16_t lightest = HueManager::GetHue(hue).colors[31] & 0x7FFF;
    // The answer depends on that colour alone; system lines mostly come in a few hues, so the
    // last colour's answer is kept.
    static uint16_t lastColour = 0;
    static bool lastReadable = false;
    static bool known = false;
    if (!known || lightest != lastColour) {
        const double outline = textrec::Luminance555(1);
        lastReadable = textrec::ContrastRatio(textrec::Luminance555(lightest), outline) >= kSystemLineContrast;
        lastColour = lightest;
        known = true;
    }
    return lastReadable ? hue : 0;
}

// The line is journaled in the hue it was asked in (the journal writes on its own paper, where
// that hue reads); only its picture over the world takes the readable hue, in which it is drawn
// from the start.
CBarkGump* TextManager::SystemMessage(uint16_t hue, uint16_t font, const char* text) {
    if (!FontManager::IsFontLoaded(font)) return nullptr;
    SpeakerMode = kPlain;
    return MakeSystemLine(text ? text : "", hue, SystemLineHue(hue), font);
}

CBarkGump* TextManager::SystemMessageUnicode(uint16_t hue, uint16_t font, const char16_t* text,
                                             const char* languageCode) {
    SpeakerMode = kPlain;
    return MakeUnicodeSystemLine(text ? text : u"", hue, SystemLineHue(hue), font, languageCode);
}

namespace {

// The base's own system lines (a settings-file notice, the spam delay) shown and journaled as
// any other system line.
class ClientSystemMessages final : public SystemMessageSink {
public:
    void Message(uint16_t hue, uint16_t font, const char* text) override {
        TextManager::SystemMessage(hue, font, text);
    }
    void MessageUnicode(uint16_t hue, uint16_t font, const char16_t* text, const char* language) override {
        TextManager::SystemMessageUnicode(hue, font, text, language);
    }
};

ClientSystemMessages g_systemMessages;

}  // namespace

void InstallClientSystemMessages() { SystemMessageSink::Install(g_systemMessages); }

const JournalLine* TextManager::Oldest() { return g.oldest; }
const JournalLine* TextManager::Newest() { return g.newest; }
int32_t TextManager::LineCount() { return g.count; }

void TextManager::SetSpeaker(uint8_t mode, const char* name) {
    SpeakerMode = mode;
    std::memset(SpeakerName, 0, sizeof SpeakerName);
    if (name) std::strncpy(SpeakerName, name, kSpeakerNameField - 1);
}

void TextManager::ResetSpeaker() {
    SpeakerMode = kPlain;
    std::memset(SpeakerName, 0, sizeof SpeakerName);
}

void TextManager::SetJournalFile(const char* name) {
    CloseJournalFile();
    g.fileName = name ? name : "";
}

void TextManager::CloseJournalFile() {
    if (g.file) FileManager::close(g.file);
    g.file = nullptr;
}

void SetFullScreen(bool on) {
    const bool fullScreen = qxp::CurrentScreenMode() == qxp::ScreenMode::FullScreen;
    if (on == fullScreen) return;
    RequestScreenModeToggle();
    SetGameAreaOffset(0, 0);
    InvalidateScreen();
}

void LeaveFullScreen() { SetFullScreen(false); }

bool IsPrivilegedClient() { return false; }
