// Arbitrary payloads from the messenger service into the message store. The first byte chooses
// the reader (low two bits) and, for bodies, whether a list is parsed first (bit 2); the rest is
// the payload as UTF-16 little-endian units (an odd last byte is dropped), or, for the mail
// date, as 8-bit text:
//   0 the message list ("/s"), 1 a message body ("/r"), 2 the address book ("/b"),
//   3 the mail date.
// After each input the lists must be sorted and within their bounds; the store is emptied
// between inputs, so nothing of one input reaches the next.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "chat/gm_chat_socket.h"
#include "chat/message_store.h"

namespace {

std::u16string Units(const uint8_t* data, size_t size) {
    std::u16string out;
    out.reserve(size / 2);
    for (size_t k = 0; k + 1 < size; k += 2) out.push_back(char16_t(data[k] | (data[k + 1] << 8)));
    return out;
}

void CheckInvariants() {
    const auto messages = MessageStore::MessageHeaders();
    if (messages.size() > size_t(MessageStore::kMaxEntries)) std::abort();
    for (size_t i = 0; i + 1 < messages.size(); ++i) {
        const MessengerMessage& a = messages[i];
        const MessengerMessage& b = messages[i + 1];
        if (a.toName > b.toName || (a.toName == b.toName && a.dateKey > b.dateKey)) std::abort();
    }
    for (const MessengerMessage& m : messages)
        if (m.number <= 0 || m.toName.size() > 255 || m.subject.size() > 255 || m.dateText.size() > 255) std::abort();
    const auto addresses = MessageStore::Addresses();
    if (addresses.size() > size_t(MessageStore::kMaxEntries)) std::abort();
    for (size_t i = 0; i + 1 < addresses.size(); ++i)
        if (addresses[i].systemFlag < addresses[i + 1].systemFlag) std::abort();
    for (const AddressBookEntry& a : addresses)
        if (a.address.size() > 255 || a.name.size() > 255 || a.description.size() > 255) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool zoned = [] {
        setenv("TZ", "UTC0", 1);
        tzset();
        return true;
    }();
    (void)zoned;
    if (size == 0) return 0;
    const uint8_t selector = data[0];
    ++data;
    --size;
    SetGMChatSocket(new CGMSSock);
    switch (selector & 3) {
    case 0: MessageStore::ParseMessageList(Units(data, size)); break;
    case 1:
        if (selector & 4) MessageStore::ParseMessageList(u"1\r\nTo: <a> \"A\"\r\n2\r\nTo: <b> \"B\"\r\n");
        MessageStore::StoreMessageBody(Units(data, size));
        break;
    case 2: MessageStore::ParseAddressList(Units(data, size)); break;
    case 3: {
        const std::string text(reinterpret_cast<const char*>(data), size);
        std::tm t{};
        ParseMessageDate(&t, text.c_str());
        break;
    }
    }
    CheckInvariants();
    ResetGMChatModule();
    ResetMessageStoreModule();
    return 0;
}
