// The stubs of the session entries: raw messages to the game server and the message length
// table, the server list and the account login of the login screens, character creation,
// walking, casting, and the keyboard macro records.
//
// A message is built into, or sent from, a block that the automation server allocated
// (entry 13): the block must hold the whole message, so nothing is written or read past it.
// Macro and action records live in the macro list; a handle of one is served only while its
// address is still a record of the list as it stands.
#include <cstdint>
#include <cstring>
#include <string>

#include "automation/hive_stub.h"
#include "automation/hive_table.h"
#include "app/macro_playback.h"
#include "login/acct_login_gump.h"
#include "login/creation_gumps.h"
#include "gumps/login_lists.h"
#include "login/server_list_gump.h"
#include "net/client_builders.h"
#include "net/message_length_table.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "net/property_messages.h"
#include "world/movement.h"
#include "world/spell_table.h"

namespace {

// A block holding one whole client message from its first byte: the id names a row of the
// length table, and the message's length (the table's, or for a variable-length id its own
// length field) lies within the block.
struct WholeMessageArg {};
struct WholeMessage {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};

// A text argument with its length as received (it may hold zero bytes).
struct SizedTextArg {};
struct SizedText {
    char* text = nullptr;
    uint32_t length = 0;
};

// An index of the server list received at login.
struct ServerIndexArg {};

// Targets: a macro record, an action record of a macro.
struct MacroTarget {};
struct ActionTarget {};

bool MessageWithin(const uint8_t* data, uint32_t size, WholeMessage& out) {
    if (data == nullptr || size == 0) return false;
    const uint16_t word = GetMessageLength(data[0]);
    uint32_t length = word;
    if (word == kVariableLengthMark) {
        if (size < 3) return false;
        length = ReadHostWord(data + 1);
        if (length < 3) return false;
    }
    if (length == 0 || length > size) return false;
    out.data = data;
    out.length = length;
    return true;
}

Macro* LiveMacro(const void* address) {
    MacroList& list = Macros();
    for (Macro& m : list)
        if (&m == address) return &m;
    return nullptr;
}

MacroAction* LiveAction(const void* address) {
    for (Macro& m : Macros()) {
        for (int32_t i = 0; i < m.actionCount && i < kMaxMacroActions; ++i)
            if (&m.actions[static_cast<size_t>(i)] == address) return &m.actions[static_cast<size_t>(i)];
    }
    return nullptr;
}

}  // namespace

namespace hive_detail {

template <>
struct Arg<WholeMessageArg> {
    using Holder = XDRUint;
    using Param = WholeMessage;
    static bool Get(Holder& h, Param& out) {
        const uint32_t size = HiveBlocks::SizeOf(h.value);
        return MessageWithin(static_cast<const uint8_t*>(HiveBlocks::Find(h.value, size)), size, out);
    }
};

template <>
struct Arg<SizedTextArg> {
    using Holder = XDRText;
    using Param = SizedText;
    static bool Get(Holder& h, Param& out) {
        out.text = h.text;
        out.length = h.length;
        return out.text != nullptr;
    }
};

template <>
struct Arg<ServerIndexArg> {
    using Holder = XDRInt;
    using Param = size_t;
    static bool Get(Holder& h, Param& out) {
        if (h.value < 0 || static_cast<size_t>(h.value) >= ServerList().entries.size()) return false;
        out = static_cast<size_t>(h.value);
        return true;
    }
};

template <>
struct TargetRule<MacroTarget> {
    struct Resolved {
        Macro* object = nullptr;
    };
    static bool Get(uint32_t handle, Resolved& r) {
        r.object = handle ? LiveMacro(HiveHandles::Resolve(handle, HiveHandleKind::Macro)) : nullptr;
        return r.object != nullptr;
    }
};

template <>
struct TargetRule<ActionTarget> {
    struct Resolved {
        MacroAction* object = nullptr;
    };
    static bool Get(uint32_t handle, Resolved& r) {
        r.object = handle ? LiveAction(HiveHandles::Resolve(handle, HiveHandleKind::Action)) : nullptr;
        return r.object != nullptr;
    }
};

}  // namespace hive_detail

namespace {

constexpr const char* kShardOutOfRange = "shard number out of range";

// Overwrites a secret once it has been handed on, so no copy outlives the request.
void Wipe(char* text, uint32_t length) {
    volatile char* p = text;
    for (uint32_t i = 0; i < length; ++i) p[i] = 0;
}

// Copies a built message into the block; refused when the block is too small for it.
HiveOutcome StoreMessage(const PacketBuffer& msg, const HiveBlock& block) {
    if (msg.overflowed() || msg.length() > block.size) return HiveOutcome::Refused;
    std::memcpy(block.data, msg.data(), msg.length());
    return HiveOutcome::Done;
}

uint32_t MacroHandle(const Macro* m) { return HiveHandles::Of(m, HiveHandleKind::Macro); }

void FillNetworkRows(HiveStub* rows) {
    rows[55] = [](CXDRBuffer* b) {
        HiveVoid<HiveGlobal, WholeMessageArg>(b, [](WholeMessage m) {
            PacketBuffer msg;
            PacketBegin(msg, m.data[0]);
            const uint32_t header = PacketHeaderSize(m.data[0]);
            PacketWriteBytes(msg, m.data + header, m.length - header);
            SendPacket(msg);
        });
    };
    rows[56] = [](CXDRBuffer* b) {
        HiveCall<HiveTextResult, HiveGlobal, int32_t>(b, [](int32_t index) {
            const auto& entries = ServerList().entries;
            if (index < 0 || static_cast<size_t>(index) >= entries.size()) return HiveTextResult(kShardOutOfRange);
            return HiveTextResult(entries[static_cast<size_t>(index)].name);
        });
    };
    rows[112] = [](CXDRBuffer* b) {
        HiveCall<int32_t, HiveGlobal, uint8_t>(b,
                                               [](uint8_t id) { return static_cast<int32_t>(GetMessageLength(id)); });
    };
    rows[113] = [](CXDRBuffer* b) { HiveCall<uint32_t>(b, [] { return static_cast<uint32_t>(GetMessageIdCount()); }); };
    rows[114] = [](CXDRBuffer* b) {
        HiveVoid<HiveGlobal, HiveBlockArg<0>, uint8_t, uint8_t, uint8_t, uint8_t>(
            b, [](HiveBlock block, uint8_t war, uint8_t b2, uint8_t b3, uint8_t b4) {
                PacketBuffer msg;
                BuildWarMode(msg, war, b2, b3, b4);
                return StoreMessage(msg, block);
            });
    };
    // One (type, value) pair, and the list always ends after it. The value is a number, so
    // only a number pair (type 0) or none (type -1) can be built from it; a text or triple
    // type would need a value the request cannot carry.
    rows[115] = [](CXDRBuffer* b) {
        HiveVoid<HiveGlobal, HiveBlockArg<0>, uint32_t, uint16_t, int32_t, int32_t>(
            b, [](HiveBlock block, uint32_t serial, uint16_t command, int32_t type, int32_t value) {
                if (type == 2 || type == 3) return HiveOutcome::Refused;
                PacketBuffer msg;
                if (type == 0)
                    BuildEncodedCommand(msg, serial, command, {EncodedArg::Integer(static_cast<uint32_t>(value))});
                else
                    BuildEncodedCommand(msg, serial, command, {});
                return StoreMessage(msg, block);
            });
    };
    // The text goes as its first `length` bytes; a length beyond the text is refused.
    rows[130] = [](CXDRBuffer* b) {
        HiveVoid<HiveGlobal, int32_t, int32_t, SizedTextArg, int32_t>(
            b, [](int32_t serial, int32_t command, SizedText text, int32_t length) {
                if (length < 0 || static_cast<uint32_t>(length) > text.length) return HiveOutcome::Refused;
                PacketBuffer msg;
                BuildEncodedCommandRaw(msg, static_cast<uint32_t>(serial), static_cast<uint16_t>(command),
                                       reinterpret_cast<const uint8_t*>(text.text), static_cast<size_t>(length));
                if (msg.overflowed()) return HiveOutcome::Refused;
                SendPacket(msg);
                return HiveOutcome::Done;
            });
    };
}

void FillLoginRows(HiveStub* rows) {
    rows[116] = [](CXDRBuffer* b) {
        HiveVoid<HiveGumpRef<CServerListGump>, int32_t, const char*>(
            b, [](CServerListGump& g, int32_t id, const char*) { g.SelectServer(static_cast<uint16_t>(id)); });
    };
    rows[117] = [](CXDRBuffer* b) {
        HiveCall<int32_t, HiveGumpRef<CServerListGump>, ServerIndexArg>(
            b, [](CServerListGump&, size_t index) { return static_cast<int32_t>(ServerList().entries[index].id); });
    };
    // The password is handed to the login panel's field and then wiped from the request's
    // copy; nothing here reports either text.
    rows[119] = [](CXDRBuffer* b) {
        HiveVoid<HiveGumpRef<CAcctLoginGump>, const char*, SizedTextArg>(
            b, [](CAcctLoginGump& g, const char* account, SizedText password) {
                g.SetCredentials(account, password.text);
                Wipe(password.text, password.length);
            });
    };
    rows[97] = [](CXDRBuffer* b) {
        HiveVoid<HiveGumpRef<CCaldMapGump>>(b, [](CCaldMapGump& g) { CreateCharacter(&g); });
    };
}

void FillActionRows(HiveStub* rows) {
    rows[145] = [](CXDRBuffer* b) {
        HiveVoid<HiveGlobal, int32_t, int32_t>(b, [](int32_t direction, int32_t run) {
            Movement::RequestStep(direction, static_cast<Movement::RunMode>(run), Movement::StepKind::MayMove);
        });
    };
    rows[150] = [](CXDRBuffer* b) {
        HiveVoid<HiveGlobal, int32_t, int32_t>(
            b, [](int32_t spell, int32_t book) { CastSpell(spell, static_cast<uint32_t>(book), 0); });
    };
    // The export posts its event before the stub returns, with the reply already in place.
    rows[144] = [](CXDRBuffer* b) { HiveVoid(b, [] { ExportMacros(); }); };
}

void FillMacroRows(HiveStub* rows) {
    rows[136] = [](CXDRBuffer* b) { HiveProperty<int32_t, MacroTarget>(b, [](Macro& m) { return m.virtualKey; }); };
    rows[137] = [](CXDRBuffer* b) { HiveProperty<int32_t, MacroTarget>(b, [](Macro& m) { return m.keyData; }); };
    // The modifiers in the order the macro file writes them.
    rows[138] = [](CXDRBuffer* b) { HiveProperty<int32_t, MacroTarget>(b, [](Macro& m) { return m.ctrl; }); };
    rows[139] = [](CXDRBuffer* b) { HiveProperty<int32_t, MacroTarget>(b, [](Macro& m) { return m.alt; }); };
    rows[140] = [](CXDRBuffer* b) { HiveProperty<int32_t, MacroTarget>(b, [](Macro& m) { return m.shift; }); };
    rows[141] = [](CXDRBuffer* b) { HiveProperty<int32_t, MacroTarget>(b, [](Macro& m) { return m.actionCount; }); };
    rows[142] = [](CXDRBuffer* b) {
        HiveProperty<uint32_t, MacroTarget>(b, [](Macro& m) {
            return m.actionCount > 0 ? HiveHandles::Of(&m.actions[0], HiveHandleKind::Action) : 0u;
        });
    };
    rows[143] = [](CXDRBuffer* b) {
        HiveProperty<uint32_t, MacroTarget>(b, [](Macro& m) {
            MacroList& list = Macros();
            const size_t next = static_cast<size_t>(&m - list.data()) + 1;
            return next < list.size() ? MacroHandle(&list[next]) : 0u;
        });
    };
    rows[131] = [](CXDRBuffer* b) { HiveProperty<int32_t, ActionTarget>(b, [](MacroAction& a) { return a.code; }); };
    rows[132] = [](CXDRBuffer* b) { HiveProperty<int32_t, ActionTarget>(b, [](MacroAction& a) { return a.number; }); };
    // UTF-16 with its terminator, as raw bytes (no 8-bit text form).
    rows[133] = [](CXDRBuffer* b) {
        HiveProperty<HiveTextResult, ActionTarget>(b, [](MacroAction& a) {
            return HiveTextResult::Bytes(a.text.c_str(), static_cast<uint32_t>((a.text.size() + 1) * sizeof(char16_t)));
        });
    };
    rows[134] = [](CXDRBuffer* b) { HiveProperty<int32_t, ActionTarget>(b, [](MacroAction& a) { return a.extra1; }); };
    rows[135] = [](CXDRBuffer* b) { HiveProperty<int32_t, ActionTarget>(b, [](MacroAction& a) { return a.extra2; }); };
}

}  // namespace

void FillHiveSessionStubs(HiveStub* rows) {
    FillNetworkRows(rows);
    FillLoginRows(rows);
    FillActionRows(rows);
    FillMacroRows(rows);
}
