/*
 * Keeps a registry of living sequences, fills one with byte copies of steps while recording, and
 * then plays it from outside events. HandleRecordingFlag opens and closes the recording, the two
 * Record functions add to it, and PlayStep gives steps to PlayOne until one has to wait. A waiting
 * step leaves a link to the sequence, a handle on the mobile or a pointer on the effect gump;
 * OnAnimationEnded follows the handle back to Next. Sequences delete themselves, so after
 * PlayStep, Next or End the caller must not touch the object again.
 */
#include "gumps/effect_sequence.h"

#include <algorithm>
#include <cstring>

#include "core/qx_report.h"
#include "world/anim_lists.h"
#include "graphics/effect_sound.h"
#include "gumps/missile_gump.h"
#include "gumps/gump_manager.h"
#include "gumps/window_handles.h"
#include "world/objects.h"

namespace {

// current is set only between the opening and closing flags. live holds every constructed sequence
// until its destructor runs, and handles are checked against it.
struct RecordingState {
    bool recording = false;
    CSequence* current = nullptr;
    std::vector<CSequence*> live;
};
RecordingState g_rec;
// The last sequence generation handed out (0 is never one).
uint32_t g_lastGeneration = 0;

// Zero is stepped over when the counter wraps, so 0xFFFFFFFF is followed by 1.
uint32_t NextGeneration() {
    if (++g_lastGeneration == 0) ++g_lastGeneration;
    return g_lastGeneration;
}

// A mobile of the world found by serial (the list of mobiles, so one being destroyed, already
// taken out of it, is never found).
CMobile* FindMobile(uint32_t serial) {
    if (serial == 0) return nullptr;
    for (CMobile* m = WorldLists::mobiles.head; m; m = m->mobNext) {
        // An invalid entry ends the search, since its mobNext would come from an object that is no
        // longer valid.
        if (!m->IsValid()) return nullptr;
        if (m->serial == serial) return m;
    }
    return nullptr;
}

// The hued types are the seven plain effect types moved up by 9, so everything from 9 on is hued,
// while kAction (7) and kSound (8) stay below.
bool IsHued(uint32_t type) { return type >= CSequence::kHuedAtLocation; }

MapLocation SourceOf(const CSequence::EffectStep& s) { return MapLocation{s.sourceX, s.sourceY, s.sourceZ}; }
MapLocation TargetOf(const CSequence::EffectStep& s) { return MapLocation{s.targetX, s.targetY, s.targetZ}; }

}  // namespace

// Registering here is what makes WindowHandles::Of and Find accept the sequence.
CSequence::CSequence() : generation(NextGeneration()) {
    QXReport::message("CSequence::CSequence(): begin.\n");
    g_rec.live.push_back(this);
}

CSequence::~CSequence() {
    // Nothing keeps a name of a sequence that is gone (taken while it still counts as live).
    const SequenceHandle self = WindowHandles::Of(this);
    for (CMobile* m = WorldLists::mobiles.head; m && m->IsValid(); m = m->mobNext)
        if (m->animationSequence == self) m->animationSequence = nullptr;
    auto it = std::find(g_rec.live.begin(), g_rec.live.end(), this);
    if (it != g_rec.live.end()) g_rec.live.erase(it);
    // A sequence deleted while it is being recorded closes the recording too, or the next recorded
    // step would go to freed memory.
    if (g_rec.current == this) {
        g_rec.current = nullptr;
        g_rec.recording = false;
    }
    // An effect can outlive its sequence, so its back pointer is cleared before the memory goes.
    for (CGump* g = CGumpManager::GetFrontGump(); g; g = g->nextSibling)
        if (g->IsMissileGump() && GumpAs<CMissileGump>(g)->owningSequence == this)
            GumpAs<CMissileGump>(g)->owningSequence = nullptr;
}

// The length is not compared with the type here; PlayOne does that and skips a step whose size
// does not match. Null data is accepted only with length 0.
bool CSequence::AddStep(uint32_t type, const void* data, size_t length) {
    if (type > kHuedMovingObjToObj || (length > 0 && !data)) return false;
    if (steps_.size() >= static_cast<size_t>(kMaxSteps)) {
        QXReport::warning("CSequence::AddStep: more than %d steps; step of type %u dropped\n", kMaxSteps, type);
        return false;
    }
    Step s;
    s.type = type;
    s.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    steps_.push_back(std::move(s));
    return true;
}

// Moves within the list first and counts a repeat only at its end. With two steps and repeatCount
// 2, the calls move to step 1, back to step 0 with one repeat left, to step 1 again, and then
// delete the sequence. A count already at 0 ends it after the current pass.
bool CSequence::Advance() {
    if (current_ + 1 < steps_.size()) {
        ++current_;
        return true;
    }
    if (repeatCount > 0) --repeatCount;
    if (repeatCount == 0 || steps_.empty()) {
        delete this;
        return false;
    }
    current_ = 0;
    return true;
}

void CSequence::PlayStep() {
    // Immediate and skipped steps go on here, in a loop: a long list of sounds repeated many
    // times never deepens the stack.
    for (;;) {
        if (current_ >= steps_.size()) {
            delete this;
            return;
        }
        if (PlayOne(steps_[current_])) return;
        // False means this object is deleted, so no member may be read after it.
        if (!Advance()) return;
    }
}

void CSequence::Next() {
    if (Advance()) PlayStep();
}

void CSequence::End() { delete this; }

// False covers both a step that finishes at once and one that cannot play, so bad data or a
// vanished mobile moves the list on instead of stalling it.
bool CSequence::PlayOne(const Step& step) {
    if (step.type == kSound) {
        SoundStep s;
        if (step.data.size() != sizeof s) return false;
        // The bytes are copied into a real struct because the vector's storage holds no SoundStep
        // object to read directly.
        std::memcpy(&s, step.data.data(), sizeof s);
        EffectSound::PlayAt(s.soundId, s.x, s.y, s.z);
        return false;
    }
    if (step.type == kAction) {
        ActionStep a;
        if (step.data.size() != sizeof a) return false;
        std::memcpy(&a, step.data.data(), sizeof a);
        CMobile* m = FindMobile(a.serial);
        if (!m) return false;
        // A mobile holds one sequence handle, so a second sequence taking over its animation has
        // to end the first. When the handle is already this sequence's own, it must not end
        // itself.
        if (CSequence* old = WindowHandles::Find(m->animationSequence); old && old != this) {
            // Its animation is replaced by this one: it would wait for ever.
            m->animationSequence = nullptr;
            old->End();
        }
        // The mobile leaves the draw list while its action changes and returns only if it was in
        // it before.
        const bool linked = m->inList != 0;
        if (linked) m->RemoveFromDrawList();
        m->action.id = a.action;
        m->action.frameCount = a.frameCount;
        m->action.delay = a.delay;
        m->action.frame = 0;
        m->action.timer = 0;
        m->actionActive = 1;
        // This handle is the way back: OnAnimationEnded reads it to continue the list.
        m->animationSequence = WindowHandles::Of(this);
        if (linked) m->AddToDrawList();
        AnimationLists::AddAnimation(m);
        return true;
    }

    EffectStep e;
    if (step.data.size() != sizeof e) return false;
    std::memcpy(&e, step.data.data(), sizeof e);
    // Folding hued types onto plain ones lets one switch serve both: type 12 becomes 3,
    // kMovingLocToLoc. Plain types get hue and mode 0 whatever the step holds.
    const uint32_t plain = IsHued(step.type) ? step.type - 9 : step.type;
    const uint32_t hue = IsHued(step.type) ? e.hue : 0;
    const uint32_t mode = IsHued(step.type) ? e.renderMode : 0;
    CMobile* source = nullptr;
    CMobile* target = nullptr;
    const bool needsSource =
        plain == kOnMobile || plain == kLightning || plain == kMovingObjToLoc || plain == kMovingObjToObj;
    const bool needsTarget = plain == kMovingLocToObj || plain == kMovingObjToObj;
    // Only the mobiles this type uses are looked up; if one is gone, the effect is skipped.
    if (needsSource && !(source = FindMobile(e.sourceSerial))) return false;
    if (needsTarget && !(target = FindMobile(e.targetSerial))) return false;

    CMissileGump* g = nullptr;
    switch (plain) {
    case kAtLocation:
        g = CMissileGump::AtLocation(SourceOf(e), e.graphic, e.speed, e.duration, e.reverse, e.bounce, hue, mode);
        break;
    case kOnMobile:
        g = CMissileGump::OnMobile(source, e.graphic, e.speed, e.duration, e.reverse, e.bounce, hue, mode);
        break;
    case kLightning: g = CMissileGump::Lightning(source, hue, mode); break;
    case kMovingLocToLoc:
        g = CMissileGump::MovingLocToLoc(SourceOf(e), TargetOf(e), e.graphic, e.speed, e.fixedDirection, e.explode, hue,
                                         mode);
        break;
    case kMovingLocToObj:
        g = CMissileGump::MovingLocToObj(SourceOf(e), target, e.graphic, e.speed, e.fixedDirection, e.explode, hue,
                                         mode);
        break;
    case kMovingObjToLoc:
        g = CMissileGump::MovingObjToLoc(source, TargetOf(e), e.graphic, e.speed, e.fixedDirection, e.explode, hue,
                                         mode);
        break;
    case kMovingObjToObj:
        g = CMissileGump::MovingObjToObj(source, target, e.graphic, e.speed, e.fixedDirection, e.explode, hue, mode);
        break;
    default: return false;
    }
    CGumpManager::AddGump(g, nullptr, 0);
    // Marks the effect as the one being waited for; the destructor clears this pointer if the
    // sequence goes first.
    g->owningSequence = this;
    return true;
}

bool CSequence::IsRecording() { return g_rec.recording; }
CSequence* CSequence::Current() { return g_rec.current; }
int32_t CSequence::LiveCount() { return static_cast<int32_t>(g_rec.live.size()); }

// Compares addresses only, so a pointer to a deleted sequence may be passed in.
bool CSequence::IsLive(const CSequence* s) {
    return s != nullptr && std::find(g_rec.live.begin(), g_rec.live.end(), s) != g_rec.live.end();
}

void CSequence::HandleRecordingFlag(uint8_t flag) {
    // A flag out of turn is the server's mistake, and a server can send one per message: it is
    // logged, never shown as a box the player has to click away.
    if (flag == 0) {
        if (g_rec.recording) {
            QXReport::warning("CSequence::HandleRecordingFlag: already sequencing!\n");
            return;
        }
        g_rec.current = new CSequence();
        g_rec.recording = true;
        return;
    }
    if (!g_rec.recording) {
        QXReport::warning("CSequence::HandleRecordingFlag: not sequencing!\n");
        return;
    }
    // The recording is closed before playback starts, since PlayStep may delete the sequence and
    // current must not name it then.
    CSequence* s = g_rec.current;
    g_rec.recording = false;
    g_rec.current = nullptr;
    if (!s) return;
    // The byte is the number of times the list plays.
    s->repeatCount = flag;
    s->current_ = 0;
    if (s->steps_.empty()) {
        delete s;
        return;
    }
    s->PlayStep();
}

void CSequence::EndAll() {
    // While this object is in scope, the teardown is meant to be active, which makes
    // OnAnimationEnded end a sequence instead of playing its next step. The loop below finishes
    // because each destructor removes its own entry from live.
    EffectTeardown teardown;
    while (!g_rec.live.empty()) delete g_rec.live.back();
    g_rec.recording = false;
    g_rec.current = nullptr;
}

void CSequence::OnAnimationEnded(CMobile* mobile) {
    if (!mobile) return;
    CSequence* s = WindowHandles::Find(mobile->animationSequence);
    // The handle is cleared before Next, because the next step may animate this same mobile and
    // store a new handle that must survive.
    mobile->animationSequence = nullptr;
    if (!s) return;
    if (EffectTeardown::Active())
        s->End();
    else
        s->Next();
}

// True means a recording is open, not that the step fitted: a step dropped at the limit still
// returns true, so the caller does not play it. The mobile is kept by serial only.
bool RecordActionStep(const CMobile& mobile, uint16_t action, uint16_t frameCount, uint16_t delay, uint16_t repeatCount,
                      uint16_t backward, uint16_t repeat) {
    if (!CSequence::IsRecording() || !CSequence::Current()) return false;
    CSequence::ActionStep a;
    a.serial = mobile.serial;
    a.action = action;
    a.frameCount = frameCount;
    a.delay = delay;
    a.repeatCount = repeatCount;
    a.backward = backward;
    a.repeat = repeat;
    CSequence::Current()->AddStep(CSequence::kAction, &a, sizeof a);
    return true;
}

bool RecordSoundStep(uint16_t soundId, int16_t x, int16_t y, int16_t z) {
    if (!CSequence::IsRecording() || !CSequence::Current()) return false;
    CSequence::SoundStep s;
    s.soundId = soundId;
    s.x = x;
    s.y = y;
    s.z = z;
    CSequence::Current()->AddStep(CSequence::kSound, &s, sizeof s);
    return true;
}

// A null or dead sequence gives an empty handle.
SequenceHandle WindowHandles::Of(const CSequence* sequence) {
    return CSequence::IsLive(sequence) ? Make<SequenceHandleKind>(sequence, sequence->generation) : SequenceHandle();
}

// The generation tells apart two sequences that had the same address at different times, so an old
// handle finds nothing after the memory is reused.
CSequence* WindowHandles::Find(SequenceHandle handle) {
    // A sequence's memory goes back to the heap: it is looked up among the live ones before it
    // is read.
    const auto* sequence = static_cast<const CSequence*>(AddressOf(handle));
    return CSequence::IsLive(sequence) && sequence->generation == GenerationOf(handle)
               ? const_cast<CSequence*>(sequence)
               : nullptr;
}
