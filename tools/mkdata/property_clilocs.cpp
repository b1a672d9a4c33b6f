// The localized texts of item properties (the name lines and the property lines the test
// shard sends) and of the spells (their names and the spellbook's tooltip texts).
#include "mkdata/write_language.h"

#include <cstdio>
#include <string>

namespace mkdata {

// Appends to the caller's rows and leaves those already there alone. Nothing here looks for an id
// that is already present, so a new text needs an id that neither this function nor another source
// of the same rows uses. The spell loop fills 3002011-3002074, 1060509-1060524 and 1060585-1060594
// with names, and 1061290-1061353, 1061390-1061405 and 1061490-1061499 with tooltips; the literal
// ids below lie outside these ranges.
void AddPropertyClilocs(std::vector<ClilocRow>& rows) {
    // The number after the first tilde says which argument goes there; the word behind it is only
    // a label. Arguments "5" and "arrows" give "5 arrows".
    rows.push_back({1050039, "~1_NUMBER~ ~2_ITEMNAME~"});
    rows.push_back({1061170, "strength requirement ~1_val~"});
    // Both the label and the value are arguments, so this one text serves any property of that
    // shape: "uses" and "30" give "uses: 30".
    rows.push_back({1060658, "~1_val~: ~2_val~"});
    // The whole text is the argument, which lets an arbitrary name be sent where a localized id is
    // required.
    rows.push_back({kPropertyNameCliloc, "~1_NAME~"});
    rows.push_back({kPropertyWeightCliloc, "weight: ~1_WEIGHT~ stones"});
    // Two separate arguments: "40" and "50" give "durability 40 / 50".
    rows.push_back({kPropertyDurabilityCliloc, "durability ~1_val~ / ~2_val~"});
    // Spell names (1-64, 101-116 and 201-210 at their own offsets) and what each does, the
    // spellbook's tooltip over the spell (1061289 + the spell id).
    struct Spell {
        // Both text ids are computed from this number, not from the row's place in the table, so
        // the gaps at 65-100 and 117-200 need no filler rows.
        int32_t id;
        // Used twice: alone as the name text, and again as the start of the tooltip.
        const char* name;
        // Follows the name and a colon in the tooltip, so it is a phrase with a capital and no
        // full stop.
        const char* does;
    };
    // Each entry yields two rows, a name and a tooltip.
    static const Spell kSpells[] = {
        {1, "Small Light", "Lights the ground around you"},
        {2, "Soothe", "Heals a few wounds"},
        {3, "Spark", "Strikes a target with a small spark"},
        {4, "Sap Strength", "Makes a target weaker for a while"},
        {5, "Stiffen", "Makes a target clumsier for a while"},
        {6, "Muddle", "Dulls a target's mind for a while"},
        {7, "Bread", "Makes a little food"},
        {8, "Skin of Bark", "Hardens your skin for a while"},
        {9, "Ward", "Keeps some harm off you for a while"},
        {10, "Quicken", "Makes a target more agile"},
        {11, "Sharpen", "Makes a target cleverer"},
        {12, "Bolster", "Makes a target stronger"},
        {13, "Cleanse", "Cures a target of poison"},
        {14, "Seal Lid", "Locks a container by magic"},
        {15, "Disarm", "Takes the trap off a container"},
        {16, "Thorn", "Hurts a target with a magic thorn"},
        {17, "Fire Dart", "Throws a dart of fire"},
        {18, "Uplift", "Makes a target stronger, quicker and cleverer"},
        {19, "Unseal", "Opens a container locked by magic"},
        {20, "Venom", "Poisons a target"},
        {21, "Far Hand", "Moves an item from afar"},
        {22, "Snare", "Sets a trap on a container"},
        {23, "Stone Wall", "Raises a wall of stone"},
        {24, "Hop", "Takes you to a place you can see"},
        {25, "Hex", "Makes a target weaker, clumsier and duller"},
        {26, "Flame Field", "Raises a field of fire"},
        {27, "Mend", "Heals many wounds"},
        {28, "Arc", "Strikes a target with lightning"},
        {29, "Drain Mana", "Takes mana from a target"},
        {30, "Return", "Takes you to a marked place"},
        {31, "Wide Cleanse", "Cures everyone around you of poison"},
        {32, "Deflect", "Keeps a target's magic off you"},
        {33, "Mirror", "Turns the next spell back on its caster"},
        {34, "Double", "Makes a false copy of you"},
        {35, "Still Air", "Ends the magic fields at a place"},
        {36, "Shift Shape", "Changes how you look"},
        {37, "Bind", "Holds a target where it stands"},
        {38, "Venom Field", "Raises a field of poison"},
        {39, "Unravel", "Ends a target's spell"},
        {40, "Call Beast", "Calls a creature to help you"},
        {41, "Banish", "Sends a called creature away"},
        {42, "Orb", "Strikes a target with a ball of energy"},
        {43, "Reveal", "Shows what hides around you"},
        {44, "Fade", "Hides a target from sight for a while"},
        {45, "Mark", "Marks a rune with this place"},
        {46, "Wide Hex", "Hexes everyone around a place"},
        {47, "Holding Field", "Raises a field that holds those who pass"},
        {48, "Clear Sight", "Shows where hidden things are"},
        {49, "Chain Arc", "Strikes everyone around a place with lightning"},
        {50, "Energy Wall", "Raises a wall of energy"},
        {51, "Blaze", "Burns a target with great fire"},
        {52, "Gate", "Opens a gate to a marked place"},
        {53, "Drain Life", "Takes life from a target"},
        {54, "Beast Form", "Turns you into a creature"},
        {55, "Thunder", "Strikes a place with lightning"},
        {56, "Wide Banish", "Sends every called creature near a place away"},
        {57, "Quake", "Shakes the ground around you"},
        {58, "Starfall", "Lets stars fall on a place"},
        {59, "Call Shade", "Calls a shade to help you"},
        {60, "Gust", "Calls a wind to fight for you"},
        {61, "Rockslide", "Calls moving stone to fight for you"},
        {62, "Firestorm", "Calls a fire to fight for you"},
        {63, "Wake", "Brings a fallen friend back to life"},
        {64, "Flood", "Calls a wave to fight for you"},
        {101, "Bone Ward", "Hardens your bones against blows"},
        {102, "Rot", "Makes a target's wounds fester"},
        {103, "Wither", "Chills everyone around you"},
        {104, "Grave Chill", "Makes a target weaker and colder"},
        {105, "Night Eyes", "Lets you see in the dark"},
        {106, "Bleed", "Makes a target lose blood"},
        {107, "Ghost Touch", "Hurts a target with a cold hand"},
        {108, "Rise", "Raises a fallen body to serve you"},
        {109, "Pain", "Hurts a target more the faster it moves"},
        {110, "Dread", "Fills a target with fear"},
        {111, "Leech", "Takes life from a target to heal you"},
        {112, "Shade Form", "Turns you into a shade"},
        {113, "Bone Blast", "Strikes a target with splinters of bone"},
        {114, "Vile Cloud", "Raises a cloud of sickness"},
        {115, "Spirit Walk", "Takes you through the spirit world"},
        {116, "Dead Form", "Turns you into one of the dead"},
        {201, "Purge", "Cures a friend of poison and curses"},
        {202, "Mend Ally", "Heals a friend's wounds"},
        {203, "Bless Blade", "Makes your weapon strike harder"},
        {204, "Drive Off Evil", "Sends evil creatures around you away"},
        {205, "Zeal", "Makes you stronger for a while"},
        {206, "Steed", "Calls a steed for you to ride"},
        {207, "Self-Offering", "Gives your strength to the friends around you"},
        {208, "Cleanse Body", "Takes poison and curses off you"},
        {209, "Oath Shield", "Turns part of the harm done to you back"},
        {210, "Smite", "Strikes evil with holy force"},
    };
    for (const Spell& spell : kSpells) {
        // Picks the name offset by the upper end of each range: 1 becomes 3002011, 101 becomes
        // 1060509 and 201 becomes 1060585. Only upper ends are tested, so an id in a gap would
        // silently take the next range's offset; 65 would become 1060473. A spell outside the
        // three ranges needs its own case here.
        const int32_t offset = spell.id <= 64 ? 3002010 : spell.id <= 116 ? 1060408 : 1060384;
        rows.push_back({spell.id + offset, spell.name});
        // One offset serves all three ranges here, so the gaps between ids carry over into the
        // tooltip ids. The std::string conversion is needed because two character pointers cannot
        // be joined with +. Spell 1 gives row 1061290, "Small Light: Lights the ground around
        // you".
        rows.push_back({1061289 + spell.id, std::string(spell.name) + ": " + spell.does});
    }
}

}  // namespace mkdata
