// The data behind the three character creation screens: the professions of "prof.txt", the
// values the screens gather for the creation request (`CharCreationValues`), the slider groups
// that keep stats and skills at their totals, the hair tables, the city table and the small
// rules (free slot, name length, city description blocks, case-blind search).
//
// Nothing here draws; the screens in creation_gumps.h use it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- professions -----------------------------------------------------------------------------

struct Profession {
    static constexpr size_t kTextBytes = 127;  // 128-byte fields with their terminator
    static constexpr size_t kMaxSkills = 16;   // more skill lines than this are ignored
    static constexpr size_t kMaxChildren = 32;

    std::string name;
    std::string trueName;
    uint32_t id = 0;
    uint32_t nameId = 0;
    uint32_t descId = 0;
    uint32_t buttonArt = 0;
    bool category = false;
    bool topLevel = false;
    uint16_t str = 0, dex = 0, intel = 0;
    struct Skill {
        uint16_t index = 0;  // 0xFFFF: a name no skill has
        uint16_t value = 0;
    };
    std::vector<Skill> skills;
    std::vector<std::string> children;
    int32_t parent = -1;  // index in the list, -1 none
};

// The skill index of a "prof.txt" skill name (case-blind), -1 for any other name.
int32_t ProfessionSkillIndex(std::string_view name);

struct ProfessionFileReport {
    std::vector<std::string> unknownSkills;  // each name once
    size_t ignoredLines = 0;
};

// Reads the text of a "prof.txt". The file comes from the install and is not trusted: only a
// line whose first word is "Begin" or "End" opens or closes a block (a name such as Legend
// ends nothing), every text is cut to its field, numbers are clamped to their fields and a
// profession with fewer than three skills gets empty entries (index 0xFFFF), which the
// screen's "Next" refuses.
std::vector<Profession> ParseProfessions(std::string_view text, ProfessionFileReport* report = nullptr);
// Sets the parent of every profession named in a category's child list (the first match).
void LinkProfessionParents(std::vector<Profession>& list);
// Finds a profession by name, case-blind; -1 none.
int32_t FindProfession(const std::vector<Profession>& list, std::string_view name);

// `LoadProfessions`: reads "prof.txt" through the file manager once; the list stays loaded.
const std::vector<Profession>& LoadProfessions();
std::vector<Profession>& ProfessionList();
// Forgets the loaded list (tests).
void UnloadProfessions();

// ---- the values of the creation request ------------------------------------------------------

struct CharCreationValuesT {
    uint32_t professionId = 0;
    uint8_t str = 60, dex = 10, intel = 10;
    uint8_t skillIndex[3] = {};
    uint8_t skillValue[3] = {};
    // Filled just before the request.
    uint8_t female = 0;
    uint16_t skinHue = 0, hairStyle = 0, hairHue = 0, facialHairStyle = 0, facialHairHue = 0;
    uint16_t shirtHue = 0, pantsHue = 0;
    uint8_t city = 0xFF;
};
CharCreationValuesT& CharCreationValues();

// ---- slider groups ---------------------------------------------------------------------------

// The values of a group of three sliders that always add up to a total.
struct SliderGroupValues {
    int32_t total = 0;
    int32_t minimum = 0, maximum = 0;
    int32_t values[3] = {};
};
// Slider `changed` took a new value: the other two give or take the difference, half each as
// far as their limits allow, and a shortfall left goes whole to the first that has room.
void BalanceSliders(SliderGroupValues& g, int32_t changed);

// ---- appearance ------------------------------------------------------------------------------

struct HairStyle {
    const char* name;
    uint16_t graphic;
    int32_t maleArt, femaleArt;  // 0: nothing drawn
};
inline constexpr int32_t kHairStyles = 11;
inline constexpr int32_t kMaleHairStyles = 10;  // the last style is for female characters only
extern const HairStyle HairStyleTable[kHairStyles];

struct FacialHairStyle {
    const char* name;
    uint16_t graphic;
    int32_t art;
};
inline constexpr int32_t kFacialHairStyles = 8;
extern const FacialHairStyle FacialHairTable[kFacialHairStyles];

// Position (0-based) of the first occurrence of the pattern in the text, comparing bytes after
// lower-casing; -1 when it does not occur. An empty pattern is found at 0.
int32_t FindSubstringNoCase(std::string_view pattern, std::string_view text);

// What "Next" of the appearance screen says about a name before the name check.
inline constexpr size_t kMinimumNameLength = 2;
inline constexpr const char* kNameTooShortText = "Your character name is too short.";
inline constexpr const char* kUnacceptableNameText = "Unacceptable name.";
// Null when the name may go on, else the text of the refusal.
const char* CheckCharacterName(const char* name);

// ---- cities ----------------------------------------------------------------------------------

struct MapCity {
    const char* name;
    int32_t labelX, labelY;
    int32_t markerX, markerY;
};
inline constexpr int32_t kMapCities = 9;
extern const MapCity MapCityTable[kMapCities];
// Cities 1 to 4 are the ones shown outside the advanced mode.
bool CityShown(int32_t city, bool advanced);

// City n's description out of the strings of a "citytext" section: block n + 1 of the blocks
// ended by ".END" (case-blind), its strings joined by a blank line. Empty when there is none.
std::u16string CityTextFromStrings(const std::vector<std::u16string>& strings, int32_t city);

// The starting city byte of the request: the city index the server listed at that position,
// 0xFF when it listed none there.
uint8_t StartingCityByte(int32_t selected);

// The lowest slot (0..4) that none of the listed characters holds; 0 without a list.
int32_t LowestFreeSlot(const std::vector<int32_t>& takenSlots);

// Texts of the creation screens.
inline constexpr const char* kThreeSkillsText = "You must have three unique skills chosen!";
inline constexpr const char* kCreatingCharacterText = "Creating character... ";
inline constexpr const char* kClickHereText = "Click here";
