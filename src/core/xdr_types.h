// The typed values of the automation interface: one holder per client type that crosses the
// interface. A stub pops each argument into one of these (CXDRBuffer::PopObject) and may push
// a result from one (CXDRBuffer::PushObject).
//
// Argument kinds (the word before each argument): 0 an integer word, 1 a text, 2 raw bytes.
// Every holder but the text reads kind 0 as one big-endian word into its first four bytes
// (a 1- or 2-byte value keeps the low-order part) and kind 2 as its own size in raw bytes plus
// the padding to four. Kind 1 for a non-text and unknown kinds are refused with a report: the
// buffer is marked short and the stub refuses the request.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/xdr_buffer.h"

enum HiveArgKind : int32_t { kHiveArgInteger = 0, kHiveArgText = 1, kHiveArgBytes = 2 };

// Texts sent to the client are refused beyond this length.
constexpr uint32_t kHiveMaxTextLength = 64 * 1024;

class XDRType {
public:
    virtual ~XDRType() = default;
    // Reads one value of `kind` from the front of the buffer into the storage.
    virtual void Set(CXDRBuffer* buffer, int32_t kind) = 0;
    // The size of the held value in bytes (1, 2, 4, 6 or 16).
    virtual int32_t Size() const = 0;
    // The address of the storage.
    virtual const void* Value() const = 0;
};

// A map location: x, y, z (6 bytes).
struct HiveLocation {
    uint16_t x = 0, y = 0, z = 0;
};
static_assert(sizeof(HiveLocation) == 6);
// A rectangle: x, y, width, height (16 bytes).
struct HiveRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};
static_assert(sizeof(HiveRect) == 16);

// Reports a refused argument kind and marks the buffer short (shared by the holders).
void XDRRefuseKind(CXDRBuffer* buffer, int32_t kind, const char* what);

// The holder of a plain value.
template <class T>
class XDRValue final : public XDRType {
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 6 || sizeof(T) == 16);

public:
    XDRValue() = default;
    explicit XDRValue(const T& v) : value(v) {}

    void Set(CXDRBuffer* buffer, int32_t kind) override {
        if (kind == kHiveArgInteger) {
            int32_t word = 0;
            buffer->PopInt(&word);
            const uint32_t u = static_cast<uint32_t>(word);
            const uint8_t little[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                                       static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
            std::memcpy(static_cast<void*>(&value), little, sizeof(T) < 4 ? sizeof(T) : 4);
        } else if (kind == kHiveArgBytes) {
            buffer->Extract(static_cast<void*>(&value), sizeof(T));
            const uint32_t pad = (4 - sizeof(T) % 4) % 4;
            if (pad) buffer->Extract(nullptr, pad);
        } else {
            XDRRefuseKind(buffer, kind, "a number");
        }
    }
    int32_t Size() const override { return static_cast<int32_t>(sizeof(T)); }
    const void* Value() const override { return &value; }

    T value{};
};

// The text holder: a length word, the bytes and their padding (the kind is not looked at, as
// the text is the only thing it can read). It owns its text. The null text (-1) and texts
// longer than kHiveMaxTextLength are refused.
class XDRText final : public XDRType {
public:
    XDRText() = default;
    ~XDRText() override;
    XDRText(const XDRText&) = delete;
    XDRText& operator=(const XDRText&) = delete;

    void Set(CXDRBuffer* buffer, int32_t kind) override;
    int32_t Size() const override { return 4; }
    const void* Value() const override { return &text; }
    // The text's length in bytes (without the terminator).
    uint32_t length = 0;
    char* text = nullptr;
};

using XDRInt = XDRValue<int32_t>;
using XDRUint = XDRValue<uint32_t>;
using XDRByte = XDRValue<uint8_t>;
using XDRWord = XDRValue<uint16_t>;
using XDRLocation = XDRValue<HiveLocation>;
using XDRRect = XDRValue<HiveRect>;
