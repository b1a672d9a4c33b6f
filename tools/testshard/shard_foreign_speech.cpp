/*
 * Writes one speech message in which the language and the name have fixed widths, 4 and 30, and
 * the text of varying length comes last.
 */
#include "testshard/shard_foreign_speech.h"

#include "testshard/shard_message.h"

namespace testshard {

std::vector<uint8_t> ForeignSpeech(uint32_t speakerSerial, const std::string& speakerName) {
    return ShardMessage(0xAE)
        .u32(speakerSerial)
        .u16(0x0190)
        .u8(0)
        .u16(0x0034)
        .u16(3)
        .text(kForeignLanguage, 4)
        .text(speakerName, 30)
        .wideBE(kForeignText)
        .done();
}

}  // namespace testshard
