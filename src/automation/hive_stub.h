// The one way an operation stub is written. A stub serves one request from the automation
// server: it reads the request from the front of the buffer and leaves exactly its reply.
//
// Request (big-endian words): mode (0 word, 1 text, 2 raw bytes); L when the mode is 2; the
// target handle (0 for an operation on the client as a whole); then each argument as a kind
// word and its value (xdr_types.h).
// Reply: 1, 1, status (0 done, 1 refused); for an operation with a result and status 0, the
// mode as received and the result by mode:
//   mode 0      the result widened to a word (a location: x + 65536 * y; a rectangle: x;
//               a text: the handle of the client's copy of it);
//   mode 1      the text (PushString); only text results;
//   mode 2, L   L bytes of the text or block the result names, only when it holds L bytes:
//               property form: PushBytes (L, bytes, padding); call form: L then PushBytes;
//   mode 2, 0   the raw bytes of the result: property form: the bytes and padding; call form:
//               the result's size, then the bytes and padding;
//   other modes nothing more (the operation is still performed).
// Refused (1, 1, 1, nothing performed): a request too short for its operation or with a
// refused argument (see xdr_types.h); a target that is not 0 for a global operation, or that
// is 0, stale or of another kind for an object operation; a handle argument that names no live
// object of its kind; a block argument smaller than the operation needs; mode 1 for a result
// that is not a text; mode 2 with L for a result that is neither a text nor a block, or whose
// text or block holds fewer than L bytes. Bytes a request carries beyond its arguments are
// dropped, so the buffer holds only the reply.
//
// Forms: HiveProperty (a read of a global or a field), HiveCall (a call with a result),
// HiveVoid (a call without one). Template arguments: the result type (not for HiveVoid), the
// target (HiveGlobal or a HiveRef), then the argument types in request order. The function
// gets the target as a reference (object operations only), then one value per argument:
// int32_t, uint32_t, uint8_t, uint16_t, HiveLocation, HiveRect, const char* (never null),
// T* for HiveRef<T, ...> (never null), T* for HiveOptRef (null for 0), HiveBlock for
// HiveBlockArg<N>.
//
// Example 1, the serial of a world object (entry 45):
//   rows[45] = [](CXDRBuffer* b) {
//       HiveProperty<uint32_t, HiveObj<>>(b, [](CObj& o) { return o.serial; });
//   };
// Example 2, a global call taking a serial and returning a handle (entry 64):
//   rows[64] = [](CXDRBuffer* b) {
//       HiveCall<uint32_t, HiveGlobal, uint32_t>(b, [](uint32_t serial) {
//           return HiveHandleOf(CObjectManager::FindObject(serial));
//       });
//   };
// A void call on a gump with two integers:
//   HiveVoid<HiveGumpRef<>, int32_t, int32_t>(b, [](CGump& g, int32_t x, int32_t y) { ... });
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "automation/hive_blocks.h"
#include "core/hive_handles.h"
#include "core/xdr_buffer.h"
#include "core/xdr_types.h"

class CObj;
class CGump;
class GenericGumpElement;

enum HiveResultMode : int32_t { kHiveModeWord = 0, kHiveModeText = 1, kHiveModeBytes = 2 };
enum HiveStatus : int32_t { kHiveDone = 0, kHiveRefused = 1 };
// What a void operation may return when it checks its arguments against each other (a block
// against the message built into it, a length against its text): Refused means it did nothing,
// and the reply is 1, 1, 1.
enum class HiveOutcome { Done, Refused };

// The typed handles of the common kinds (register through these so addresses agree with the
// destructors' Forget).
inline uint32_t HiveHandleOf(const CObj* o) { return HiveHandles::Of(o, HiveHandleKind::Object); }
inline uint32_t HiveHandleOf(const CGump* g) { return HiveHandles::Of(g, HiveHandleKind::Gump); }
inline uint32_t HiveHandleOf(const GenericGumpElement* e) { return HiveHandles::Of(e, HiveHandleKind::Element); }

// Targets and handle arguments.
struct HiveGlobal {};
// A live object of kind K, registered as a Base*, that is (dynamic_cast) a T.
template <class T, HiveHandleKind K, class Base = T>
struct HiveRef {};
// The same, or null for the handle 0.
template <class T, HiveHandleKind K, class Base = T>
struct HiveOptRef {};
template <class T = CObj>
using HiveObj = HiveRef<T, HiveHandleKind::Object, CObj>;
template <class T = CObj>
using HiveOptObj = HiveOptRef<T, HiveHandleKind::Object, CObj>;
template <class T = CGump>
using HiveGumpRef = HiveRef<T, HiveHandleKind::Gump, CGump>;
template <class T = CGump>
using HiveOptGump = HiveOptRef<T, HiveHandleKind::Gump, CGump>;
template <class T = GenericGumpElement>
using HiveElementRef = HiveRef<T, HiveHandleKind::Element, GenericGumpElement>;

// A block from entry 13 holding at least N bytes.
template <uint32_t N>
struct HiveBlockArg {};
struct HiveBlock {
    uint32_t handle = 0;
    uint8_t* data = nullptr;
    uint32_t size = 0;
};

// Results besides the plain values (int32_t, uint32_t for numbers and handles, uint8_t,
// uint16_t, HiveLocation, HiveRect).
// A text: the client copies it; the copy lives until the next text result.
struct HiveTextResult {
    HiveTextResult(const char* t) : isNull(t == nullptr), text(t ? t : "") {}  // NOLINT: implicit
    HiveTextResult(std::string t) : text(std::move(t)) {}                      // NOLINT: implicit
    // Raw text bytes (for example UTF-16 with its terminator): modes 0 and 2 only.
    static HiveTextResult Bytes(const void* data, uint32_t size) {
        HiveTextResult r(std::string(static_cast<const char*>(data), size));
        r.bytesOnly = true;
        return r;
    }
    bool isNull = false;
    bool bytesOnly = false;
    std::string text;
};
// A block from HiveBlocks (entry 13). A block result the reply refuses is freed.
struct HiveBlockResult {
    uint32_t handle = 0;
};

namespace hive_detail {

// Runs the request header: mode, L, target word. Clears the short mark first.
struct Header {
    int32_t mode = 0;
    uint32_t length = 0;
    uint32_t target = 0;
};
Header ReadHeader(CXDRBuffer* b);
// Answers 1, 1, 1 on an emptied buffer.
void Refuse(CXDRBuffer* b);
// Drops what the request carried beyond its arguments.
void DropRest(CXDRBuffer* b);
// Keeps a text result's copy and gives its handle.
const std::string& KeepText(const HiveTextResult& r, uint32_t* handle);

template <class A>
struct Arg;
template <class V>
struct PlainArg {
    using Holder = XDRValue<V>;
    using Param = V;
    static bool Get(Holder& h, Param& out) {
        out = h.value;
        return true;
    }
};
template <>
struct Arg<int32_t> : PlainArg<int32_t> {};
template <>
struct Arg<uint32_t> : PlainArg<uint32_t> {};
template <>
struct Arg<uint8_t> : PlainArg<uint8_t> {};
template <>
struct Arg<uint16_t> : PlainArg<uint16_t> {};
template <>
struct Arg<HiveLocation> : PlainArg<HiveLocation> {};
template <>
struct Arg<HiveRect> : PlainArg<HiveRect> {};
template <>
struct Arg<const char*> {
    using Holder = XDRText;
    using Param = const char*;
    static bool Get(Holder& h, Param& out) {
        out = h.text;
        return out != nullptr;
    }
};
template <class T, HiveHandleKind K, class Base>
T* ResolveAs(uint32_t handle) {
    Base* base = HiveHandles::As<Base>(handle, K);
    if constexpr (std::is_same_v<T, Base>) {
        return base;
    } else {
        return base ? dynamic_cast<T*>(base) : nullptr;
    }
}
template <class T, HiveHandleKind K, class Base>
struct Arg<HiveRef<T, K, Base>> {
    using Holder = XDRUint;
    using Param = T*;
    static bool Get(Holder& h, Param& out) {
        out = ResolveAs<T, K, Base>(h.value);
        return out != nullptr;
    }
};
template <class T, HiveHandleKind K, class Base>
struct Arg<HiveOptRef<T, K, Base>> {
    using Holder = XDRUint;
    using Param = T*;
    static bool Get(Holder& h, Param& out) {
        out = h.value ? ResolveAs<T, K, Base>(h.value) : nullptr;
        return h.value == 0 || out != nullptr;
    }
};
template <uint32_t N>
struct Arg<HiveBlockArg<N>> {
    using Holder = XDRUint;
    using Param = HiveBlock;
    static bool Get(Holder& h, Param& out) {
        out.handle = h.value;
        out.data = static_cast<uint8_t*>(HiveBlocks::Find(h.value, N));
        out.size = out.data ? HiveBlocks::SizeOf(h.value) : 0;
        return out.data != nullptr;
    }
};

// Targets.
template <class Target>
struct TargetRule;
template <>
struct TargetRule<HiveGlobal> {
    struct Resolved {};
    static bool Get(uint32_t handle, Resolved&) { return handle == 0; }
};
template <class T, HiveHandleKind K, class Base>
struct TargetRule<HiveRef<T, K, Base>> {
    struct Resolved {
        T* object = nullptr;
    };
    static bool Get(uint32_t handle, Resolved& r) {
        r.object = handle ? ResolveAs<T, K, Base>(handle) : nullptr;
        return r.object != nullptr;
    }
};

// Results.
template <class R>
struct ResultTraits {
    static constexpr bool kText = false;
    static constexpr bool kBlock = false;
    static uint32_t Word(const R& v) {
        if constexpr (std::is_same_v<R, HiveLocation>) {
            return static_cast<uint32_t>(v.x) + 65536u * v.y;
        } else if constexpr (std::is_same_v<R, HiveRect>) {
            return static_cast<uint32_t>(v.x);
        } else {
            static_assert(std::is_integral_v<R>);
            return static_cast<uint32_t>(static_cast<std::make_unsigned_t<R>>(v));
        }
    }
};
template <>
struct ResultTraits<HiveTextResult> {
    static constexpr bool kText = true;
    static constexpr bool kBlock = false;
};
template <>
struct ResultTraits<HiveBlockResult> {
    static constexpr bool kText = false;
    static constexpr bool kBlock = true;
};

// Raw bytes of a value (mode 2, L = 0): the call form puts the size first.
template <bool kCall, class V>
void PushRaw(CXDRBuffer* b, const V& v) {
    XDRValue<V> holder(v);
    if constexpr (kCall) b->PushInt(holder.Size());
    b->PushObject(&holder);
}
// L bytes of memory (mode 2, L): the call form puts L first as well.
template <bool kCall>
void PushMemory(CXDRBuffer* b, const void* data, uint32_t length) {
    if constexpr (kCall) b->PushInt(static_cast<int32_t>(length));
    b->PushBytes(data, static_cast<int32_t>(length));
}

// Appends the result by mode; false when the result cannot be given in that mode (the
// caller then takes the reply back and refuses).
template <bool kCall, class R>
bool PushResult(CXDRBuffer* b, const Header& h, const R& r) {
    if constexpr (std::is_same_v<R, HiveTextResult>) {
        uint32_t handle = 0;
        const std::string& kept = KeepText(r, &handle);
        switch (h.mode) {
        case kHiveModeWord: b->PushInt(static_cast<int32_t>(handle)); return true;
        case kHiveModeText:
            if (r.bytesOnly) return false;
            b->PushString(r.isNull ? nullptr : kept.c_str());
            return true;
        case kHiveModeBytes:
            if (h.length == 0) {
                PushRaw<kCall>(b, handle);
                return true;
            }
            // The copy holds its bytes and a terminator.
            if (r.isNull || h.length > kept.size() + 1) return false;
            PushMemory<kCall>(b, kept.c_str(), h.length);
            return true;
        default: return true;
        }
    } else if constexpr (std::is_same_v<R, HiveBlockResult>) {
        switch (h.mode) {
        case kHiveModeWord: b->PushInt(static_cast<int32_t>(r.handle)); return true;
        case kHiveModeText: return false;
        case kHiveModeBytes: {
            if (h.length == 0) {
                PushRaw<kCall>(b, r.handle);
                return true;
            }
            const void* data = HiveBlocks::Find(r.handle, h.length);
            if (!data) return false;
            PushMemory<kCall>(b, data, h.length);
            return true;
        }
        default: return true;
        }
    } else {
        switch (h.mode) {
        case kHiveModeWord: b->PushInt(static_cast<int32_t>(ResultTraits<R>::Word(r))); return true;
        case kHiveModeBytes:
            if (h.length != 0) return false;
            PushRaw<kCall>(b, r);
            return true;
        case kHiveModeText: return false;
        default: return true;
        }
    }
}

// Whether a mode may be asked of a result type before the operation runs.
template <class R>
bool ModeAllowed(const Header& h) {
    if (h.mode == kHiveModeText) return ResultTraits<R>::kText;
    if (h.mode == kHiveModeBytes && h.length != 0) return ResultTraits<R>::kText || ResultTraits<R>::kBlock;
    return true;
}

enum class Form { Property, Call, Void };

template <Form F, class R, class Target, class... A, class Fn>
void Serve(CXDRBuffer* b, Fn&& fn) {
    const Header h = ReadHeader(b);
    std::tuple<typename Arg<A>::Holder...> holders;
    std::apply([b](auto&... each) { (b->PopObject(&each), ...); }, holders);
    if (b->Short()) {
        Refuse(b);
        return;
    }
    DropRest(b);
    b->PushInt(1).PushInt(1);

    typename TargetRule<Target>::Resolved target;
    std::tuple<typename Arg<A>::Param...> params;
    const bool ok = TargetRule<Target>::Get(h.target, target)&& [&]<size_t... I>(std::index_sequence<I...>) {
        return (Arg<A>::Get(std::get<I>(holders), std::get<I>(params)) && ...);
    }
    (std::index_sequence_for<A...>{});
    if (!ok) {
        b->PushInt(kHiveRefused);
        return;
    }
    auto invoke = [&]() -> decltype(auto) {
        if constexpr (std::is_same_v<Target, HiveGlobal>) {
            return std::apply(fn, params);
        } else {
            return std::apply([&](auto&... p) -> decltype(auto) { return fn(*target.object, p...); }, params);
        }
    };
    if constexpr (F == Form::Void) {
        const int32_t statusAt = b->GetLength();
        b->PushInt(kHiveDone);
        if constexpr (std::is_same_v<decltype(invoke()), HiveOutcome>) {
            if (invoke() == HiveOutcome::Refused) {
                b->Truncate(statusAt);
                b->PushInt(kHiveRefused);
            }
        } else {
            invoke();
        }
    } else {
        if (!ModeAllowed<R>(h)) {
            b->PushInt(kHiveRefused);
            return;
        }
        const int32_t statusAt = b->GetLength();
        b->PushInt(kHiveDone).PushInt(h.mode);
        const R result = invoke();
        if (!PushResult<F == Form::Call>(b, h, result)) {
            b->Truncate(statusAt);
            b->PushInt(kHiveRefused);
            if constexpr (std::is_same_v<R, HiveBlockResult>) HiveBlocks::Free(result.handle);
        }
    }
}

}  // namespace hive_detail

template <class R, class Target = HiveGlobal, class... A, class Fn>
void HiveProperty(CXDRBuffer* b, Fn&& fn) {
    hive_detail::Serve<hive_detail::Form::Property, R, Target, A...>(b, std::forward<Fn>(fn));
}
template <class R, class Target = HiveGlobal, class... A, class Fn>
void HiveCall(CXDRBuffer* b, Fn&& fn) {
    hive_detail::Serve<hive_detail::Form::Call, R, Target, A...>(b, std::forward<Fn>(fn));
}
template <class Target = HiveGlobal, class... A, class Fn>
void HiveVoid(CXDRBuffer* b, Fn&& fn) {
    hive_detail::Serve<hive_detail::Form::Void, void, Target, A...>(b, std::forward<Fn>(fn));
}
