// The profession list comes from the install folder: any bytes must read into bounded
// professions whose parent links always end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "login/char_creation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ProfessionFileReport report;
    std::vector<Profession> list =
        ParseProfessions(std::string_view(reinterpret_cast<const char*>(data), size), &report);
    LinkProfessionParents(list);
    for (const Profession& p : list) {
        if (p.name.size() > Profession::kTextBytes || p.skills.size() > Profession::kMaxSkills) __builtin_trap();
        if (!p.category && (p.skills.size() < 3 || p.str < 10 || p.str > 60)) __builtin_trap();
        int32_t at = p.parent;
        for (size_t steps = 0; at >= 0; ++steps) {
            if (steps > list.size()) __builtin_trap();
            at = list[size_t(at)].parent;
        }
    }
    return 0;
}
