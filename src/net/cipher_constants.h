// The fixed constants that key and mix the connection's stream transforms. A client and a server
// interoperate only when both use the same values, so they live here and nowhere else; the
// loopback test shard reads them from here too.
#pragma once
#include <cstdint>

struct CipherConstants {
    uint32_t seedMixA;  // K_A: mixed into key-stream word 0 (from the seed)
    uint32_t seedMixB;  // K_B: mixed into key-stream word 0 (from the complemented seed)
    uint32_t seedMixC;  // K_C: mixed into key-stream word 1 (from the seed)
    uint32_t seedMixD;  // K_D: mixed into key-stream word 1 (from the complemented seed)
    uint32_t step1;     // K_1: key-stream step
    uint32_t step2;     // K_2: key-stream step
    uint32_t step3;     // K_3: key-stream step
    uint32_t loginMix;  // K_L: XORed into the cipher key of a login-server connection
};

// The values in force. They start as the built-in defaults.
const CipherConstants& GetCipherConstants();
const CipherConstants& DefaultCipherConstants();

// Overrides one constant from a configuration directive: `key` is one of "CipherSeedMixA",
// "CipherSeedMixB", "CipherSeedMixC", "CipherSeedMixD", "CipherStep1", "CipherStep2",
// "CipherStep3", "CipherLoginMix" (any case); `value` is decimal or 0x-prefixed hexadecimal.
// Returns false (and changes nothing) for an unknown key or a value that is not a 32-bit number.
// The configuration reader calls this for the directives of these names read from the main file.
bool SetCipherConstantDirective(const char* key, const char* value);
// Back to the built-in defaults (tests).
void ResetCipherConstants();
