/*
 * Keeps one process-wide set of cipher constants, which starts as a copy of the built-in defaults.
 * Directives replace its fields one at a time by name, and a reset copies the defaults back.
 * GetCipherConstants returns a reference to the live set, so a reference held by a caller shows
 * later changes.
 */
#include "net/cipher_constants.h"

#include <cerrno>
#include <cstdlib>
#include <strings.h>

namespace {

constexpr CipherConstants kDefaults = {
    0x2A6C9E13u,  // seedMixA
    0x71D4B0E5u,  // seedMixB
    0x5E3F8A27u,  // seedMixC
    0x0C91F6B8u,  // seedMixD
    0x3B7D2C59u,  // step1
    0x94E1A6F3u,  // step2
    0x6F28D41Bu,  // step3
    0xB5C3E791u,  // loginMix
};

CipherConstants g_constants = kDefaults;

}  // namespace

const CipherConstants& GetCipherConstants() { return g_constants; }
const CipherConstants& DefaultCipherConstants() { return kDefaults; }
void ResetCipherConstants() { g_constants = kDefaults; }

bool SetCipherConstantDirective(const char* key, const char* value) {
    if (!key || !value) return false;
    struct Entry {
        const char* name;
        uint32_t CipherConstants::*field;
    };
    // Pairs each directive name with a pointer to its member, so one parsing path serves all the
    // fields.
    static const Entry kEntries[] = {
        {"CipherSeedMixA", &CipherConstants::seedMixA}, {"CipherSeedMixB", &CipherConstants::seedMixB},
        {"CipherSeedMixC", &CipherConstants::seedMixC}, {"CipherSeedMixD", &CipherConstants::seedMixD},
        {"CipherStep1", &CipherConstants::step1},       {"CipherStep2", &CipherConstants::step2},
        {"CipherStep3", &CipherConstants::step3},       {"CipherLoginMix", &CipherConstants::loginMix},
    };
    for (const Entry& e : kEntries) {
        if (strcasecmp(e.name, key) != 0) continue;
        while (*value == ' ' || *value == '\t') ++value;
        // strtoull accepts a minus sign and wraps the result, so "-1" has to be refused before the
        // call.
        if (*value == '-' || *value == '\0') return false;
        // strtoull sets errno on overflow but does not clear it on success.
        errno = 0;
        char* end = nullptr;
        // Base 0 lets the prefix choose: "0x10" is 16, "16" is 16 and "010" is 8.
        unsigned long long v = std::strtoull(value, &end, 0);
        while (end && (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')) ++end;
        // The value is stored only after every check, so a refused directive leaves the old
        // constant; "12x" fails because text remains after the digits.
        if (errno != 0 || !end || *end != '\0' || v > 0xFFFFFFFFull) return false;
        g_constants.*e.field = static_cast<uint32_t>(v);
        return true;
    }
    return false;
}
