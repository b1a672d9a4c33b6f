/*
 * Reads settings from text files of key and value lines into the running state, and writes single
 * settings back. kDirectives ties each key to an id and a scope. Reading splits a file into lines,
 * looks up each key and hands its value to ApplyDirective, which decides by the source whether the
 * line counts and then sets an option, a session value or another part of the program. Saving
 * finds a directive's line with the same splitter and table, changes it in memory and writes the
 * file at the end of the run. Both sides share g_config.
 */
#include "core/config.h"

#include <cctype>
#include <cstddef>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/char_data.h"
#include "core/colour_text.h"
#include "core/file_manager.h"
#include "core/option_owners.h"
#include "core/option_tables.h"
#include "core/session_view.h"
#include "core/translation_server.h"
#include "core/qx_report.h"
#include "core/settings_files.h"
#include "core/settings_io.h"
#include "core/speech_budget.h"
#include "core/verdata.h"
#include "platform/files.h"
#include "platform/window.h"

namespace {

// Shared by reading, the first-logins rule and saving. Callers elsewhere reach this same object
// through Config(); ResetConfigValues assigns into it, so a reference held over a reset stays
// valid but sees new contents.
ConfigValues g_config;

using D = DirectiveId;
// Interface rows may be set from a server-stored copy. LocalOnly rows are refused there by
// ApplyDirective, and ReadAndApply reports them.
constexpr DirectiveScope I = DirectiveScope::Interface;
constexpr DirectiveScope L = DirectiveScope::LocalOnly;

// The rows must stand in the order of DirectiveId, because DirectiveKey uses the id as an index: a
// row out of place would make a save write another directive's key. The spelling here is the one
// written to files, while reading compares without regard to case. A new directive needs its
// enumerator, its row at the same position and a case in ApplyDirective.
const ConfigDirective kDirectives[] = {
    {"CdRomDataPath", D::CdRomDataPath, L},
    {"CacheSize", D::CacheSize, L},
    {"HdUsage", D::HdUsage, L},
    {"PlayerName", D::PlayerName, L},
    {"Password", D::Password, L},
    {"Sound", D::Sound, I},
    {"SoundVol", D::SoundVol, I},
    {"Music", D::Music, I},
    {"MusicVol", D::MusicVol, I},
    {"ObscenityFilter", D::ObscenityFilter, I},
    {"ObsceneWord", D::ObsceneWord, I},
    {"FilterPassword", D::FilterPassword, L},
    {"PageFlip", D::PageFlip, I},
    {"GDIFullScreen", D::GDIFullScreen, I},
    {"FrameCounter", D::FrameCounter, I},
    {"SavePassword", D::SavePassword, L},
    {"FullScreen", D::FullScreen, I},
    {"FullScreenRes", D::FullScreenRes, I},
    {"GamePlayWindowSize", D::GamePlayWindowSize, I},
    {"UserLanguageCodeString", D::UserLanguageCodeString, L},
    {"EditServer", D::EditServer, L},
    {"UserCentral", D::UserCentral, L},
    {"ShowIntroAnim", D::ShowIntroAnim, I},
    {"use565", D::use565, I},
    {"EnableMessenger", D::EnableMessenger, L},
    {"QXMessengerPing", D::QXMessengerPing, L},
    {"autoLogIn", D::autoLogIn, L},
    {"OrderCache", D::OrderCache, I},
    {"OrderCacheOnStartup", D::OrderCacheOnStartup, I},
    {"RememberAcctPW", D::RememberAcctPW, L},
    {"GlobalQueue", D::GlobalQueue, L},
    {"LoginServerFile", D::LoginServerFile, L},
    {"LoginServer", D::LoginServer, L},
    {"BackupLoginServer", D::BackupLoginServer, L},
    {"AcctID", D::AcctID, L},
    {"AcctLastName", D::AcctLastName, L},
    {"AcctPassword", D::AcctPassword, L},
    {"NextLoginKey", D::NextLoginKey, L},
    {"DefaultChar", D::DefaultChar, L},
    {"Mouse", D::Mouse, I},
    {"MouseThread", D::MouseThread, I},
    {"UseVerData", D::UseVerData, L},
    {"SaveJournal", D::SaveJournal, L},
    {"JournalSaveFile", D::JournalSaveFile, L},
    {"JournalSaveUnicode", D::JournalSaveUnicode, I},
    {"NotorietyQuery", D::NotorietyQuery, I},
    {"UseCircleTrans", D::UseCircleTrans, I},
    {"CircleTransRadius", D::CircleTransRadius, I},
    {"CircleTransPos", D::CircleTransPos, I},
    {"FilterPWOn", D::FilterPWOn, L},
    {"Footsteps", D::Footsteps, I},
    {"ShowTips", D::ShowTips, I},
    {"LastTip", D::LastTip, I},
    {"CurrentVer", D::CurrentVer, L},
    {"BarkTimeModifier", D::BarkTimeModifier, I},
    {"ScaleBarkTimes", D::ScaleBarkTimes, I},
    {"CombatHueColor", D::CombatHueColor, I},
    {"FrameSkipping", D::FrameSkipping, I},
    {"AllowPathfind", D::AllowPathfind, I},
    {"HoldTabForCombat", D::HoldTabForCombat, I},
    {"OffsetGumps", D::OffsetGumps, I},
    {"AutoArrangeMinimized", D::AutoArrangeMinimized, I},
    {"UnicodeSpeech", D::UnicodeSpeech, I},
    {"AltKeyModNum", D::AltKeyModNum, I},
    {"Sound8Bit", D::Sound8Bit, I},
    {"ReverseSpeakers", D::ReverseSpeakers, I},
    {"ChatColorSelfText", D::ChatColorSelfText, I},
    {"ChatColorSelfName", D::ChatColorSelfName, I},
    {"ChatColorOpsText", D::ChatColorOpsText, I},
    {"ChatColorOpsName", D::ChatColorOpsName, I},
    {"ChatColorMutedText", D::ChatColorMutedText, I},
    {"ChatColorMutedName", D::ChatColorMutedName, I},
    {"ChatColorText", D::ChatColorText, I},
    {"ChatColorName", D::ChatColorName, I},
    {"ChatColorMenuOption", D::ChatColorMenuOption, I},
    {"ChatColorInput", D::ChatColorInput, I},
    {"ChatColorSystemMessage", D::ChatColorSystemMessage, I},
    {"ChatColorConferenceMenuBackground", D::ChatColorConferenceMenuBackground, I},
    {"ChatColorCommandMenuBackground", D::ChatColorCommandMenuBackground, I},
    {"ChatColorUserListBackground", D::ChatColorUserListBackground, I},
    {"ChatColorTextBackground", D::ChatColorTextBackground, I},
    {"ChatColorInputBackground", D::ChatColorInputBackground, I},
    {"ChatColorDialogBackground", D::ChatColorDialogBackground, I},
    {"ChatFontNumber", D::ChatFontNumber, I},
    {"ChatSpaceWidth", D::ChatSpaceWidth, I},
    {"ChatAntiAlias", D::ChatAntiAlias, I},
    {"BarkFontNumber", D::BarkFontNumber, I},
    {"ProfileColor1", D::ProfileColor1, I},
    {"ProfileColor2", D::ProfileColor2, I},
    {"HighlightColorInnocent", D::HighlightColorInnocent, I},
    {"HighlightColorFriend", D::HighlightColorFriend, I},
    {"HighlightColorCanAttack", D::HighlightColorCanAttack, I},
    {"HighlightColorCriminal", D::HighlightColorCriminal, I},
    {"HighlightColorEnemy", D::HighlightColorEnemy, I},
    {"HighlightColorMurderer", D::HighlightColorMurderer, I},
    {"AssumePlayAsGhost", D::AssumePlayAsGhost, I},
    {"UseToolTips", D::UseToolTips, I},
    {"ToolTipPreDelay", D::ToolTipPreDelay, I},
    {"ToolTipFont", D::ToolTipFont, I},
    {"ToolTipTextColor", D::ToolTipTextColor, I},
    {"PopupHelpEnabled", D::PopupHelpEnabled, I},
    {"PopupHelpPreDelay", D::PopupHelpPreDelay, I},
    {"PopupHelpTextColor", D::PopupHelpTextColor, I},
    {"PopupHelpTextFont", D::PopupHelpTextFont, I},
    {"PopupHelpSticky", D::PopupHelpSticky, I},
    {"PopupHelpPersistant", D::PopupHelpPersistant, I},
    {"PartyMessageColor", D::PartyMessageColor, I},
    {"CensorFlesh", D::CensorFlesh, I},
    {"CensorBlood", D::CensorBlood, I},
    {"CensoredBloodColor", D::CensoredBloodColor, I},
    {"TranslationServer", D::TranslationServer, L},
    {"TranslationServerIPAddress", D::TranslationServerIPAddress, L},
    {"TranslationServerTranslatorName", D::TranslationServerTranslatorName, L},
    {"TranslationServerSystranNFWMarker", D::TranslationServerSystranNFWMarker, L},
    {"TranslationServerSystranTopicalGlossaries", D::TranslationServerSystranTopicalGlossaries, L},
    {"TranslationServerSystranDocumentType", D::TranslationServerSystranDocumentType, L},
    {"TranslationServerAutomatic", D::TranslationServerAutomatic, L},
    {"AllowWindowResize", D::AllowWindowResize, I},
    {"SpamLimit", D::SpamLimit, I},
    {"FileManagerAddSearchPath", D::FileManagerAddSearchPath, L},
    {"GMHelpQueueLinesPerRequest", D::GMHelpQueueLinesPerRequest, I},
    {"GMHelpQueueMaxCharactersPerLine", D::GMHelpQueueMaxCharactersPerLine, I},
    {"ColoredLighting", D::ColoredLighting, I},
    {"ShadedFonts", D::ShadedFonts, I},
    {"ClientFirstLaunch", D::ClientFirstLaunch, L},
    {"SkillReportDiff", D::SkillReportDiff, I},
    {"ShowIncomingNames", D::ShowIncomingNames, I},
    {"StatReport", D::StatReport, I},
    {"LastServerID", D::LastServerID, L},
    {"DarkNights", D::DarkNights, I},
    {"AlwaysRun", D::AlwaysRun, I},
    {"NewbieDesktop", D::NewbieDesktop, I},
    {"SaveDesktop", D::SaveDesktop, I},
    {"CancelGumpOpen", D::CancelGumpOpen, I},
    {"FilterWeather", D::FilterWeather, I},
    {"Season", D::Season, I},
    {"NumPassTries", D::NumPassTries, L},
    {"TreeCanopies", D::TreeCanopies, I},
    {"Desolation", D::Desolation, I},
    {"CombatMusic", D::CombatMusic, I},
    {"ClientLogin", D::ClientLogin, L},
    {"ColorOutOfRange", D::ColorOutOfRange, I},
    {"RuntimeDebugMsg", D::RuntimeDebugMsg, I},
    {"ShiftForContext", D::ShiftForContext, I},
    {"QuestionFlags", D::QuestionFlags, I},
    {"DisableMenubar", D::DisableMenubar, I},
    {"ItemPropsMode", D::ItemPropsMode, I},
    {"ItemPropsIcon", D::ItemPropsIcon, I},
    {"HouseCacheSize", D::HouseCacheSize, I},
    // The connection's transform constants: a server-stored copy never changes them.
    {"CipherSeedMixA", D::CipherSeedMixA, L},
    {"CipherSeedMixB", D::CipherSeedMixB, L},
    {"CipherSeedMixC", D::CipherSeedMixC, L},
    {"CipherSeedMixD", D::CipherSeedMixD, L},
    {"CipherStep1", D::CipherStep1, L},
    {"CipherStep2", D::CipherStep2, L},
    {"CipherStep3", D::CipherStep3, L},
    {"CipherLoginMix", D::CipherLoginMix, L},
    {"MessengerPort", D::MessengerPort, L},
    // How large this machine's screen shows the window: settings kept for the player on a
    // server follow them to other screens, so only the player's own files set it.
    {"WindowScale", D::WindowScale, L},
};
// Catches a forgotten or surplus row, since the array takes its size from the rows. It only
// counts: two rows in swapped order pass, so the order has to be kept by hand.
static_assert(std::size(kDirectives) == static_cast<size_t>(DirectiveId::Count), "one row per directive");

// Folds just A to Z, whatever the C locale says, so keys and switch words compare the same way on
// each machine.
int LowerAscii(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool EqualCaseBlind(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (LowerAscii(static_cast<unsigned char>(*a)) != LowerAscii(static_cast<unsigned char>(*b))) return false;
    // Both texts must have ended together. Without this test "on" would match "one", whose first
    // two letters agree.
    return *a == 0 && *b == 0;
}

// The narrow test: "on" or "yes" in any letter case. Everything else, "true" and "1" included,
// counts as off where ApplyDirective works out sw.
bool IsSwitchOn(const std::string& v) { return EqualCaseBlind(v.c_str(), "on") || EqualCaseBlind(v.c_str(), "yes"); }
bool IsWideSwitchOn(const std::string& v) { return IsSwitchOn(v) || EqualCaseBlind(v.c_str(), "true") || v == "1"; }
// Not the opposite of IsWideSwitchOn: a word such as "maybe" is neither on nor off.
// AllowWindowResize keeps its old value on such a word, PopupHelpPersistant takes it as on and
// PopupHelpSticky takes it as off.
bool IsWideSwitchOff(const std::string& v) {
    return EqualCaseBlind(v.c_str(), "off") || EqualCaseBlind(v.c_str(), "no") || EqualCaseBlind(v.c_str(), "false") ||
           v == "0";
}

// A value that is not a scale leaves the window at its plain size, which always works; the
// report says which line was not understood.
void ApplyWindowScale(const std::string& value) {
    qxp::WindowScaleSetting setting;
    if (!qxp::ParseWindowScale(value, setting)) {
        // The report shows at most 32 characters of the value, however long the line was.
        QXReport::warning("CApp::readConfig: WindowScale '%.32s' is not 1 to 4 or auto; the window is shown at 1x.\n",
                          value.c_str());
        // Assigned whole, so nothing that a failed parse may have left in setting reaches
        // SetWindowScale.
        setting = qxp::WindowScaleSetting{1, false};
    }
    qxp::SetWindowScale(setting);
}

// Takes the leading decimal number and ignores what follows: "12abc" gives 12, "abc" gives 0 and
// "0x10" gives 0 as well. A case that uses it cannot tell a wrong word from a real zero.
int32_t Number(const std::string& v) { return static_cast<int32_t>(std::strtol(v.c_str(), nullptr, 10)); }

// The copy the directives of a per-character read must not change.
bool NotFromCopy(DirectiveId id) {
    // ApplyDirective asks this for both kinds of copy, but not for the main file. A per-character
    // read that falls back to the main file therefore still applies these directives.
    switch (id) {
    case D::RememberAcctPW:
    case D::GlobalQueue:
    case D::AcctPassword:
    case D::NextLoginKey:
    case D::TranslationServer:
    case D::TranslationServerIPAddress:
    case D::TranslationServerTranslatorName:
    case D::TranslationServerSystranNFWMarker:
    case D::TranslationServerSystranTopicalGlossaries:
    case D::TranslationServerSystranDocumentType:
    case D::NumPassTries:
    case D::ClientLogin:
    case D::CipherSeedMixA:
    case D::CipherSeedMixB:
    case D::CipherSeedMixC:
    case D::CipherSeedMixD:
    case D::CipherStep1:
    case D::CipherStep2:
    case D::CipherStep3:
    case D::CipherLoginMix: return true;
    default: return false;
    }
}

// The directives whose line SaveStep takes out instead of writing when passwords are to be
// removed. Each of them is also in NotFromCopy, so a line left in a character's copy would have no
// effect on reading.
bool IsPasswordDirective(DirectiveId id) {
    return id == D::RememberAcctPW || id == D::AcctPassword || id == D::NumPassTries;
}

// Decides the access of the written file, not whether a line is kept: a file with a value for one
// of these is written as readable by its owner only. The list differs from IsPasswordDirective on
// purpose of use, so a new secret may belong in one or both.
bool HoldsSecret(DirectiveId id) { return id == D::AcctPassword || id == D::Password || id == D::FilterPassword; }

// A bounded copy into a fixed field, always terminated.
template <size_t N>
void CopyField(char (&field)[N], const std::string& value) {
    // The size comes from the array itself, so a field turned into a pointer would no longer
    // compile here. A value of N characters or more is cut to N - 1.
    std::snprintf(field, N, "%s", value.c_str());
}

// "a.b.c.d,port" or "host,port" into an entry; false when no port follows a comma.
bool ParseAddress(const std::string& value, LoginServerEntry& out) {
    // The strict numeric form needs a port of four or five digits. A dotted address with port 80
    // is not numeric by that test and goes on to the host-name branch, where it is kept as text
    // with the last flag false.
    if (IsNumericAddress(value.c_str())) {
        int a, b, c, d, port;
        if (std::sscanf(value.c_str(), "%d.%d.%d.%d,%d", &a, &b, &c, &d, &port) != 5) return false;
        if (a < 0 || b < 0 || c < 0 || d < 0 || port < 0) return false;
        // IsNumericAddress checks how many digits there are, not how large the number is. A group
        // of 999 or a port of 70000 gets this far and is refused here.
        if (a > 255 || b > 255 || c > 255 || d > 255 || port > 65535) return false;
        char host[64];
        // The host is written again from the numbers, which drops leading zeros: a group given as
        // 010 becomes 10.
        std::snprintf(host, sizeof host, "%d.%d.%d.%d", a, b, c, d);
        out = {host, static_cast<uint16_t>(port), true};
        return true;
    }
    size_t comma = value.find(',');
    // A comma at the very front would leave an empty host name.
    if (comma == std::string::npos || comma == 0) return false;
    // Nothing after the comma reads as 0 and is refused by the range test below. On each refusal
    // out keeps what it held, so the caller can leave its own entry alone.
    long port = std::strtol(value.c_str() + comma + 1, nullptr, 10);
    if (port <= 0 || port > 65535) return false;
    // A host name stays as written: the connection looks it up each time it connects, so a
    // server that moves to another address is still found.
    out = {value.substr(0, comma), static_cast<uint16_t>(port), false};
    return true;
}

// The pointer to member lets ApplyDirective name the field and leave the conversion here. It fits
// int32_t fields of OptionValues; colours kept in ConfigValues or behind DrawingOptions call
// ParseColour themselves.
void SetColourDirective(int32_t OptionValues::*var, const std::string& value) {
    Options().*var = ParseColour(value.c_str());
}

}  // namespace

const ConfigDirective* DirectiveTable() { return kDirectives; }

// A linear search without regard to letter case; an unknown or null key gives null. The result
// points into the constant table, so callers may keep it and need not free it.
const ConfigDirective* FindDirective(const char* key) {
    if (!key) return nullptr;
    for (const ConfigDirective& d : kDirectives)
        if (EqualCaseBlind(d.key, key)) return &d;
    return nullptr;
}

// Indexes the table by the id, which is why the row order matters. An id outside the table, Count
// included, gives an empty text rather than null, so the result can go straight into a string.
const char* DirectiveKey(DirectiveId id) {
    int32_t i = static_cast<int32_t>(id);
    return (i >= 0 && i < kDirectiveCount) ? kDirectives[i].key : "";
}

ConfigValues& Config() { return g_config; }
// Replaces the session values, then resets the three settings below by hand, because they live
// outside g_config and a fresh ConfigValues does not reach them. A directive that stores its value
// elsewhere needs its own line here if a reset is to cover it. The values behind Options() are not
// touched.
void ResetConfigValues() {
    g_config = ConfigValues{};
    DrawingOptions::Current().SetCensoredBloodColor(0x3e0);  // pure green, the blood tint a fresh process starts with
    VersionPatches::SetUseVerData(true);
    qxp::SetWindowScale(qxp::WindowScaleSetting{1, true});
}

// ---- lines ------------------------------------------------------------------------------

std::vector<ConfigLine> SplitConfigLines(const std::vector<uint8_t>& bytes) {
    // Each entry holds offsets into bytes: start and end enclose the text, and next is where the
    // following line begins. "a=1\r\nb=2" gives 0, 3, 5 and then 5, 8, 8. Saving relies on next
    // being past the line end, so that it can replace a line together with its ending.
    std::vector<ConfigLine> lines;
    size_t pos = 0;
    const size_t n = bytes.size();
    while (pos < n) {
        size_t end = pos;
        while (end < n && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        size_t next = end;
        if (next < n) {
            uint8_t first = bytes[next++];
            // Takes a second end character only if it differs from the first. "\r\n" and "\n\r"
            // are therefore one ending, while "\n\n" is two and leaves an empty line in the list,
            // which keeps the offsets complete.
            if (next < n && (bytes[next] == '\r' || bytes[next] == '\n') && bytes[next] != first) ++next;
        }
        lines.push_back({pos, end, next});
        // next is at least one past end when an end character was found and equals n otherwise, so
        // the loop moves on each time, even over empty lines.
        pos = next;
    }
    return lines;
}

std::string ConfigLineText(const std::vector<uint8_t>& bytes, const ConfigLine& line) {
    size_t len = line.end - line.start;
    // Only the text handed to the parser is cut. The line's offsets still cover its full length,
    // so replacing an overlong line removes all of it.
    if (len > kMaxConfigLineLength) len = kMaxConfigLineLength;
    return std::string(reinterpret_cast<const char*>(bytes.data() + line.start), len);
}

// Splits one line into key and value. False can still come with a key: "WindowScale=" fills key
// and leaves value empty, and both ReadAndApply and FindDirectiveLine make use of that. A line
// with nothing but separators leaves both empty.
bool ParseConfigLine(const std::string& line, std::string& key, std::string& value, bool valueEndsAtBlank) {
    static const char* const kKeySeparators = " \t\r\n\f=";
    static const char* const kValueSkip = "\t\r\n\f";
    key.clear();
    value.clear();
    size_t p = line.find_first_not_of(kKeySeparators);
    if (p == std::string::npos) return false;
    size_t keyEnd = line.find_first_of(kKeySeparators, p);
    // The key is not stored yet at this point, so a bare word with no separator after it comes
    // back with an empty key and is treated like a blank line.
    if (keyEnd == std::string::npos) return false;  // a key and nothing after it
    key = line.substr(p, keyEnd - p);
    // Exactly one separator is passed over, and further tabs are skipped, but a blank is not in
    // kValueSkip. Blanks thus belong to the value, and "PlayerName=Two Words" keeps both words.
    size_t v = line.find_first_not_of(kValueSkip, keyEnd + 1);
    if (v == std::string::npos) return false;
    // With valueEndsAtBlank the value is just the first word: "Key=one two" gives "one" instead of
    // "one two". ReadAndApply leaves the flag at its default, while getQXCfgDirective sets it.
    size_t vEnd = line.find_first_of(valueEndsAtBlank ? "\t\r\n\f " : kValueSkip, v);
    value = line.substr(v, vEnd == std::string::npos ? std::string::npos : vEnd - v);
    return !value.empty();
}

bool IsNumericAddress(const char* text) {
    if (!text) QXReport::fatal("FILE:%s, Function: IsNumericAddress: val == 0.\n", __FILE__);
    const char* p = text;
    for (int group = 0; group < 4; ++group) {
        int digits = 0;
        // Reads up to four digits so that a group that is too long is seen as four and refused
        // below; stopping at three would leave the fourth digit to the separator test.
        while (std::isdigit(static_cast<unsigned char>(*p)) && digits < 4) {
            ++p;
            ++digits;
        }
        if (digits < 1 || digits > 3) return false;
        // A dot must follow the first three groups and a comma the fourth, so an address without a
        // port is not numeric by this test.
        if (*p != (group < 3 ? '.' : ',')) return false;
        ++p;
    }
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        ++p;
        ++digits;
    }
    // Text after the port digits is not looked at. The size of the numbers is left to the callers,
    // which compare the groups or the port with their limits after reading them.
    return digits == 4 || digits == 5;
}

// ---- applying ---------------------------------------------------------------------------

bool ApplyDirective(const ConfigDirective& d, const std::string& value, ConfigSource source, bool perCharacter) {
    // The gates come before the switch, so a refused directive changes nothing. False is returned
    // for a refusal by source alone, and ReadAndApply uses it to decide on a report.
    if (source == ConfigSource::ServerCopy && d.scope == DirectiveScope::LocalOnly) return false;
    if (source != ConfigSource::MainFile) {
        if (NotFromCopy(d.id)) return false;
        // readConfig passes CharacterCopy only while the server files are not enabled, so in
        // effect a character's own copy does not change FullScreen, but a server-stored one may.
        if (d.id == D::FullScreen && !CServerConfigFiles::IsEnabled()) return false;
    }
    // These two directives append to lists. A per-character read can fall back to the main file,
    // whose server lines were applied already, and taking them again would add each server twice.
    if (perCharacter && (d.id == D::LoginServer || d.id == D::BackupLoginServer)) return false;

    CAppCore::State& s = CAppCore::state();
    OptionValues& o = Options();
    ConfigValues& c = g_config;
    // Both readings of the value are worked out before the switch, whatever the directive is, so
    // that a simple case can pick the one it needs. Cases that accept other words read value
    // themselves.
    const uint8_t sw = IsSwitchOn(value) ? 1 : 0;
    const int32_t num = Number(value);

    switch (d.id) {
    // switches of the boolean options
    case D::Sound: o.sound = sw; break;
    case D::Music: o.music = sw; break;
    case D::ObscenityFilter: o.obscenityFilter = sw; break;
    case D::FullScreen: o.fullScreen = sw; break;
    case D::ShowIntroAnim: o.showIntroAnim = sw; break;
    case D::OrderCacheOnStartup: o.orderCacheOnStartup = sw; break;
    case D::RememberAcctPW: o.rememberAcctPW = sw; break;
    case D::NotorietyQuery: o.notorietyQuery = sw; break;
    case D::UseCircleTrans: o.useCircleTrans = sw; break;
    case D::FilterPWOn: o.filterPWOn = sw; break;
    case D::Footsteps: o.footsteps = sw; break;
    case D::ScaleBarkTimes: o.scaleBarkTimes = sw; break;
    case D::FrameSkipping: o.frameSkipping = sw; break;
    case D::AllowPathfind: o.allowPathfind = sw; break;
    case D::HoldTabForCombat: o.holdTabForCombat = sw; break;
    case D::OffsetGumps: o.offsetGumps = sw; break;
    case D::AutoArrangeMinimized: o.autoArrangeMinimized = sw; break;
    case D::AssumePlayAsGhost: o.assumePlayAsGhost = sw; break;
    case D::UseToolTips: o.useToolTips = sw; break;
    case D::ColoredLighting: o.coloredLighting = sw; break;
    case D::ShadedFonts: DrawingOptions::Current().SetShadedFonts(sw != 0); break;
    case D::ShowIncomingNames: o.showIncomingNames = sw; break;
    case D::StatReport: o.statReport = sw; break;
    case D::DarkNights: o.darkNights = sw; break;
    case D::AlwaysRun: o.alwaysRun = sw; break;
    case D::NewbieDesktop: o.newbieDesktop = sw; break;
    case D::TreeCanopies: o.treeCanopies = sw; break;
    case D::Desolation: o.desolation = sw; break;
    case D::CombatMusic: o.combatMusic = sw; break;
    case D::ShiftForContext: o.shiftForContext = sw; break;
    case D::DisableMenubar: o.disableMenubar = sw; break;
    case D::ItemPropsIcon: o.itemPropsIcon = sw; break;
    case D::JournalSaveUnicode: o.journalSaveUnicode = sw; break;
    case D::UnicodeSpeech: o.unicodeSpeech = sw; break;
    case D::Sound8Bit: o.sound8Bit = sw; break;
    case D::ReverseSpeakers: o.reverseSpeakers = sw; break;
    // switches of session values
    case D::autoLogIn: c.autoLogIn = sw; break;
    case D::UseVerData: VersionPatches::SetUseVerData(sw != 0); break;
    case D::ShowTips: c.showTips = sw; break;
    case D::CensorFlesh: c.censorFlesh = sw; break;
    case D::CensorBlood: c.censorBlood = sw; break;
    case D::ChatAntiAlias: c.chatAntiAlias = sw; break;
    case D::FilterWeather: c.filterWeather = sw; break;
    case D::FrameCounter: c.frameCounter = sw; break;
    // numbers
    case D::CacheSize: s.cacheSize = num; break;
    case D::SoundVol: o.soundVol = num; break;
    case D::MusicVol: o.musicVol = num; break;
    case D::BarkTimeModifier: o.barkTimeModifier = num; break;
    case D::ChatFontNumber: o.chatFontNumber = num; break;
    case D::ChatSpaceWidth: c.chatSpaceWidth = num; break;
    case D::BarkFontNumber: o.barkFontNumber = num; break;
    case D::LastTip: c.lastTip = num; break;
    case D::CurrentVer: c.currentVer = num; break;
    case D::LastServerID: c.lastServerID = num < 0 ? 0 : num; break;
    case D::QuestionFlags: o.questionFlags = num; break;
    case D::ClientLogin: c.clientLogin = num; break;
    case D::SpamLimit: SpeechBudget().spamLimit = num; break;
    // Delays have a floor of 100, so "50" or a word that is not a number ends as 100. The skill
    // difference further down has a ceiling of 100 instead, and the two fonts are held to 0 to 2.
    case D::ToolTipPreDelay: o.toolTipPreDelay = num < 100 ? 100 : num; break;
    case D::PopupHelpPreDelay: o.popupHelpPreDelay = num < 100 ? 100 : num; break;
    case D::SkillReportDiff: o.skillReportDiff = num > 100 ? 100 : num; break;
    case D::ToolTipFont: o.toolTipFont = num < 0 ? 0 : (num > 2 ? 2 : num); break;
    case D::PopupHelpTextFont: o.popupHelpTextFont = num < 0 ? 0 : (num > 2 ? 2 : num); break;
    case D::PartyMessageColor:
        // Taken as a plain number, not through ParseColour. The option keeps all 32 bits, while
        // the copy in the application state keeps the low 16, so the two differ for a value above
        // 65535.
        o.partyMessageColor = num;
        s.partyMessageColor = static_cast<uint16_t>(num);
        break;
    // colours
    case D::ChatColorSelfText: SetColourDirective(&OptionValues::chatColorSelfText, value); break;
    case D::ChatColorSelfName: SetColourDirective(&OptionValues::chatColorSelfName, value); break;
    case D::ChatColorOpsText: SetColourDirective(&OptionValues::chatColorOpsText, value); break;
    case D::ChatColorOpsName: SetColourDirective(&OptionValues::chatColorOpsName, value); break;
    case D::ChatColorMutedText: SetColourDirective(&OptionValues::chatColorMutedText, value); break;
    case D::ChatColorMutedName: SetColourDirective(&OptionValues::chatColorMutedName, value); break;
    case D::ChatColorText: SetColourDirective(&OptionValues::chatColorText, value); break;
    case D::ChatColorName: SetColourDirective(&OptionValues::chatColorName, value); break;
    case D::ChatColorMenuOption: SetColourDirective(&OptionValues::chatColorMenuOption, value); break;
    case D::ChatColorInput: SetColourDirective(&OptionValues::chatColorInput, value); break;
    case D::ChatColorSystemMessage: SetColourDirective(&OptionValues::chatColorSystemMessage, value); break;
    case D::ChatColorConferenceMenuBackground:
        SetColourDirective(&OptionValues::chatColorConferenceMenuBackground, value);
        break;
    case D::ChatColorCommandMenuBackground:
        SetColourDirective(&OptionValues::chatColorCommandMenuBackground, value);
        break;
    case D::ChatColorUserListBackground: SetColourDirective(&OptionValues::chatColorUserListBackground, value); break;
    case D::ChatColorTextBackground: SetColourDirective(&OptionValues::chatColorTextBackground, value); break;
    case D::ChatColorInputBackground: SetColourDirective(&OptionValues::chatColorInputBackground, value); break;
    case D::ChatColorDialogBackground: SetColourDirective(&OptionValues::chatColorDialogBackground, value); break;
    case D::ToolTipTextColor: SetColourDirective(&OptionValues::toolTipTextColor, value); break;
    case D::PopupHelpTextColor: SetColourDirective(&OptionValues::popupHelpTextColor, value); break;
    case D::CensoredBloodColor:
        // ParseColour returns a negative text as it stands, so the mask is needed to bring each
        // result down to 15 bits: "-1" becomes 0x7fff.
        DrawingOptions::Current().SetCensoredBloodColor(static_cast<uint16_t>(ParseColour(value.c_str()) & 0x7fff));
        break;
    case D::CombatHueColor: c.combatHueColor = ParseColour(value.c_str()); break;
    case D::ProfileColor1: c.profileColor1 = ParseColour(value.c_str()); break;
    case D::ProfileColor2: c.profileColor2 = ParseColour(value.c_str()); break;
    // the rest
    case D::CdRomDataPath: CopyField(s.cdRomDataPath, value); break;
    case D::HdUsage: s.hdUsage = EqualCaseBlind(value.c_str(), "max") ? 1 : 0; break;
    case D::PlayerName: CopyField(s.characterName, value); break;
    case D::Password: {
        // UnscrambleText changes the characters where they lie, so it gets its own copy; value is
        // constant and belongs to the caller.
        std::string plain = value;
        CAppCore::UnscrambleText(plain.data());
        s.password = plain;
        break;
    }
    case D::FilterPassword: {
        std::string plain = value;
        CAppCore::UnscrambleText(plain.data());
        CopyField(s.filterPassword, plain);
        break;
    }
    case D::AcctPassword:
        // While forgetPassword is set the stored password is not loaded, and the saves take its
        // line out as well.
        if (c.forgetPassword) break;
        CopyField(s.accountPassword, LoginOptions::Current().RevealPassword(value));
        break;
    case D::PageFlip:
        // PageFlip also settles the GDI mode, but only while no GDIFullScreen line has been read.
        // "gdi" turns page flipping off and the GDI mode on; other words leave the GDI mode at 0.
        if (!c.gdiFullScreenRead) o.gdiFullScreen = 0;
        if (IsSwitchOn(value)) {
            o.pageFlip = 1;
        } else {
            o.pageFlip = 0;
            if (EqualCaseBlind(value.c_str(), "gdi") && !c.gdiFullScreenRead) o.gdiFullScreen = 1;
        }
        break;
    case D::GDIFullScreen:
        // Remembers that the explicit setting was seen. If it comes first, a later PageFlip leaves
        // it alone; if it comes second, it overwrites what PageFlip chose. The order of the two
        // lines therefore does not matter.
        c.gdiFullScreenRead = true;
        o.gdiFullScreen = sw;
        break;
    case D::FullScreenRes: CopyField(o.fullScreenRes, value); break;
    case D::GamePlayWindowSize: {
        CopyField(o.gamePlayWindowSize, value);
        int w = 0, h = 0;
        // The text is stored in any case, but the layout changes only when both numbers are there:
        // "800x600" sets it, while "800" leaves the earlier resolution.
        if (std::sscanf(value.c_str(), "%dx%d", &w, &h) == 2) ScreenOptions::Current().SetLayoutResolution(w, h);
        break;
    }
    case D::EditServer:
        if (ParseAddress(value, c.editServer)) c.haveEditServer = true;
        break;
    case D::UserCentral: c.userCentral = value; break;
    case D::AltKeyModNum: c.altKeyModNum = num; break;
    case D::use565:
        // The channel shifts and masks are fixed; only the 565 flag follows the value.
        DrawingOptions::Current().SetPixelFormatDirective(value.c_str());
        break;
    // Takes "true" besides "on" and "yes", but not "1", so it is neither sw nor the wide test.
    case D::EnableMessenger: o.enableMessenger = IsSwitchOn(value) || EqualCaseBlind(value.c_str(), "true"); break;
    case D::QXMessengerPing: o.qxMessengerPing = IsSwitchOn(value) || EqualCaseBlind(value.c_str(), "true"); break;
    case D::OrderCache: {
        // Cleared first, so an OrderCache line without the word "startup" turns the option off,
        // even after an OrderCacheOnStartup line. Whichever of the two comes last in the file
        // decides.
        o.orderCacheOnStartup = 0;
        size_t start = 0;
        while (start <= value.size()) {
            size_t comma = value.find(',', start);
            // Words are cut at commas and not trimmed: "a,startup" has a match, but in "a,
            // startup" the second word starts with a blank and has none.
            std::string word = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (EqualCaseBlind(word.c_str(), "startup")) o.orderCacheOnStartup = 1;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        break;
    }
    case D::GlobalQueue:
        // This directive can turn the option on but not off; "off" leaves it as it was.
        if (sw) o.globalQueue = 1;
        break;
    case D::LoginServerFile: c.loginServerFile = value; break;
    case D::LoginServer:
    case D::BackupLoginServer: {
        LoginServerEntry entry;
        if (!ParseAddress(value, entry)) {
            QXReport::warning("CApp::readConfig: the address of '%s' is not understood; ignored.\n", d.key);
            break;
        }
        if (d.id == D::LoginServer) {
            s.loginServers.push_back(entry);
            // The first server read becomes the current one. Later entries must not move the
            // index, or each further line would change the choice.
            if (s.loginServers.size() == 1) s.loginServerIndex = 0;
        } else {
            s.backupLoginServers.push_back(entry);
        }
        break;
    }
    case D::AcctID: CopyField(s.accountName, value); break;
    case D::AcctLastName: s.accountLastName = value; break;
    // Only the low byte is kept, so 257 becomes 1.
    case D::NextLoginKey: CurrentSession().SetNextLoginKey(static_cast<uint8_t>(num & 0xff)); break;
    case D::DefaultChar:
        // A slot outside the range leaves currentSlot as it is, which keeps it usable as an index
        // into the character slots.
        if (num >= 0 && num < CAppCore::kCharacterSlots) s.currentSlot = num;
        break;
    case D::MouseThread: o.mouseThread = (IsSwitchOn(value) || EqualCaseBlind(value.c_str(), "fast")) ? 1 : 0; break;
    case D::Mouse:
        // Writes the same option as MouseThread but knows two words only. Any other word leaves
        // the option alone, whereas MouseThread turns it off for a word it does not know.
        if (EqualCaseBlind(value.c_str(), "slow")) o.mouseThread = 0;
        if (EqualCaseBlind(value.c_str(), "fast")) o.mouseThread = 1;
        break;
    case D::JournalSaveFile:
        c.journalSaveFile = value;
        // Naming a file is what turns the journal on; the SaveJournal directive itself has no
        // effect in this function.
        o.saveJournal = 1;
        WindowOptions::Current().SetJournalFile(value.c_str());
        break;
    case D::CircleTransRadius: WorldOptions::Current().SetCircleRadius(num); break;
    case D::CircleTransPos: {
        int x = 0, y = 0;
        // Both coordinates must be there, so a half-written position such as "100" changes neither
        // the session values nor the world's circle.
        if (std::sscanf(value.c_str(), "%d,%d", &x, &y) == 2) {
            c.circleTransX = x;
            c.circleTransY = y;
            WorldOptions::Current().SetCircleCentre(x, y);
        }
        break;
    }
    case D::HighlightColorInnocent:
    case D::HighlightColorFriend:
    case D::HighlightColorCanAttack:
    case D::HighlightColorCriminal:
    case D::HighlightColorEnemy:
    case D::HighlightColorMurderer: {
        // The level is the distance from the first highlight directive plus one: Innocent gives 1,
        // Friend 2 and Murderer 6. The six ids must stay together and in this order in
        // DirectiveId, or hues go to the wrong levels.
        const int32_t level = static_cast<int32_t>(d.id) - static_cast<int32_t>(D::HighlightColorInnocent) + 1;
        WorldOptions::Current().SetNotorietyHue(level, num);
        break;
    }
    case D::PopupHelpEnabled:
        o.popupHelpEnabled = 0;
        c.popupHelpActive = 1;
        c.popupHelpSuppressed = 0;
        break;
    case D::PopupHelpSticky:
        o.popupHelpSticky = IsWideSwitchOn(value) ? 1 : 0;
        if (o.popupHelpSticky) WindowOptions::Current().SetPopupHelpSticky(true);
        break;
    case D::PopupHelpPersistant:
        // The mouse manager reads the persistence from the option.
        o.popupHelpPersistant = IsWideSwitchOff(value) ? 0 : 1;
        break;
    case D::TranslationServer:
        o.translationServer = IsWideSwitchOn(value) ? 1 : 0;
        LanguageTranslationServer::enable(o.translationServer != 0);
        break;
    case D::TranslationServerIPAddress: {
        int a, b, cc, dd, port;
        // The port has to be checked here because a five-digit number may be as high as 99999,
        // which would not fit the 16-bit field. The names cc and dd avoid hiding c, the session
        // values.
        if (IsNumericAddress(value.c_str()) &&
            std::sscanf(value.c_str(), "%d.%d.%d.%d,%d", &a, &b, &cc, &dd, &port) == 5 && port <= 65535) {
            char host[32];
            std::snprintf(host, sizeof host, "%d.%d.%d.%d", a, b, cc, dd);
            c.translationServerAddress = host;
            c.translationServerPort = static_cast<uint16_t>(port);
            LanguageTranslationServer::setAddress(
                static_cast<uint32_t>((a & 0xFF) << 24 | (b & 0xFF) << 16 | (cc & 0xFF) << 8 | (dd & 0xFF)));
            LanguageTranslationServer::setPort(port);
        } else {
            c.translationServerAddress = "127.0.0.1";
            c.translationServerPort = 28888;
        }
        break;
    }
    case D::TranslationServerTranslatorName:
        c.translatorName = value;
        LanguageTranslationServer::setTranslatorName(value.c_str());
        break;
    // Keeps at most the first 15 characters.
    case D::TranslationServerSystranNFWMarker: c.systranNFWMarker = value.substr(0, 15); break;
    case D::TranslationServerSystranTopicalGlossaries: c.systranTopicalGlossaries = value; break;
    case D::TranslationServerSystranDocumentType: c.systranDocumentType = value; break;
    case D::TranslationServerAutomatic: o.translationServerAutomatic = IsWideSwitchOn(value) ? 1 : 0; break;
    case D::AllowWindowResize:
        // Three outcomes: an on word sets it, an off word clears it, and anything else keeps the
        // earlier value.
        if (IsWideSwitchOn(value))
            c.allowWindowResize = 1;
        else if (IsWideSwitchOff(value))
            c.allowWindowResize = 0;
        break;
    case D::FileManagerAddSearchPath:
        // The test stops one entry short of MAX_SEARCH_PATHS, and the path must be strictly
        // shorter than MAX_PATH_LENGTH. A path that fails either test is reported and left out,
        // and reading goes on.
        if (FileManager::getNumSearchPaths() < FileManager::MAX_SEARCH_PATHS - 1 &&
            value.size() < static_cast<size_t>(SearchPathInfo::MAX_PATH_LENGTH))
            FileManager::addSearchPath(value.c_str(), 1, 0);
        else
            QXReport::warning("CApp::readConfig: search path not added (too long, or the list is full).\n");
        break;
    case D::ClientFirstLaunch: c.clientFirstLaunch = sw; break;
    case D::ColorOutOfRange: WorldOptions::Current().SetColorOutOfRange(sw != 0); break;
    case D::RuntimeDebugMsg:
        // Just "on" counts here, not "yes", and no value turns the messages off again.
        if (EqualCaseBlind(value.c_str(), "on")) c.runtimeDebugMsg = 1;
        break;
    case D::ItemPropsMode: {
        CopyField(o.itemPropsMode, value);
        int32_t mode = ItemPropsModeFromText(value.c_str());
        // A negative mode stands for a text that was not recognised. The text is still kept in the
        // option, but the window's mode stays as it was.
        if (mode >= 0) WindowOptions::Current().SetItemPropsMode(mode);
        break;
    }
    case D::HouseCacheSize:
        // The new size is stored before the trim is called, as TrimHouseCache takes no size of its
        // own.
        o.houseCacheSize = num;
        WorldOptions::Current().TrimHouseCache();
        break;
    case D::CipherSeedMixA:
    case D::CipherSeedMixB:
    case D::CipherSeedMixC:
    case D::CipherSeedMixD:
    case D::CipherStep1:
    case D::CipherStep2:
    case D::CipherStep3:
    case D::CipherLoginMix:
        // One call serves all eight constants because the key picks the constant. Renaming one of
        // these keys in the table means changing the names that SetCipherConstant accepts too.
        if (!LoginOptions::Current().SetCipherConstant(d.key, value.c_str()))
            QXReport::warning("CApp::readConfig: '%s' needs a 32-bit number; ignored.\n", d.key);
        break;
    case D::WindowScale: ApplyWindowScale(value); break;
    case D::MessengerPort: {
        const long port = std::strtol(value.c_str(), nullptr, 10);
        // Falls back to 5300 instead of keeping the earlier port, so "0", "70000" and a word all
        // end at the same value.
        c.messengerPort = port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : 5300;
        break;
    }
    // The language manager reads UserLanguageCodeString itself (getQXCfgDirective).
    case D::UserLanguageCodeString:
    // These ids are known but set nothing here. Their rows are still needed: without them a line
    // would count as an unknown key, and a save could not find the line to replace.
    case D::ObsceneWord:
    case D::SavePassword:
    case D::SaveJournal:
    case D::GMHelpQueueLinesPerRequest:
    case D::GMHelpQueueMaxCharactersPerLine:
    case D::SaveDesktop:
    case D::CancelGumpOpen:
    case D::Season:
    case D::NumPassTries:
    case D::Count: break;
    }
    // True means that the source was allowed to set the directive, not that the value was
    // understood: an address that could not be read has been reported and still ends here.
    return true;
}

// ---- reading ----------------------------------------------------------------------------

namespace {

bool ReadAndApply(const std::string& path, ConfigSource source, bool perCharacter) {
    std::vector<uint8_t> bytes;
    // False means that the file could not be loaded, which lets readConfig try another one. An
    // empty file or one full of unknown keys still counts as read.
    if (!settings_io::Load(path, bytes)) return false;
    // Lines are applied in file order, so for a setting with a single value the last line wins,
    // while server lists and search paths grow with each line.
    for (const ConfigLine& l : SplitConfigLines(bytes)) {
        std::string key, value;
        if (!ParseConfigLine(ConfigLineText(bytes, l), key, value)) {
            // An empty scale is a mistake worth saying, not a line to pass over quietly.
            const ConfigDirective* d = key.empty() ? nullptr : FindDirective(key.c_str());
            // Goes through ApplyDirective like a normal line, so the rules on source and scope
            // hold for it too. The key is known only when a separator followed it; a bare word
            // arrives with an empty key.
            if (d && d->id == DirectiveId::WindowScale) ApplyDirective(*d, std::string(), source, perCharacter);
            continue;
        }
        const ConfigDirective* d = FindDirective(key.c_str());
        // Unknown keys are passed over without a report.
        if (!d) continue;
        // Reports just LocalOnly rows in a server copy. Other refusals, such as FullScreen in a
        // character's copy, pass quietly.
        if (!ApplyDirective(*d, value, source, perCharacter) && source == ConfigSource::ServerCopy &&
            d->scope == DirectiveScope::LocalOnly)
            QXReport::warning("CApp::readConfig: '%s' in the server-stored settings is ignored.\n", d->key);
    }
    return true;
}

void FirstLoginsRule() {
    if (g_config.firstLoginsRuleDone) return;
    // Set whatever clientLogin holds, so the value seen at the end of the first readConfig
    // decides. Later reads do not turn the filter off again while g_config keeps this flag.
    g_config.firstLoginsRuleDone = true;
    if (g_config.clientLogin == 0 || g_config.clientLogin == 1) {
        Options().obscenityFilter = 0;
        // The option alone would not last: the next read of the file would apply its
        // ObscenityFilter line again.
        saveConfigDirective(DirectiveId::ObscenityFilter, "off");
    }
}

}  // namespace

// With perCharacter 0 this reads the given file as the main one. Otherwise it tries the
// character's copy first and uses path when there is no copy to read. ApplyDirective gets the
// perCharacter flag in both of those cases, so the server lists are left alone even when the main
// file is read.
void CAppCore::readConfig(const char* path, int32_t perCharacter) {
    if (!path) return;
    bool opened;
    if (!perCharacter) {
        opened = ReadAndApply(path, ConfigSource::MainFile, false);
    } else {
        // Has to run before any line is applied, since the lines that follow set options one at a
        // time and do not clear those they leave out.
        if (CServerConfigFiles::IsEnabled()) ResetConfigOptions();
        opened = false;
        // The copy's path is built from the character names, so without them the main file is the
        // one to read.
        if (HaveCharacterNames()) {
            const bool server = CServerConfigFiles::IsEnabled();
            // The source decides how much the copy may change: a server copy loses its LocalOnly
            // lines, while a character's own copy may set them, apart from those in NotFromCopy.
            opened = ReadAndApply(CharacterCopyPath(kMainConfigFile),
                                  server ? ConfigSource::ServerCopy : ConfigSource::CharacterCopy, true);
        }
        // The copy replaces the main file and is not laid over it. Once the copy has loaded, the
        // main file is not read, even for directives that the copy does not mention.
        if (!opened) opened = ReadAndApply(path, ConfigSource::MainFile, true);
    }
    if (!opened) QXReport::error("File:%s, Function:CApp::readConfig: cannot open file ''.\n", __FILE__);
    // Runs even when no file could be opened, on the values g_config has at that moment.
    FirstLoginsRule();
}

// ---- writing ----------------------------------------------------------------------------

namespace {

// The index of the first line whose key is the directive's, or -1.
int32_t FindDirectiveLine(const std::vector<uint8_t>& bytes, const std::vector<ConfigLine>& lines, DirectiveId id) {
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string key, value;
        // The result is ignored on purpose: a line such as "Sound=" has a key but no value, and it
        // must be found so that the save replaces it instead of adding a second one.
        ParseConfigLine(ConfigLineText(bytes, lines[i]), key, value);
        if (key.empty()) continue;
        const ConfigDirective* d = FindDirective(key.c_str());
        if (d && d->id == id) return static_cast<int32_t>(i);
    }
    return -1;
}

bool ContentHoldsSecret(const std::vector<uint8_t>& bytes) {
    for (const ConfigLine& l : SplitConfigLines(bytes)) {
        std::string key, value;
        // A secret directive without a value does not count, so a file with an empty "Password="
        // line can keep normal access.
        if (!ParseConfigLine(ConfigLineText(bytes, l), key, value)) continue;
        const ConfigDirective* d = FindDirective(key.c_str());
        if (d && HoldsSecret(d->id)) return true;
    }
    return false;
}

// `path` is where WritePath puts `relative`. `secret`: a save wrote a secret into it, which
// leaves the file readable by its owner only. `looked`: what the save found there.
void WriteConfigFile(const std::string& path, const std::string& relative, const std::vector<uint8_t>& content,
                     bool secret, settings_io::LookedJustNow looked) {
    auto access = secret ? settings_io::FileAccess::OwnerOnly : settings_io::FileAccess::Normal;
    if (settings_io::WriteAtomicAt(path, relative, content.data(), content.size(), access, looked)) return;
    // The old file is still whole (the write went aside), but the setting the user just
    // changed cannot be kept: that is not a state to play on in.
    QXReport::fatal("saveConfigDirective: cannot open 'qx.cfg'. why? mode is 'wb'.\n");
}

// One configuration file as a run of saves sees it: read from the disk at its first look,
// then as the saves before left it.
struct SavedFile {
    // The state has two halves. onDisk, absent and foundAt keep what the first look found and tell
    // Flush how to write, while read and bytes move on with each save, so that the next one sees
    // its result.
    std::string relative;  // empty: no such file (no character copy)
    bool looked = false;
    settings_io::ReadResult read = settings_io::ReadResult::Absent;
    bool onDisk = false;  // the first look read it
    bool absent = false;  // the first look found no such file
    std::vector<uint8_t> bytes;
    std::string foundAt;
    bool changed = false;  // a save rewrote it
    bool secret = false;   // one of those rewrites held a secret
};

settings_io::ReadResult Look(SavedFile& f, qxp::FolderListings& listings) {
    // Loads the file once per run. Later calls return the stored state, which SaveStep sets to
    // Read after a change, so a file that did not exist counts as present for the next save.
    // Loading again would lose changes that are not written yet.
    if (!f.looked) {
        f.looked = true;
        f.read = settings_io::LoadFile(f.relative, f.bytes, f.foundAt, listings);
        f.onDisk = f.read == settings_io::ReadResult::Read;
        f.absent = f.read == settings_io::ReadResult::Absent;
    }
    return f.read;
}

// One save: the directive's line rewritten in the per-character (or shared) copy, else the
// main file, or appended. `removePasswords`: the three password directives lose their line
// instead of being written.
void SaveStep(SavedFile& copy, SavedFile& main, DirectiveId id, const char* value, bool removePasswords,
              qxp::FolderListings& listings) {
    // Both conditions are needed: the caller asks for removal for the whole run, but directives
    // other than the password ones are still written as usual.
    const bool remove = removePasswords && IsPasswordDirective(id);
    settings_io::ReadResult copyRead = settings_io::ReadResult::Absent;
    if (!copy.relative.empty()) copyRead = Look(copy, listings);
    const bool haveCopy = copyRead == settings_io::ReadResult::Read;
    settings_io::ReadResult mainRead = settings_io::ReadResult::Absent;
    // A copy in hand makes the main file unnecessary. If the copy is unreadable the save is given
    // up just below, so there is no use in loading the main file either.
    if (!haveCopy && copyRead != settings_io::ReadResult::Unreadable) mainRead = Look(main, listings);
    // A file that is there but cannot be read is never rewritten: what would be written in
    // its place is this one line, and every other setting in it would be lost.
    if (copyRead == settings_io::ReadResult::Unreadable || mainRead == settings_io::ReadResult::Unreadable) {
        QXReport::error("saveConfigDirective: cannot open 'qx.cfg'.\n");
        return;
    }
    if (!haveCopy && mainRead == settings_io::ReadResult::Absent)
        QXReport::error("saveConfigDirective: cannot open 'qx.cfg'.\n");
    // Where the result goes: the copy when there is one and its folder exists, else the
    // main file.
    SavedFile& target =
        (!copy.relative.empty() && (haveCopy || settings_io::FolderOfExists(copy.relative, listings))) ? copy : main;
    // Source and target differ in one case: there is no copy yet, but its folder exists. The
    // directive is then looked for in the main file and the result goes to the copy.
    const SavedFile& source = haveCopy ? copy : main;
    static const std::vector<uint8_t> kEmpty;
    // An absent file counts as empty, so the save goes on and creates it. Both choices are
    // constant objects of the same type, so this binds to the content without copying it.
    const std::vector<uint8_t>& bytes = haveCopy || mainRead == settings_io::ReadResult::Read ? source.bytes : kEmpty;

    // One directive, one line: a value can come from a server (a character's name) and a line
    // end inside it would write further directives of the server's choosing. It is cut there.
    std::string text = value ? value : "";
    if (const size_t end = text.find_first_of("\r\n"); end != std::string::npos) text.erase(end);
    // Takes the key from the table, so a line that was typed in other letter case gets the table's
    // spelling when it is saved.
    std::string line = std::string(DirectiveKey(id)) + "=" + text + "\r\n";
    const std::vector<ConfigLine> lines = SplitConfigLines(bytes);
    const int32_t found = FindDirectiveLine(bytes, lines, id);
    std::vector<uint8_t> out;
    if (found >= 0) {
        const ConfigLine& l = lines[static_cast<size_t>(found)];
        // Everything before the line and everything from next on is kept byte for byte. In
        // "A=1\r\nSound=on\r\nB=2" the Sound line starts at 5 and next is 15, so comments, unknown
        // keys and order survive. When the copy is new, this carries the main file's whole content
        // into it.
        out.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(l.start));
        // For a removal the two kept parts simply close up, with no blank line left between them.
        if (!remove) out.insert(out.end(), line.begin(), line.end());
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(l.next), bytes.end());
        // The file already says exactly this (every world entry saves the same three
        // directives again): rewriting it would change nothing but its time. A file holding a
        // secret is still rewritten, which leaves it readable by its owner only.
        if (&target == &source && out == bytes && !ContentHoldsSecret(out)) return;
    } else {
        // There is no line to take out, so the file needs no rewrite.
        if (remove) return;
        // Appending: to the target's own content (which is not the scanned file when the
        // copy did not exist yet).
        if (&target != &source) {
            // The copy was looked at near the top of this function, so this answers from memory
            // and does not read the disk again.
            const settings_io::ReadResult targetRead = Look(target, listings);
            if (targetRead == settings_io::ReadResult::Unreadable) {
                QXReport::error("saveConfigDirective: cannot open 'qx.cfg'.\n");
                return;
            }
            if (targetRead == settings_io::ReadResult::Read) out = target.bytes;
        } else {
            out = bytes;
        }
        // A last line without a line end must not run into the appended one.
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') {
            out.push_back('\r');
            out.push_back('\n');
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    // Stays set once one save of the run has held a secret, even if a later save removes it, so
    // the file ends with owner-only access.
    target.secret = target.secret || ContentHoldsSecret(out);
    // bytes may refer to this same vector, so it must not be used from here on. Building the
    // result in out first is what allows the old content to be read while the new one is put
    // together.
    target.bytes = std::move(out);
    target.read = settings_io::ReadResult::Read;
    // From now on Look returns these bytes, and the next save of the run starts from them.
    target.looked = true;
    target.changed = true;
}

void Flush(const SavedFile& f, qxp::FolderListings& listings) {
    // A run whose saves changed nothing leaves the file and its time alone.
    if (!f.changed) return;
    // A file that was read is written where it was found (the same look finds both).
    using settings_io::LookedJustNow;
    // Judged by the first look and not by read, which says Read after a save even for a file that
    // was not on the disk.
    const LookedJustNow looked = f.onDisk   ? LookedJustNow::ReadWhole
                                 : f.absent ? LookedJustNow::Absent
                                            : LookedJustNow::No;
    WriteConfigFile(f.onDisk ? f.foundAt : settings_io::WritePath(f.relative, listings), f.relative, f.bytes, f.secret,
                    looked);
}

// The saves in turn, each starting from what the one before left: the files end as that many
// single saves would leave them, each read once and written at most once. `copyPath` empty:
// the main file only.
void SaveDirectives(const std::string& copyPath, std::initializer_list<DirectiveValue> values, bool removePasswords) {
    // The saves look for the same few names more than once (read, then where to write): the
    // folders they read serve all of their looks, and those a live LookupScope read already
    // serve them too.
    qxp::FolderListings own;
    // Null when no lookup scope is live; the local listings then serve this one run. Both files
    // and all the saves must use the same listings for the folders to be read once.
    qxp::FolderListings* shared = FileManager::scopedListings();
    qxp::FolderListings& listings = shared ? *shared : own;
    SavedFile copy;
    copy.relative = copyPath;
    SavedFile main;
    main.relative = kMainConfigFile;
    // Order matters when an id is given twice: the later value replaces the line that the earlier
    // one wrote. A save that gives up returns from SaveStep only, so the rest of the list is still
    // handled.
    for (const DirectiveValue& v : values) SaveStep(copy, main, v.id, v.value, removePasswords, listings);
    // Writing waits until the whole list has been worked through, so three directives for one file
    // cost one write.
    Flush(copy, listings);
    Flush(main, listings);
}

}  // namespace

void saveConfigDirective(DirectiveId id, const char* value) { saveConfigDirectives({{id, value}}); }

void saveMainConfigDirective(DirectiveId id, const char* value) { saveMainConfigDirectives({{id, value}}); }

void saveConfigDirectives(std::initializer_list<DirectiveValue> values) {
    const bool names = HaveCharacterNames();
    // With character names the save may go to that character's copy, which must not keep password
    // lines, so they are removed there. Without names they are removed only when the password is
    // to be forgotten.
    SaveDirectives(CharacterCopyPath(kMainConfigFile), values, names || g_config.forgetPassword);
}

void saveMainConfigDirectives(std::initializer_list<DirectiveValue> values) {
    // The empty copy path makes SaveStep take the main file as both source and target, whether or
    // not a character is known. Password lines are kept here unless the password is to be
    // forgotten.
    SaveDirectives(std::string(), values, g_config.forgetPassword);
}

// Looks a directive up on the disk instead of in g_config, and returns 1 if a line with a value
// was found, else 0. It changes no setting. out is written only on a match, so a caller that
// ignores the result should fill it beforehand.
int32_t getQXCfgDirective(DirectiveId id, char* out, size_t outSize) {
    std::vector<uint8_t> bytes;
    bool loaded = false;
    if (HaveCharacterNames()) loaded = settings_io::Load(CharacterCopyPath(kMainConfigFile), bytes);
    // The main file is used only when the copy could not be loaded. A copy that loads but has no
    // such line gives 0.
    if (!loaded && !settings_io::Load(kMainConfigFile, bytes)) return 0;
    int32_t found = 0;
    for (const ConfigLine& l : SplitConfigLines(bytes)) {
        std::string key, value;
        // The last argument ends the value at the first blank, so this can return less than
        // ApplyDirective would receive for the same line.
        if (!ParseConfigLine(ConfigLineText(bytes, l), key, value, true)) continue;
        QXReport::print("getQXCfgDirective: found '%s'.\n", key.c_str());
        const ConfigDirective* d = FindDirective(key.c_str());
        if (!d || d->id != id) continue;
        // Cuts the value to outSize - 1 characters and ends it with a zero. With a null out or a
        // size of 0 the function still tells whether the directive is there.
        if (out && outSize > 0) std::snprintf(out, outSize, "%s", value.c_str());
        // The loop goes on after a match, so with duplicate lines the last value stays in out, as
        // it does when the file is applied line by line.
        found = 1;
    }
    return found;
}
