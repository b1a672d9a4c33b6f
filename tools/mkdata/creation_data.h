// The files the character creation screens read: the profession list "prof.txt", the
// language sections "professn" (the advanced choice's caption) and "citytext" (the starting
// cities' descriptions), the texts the professions name and the screens' gump art.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mkdata/graphics_encode.h"
#include "mkdata/write_language.h"

namespace mkdata {

// The professions of the synthetic install: Warrior (stats 45/25/10, Tactics 50, Swordsmanship
// 30, Healing 20), Mage, and the category Crafters holding Smith and Tailor.
inline constexpr int32_t kProfessionNameBase = 1075100;  // + 2 * id: name, + 2 * id + 1: description
std::string ProfessionFileText();
bool WriteProfessionFile(const std::string& folder);
std::vector<LanguageSectionData> CreationSections();
void AddCreationClilocs(std::vector<ClilocRow>& rows);
void AddCreationGumpPictures(std::map<int32_t, Picture>& pictures);

}  // namespace mkdata
