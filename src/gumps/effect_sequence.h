// Effect sequences: the server opens a recording, sends ordinary effect, sound and animation
// messages, and closes it with a repeat count. While recording nothing is shown; each message
// becomes a typed step. Closing plays the steps one after another: an effect step waits until
// its effect is destroyed, an animation step until the animation ends, a sound step goes on at
// once; the list plays again until the repeat count is used up, then the sequence deletes
// itself.
//
// Steps name mobiles by serial and find them again when they play (object pools reuse
// addresses, so a stored pointer could name another mobile). Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class CMobile;

class CSequence {
public:
    static constexpr int32_t kMaxSteps = 256;

    enum StepType : uint32_t {
        kAtLocation = 0,
        kOnMobile = 1,
        kLightning = 2,
        kMovingLocToLoc = 3,
        kMovingLocToObj = 4,
        kMovingObjToLoc = 5,
        kMovingObjToObj = 6,
        kAction = 7,
        kSound = 8,
        kHuedAtLocation = 9,
        kHuedOnMobile = 10,
        kHuedLightning = 11,
        kHuedMovingLocToLoc = 12,
        kHuedMovingLocToObj = 13,
        kHuedMovingObjToLoc = 14,
        kHuedMovingObjToObj = 15,
    };

    // The fields every effect step may use (unused ones stay 0).
    struct EffectStep {
        uint32_t sourceSerial = 0;
        uint32_t targetSerial = 0;
        uint16_t graphic = 0;
        int16_t sourceX = 0, sourceY = 0, sourceZ = 0;
        int16_t targetX = 0, targetY = 0, targetZ = 0;
        uint8_t speed = 0, duration = 0, reverse = 0, bounce = 0, fixedDirection = 0, explode = 0;
        uint32_t hue = 0;
        uint32_t renderMode = 0;
    };
    struct ActionStep {
        uint32_t serial = 0;
        uint16_t action = 0, frameCount = 0, delay = 0, repeatCount = 0, backward = 0, repeat = 0;
    };
    struct SoundStep {
        uint16_t soundId = 0;
        int16_t x = 0, y = 0, z = 0;
    };

    CSequence();
    ~CSequence();
    CSequence(const CSequence&) = delete;
    CSequence& operator=(const CSequence&) = delete;

    // Copies the step; false (and nothing added) once kMaxSteps are held or for bad data.
    bool AddStep(uint32_t type, const void* data, size_t length);
    // Plays from the current step: immediate and skipped steps go on in a loop until a step
    // waits or the last repeat ends (the sequence then deletes itself).
    void PlayStep();
    // The awaited effect or animation ended: the next step plays (see PlayStep).
    void Next();
    // Ends the sequence without playing further (teardown).
    void End();

    int32_t StepCount() const { return static_cast<int32_t>(steps_.size()); }
    uint8_t repeatCount = 0;
    // Numbers the sequences in the order they are made; with the address it names one
    // (WindowHandles::Of).
    const uint32_t generation;

    // ---- recording (message 0x7B) ----
    static bool IsRecording();
    static CSequence* Current();
    // Flag 0: start recording (a message box when already recording). Otherwise: stop and
    // play with that repeat count (a message box when not recording).
    static void HandleRecordingFlag(uint8_t flag);
    // Live sequences (recording or playing), tests and diagnostics.
    static int32_t LiveCount();
    // Whether s is a live sequence (found among them by address; s is not read).
    static bool IsLive(const CSequence* s);
    // Ends every sequence (shutdown of the effects).
    static void EndAll();

    // The mobile's animation ended or the mobile is going: its sequence goes on (or ends in a
    // teardown) and the mobile forgets it.
    static void OnAnimationEnded(CMobile* mobile);

private:
    struct Step {
        uint32_t type = 0;
        std::vector<uint8_t> data;
    };
    // True when the step waits (an effect or animation now owns the sequence).
    bool PlayOne(const Step& step);
    // Moves to the next step; false when the sequence is over (and deleted).
    bool Advance();

    std::vector<Step> steps_;
    size_t current_ = 0;
};

// The animation request of a mobile recorded while a sequence is recorded: true when it was
// recorded (the caller then does not play it).
bool RecordActionStep(const CMobile& mobile, uint16_t action, uint16_t frameCount, uint16_t delay, uint16_t repeatCount,
                      uint16_t backward, uint16_t repeat);
// The positioned sound: recorded while a sequence is recorded (true), else the caller plays it.
bool RecordSoundStep(uint16_t soundId, int16_t x, int16_t y, int16_t z);
