// Shared pieces of the gump tests: a fixture that starts the gump and mouse managers with the
// graphics seams reset, and a gump class that records what reaches it.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/handlers/server_handlers.h"
#include "app/app.h"
#include "app/client_gump_host.h"
#include "core/option_tables.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "graphics/pixel_format.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "support/graphics_seams.h"
#include "gumps/mouse_manager.h"
#include "net/game_sock.h"
#include "net/message_length_table.h"
#include "net/network.h"
#include "net/packet_manager.h"
#include "support/queued_messages.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/targeting.h"

namespace gumptest {

// Starts both managers; shuts them down (deleting every gump) at the end of the test. The
// windows reach the program around them through the client's own host (a test's TestGumpHost
// made after the layer takes its place).
class GumpLayer {
public:
    GumpLayer() {
        InstallClientGumpHost();
        qxtest::ResetGraphicsSeams();
        SetGameAreaOffset(0, 0);
        ResetTargeting();
        ResetOptionValues();
        CApp::session().inWorld = false;
        // Tests that want the menu bar switch it on.
        Options().disableMenubar = 1;
        MouseManager::startup();
        CGumpManager::startup();
    }
    ~GumpLayer() {
        CGumpManager::shutdown();
        MouseManager::shutdown();
        qxtest::ResetGraphicsSeams();
        TheBackBuffer().Release();
        SetGameAreaOffset(0, 0);
        ResetTargeting();
        PixelFormat::Set565(false);
        ResetOptionValues();
        CApp::session().inWorld = false;
        UninstallClientGumpHost();
    }
    GumpLayer(const GumpLayer&) = delete;
    GumpLayer& operator=(const GumpLayer&) = delete;

private:
    static void ResetTargeting() {
        Targeting::Reset();
        CApp::session().pendingWarMode = -1;
    }
};

// The game connection of a fresh network module, unconnected: what the client sends stays in
// its send buffer, where the test reads it message by message.
class SentMessages {
public:
    SentMessages() {
        ShutdownNetwork();
        PacketManager::startup();
        RegisterServerMessageHandlers();
        EnsureGameConnection();
    }
    ~SentMessages() {
        ShutdownNetwork();
        PacketManager::shutdown();
    }
    SentMessages(const SentMessages&) = delete;
    SentMessages& operator=(const SentMessages&) = delete;

    std::vector<std::vector<uint8_t>> All() const { return qxtest::QueuedMainConnectionMessages(); }
    std::vector<uint8_t> Ids() const {
        std::vector<uint8_t> ids;
        for (const auto& m : All()) ids.push_back(m[0]);
        return ids;
    }
};

// The player object through the object manager (started for the test's span), unplaced.
class ScopedPlayer {
public:
    explicit ScopedPlayer(uint32_t serial = 0x1000) {
        CObjectManager::startup();
        player = new CPlayerMobile(serial, 400, 0);
        CObjectManager::SetPlayer(player);
    }
    ~ScopedPlayer() {
        CObjectManager::SetPlayer(nullptr);
        player->Unlink();
        delete player;
        CObjectManager::shutdown();
    }
    ScopedPlayer(const ScopedPlayer&) = delete;
    ScopedPlayer& operator=(const ScopedPlayer&) = delete;
    CPlayerMobile* operator->() const { return player; }
    CPlayerMobile* player = nullptr;
};

// A gump of a given size whose one frame is filled with `fill` (0 = fully transparent).
class TestGump : public CGump {
public:
    TestGump(int32_t px, int32_t py, int32_t w, int32_t h, uint16_t fill = 0x7fff, const char* tag = "test gump") {
        x = normalX = minimizedX = px;
        y = normalY = minimizedY = py;
        width = w;
        height = h;
        stride = w;
        nameTag = tag;
        AllocFrameTable(1);
        frames[0] = AllocPixelBlock(w, h, "test frame");
        std::fill(PixelBlockPixels(frames[0]), PixelBlockPixels(frames[0]) + size_t(w) * size_t(h), fill);
    }

    // The kinds it answers for go with this class, before the base class tears down.
    ~TestGump() override { kinds.reset(); }

    void SetPixel(int32_t px, int32_t py, uint16_t value) {
        PixelBlockPixels(frames[0])[size_t(py) * size_t(width) + size_t(px)] = value;
    }

    // What reached the gump, e.g. "ldown 3,4", "drag -5,2", "idle", "away".
    std::vector<std::string> log;
    std::function<void()> onUpdate;
    std::function<void()> onMouseMove;
    std::function<void()> onLButtonDown;
    bool inGameArea = false;
    bool transparency = true;
    bool closable = true;

    void OnLButtonDown(int32_t px, int32_t py) override {
        Note("ldown", px, py);
        if (onLButtonDown) onLButtonDown();
    }
    void OnLButtonUp(int32_t px, int32_t py) override { Note("lup", px, py); }
    void OnRButtonDown(int32_t px, int32_t py) override { Note("rdown", px, py); }
    void OnRButtonUp(int32_t px, int32_t py) override { Note("rup", px, py); }
    void HandleMouseMove(int32_t px, int32_t py) override {
        Note("move", px, py);
        if (onMouseMove) onMouseMove();
    }
    void HandleMouseMoveAway() override { log.push_back("away"); }
    void HandleMouseDrag(int32_t px, int32_t py) override { Note("drag", px, py); }
    void HandleMouseIdle() override { log.push_back("idle"); }
    void Update() override {
        log.push_back("update");
        if (onUpdate) onUpdate();
    }
    bool IsInGameArea() override { return inGameArea; }
    bool HasTransparency() override { return transparency; }
    bool IsClosable() override { return closable; }
    // Makes the type query of that kind answer yes for this window, which is not of the class:
    // every cast still refuses it.
    void AnswerAs(GumpKind kind) {
        MarkGumpKind(this, kind);
        MarkGumpKind(this, GumpKind::QueryOnly);
    }

    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& e : log) n += e.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

private:
    void Note(const char* what, int32_t px, int32_t py) {
        log.push_back(std::string(what) + " " + std::to_string(px) + "," + std::to_string(py));
    }
};

// Adds a new TestGump at the front of the top-level list (or as the parent's first child).
inline TestGump* AddTestGump(int32_t px, int32_t py, int32_t w, int32_t h, CGump* parent = nullptr,
                             uint16_t fill = 0x7fff, const char* tag = "test gump") {
    auto* g = new TestGump(px, py, w, h, fill, tag);
    CGumpManager::AddGump(g, parent, 1);
    return g;
}

// Makes the program's back buffer w x h with its ring starting at `offset`, filled with a
// pattern that has no zero pixel.
inline void MakeBackBuffer(int32_t w, int32_t h, int32_t offset) {
    BackBuffer& bb = TheBackBuffer();
    ASSERT_TRUE(bb.Create(w, h));
    bb.SetRingOffset(offset);
    for (int32_t i = 0; i < bb.PixelCount(); ++i) bb.Pixels()[i] = uint16_t(1 + (i * 7) % 1000);
}

// The back buffer's storage as it stands, and one window pixel.
inline std::vector<uint16_t> BackBufferStorage() {
    BackBuffer& bb = TheBackBuffer();
    return std::vector<uint16_t>(bb.Pixels(), bb.Pixels() + bb.PixelCount());
}
inline uint16_t BackPixel(int32_t x, int32_t y) { return *TheBackBuffer().PixelAt(x, y); }

// The top-level list front to back.
inline std::vector<CGump*> TopLevel() {
    std::vector<CGump*> out;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) out.push_back(g);
    return out;
}

}  // namespace gumptest
