// hivedrive: a command-line tool for the automation library's socket.
//
//   hivedrive SOCKET ENTRY MODE TARGET [ARG...]   one request; prints the reply's words
//   hivedrive SOCKET --events N                   prints the next N events as they come
//   hivedrive SOCKET --script                     requests from standard input, one a line
//
// MODE is 0 (a word), 1 (a text) or 2:L (raw bytes, L of them; 2 alone is 2:0). An ARG is
// i:NUMBER (kind 0), s:TEXT (kind 1) or b:HEX (kind 2, raw bytes). In a script, a line is
// "ENTRY MODE TARGET [ARG...]" or "events on" / "events off"; a text with spaces is written
// s:"like this" (with \" and \\ inside); blank lines and lines starting with # are skipped.
// Events that arrive while a reply is awaited are printed before it.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "hivedrive/hive_client.h"

namespace {

constexpr int kReplyTimeoutMs = 10000;

int Usage() {
    std::fprintf(stderr,
                 "usage: hivedrive SOCKET ENTRY MODE TARGET [i:N|s:TEXT|b:HEX ...]\n"
                 "       hivedrive SOCKET --events N\n"
                 "       hivedrive SOCKET --script < requests\n");
    return 2;
}

void PrintEvents(const std::vector<hivewire::Record>& events) {
    for (const hivewire::Record& e : events) std::printf("%s\n", hivedrive::DescribeEvent(e).c_str());
}

// Builds and sends one request from its words; prints the events before the reply and the
// reply. Returns 0, 1 when the library did not answer, 2 for a malformed request line.
int RunRequest(hivedrive::Client& client, const std::vector<std::string>& words) {
    if (words.size() < 3) return Usage();
    uint32_t entry = 0, mode = 0, length = 0, target = 0;
    if (!hivedrive::ParseNumber(words[0], entry) || !hivedrive::ParseMode(words[1], mode, length) ||
        !hivedrive::ParseNumber(words[2], target)) {
        std::fprintf(stderr, "hivedrive: bad entry, mode or target\n");
        return 2;
    }
    hivedrive::Request request(mode, target, length);
    for (size_t i = 3; i < words.size(); ++i) {
        if (!hivedrive::AddArgument(request, words[i])) {
            std::fprintf(stderr, "hivedrive: bad argument '%s'\n", words[i].c_str());
            return 2;
        }
    }
    std::vector<hivewire::Record> events;
    if (!client.Send(entry, request)) {
        std::fprintf(stderr, "hivedrive: the connection failed\n");
        return 1;
    }
    const std::optional<hivedrive::Reply> reply = client.WaitReply(kReplyTimeoutMs, &events);
    PrintEvents(events);
    if (!reply) {
        std::fprintf(stderr, "hivedrive: no reply\n");
        return 1;
    }
    std::printf("%s\n", reply->Describe().c_str());
    return 0;
}

// Splits a script line at blanks; a double quote opens a part that runs to the next unescaped
// double quote. False for an unclosed quote.
bool SplitLine(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    std::string word;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\\' && i + 1 < line.size()) {
                word += line[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) return false;
    if (inWord) words.push_back(word);
    return true;
}

int RunScript(hivedrive::Client& client) {
    int result = 0;
    std::string line;
    std::vector<std::string> words;
    while (std::getline(std::cin, line)) {
        if (!SplitLine(line, words)) {
            std::fprintf(stderr, "hivedrive: unclosed quote: %s\n", line.c_str());
            result = 2;
            continue;
        }
        if (words.empty() || words[0][0] == '#') continue;
        if (words[0] == "events" && words.size() == 2 && (words[1] == "on" || words[1] == "off")) {
            client.Subscribe(words[1] == "on");
            continue;
        }
        const int r = RunRequest(client, words);
        std::fflush(stdout);
        if (r == 1) return 1;
        if (r != 0) result = r;
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    hivedrive::Client client;
    std::string error;
    if (!client.Connect(argv[1], error)) {
        std::fprintf(stderr, "hivedrive: %s\n", error.c_str());
        return 1;
    }
    const std::string second = argv[2];
    if (second == "--events") {
        uint32_t count = 0;
        if (argc != 4 || !hivedrive::ParseNumber(argv[3], count)) return Usage();
        client.Subscribe(true);
        for (uint32_t shown = 0; shown < count;) {
            const std::optional<hivewire::Record> r = client.Wait(60000);
            if (!r) {
                if (!client.broken()) continue;
                std::fprintf(stderr, "hivedrive: the connection ended\n");
                return 1;
            }
            if (r->kind == hivewire::kReply) continue;
            std::printf("%s\n", hivedrive::DescribeEvent(*r).c_str());
            std::fflush(stdout);
            ++shown;
        }
        return 0;
    }
    if (second == "--script") return argc == 3 ? RunScript(client) : Usage();
    return RunRequest(client, std::vector<std::string>(argv + 2, argv + argc));
}
