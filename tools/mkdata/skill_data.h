// The skills the synthetic install names, and the skill window's art (write_skills.cpp).
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "mkdata/graphics_encode.h"

namespace mkdata {

constexpr int32_t kSkillRecordCount = 52;
struct SkillRecord {
    uint8_t usable;
    const char* name;
};
// The 52 records of "skills.mul", in skill order.
const SkillRecord* SkillRecords();
bool WriteSkills(const std::string& folder);
// Gump art of the skill window, the icons and the target bars; ids another writer made win.
void AddSkillGumpPictures(std::map<int32_t, Picture>& g);

}  // namespace mkdata
