/*
 * Keeps the local settings files and the server's copies in step, in both directions. Outgoing,
 * CheckForChanges compares each file's checksum with the stored one and passes a changed file to
 * Upload, which compresses it for the installed sender. Incoming, Receive decompresses the
 * payload, writes the file, stores its checksum and has Apply reload it. Both directions share the
 * checksums in g, which keep a received file from looking like a local change.
 */
#include "core/settings_files.h"

#include <zlib.h>

#include <vector>

#include "core/app.h"
#include "core/config.h"
#include "core/file_manager.h"
#include "core/qx_report.h"
#include "core/session_view.h"
#include "core/settings_io.h"
#include "core/system_messages.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

struct ServerConfigState {
    uint8_t enabled = 0;
    uint8_t willUse = 0;
    uint8_t checkDue = 0;
    uint32_t lastCheck = 0;
    uint32_t checksums[CServerConfigFiles::kKinds] = {};
};
ServerConfigState g;

// The same kinds IsSettingsKind accepts; Upload would return without sending any other.
constexpr int32_t kCheckedKinds[] = {0, 1, 3, 5, 7, 9, 11};

const char* BaseName(int32_t kind) {
    switch (kind) {
    case 0: return "ignore.lst";
    case 1: return "qxbscene.lst";
    case 2:
    case 3: return "qx.cfg";
    case 4:
    case 5: return "chardata.mul";
    case 6:
    case 7: return "skillgrp.mul";
    case 8:
    case 9: return "desktop.qxs";
    case 10:
    case 11: return "macros.txt";
    default: return "IGRerror.txt";
    }
}

void Apply(int32_t kind) {
    switch (kind) {
    case 0:
    case 1: CAppCore::LoadTextLists(); break;
    case 3: CAppCore::readConfig(kMainConfigFile, 1); break;
    case 5: CAppCore::LoadCharData(); break;
    case 7: SkillGroupsLoader::Current().Load(); break;
    case 11: CAppCore::LoadMacros(); break;
    default: break;  // the desktop layout is read when the desktop is loaded
    }
}

}  // namespace

void CServerConfigFiles::SetEnabled(uint8_t enabled) {
    if (Config().runtimeDebugMsg) {
        std::string line = std::string("Client ") + (enabled ? "WILL" : "WILL NOT") + " use server config files!";
        PostSystemMessage(33, 3, line.c_str());
    }
    g.enabled = enabled;
}

bool CServerConfigFiles::IsEnabled() { return g.enabled != 0; }
void CServerConfigFiles::SetWillUse(uint8_t willUse) { g.willUse = willUse; }
uint8_t CServerConfigFiles::GetWillUse() { return g.willUse; }
bool CServerConfigFiles::CheckDue() { return g.checkDue != 0; }
uint32_t CServerConfigFiles::StoredChecksum(int32_t kind) {
    return (kind >= 0 && kind < kKinds) ? g.checksums[kind] : 0;
}
// The skill groups' loader stays: it is a port the windows install, not session state.
void CServerConfigFiles::Reset() {
    g = ServerConfigState{};
    SettingsFileSender::Uninstall();
}

void CServerConfigFiles::ClearCheck() {
    g.checkDue = 0;
    g.lastCheck = 0;
}

// 0 and 1 pass through kind < 2, later kinds by being odd: 7 passes, 4 does not.
bool CServerConfigFiles::IsSettingsKind(int32_t kind) { return kind >= 0 && kind <= 11 && (kind < 2 || kind % 2 == 1); }

std::string CServerConfigFiles::GetFileName(int32_t kind) {
    if (kind == 0 || kind == 1) return BaseName(kind);
    return std::string("Desktop/common/") + BaseName(kind);
}

// The single byte 0x61 gives 0x00620062. No bytes give 0, not Adler-32's own start value 1, so a
// missing or empty file matches the zeroed checksums of a fresh state and counts as unchanged.
uint32_t CServerConfigFiles::Checksum(const uint8_t* data, size_t size) {
    if (!data || size == 0) return 0;
    uLong a = adler32(0L, Z_NULL, 0);
    return static_cast<uint32_t>(adler32(a, data, static_cast<uInt>(size)));
}

void CServerConfigFiles::CheckForChanges(int32_t force) {
    if (!CurrentSession().InWorld()) return;
    const uint32_t now = qxp::TickCount();
    // A timed check takes two calls: one raises the mark once more than 300000 ms have passed, and
    // the next runs the check. A forced call skips the wait.
    if (!g.checkDue && !force) {
        if (qxp::TickElapsed(now, g.lastCheck) > kCheckInterval) g.checkDue = 1;
        return;
    }
    // From here on a received file is not uploaded back until SetWillUse sets the flag again.
    g.willUse = 0;
    for (int32_t kind : kCheckedKinds) {
        std::vector<uint8_t> bytes;
        settings_io::Load(GetFileName(kind), bytes);
        uint32_t sum = Checksum(bytes.data(), bytes.size());
        if (sum == g.checksums[kind]) continue;
        g.checksums[kind] = sum;
        Upload(kind);
        if (!force) Apply(kind);
    }
    g.checkDue = 0;
    g.lastCheck = qxp::TickCount();
}

void CServerConfigFiles::Upload(int32_t kind) {
    if (!IsSettingsKind(kind)) return;
    std::vector<uint8_t> bytes;
    // An absent file passes this test and is sent with length 0, just like an empty one.
    if (settings_io::LoadFile(GetFileName(kind), bytes) == settings_io::ReadResult::Unreadable) {
        // Sending nothing in its place would empty the copy the server keeps.
        QXReport::warning("CServerConfigFiles::Upload: '%s' cannot be read; not sent.\n", GetFileName(kind).c_str());
        return;
    }
    uint8_t compressed[kMaxCompressed];
    uLongf length = 0;
    if (!bytes.empty()) {
        // compress reads length as the room available and overwrites it with the bytes used, at
        // most 4096, so the cast to uint16_t below loses nothing. For an empty file length stays 0
        // and the buffer is unset, so a sender must go by the length.
        length = sizeof compressed;
        if (compress(compressed, &length, bytes.data(), static_cast<uLong>(bytes.size())) != Z_OK) {
            QXReport::warning("CServerConfigFiles::Upload: '%s' does not compress into %u bytes; not sent.\n",
                              GetFileName(kind).c_str(), kMaxCompressed);
            return;
        }
    }
    SettingsFileSender::Current().Send(static_cast<uint8_t>(kind), static_cast<uint16_t>(length), compressed);
}

void CServerConfigFiles::Receive(int32_t kind, const uint8_t* data, int32_t length) {
    // Restarts the interval even when the payload is dropped below; a check already marked due
    // still runs.
    g.lastCheck = qxp::TickCount();
    if (!IsSettingsKind(kind)) {
        // The even kinds 2 to 10 are dropped without a warning.
        if (kind > 11 || kind < 0)
            QXReport::warning("CServerConfigFiles::Receive: kind %d is no settings file; dropped.\n", kind);
        return;
    }
    std::vector<uint8_t> content;
    // A length below 1 means an empty file: content stays empty and the local file is overwritten
    // with nothing.
    if (length >= 1) {
        if (!data) return;
        content.resize(kMaxUncompressed);
        // Also the limit for uncompress: a payload that expands past 8192 bytes fails and is
        // dropped.
        uLongf size = kMaxUncompressed;
        if (uncompress(content.data(), &size, data, static_cast<uLong>(length)) != Z_OK) {
            // The local file stays as it was: a broken payload must not wipe the player's
            // settings.
            QXReport::warning(
                "CServerConfigFiles::Receive: the settings file of kind %d does not decompress; the local file is kept.\n",
                kind);
            return;
        }
        content.resize(size);
    }
    const std::string name = GetFileName(kind);
    // A failed write may mean the folders do not exist yet, so they are made and the write is
    // tried once more. A second failure leaves the stored checksum alone and applies nothing.
    if (!settings_io::WriteAtomic(name, content.data(), content.size())) {
        std::string desktop = qxp::JoinPath(FileManager::getHDPath(), "Desktop");
        qxp::MakeFolders(desktop);
        qxp::MakeFolders(desktop + "/common");
        if (!settings_io::WriteAtomic(name, content.data(), content.size())) return;
    }
    // Without this the next check would take the received file for a local change and upload it.
    g.checksums[kind] = Checksum(content.data(), content.size());
    g.lastCheck = qxp::TickCount();
    Apply(kind);
    if (g.willUse) Upload(kind);
}
