// Target gumps: a small health bar hanging under a mobile in the game area, for the player's
// last target (kind 1) and current opponent (kind 2). The bar follows its mobile every GUI tick,
// takes the mobile's notoriety colour and goes with the mobile. A mobile with a bar holds a
// status-bar slot so that the server keeps sending its hit points.
//
// The skill-change report: a system line when a skill has moved by at least SkillReportDiff.
#pragma once
#include <cstdint>
#include <vector>

#include "gumps/gump.h"

class CTargetGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Target;
    const GumpKindMark<kKind> kindMark_{this};
    explicit CTargetGump(CObj* mobile);
    ~CTargetGump() override;

    void Draw(const ScreenRect& clip) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void Update() override;
    bool IsClosable() override { return false; }

    // Paints the bar: the frame in the notoriety hue, the health part clipped to the hits.
    void Repaint();
    // The health part's width in pixels (34 for a full bar).
    int32_t BarWidth() const;

    uint32_t serial = 0;
    int32_t kind = 0;
    int32_t hits = 1;
    int32_t maxHits = 1;

private:
    void TakeSlot();
};

// Every live target gump, in creation order.
const std::vector<GumpRef<CTargetGump>>& TargetGumpList();

CTargetGump* OpenLastTargetGump(CObj* mobile);
CTargetGump* OpenAttackTargetGump(CObj* mobile);
// Deletes the first target gump of the kind.
void CloseTargetGump(int32_t kind);
// The first target gump of the serial, or null.
CTargetGump* FindTargetGumpOf(uint32_t serial);
// The hit-point messages: every target gump of the serial takes the numbers.
void SetTargetGumpHits(uint32_t serial, uint32_t maxHits, uint32_t hits);

// Called for every single-skill update before SkillTable takes the new value.
void ReportSkillChange(int32_t skill, uint16_t newValue);
// The per-skill accumulator (tests) and its reset.
int32_t SkillReportAccumulator(int32_t skill);
void ResetSkillReports();
