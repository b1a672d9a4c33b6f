// Body tables shared by drawing, animation and the world objects: the built-in body type
// table (which animation layout a body uses), the body-set predicates, and the body
// conversion table read from "bodyconv.def" that moves some bodies into the second or
// third animation file pair when the server enables the matching feature.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/port_slot.h"

// Which optional content the server has enabled arrives after login; the layer that keeps the
// server's feature word installs its query here at start-up (InstallClientPorts,
// app/client_ports.h). Until one is installed no feature is available.
class FeatureQuery : public PortSlot<FeatureQuery> {
public:
    virtual ~FeatureQuery() = default;

    virtual bool Available(int /*feature*/) { return false; }
};
bool IsFeatureAvailable(int feature);

enum BodyType : int32_t {
    kBodyUnset = -1,
    kBodyMonster = 0,
    kBodySeaCreature = 1,
    kBodyAnimal = 2,
    kBodyHuman = 3,
    kBodyEquipment = 4,
};

namespace BodyTypeTable {

constexpr int kCount = 2000;

// Fills the table with the built-in values (start-up).
void Init();
// Back to every entry unset, as before Init.
void Reset();

// The entry; kBodyEquipment for an unset entry or a body outside the table.
int GetBodyType(int body);

bool IsHuman(int body);
bool IsAnimal(int body);
bool IsCreature(int body);
bool HasAction12(int body);
bool IsInSetA(int body);
bool IsInSetB(int body);
bool IsInSetC(int body);
bool IsInSetD(int body);  // asks feature 1
bool IsInSetE(int body);
bool IsInSetF(int body);
bool IsInSetG(int body);
bool IsInSetH(int body);
bool IsInSetI(int body);
bool IsInSetJ(int body);

}  // namespace BodyTypeTable

// The animation file pair a body's frames are read from.
enum class AnimFilePair : int32_t {
    First = 1,   // "anim.idx" / "anim.mul"
    Second = 2,  // "anim2.idx" / "anim2.mul"
    Third = 3,   // "anim3.idx" / "anim3.mul"
};

struct ConvertedBody {
    AnimFilePair pair;
    int32_t index;  // the body's index in that pair
};

namespace BodyConv {
constexpr int kCount = 16384;
constexpr int kConvertLimit = 2048;  // only bodies below this are ever converted
constexpr const char* kFileName = "bodyconv.def";

// Every entry back to -1 (no conversion).
void Clear();
// Applies the lines of a "bodyconv.def" text: "body second third" per line; empty lines
// and lines starting with '#' are skipped, as are lines without three numbers or with a
// body outside 0..16383. Later lines replace earlier ones. Returns the lines applied.
int LoadFromText(std::string_view text);
// The raw entry: -1 for none (also for bodies outside the table).
int32_t SecondIndex(int body);
int32_t ThirdIndex(int body);
}  // namespace BodyConv

// Reads "bodyconv.def" from the install folder; false (without a report) when it cannot
// be opened.
bool LoadBodyConv();

// Where the animation code finds a body, by the features available now.
ConvertedBody ConvertBody(int body);
