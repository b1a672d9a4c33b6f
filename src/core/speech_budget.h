// The speech spam budget: every line the player says adds its length to a budget that
// drains at `SpamLimit` characters a second; while the budget is at or above the limit a
// new line waits in a queue that the world step releases. The operations are
// CAppCore's (app.h); this header holds their state.
#pragma once
#include <cstdint>
#include <list>

#include "core/text_buffer.h"
#include "core/port_slot.h"
#include "core/wide_string.h"

struct QueuedSpeech {
    uint8_t kind = 0;  // 1: UTF-16 line, 0: 8-bit line
    CWideString wideText;
    CTextBuffer narrowText;
    int32_t value1 = 0;  // handed back unchanged to the sender
    int32_t value2 = 0;
};

struct SpeechBudgetState {
    static constexpr int32_t kDefaultSpamLimit = 30;

    int32_t spamLimit = kDefaultSpamLimit;  // directive `SpamLimit`
    int32_t budget = 0;                     // characters; never below 0 after a decay
    uint32_t lastDecayTick = 0;
    // Budget units times milliseconds not yet drained: a small limit drains less than one
    // unit per world step, and that part must not be lost at each step.
    uint32_t decayRemainder = 0;
    std::list<QueuedSpeech> queue;
};
SpeechBudgetState& SpeechBudget();

// A released line leaves through the wire's speech senders, which the application installs at
// start-up (InstallClientPorts, app/client_ports.h; the wire's answer is
// InstallClientSpeechLineSenders, net/speech_senders.h; tests too); until then a released line
// is dropped.
class SpeechLineSenders : public PortSlot<SpeechLineSenders> {
public:
    virtual ~SpeechLineSenders() = default;

    // A released line (text, value1, value2).
    virtual void Narrow(const char* /*text*/, int32_t /*value1*/, int32_t /*value2*/) {}
    virtual void Unicode(const char16_t* /*text*/, int32_t /*value1*/, int32_t /*value2*/) {}
};

// The limit the budget works with: a configured value below 1 counts as 1, so speech is
// never blocked for good and the delay shown never divides by zero.
int32_t EffectiveSpamLimit();
