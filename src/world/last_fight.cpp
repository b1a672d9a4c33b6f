/*
 * Holds one shared serial, handed out by reference.
 */
#include "world/last_fight.h"

// Reads 0 until a caller assigns through it.
uint32_t& LastFightSerial() {
    static uint32_t serial = 0;
    return serial;
}
