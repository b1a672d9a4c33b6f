// The user's settings of a fresh install: "qx.cfg" with a few starting directives,
// "login.cfg" pointing at the local test shard and naming its account, and "speech.mul", the
// speech keyword records {u16 id, u16 length (both big-endian), text}.
#include <cstdio>
#include <string>

#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/shard_defaults.h"

namespace mkdata {

namespace {

bool WriteText(const std::string& path, const std::string& text) {
    return WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

bool WriteConfigFiles(const std::string& folder) {
    // Text files of the design's own platform: CR LF line ends.
    const std::string config =
        "UserLanguageCodeString=ENU\r\n"
        "GamePlayWindowSize=640x480\r\n"
        "FullScreenRes=640x480\r\n"
        "FullScreen=off\r\n"
        "Sound=on\r\n"
        "Music=on\r\n"
        "SpamLimit=30\r\n"
        "UseVerData=on\r\n"
        // A fresh install shows the logos and the intro on its first start.
        "ClientFirstLaunch=on\r\n";
    char login[160];
    std::snprintf(login, sizeof login, "LoginServer=%s,%u\r\nAcctID=%s\r\n", kTestShardAddress,
                  static_cast<unsigned>(kTestShardPort), kTestShardAccount);
    return WriteText(folder + "/qx.cfg", config) && WriteText(folder + "/login.cfg", login);
}

std::vector<uint8_t> SpeechKeywordBytes(const std::vector<SpeechKeywordRecord>& records) {
    std::vector<uint8_t> out;
    for (const SpeechKeywordRecord& r : records) {
        out.push_back(static_cast<uint8_t>(r.id >> 8));
        out.push_back(static_cast<uint8_t>(r.id & 0xff));
        out.push_back(static_cast<uint8_t>(r.text.size() >> 8));
        out.push_back(static_cast<uint8_t>(r.text.size() & 0xff));
        out.insert(out.end(), r.text.begin(), r.text.end());
    }
    return out;
}

const std::vector<SpeechKeywordRecord>& DefaultSpeechKeywords() {
    static const std::vector<SpeechKeywordRecord> records = {
        {0x0000, "bank"},       {0x0001, "balance"},     {0x0002, "guards"},      {0x0003, "train"},
        {0x0004, "vendor buy"}, {0x0005, "vendor sell"}, {0x0002, "help guards"},
    };
    return records;
}

bool WriteSpeechKeywords(const std::string& folder) {
    return WriteFile(folder + "/speech.mul", SpeechKeywordBytes(DefaultSpeechKeywords()));
}

}  // namespace mkdata
