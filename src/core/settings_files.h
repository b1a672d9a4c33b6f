// Server-stored settings: while the server keeps the player's settings, the per-character
// files live in the shared folder "Desktop/common/", each is checked by Adler-32 every five
// minutes (and before quitting) and uploaded compressed when it changed, and files the
// server sends replace the local ones and are applied at once.
//
// A received file is outside input: only the kinds listed below are accepted, a payload
// that does not decompress leaves the local file as it was, and a received "qx.cfg" can
// set only display and interface directives (config.h, DirectiveScope).
#pragma once
#include <cstdint>
#include <string>

#include "core/port_slot.h"

// Kinds 0..11; the even kinds 2..10 are never checked, uploaded or written.
enum class SettingsFileKind : uint8_t {
    IgnoreList = 0,   // "ignore.lst"
    ObsceneList = 1,  // "qxbscene.lst"
    Config = 3,       // "Desktop/common/qx.cfg"
    CharData = 5,     // "Desktop/common/chardata.mul"
    SkillGroups = 7,  // "Desktop/common/skillgrp.mul"
    Desktop = 9,      // "Desktop/common/desktop.qxs"
    Macros = 11,      // "Desktop/common/macros.txt"
};

// The settings-file message leaves through the network layer, which installs its sender at
// start-up (InstallSettingsFileSender, net/session_builders.h). Without a sender an upload goes
// nowhere; CServerConfigFiles::Reset drops the sender with the rest of its state.
class SettingsFileSender : public PortSlot<SettingsFileSender> {
public:
    virtual ~SettingsFileSender() = default;

    // Kind, compressed length and bytes; false when it was not sent.
    virtual bool Send(uint8_t /*kind*/, uint16_t /*length*/, const uint8_t* /*compressed*/) { return false; }
};

// The skill groups belong to the skill window's floor, which installs their loader at start-up
// (InstallClientSkillGroupsLoader, gumps/skill_table.h; tests too); a received or changed
// "skillgrp.mul" is applied through it. CServerConfigFiles::Reset leaves it in place.
class SkillGroupsLoader : public PortSlot<SkillGroupsLoader> {
public:
    virtual ~SkillGroupsLoader() = default;

    virtual void Load() {}
};

class CServerConfigFiles {
public:
    static constexpr int32_t kKinds = 12;
    static constexpr uint32_t kCheckInterval = 300000;  // ms
    static constexpr uint32_t kMaxCompressed = 4096;
    static constexpr uint32_t kMaxUncompressed = 8192;

    static void SetEnabled(uint8_t enabled);
    static bool IsEnabled();
    static void SetWillUse(uint8_t willUse);
    static uint8_t GetWillUse();

    // force 0: the main loop's periodic call; force 1: logout and quit (uploads without
    // reapplying).
    static void CheckForChanges(int32_t force);
    static void Upload(int32_t kind);
    static void Receive(int32_t kind, const uint8_t* data, int32_t length);
    // The file of a kind, relative to the install folder.
    static std::string GetFileName(int32_t kind);
    // True for the kinds that are settings files (0, 1, 3, 5, 7, 9, 11).
    static bool IsSettingsKind(int32_t kind);

    // The Adler-32 of the bytes, 0 for none.
    static uint32_t Checksum(const uint8_t* data, size_t size);
    static uint32_t StoredChecksum(int32_t kind);
    static bool CheckDue();
    // The session that uploaded ended (the logout answer): the due mark and the last check time
    // are cleared, so the next session's first pass in the world checks the files at once.
    static void ClearCheck();
    // Back to the state at process start (tests); the sender too.
    static void Reset();
};
