// Arbitrary bytes as a skills message (0x3A) written into the skill table, or as a skill groups
// file. The first byte picks which; the rest is the message payload (its length goes in bytes
// 1-2) or the file. An accepted groups file must write back to bytes that read the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "net/status_messages.h"
#include "gumps/skill_table.h"

namespace {

void SkillsMessage(const uint8_t* data, size_t size) {
    std::vector<uint8_t> msg(3 + std::min<size_t>(size, 0xFFFF - 3));
    msg[0] = 0x3A;
    const uint16_t n = static_cast<uint16_t>(msg.size());
    std::memcpy(&msg[1], &n, 2);  // the handlers see the length in host order
    if (msg.size() > 3) std::memcpy(&msg[3], data, msg.size() - 3);
    StatusMsg::Skills s;
    if (!StatusMsg::DecodeSkills(msg.data(), s)) return;
    if (s.form == 0xFE) {
        std::vector<SkillTable::NameEntry> names;
        for (const StatusMsg::SkillName& name : s.names) names.push_back({name.usable, name.name});
        SkillTable::ReplaceNames(names);
        const SkillTable::Data& t = SkillTable::Get();
        if (t.count < 0 || t.count > SkillTable::kSkills) std::abort();
        for (const auto& name : t.name)
            if (strnlen(name, SkillTable::kNameBytes) >= size_t(SkillTable::kNameBytes)) std::abort();
        return;
    }
    for (const StatusMsg::SkillEntry& e : s.entries) {
        if (e.index < 0 || e.index >= SkillTable::kSkills) std::abort();
        SkillTable::SetSkill(e.index, e.value, e.base, e.lock, e.cap);
    }
}

void GroupsFile(const uint8_t* data, size_t size) {
    SkillGroups::Data d;
    std::string why;
    if (!SkillGroups::Parse(std::span<const uint8_t>(data, size), d, why)) return;
    if (d.count < 1 || d.count > SkillGroups::kMaxGroups) std::abort();
    for (int32_t g : d.groupOf)
        if (g < 0 || g >= d.count) std::abort();
    const std::vector<uint8_t> again = SkillGroups::Serialize(d);
    SkillGroups::Data back;
    if (!SkillGroups::Parse(again, back, why)) std::abort();
    if (SkillGroups::Serialize(back) != again) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1)
        GroupsFile(data + 1, size - 1);
    else
        SkillsMessage(data + 1, size - 1);
    return 0;
}
