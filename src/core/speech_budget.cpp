/*
 * Meters how much the player says against a draining budget and holds lines back while it is
 * spent. AddSpeechCost raises the budget and DecaySpeechBudget lowers it by elapsed time. Lines
 * put in the queue leave through ReleaseQueuedSpeech, oldest first, once the budget is under the
 * limit again. The functions share one g_budget without locking, so they belong on one thread.
 */
#include "core/speech_budget.h"

#include <string>

#include "core/app.h"
#include "core/system_messages.h"
#include "platform/clock.h"

namespace {
SpeechBudgetState g_budget;
}  // namespace

SpeechBudgetState& SpeechBudget() { return g_budget; }

int32_t EffectiveSpamLimit() { return g_budget.spamLimit < 1 ? 1 : g_budget.spamLimit; }

// The length is ignored, so a line of any size passes while the budget is below the limit: at
// limit 30, a budget of 29 passes and 30 does not.
bool CAppCore::IsUnderSpamLimit(int32_t /*length*/) { return g_budget.budget < EffectiveSpamLimit(); }

void CAppCore::AddSpeechCost(int32_t cost) { g_budget.budget += cost; }

void CAppCore::QueueSpeech(const char* text, int32_t value1, int32_t value2) {
    // Null text is stored as an empty line, so the entry still keeps its place in the order.
    QueuedSpeech& q = g_budget.queue.emplace_back();
    q.kind = 0;
    q.narrowText.assign(text ? text : "");
    q.value1 = value1;
    q.value2 = value2;
}

void CAppCore::QueueUnicodeSpeech(const char16_t* text, int32_t value1, int32_t value2) {
    QueuedSpeech& q = g_budget.queue.emplace_back();
    q.kind = 1;
    q.wideText.assign(text ? text : u"");
    q.value1 = value1;
    q.value2 = value2;
}

void CAppCore::DecaySpeechBudget() {
    const uint32_t now = qxp::TickCount();
    const uint32_t elapsed = qxp::TickElapsed(now, g_budget.lastDecayTick);
    // Moved on even when nothing is left to drain; otherwise idle time would count against the
    // next line and drain it at once.
    g_budget.lastDecayTick = now;
    if (g_budget.budget <= 0) {
        g_budget.budget = 0;
        g_budget.decayRemainder = 0;
        return;
    }
    // units x ms, kept in 64 bits: a long pause times a large limit must not wrap.
    const uint64_t drained = uint64_t{elapsed} * static_cast<uint64_t>(EffectiveSpamLimit()) + g_budget.decayRemainder;
    const uint64_t units = drained / 1000;
    g_budget.decayRemainder = static_cast<uint32_t>(drained % 1000);
    // The budget is above 0 here, so the cast keeps its value. An emptied budget drops the
    // remainder too, so no credit is carried into later speech.
    if (units >= static_cast<uint64_t>(g_budget.budget)) {
        g_budget.budget = 0;
        g_budget.decayRemainder = 0;
    } else {
        g_budget.budget -= static_cast<int32_t>(units);
    }
}

void CAppCore::ReleaseQueuedSpeech() {
    // The limit is asked again before each line, so cost added while one is sent holds back the
    // rest; this loop adds none itself.
    while (!g_budget.queue.empty() && IsUnderSpamLimit()) {
        // Taken off the queue before sending: the sender may queue again.
        QueuedSpeech entry = std::move(g_budget.queue.front());
        g_budget.queue.pop_front();
        if (entry.kind == 1)
            SpeechLineSenders::Current().Unicode(entry.wideText.GetText() ? entry.wideText.GetText() : u"",
                                                 entry.value1, entry.value2);
        else
            SpeechLineSenders::Current().Narrow(entry.narrowText.GetText() ? entry.narrowText.GetText() : "",
                                                entry.value1, entry.value2);
    }
}

void CAppCore::ShowSpamDelay() {
    int64_t sum = 0;
    for (const QueuedSpeech& q : g_budget.queue) sum += q.kind == 1 ? q.wideText.GetLength() : q.narrowText.GetLength();
    const int64_t limit = EffectiveSpamLimit();
    // The excess over the limit plus the queued characters, at limit characters a second, rounded
    // toward zero: budget 45, limit 30 and 60 queued give 75 / 30 = 2.
    const int64_t seconds = (g_budget.budget - limit + sum) / limit;
    std::string line = "[Spam detected, speech queued for " + std::to_string(seconds) + " seconds]";
    PostSystemMessage(0, 3, line.c_str());
}
