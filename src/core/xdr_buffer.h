// CXDRBuffer: the byte buffer through which the automation interface exchanges values with the
// automation server, and the value store of an encoded-command value node.
//
// What the buffer writes follows XDR: 32-bit words big-endian; opaque data and text as a length
// word, the bytes and zero padding to the next multiple of four. Two departures belong to the
// format: a null text is the single word -1, and a typed value pushed as an object is its raw
// bytes as they lie in memory (little-endian for integers) with no length word.
//
// Reading takes bytes from the front. Requests come from outside the client, so every read is
// checked: a read of more bytes than the buffer holds takes whatever is left, fills the rest of
// the destination with zeros and marks the buffer short (`Short()`); a typed value that refuses
// what it was sent (a text for a number, an unknown kind, an over-long text) marks it the same
// way. The stub framework (hive_stub.h) answers a short request with a refusal.
#pragma once
#include <cstdint>

class XDRType;

class CXDRBuffer {
public:
    // A buffer holds nothing until its first bytes arrive, then starts this small and grows on
    // demand: a value node of an encoded command is usually one word, and a server message can
    // carry thousands of nodes.
    static constexpr uint32_t kInitialCapacity = 16;

    CXDRBuffer();
    CXDRBuffer(const CXDRBuffer& other);
    CXDRBuffer& operator=(const CXDRBuffer& other);
    // A moved-from buffer is empty; lists of value nodes move their buffers when they grow.
    CXDRBuffer(CXDRBuffer&& other) noexcept;
    CXDRBuffer& operator=(CXDRBuffer&& other) noexcept;
    virtual ~CXDRBuffer();

    // Adds `count` bytes at the end; no padding. The first allocation is at least
    // kInitialCapacity bytes; after that the capacity grows by quarters.
    void Append(const void* bytes, uint32_t count);
    // Takes `count` bytes from the front into `destination` (discards them when null) and
    // returns the new length. Fewer bytes held than asked: takes them all, zero-fills the rest
    // of the destination and marks the buffer short.
    int32_t Extract(void* destination, uint32_t count);

    int32_t GetLength() const { return length_; }
    const uint8_t* GetData() const { return data_; }
    uint32_t GetCapacity() const { return capacity_; }

    // A read ran past the end or a value was refused since construction or the last ClearShort.
    bool Short() const { return short_; }
    void MarkShort() { short_ = true; }
    void ClearShort() { short_ = false; }
    // Drops everything held (the capacity stays).
    void Clear() { length_ = 0; }
    // Shortens the held bytes to `length` (no-op when it holds no more than that).
    void Truncate(int32_t length);

    CXDRBuffer& PushInt(int32_t value);
    CXDRBuffer& PopInt(int32_t* value);
    // Null text: the word -1 only. Otherwise the length word, the bytes and the padding.
    CXDRBuffer& PushString(const char* text);
    CXDRBuffer& PushBytes(const void* bytes, int32_t count);
    // The value's raw bytes (no length word, no byte swapping) and the padding.
    CXDRBuffer& PushObject(XDRType* value);
    // Pops the kind word, then lets the value read itself for that kind.
    CXDRBuffer& PopObject(XDRType* value);

private:
    uint8_t* data_ = nullptr;
    int32_t length_ = 0;
    uint32_t capacity_ = 0;
    bool short_ = false;
};

// The buffer the macro export writes; it behaves exactly as its base.
class CXDRWriteBuffer : public CXDRBuffer {
public:
    CXDRWriteBuffer() = default;
    ~CXDRWriteBuffer() override = default;
};
