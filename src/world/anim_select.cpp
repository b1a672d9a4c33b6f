/*
 * Turns a body, a direction and an animation state into the record, file set and frame to draw.
 * The body is first remapped and converted; its kind and set memberships then choose one of three
 * record layouts, and a group within that layout comes either from the movement state or from the
 * playing action. RecordOf combines layout, body, group and direction into the record index.
 * Corpses take a shorter path with their own remap table, fixed frames and the same record
 * numbering written out as formulas.
 */
#include "world/anim_select.h"

#include "core/random.h"
#include "world/art_table.h"
#include "world/body_tables.h"

namespace {

// Eight directions share five stored views. Directions 0, 1 and 2 use the same indexes as 6, 5 and
// 4 (3, 2 and 1) and are the ones AnimMirrorOf flips; 3 and 7 have views of their own.
constexpr int32_t kDirectionIndex[8] = {3, 2, 1, 0, 1, 2, 3, 4};

enum class Layout { Monster, Animal, Human };

struct LayoutRow {
    int32_t base;
    int32_t bodyBase;  // subtracted from the body
    int32_t recordsPerBody;
};
// The blocks join without gaps: 200 bodies of 110 records end at 22000, and 200 more of 65 end at
// 35000. With five directions per group, a body has 22, 13 or 35 groups.
constexpr LayoutRow kLayouts[3] = {{0, 0, 110}, {22000, 200, 65}, {35000, 400, 175}};

// Human layout, body 400, group 4 and direction index 3 give 35000 + 0 + 20 + 3 = 35023. The body
// must be the converted one, not the one used for kind lookups.
int32_t RecordOf(Layout layout, int32_t recordBody, int32_t group, int32_t directionIndex) {
    const LayoutRow& row = kLayouts[static_cast<int>(layout)];
    return row.base + (recordBody - row.bodyBase) * row.recordsPerBody + group * 5 + directionIndex;
}

// Cross-kind action maps, indexed by action 0..21; index 22 holds the value for any action
// above 21. -1 marks "no entry" (the animal-drawn-as-monster row covers 0..12 only).
constexpr int32_t kMonsterAsHuman[23] = {0,  4,  21, 22, 9,  11, 13, 18, 19, 9,  20, 4,
                                         16, 17, 16, 30, 30, 5,  6,  1,  4,  20, 4};
constexpr int32_t kMonsterAsAnimal[23] = {0, 2, 8, 12, 5, 6, 5, 5, 5, 5, 7, 3, 5, 5, 5, 2, 2, 9, 10, 1, 2, 7, 2};
constexpr int32_t kMonsterAsSea[23] = {0, 2, 8, 8, 5, 6, 5, 5, 5, 5, 7, 2, 5, 5, 5, 2, 2, 3, 4, 1, 2, 7, 2};
constexpr int32_t kAnimalAsMonster[23] = {0, 19, 1,  11, 1,  4,  5,  10, 2,  17, 18, 10,
                                          3, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1};

// Negative actions pass through unchanged. In kMonsterAsHuman, action 2 becomes 21 and action 30
// takes the last entry, 4.
int32_t MapBy(const int32_t (&row)[23], int32_t a) {
    if (a < 0) return a;
    int32_t v = a > 21 ? row[22] : row[a];
    // Actions 13..21 of an animal have no row entry: everything above 12 counts as above.
    if (v < 0) v = row[22];
    return v;
}

// Action remap table of a body kind.
ArtTableId ActionTableOf(int32_t kind) {
    switch (kind) {
    case kBodyAnimal: return ArtTableId::Anim1;
    case kBodyMonster: return ArtTableId::Anim3;
    case kBodySeaCreature: return ArtTableId::Anim4;
    default: return ArtTableId::Anim2;  // humans and equipment
    }
}

// The order of tests matters: an animal outside set A is settled at once, while set-A animals go
// through the monster tests, where set H wins over set B.
Layout LayoutOf(int32_t body, int32_t kind) {
    switch (kind) {
    case kBodyMonster:
    case kBodyAnimal:
        if (kind == kBodyAnimal && !BodyTypeTable::IsInSetA(body)) return Layout::Animal;
        if (BodyTypeTable::IsInSetH(body)) return Layout::Human;
        if (BodyTypeTable::IsInSetB(body)) return Layout::Animal;
        return Layout::Monster;
    case kBodySeaCreature: return Layout::Monster;
    default: return Layout::Human;
    }
}

}  // namespace

int32_t AnimDirectionIndex(int32_t direction) { return kDirectionIndex[direction & 7]; }

AnimMirror AnimMirrorOf(int32_t direction) {
    const int32_t d = direction & 7;
    return d <= 2 ? AnimMirror::Yes : AnimMirror::No;
}

bool IsTwoHandedCarryAnim(int32_t animId) {
    static constexpr int32_t kIds[] = {576, 577, 578, 579, 580, 581, 582, 992, 993};
    for (int32_t id : kIds)
        if (id == animId) return true;
    return false;
}

bool IsWarStanceAnim(int32_t animId) {
    static constexpr int32_t kIds[] = {611, 612, 613, 614, 615, 616, 617, 621, 624, 626,
                                       628, 634, 636, 639, 641, 646, 648, 649, 651};
    for (int32_t id : kIds)
        if (id == animId) return true;
    return false;
}

// Works in two steps: the remap table may replace the body, then ConvertBody finds the file set
// and the index within it. body serves kind and set lookups, recordBody only the record
// arithmetic.
RemappedBody RemapAnimBody(int32_t body, BodyRemapTable table) {
    RemappedBody r;
    r.body = body;
    const ArtTable* remap = GetArtTable(table == BodyRemapTable::Body ? ArtTableId::Body : ArtTableId::Corpse);
    if (remap && body >= 0 && body <= 0xFFFF && remap->Has(static_cast<uint16_t>(body))) {
        r.body = remap->Remap(static_cast<uint16_t>(body), 0);
        // The original kind is kept only when the remap crosses kinds, so that
        // SelectMobileAnimation can translate the action numbers. Corpses carry no action and skip
        // this.
        const int32_t given = BodyTypeTable::GetBodyType(body);
        if (table == BodyRemapTable::Body && BodyTypeTable::GetBodyType(r.body) != given) r.givenKind = given;
    }
    const ConvertedBody converted = ConvertBody(r.body);
    r.recordBody = converted.index;
    r.fileSet = static_cast<int32_t>(converted.pair) - 1;
    return r;
}

// An actionFrame of -1 selects the movement group and writes it to action; other values play the
// action read from there plus actionOffset. A null mobile counts as default facts, and body 0
// returns the default selection.
AnimSelection SelectMobileAnimation(int32_t body, int32_t direction, int32_t frameCounter, int32_t actionFrame,
                                    int32_t* action, int32_t actionOffset, bool running,
                                    const MobileAnimFacts* mobile) {
    AnimSelection out;
    if (body == 0) return out;
    static const MobileAnimFacts kNone;
    const MobileAnimFacts& m = mobile ? *mobile : kNone;

    const RemappedBody rb = RemapAnimBody(body, BodyRemapTable::Body);
    const int32_t b = rb.body;
    const int32_t kind = BodyTypeTable::GetBodyType(b);
    int32_t givenKind = rb.givenKind;
    const int32_t dirIndex = AnimDirectionIndex(direction);
    out.body = rb.recordBody;
    out.fileSet = rb.fileSet;

    // Movement group g and cycle c (c = 1: a single frame).
    Layout layout = LayoutOf(b, kind);
    int32_t g = 0, c = 1;
    const bool idle = !m.moving;
    if (layout == Layout::Human && (kind == kBodyMonster || kind == kBodyAnimal)) {
        g = 0;  // set-H monsters walk their only cycle
        c = 10;
    } else if ((kind == kBodyMonster || kind == kBodyAnimal) && layout == Layout::Monster) {
        if (idle) {
            if (BodyTypeTable::IsInSetC(b))
                g = 8, c = 6;
            else
                g = 1, c = 1;
        } else if (running) {
            g = BodyTypeTable::IsInSetD(b) ? 19 : 0;
            c = 10;
        } else {
            g = 0, c = 10;
        }
    } else if (kind == kBodyAnimal || kind == kBodyMonster) {  // animal layout (animals, set-B monsters)
        if (idle)
            g = 2, c = 1;
        else
            g = running ? 1 : 0, c = 5;
    } else if (kind == kBodySeaCreature) {
        if (idle)
            g = 2, c = 1;
        else
            g = running ? 1 : 0, c = 10;
    } else {  // human and equipment kinds
        const bool mounted = BodyTypeTable::IsHuman(m.ownBody) && m.hasMount;
        // True only while the body being drawn is the layer-2 item itself, so a light source keeps
        // cycling even where the idle group would otherwise be a single frame.
        const bool torch = m.layer2Anim == b && m.layer2LightSource;
        // A negative layer2Anim gives false here, so it selects the same groups as a two-handed
        // carry.
        const bool layer2NotCarried = m.layer2Anim >= 0 && !IsTwoHandedCarryAnim(m.layer2Anim);
        if (idle) {
            if (mounted) {
                if (torch)
                    g = 28, c = 7;
                else
                    g = 25, c = 1;
            } else if (m.warMode && !m.dead) {
                if (torch)
                    g = 2, c = 10;
                else {
                    g = (IsWarStanceAnim(m.layer1Anim) || IsWarStanceAnim(m.layer2Anim)) ? 8 : 7;
                    c = 1;
                }
            } else {
                if (torch)
                    g = 0, c = 10;
                else
                    g = 4, c = 1;
            }
        } else if (mounted) {
            g = running ? 24 : 23, c = 5;
        } else if (running) {
            g = layer2NotCarried ? 3 : 2, c = 10;
        } else {
            if (m.warMode && !m.dead)
                g = 15;
            else
                g = layer2NotCarried ? 1 : 0;
            c = 10;
        }
    }

    if (actionFrame == -1) {
        out.record = RecordOf(layout, out.body, g, dirIndex);
        // A single-frame cycle is handled apart because n would be 0 in the modulo below.
        if (c == 1) {
            out.frame = 0;
        } else {
            const int32_t n = c - 1;
            // Adding n keeps the result in range for negative counters. With c = 10, a counter of
            // 12 gives frame 3 and a counter of -1 gives frame 8.
            out.frame = ((frameCounter % n) + n) % n;
        }
        if (action) *action = g;
        return out;
    }

    // An action plays.
    int32_t a = (action ? *action : 0) + actionOffset;
    // Bodies without action 12 get a substitute before any table lookup, so the remap below sees
    // the substitute.
    if (a == 12 && !BodyTypeTable::HasAction12(b)) {
        a = kind == kBodyMonster ? 4 : (kind == kBodySeaCreature || kind == kBodyAnimal) ? 5 : 16;
    }
    bool skipKindLimits = false;
    if (const ArtTable* t = GetArtTable(ActionTableOf(kind));
        t && a >= 0 && a <= 0xFFFF && t->Has(static_cast<uint16_t>(a))) {
        // For monsters, sea creatures and animals a table hit already yields the final numbering,
        // so givenKind is cleared to prevent a second, cross-kind translation.
        a = t->Remap(static_cast<uint16_t>(a), 0);
        if (kind == kBodyMonster || kind == kBodySeaCreature || kind == kBodyAnimal)
            givenKind = -1;
        else
            skipKindLimits = true;
    }
    // The monster and animal limits match the groups their layouts hold, 0 to 21 and 0 to 12. Sea
    // creatures stop at 8 although they use the monster layout.
    if (!skipKindLimits) {
        if (kind == kBodyMonster && a > 21)
            a = 1;
        else if (kind == kBodySeaCreature && a > 8)
            a = 2;
        else if (kind == kBodyAnimal && a > 12)
            a = 2;
    }
    // Translates an action meant for the original kind: monster action 3 becomes 22 on a human
    // body and 12 on an animal one. The caller's action is updated here, before the set
    // adjustments below, which stay local.
    if (givenKind != -1) {
        const bool drawnAsHuman = kind == kBodyHuman || kind == kBodyEquipment;
        if (givenKind == kBodyMonster && drawnAsHuman)
            a = MapBy(kMonsterAsHuman, a);
        else if (givenKind == kBodyMonster && kind == kBodyAnimal)
            a = MapBy(kMonsterAsAnimal, a);
        else if (givenKind == kBodyMonster && kind == kBodySeaCreature)
            a = MapBy(kMonsterAsSea, a);
        else if (givenKind == kBodyAnimal && kind == kBodyMonster)
            a = MapBy(kAnimalAsMonster, a);
        if (action) *action = a;
    }

    if (BodyTypeTable::IsInSetE(b) && a == 4) a = 5;
    if (BodyTypeTable::IsInSetG(b)) {
        if (a >= 7 && a <= 16)
            a = 4;
        else if (a == 19)
            a = 0;
        else if (a > 19)
            a = 1;
    } else if (BodyTypeTable::IsInSetF(b)) {
        if (a == 10 || a == 15 || a == 16)
            a = 1;
        else if (a == 11)
            a = 17;
    } else if (BodyTypeTable::IsInSetI(b)) {
        if (a == 21) a = 10;
    } else if (BodyTypeTable::IsInSetH(b)) {
        // Set-H bodies use human groups, so monster actions are mapped across, except that 11
        // becomes 3 instead of the table's 4.
        a = a == 11 ? 3 : MapBy(kMonsterAsHuman, a);
    }

    // Set-A animals do not get the animal layout, so animal actions become monster groups here,
    // such as 1 to 19 and 12 to 3. Unlisted actions fall back to 1.
    if (BodyTypeTable::IsInSetA(b)) {
        switch (a) {
        case 0: a = 0; break;
        case 1: a = 19; break;
        case 5:
        case 6:
            // Outside set J, a random bit picks group 5 or 6 on each call, so equal arguments can
            // give different records.
            if (BodyTypeTable::IsInSetJ(b))
                a = 4;
            else
                a = (RandomInt(0x8000) & 1) ? 5 : 6;
            break;
        case 8: a = 2; break;
        case 9: a = 17; break;
        case 10: a = BodyTypeTable::IsInSetJ(b) ? 17 : 18; break;
        case 12: a = 3; break;
        default: a = 1; break;
        }
    } else if (BodyTypeTable::IsInSetB(b)) {
        a = MapBy(kMonsterAsAnimal, a);
    }

    int32_t frame = actionFrame;
    // The largest layout has groups 0 to 34, so anything above falls back to group 0, frame 0. An
    // action still at -1 here becomes 127 and ends there too.
    a &= 0x7F;
    if (a > 34) {
        a = 0;
        frame = 0;
    }
    out.record = RecordOf(layout, out.body, a, dirIndex);
    out.frame = frame;
    return out;
}

AnimSelection SelectCorpseAnimation(int32_t body, int32_t direction) {
    AnimSelection out;
    const RemappedBody rb = RemapAnimBody(body, BodyRemapTable::Corpse);
    const int32_t b = rb.body;
    const int32_t R = rb.recordBody;
    const int32_t kind = BodyTypeTable::GetBodyType(b);
    // Bit 7 of the direction picks between two fallen poses; AnimDirectionIndex masks it away.
    const int32_t fall = (direction >> 7) & 1;
    const int32_t dirIndex = AnimDirectionIndex(direction);
    out.body = R;
    out.fileSet = rb.fileSet;
    out.frame = 5;
    // These are RecordOf's formulas multiplied out: human groups 21 and 22, animal groups 8 and
    // 12. For body 400 without the fall bit, (14000 - 6979) * 5 = 35105, which is 35000 + 21 * 5.
    const int32_t humanRecord = (R * 35 - 6979 + fall) * 5 + dirIndex;
    const int32_t animalRecord = R * 65 + 9040 + 20 * fall + dirIndex;
    switch (kind) {
    // Group 8 of the monster layout; the fall bit has no effect for sea creatures.
    case kBodySeaCreature: out.record = R * 110 + 40 + dirIndex; break;
    case kBodyHuman:
    case kBodyEquipment: out.record = humanRecord; break;
    case kBodyAnimal:
        if (!BodyTypeTable::IsInSetA(b)) {
            out.record = animalRecord;
            break;
        }
        [[fallthrough]];
    default:  // monsters and set-A animals
        if (BodyTypeTable::IsInSetB(b)) {
            out.record = animalRecord;
        } else if (BodyTypeTable::IsInSetH(b)) {
            out.record = humanRecord;
        } else {
            // Monster groups 2 and 3, the ones kMonsterAsHuman and kMonsterAsAnimal map to the
            // human and animal groups above.
            out.record = (R * 22 + 2 + fall) * 5 + dirIndex;
            out.frame = 3;
        }
        break;
    }
    return out;
}
