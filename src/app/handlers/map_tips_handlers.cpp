#include "app/handlers/map_tips_handlers.h"
#include "net/dropped_message.h"

#include <cstdio>
#include <memory>

#include "core/byte_reader.h"
#include "gumps/text_manager.h"
#include "core/config.h"
#include "core/memory_manager.h"
#include "core/qx_report.h"
#include "gumps/course_gump.h"
#include "windows/desktop_layout.h"
#include "gumps/gump_manager.h"
#include "gumps/tips_gump.h"
#include "gumps/window_handles.h"
#include "net/message_length_table.h"
#include "net/packet_buffer.h"
#include "net/packet_manager.h"
#include "net/world_calls.h"
#include "platform/window.h"
#include "world/objects.h"

namespace MapTipsMsg {

bool DecodeTips(const uint8_t* msg, Tips& out) {
    ByteReader r = PacketPayload(msg);
    out.kind = r.readU8();
    out.number = r.readU32BE();
    const uint16_t n = r.readU16BE();
    if (!r.ok() || n > r.remaining()) return false;
    out.text.assign(reinterpret_cast<const char*>(r.rest().data()), n);
    return true;
}

bool DecodeCourseMap(const uint8_t* msg, CourseMap& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    out.art = r.readU16BE();
    out.x1 = r.readU16BE();
    out.y1 = r.readU16BE();
    out.x2 = r.readU16BE();
    out.y2 = r.readU16BE();
    out.width = r.readU16BE();
    out.height = r.readU16BE();
    return r.ok();
}

bool DecodeMapPins(const uint8_t* msg, MapPins& out) {
    ByteReader r = PacketPayload(msg);
    out.serial = r.readU32BE();
    out.action = r.readU8();
    out.pin = r.readU8();
    out.x = r.readU16BE();
    out.y = r.readU16BE();
    return r.ok();
}

}  // namespace MapTipsMsg

void HandleTips(const uint8_t* msg) {
    MapTipsMsg::Tips m;
    if (!MapTipsMsg::DecodeTips(msg, m)) {
        ReportDroppedMessage("HandleTips", msg);
        return;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%d", static_cast<int32_t>(m.number));
    if (m.kind == 1) {
        Config().currentVer = static_cast<int32_t>(m.number);
        saveConfigDirective(DirectiveId::CurrentVer, number);
        return;
    }
    // A text that wraps into more lines than the window keeps loses the excess lines. Not
    // cleared: the split writes every byte of the lines it gives, and only those are read.
    auto lines = std::make_unique_for_overwrite<char[][CTipsGump::kLineBytes]>(CTipsGump::kMaxLines);
    const int32_t count = SplitTipText(m.text.data(), m.text.size(), 214, lines.get(), CTipsGump::kMaxLines);
    // The tip asked for by an open tip window's arrows shows in that window.
    CTipsGump* open = m.kind == 0 ? CTipsGump::OpenTip() : nullptr;
    if (open != nullptr) {
        open->ShowLines(count, lines.get());
    } else {
        // With the default desktop and a client area of at least 800 x 600 a tip opens beside
        // the game area; where it does not fit there, it opens inside.
        const qxp::WindowSize client = qxp::ClientSize();
        const bool beside = DesktopLayout::Get().defaultDesktop && client.width >= 800 && client.height >= 600;
        auto* tips = new CTipsGump(beside ? 450 : 200, beside ? 500 : 100, count, lines.get(), m.kind == 0);
        if (beside) tips->PlaceAtGameAreaEdge();
        tips->KeepInsideGameArea();
        CGumpManager::AddGump(tips, nullptr, 1);
    }
    if (m.kind == 0) {
        Config().lastTip = static_cast<int32_t>(m.number);
        saveConfigDirective(DirectiveId::LastTip, number);
    }
}

void HandleCourseMap(const uint8_t* msg) {
    MapTipsMsg::CourseMap m;
    if (!MapTipsMsg::DecodeCourseMap(msg, m)) {
        ReportDroppedMessage("HandleCourseMap", msg);
        return;
    }
    CObj* o = WorldCalls::FindObject(m.serial);
    if (o == nullptr || !o->IsDynamic() || !static_cast<CDynamicObj*>(o)->IsMap() || m.art < CCourseGump::kOverviewArt)
        return;
    auto* map = static_cast<CMapObj*>(o);
    // One window per map: a second answer replaces the first.
    if (CGump* old = WindowHandles::Find(map->mapGump)) delete old;
    auto* gump = new CCourseGump(0, 0, m.art, map, m.x1, m.y1, m.x2, m.y2, m.width, m.height);
    CGumpManager::AddGump(gump, nullptr, 1);
}

void HandleMapPins(const uint8_t* msg) {
    MapTipsMsg::MapPins m;
    if (!MapTipsMsg::DecodeMapPins(msg, m)) {
        ReportDroppedMessage("HandleMapPins", msg);
        return;
    }
    CObj* o = WorldCalls::FindObject(m.serial);
    if (o == nullptr || !o->IsDynamic() || !static_cast<CDynamicObj*>(o)->IsMap()) return;
    auto* map = static_cast<CMapObj*>(o);
    auto* course = WindowHandles::FindAs<CCourseGump>(map->mapGump);
    if (course == nullptr) return;
    // The wire carries map-area coordinates; the window keeps its own.
    const int32_t x = int32_t(m.x) + CCourseGump::kMapLeft, y = int32_t(m.y) + CCourseGump::kMapTop;
    switch (m.action) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: course->ApplyServerEdit(m.action, m.pin, x, y); return;
    case 7: course->SetEditMode(m.pin == 1); return;
    case 8: TextManager::SystemMessage(0, 3, "Request to edit denied."); return;
    default: return;
    }
}

void RegisterMapTipsHandlers() {
    PacketManager::RegisterHandler(0xA6, &HandleTips, "HandleTips");
    PacketManager::RegisterHandler(0x90, &HandleCourseMap, "HandleCourseMap");
    PacketManager::RegisterHandler(0x56, &HandleMapPins, "HandleMapPins");
}
