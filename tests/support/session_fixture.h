// A fresh session core over a temporary install folder: the file manager started on it,
// every module of the session core back at its process-start state. The first-logins rule is marked done so that reading a file does not
// write one; the tests of that rule clear the mark.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/app.h"
#include "core/config.h"
#include "core/file_manager.h"
#include "core/option_tables.h"
#include "core/settings_files.h"
#include "core/speech_budget.h"
#include "core/word_lists.h"
#include "support/temp_install.h"

namespace qxtest {

inline void ResetSessionCore() {
    CApp::resetState();
    ResetConfigValues();
    ResetOptionValues();
    WordLists() = WordListState{};
    SpeechBudget() = SpeechBudgetState{};
    CServerConfigFiles::Reset();
    Config().firstLoginsRuleDone = true;
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSessionCore();
        FileManager::startup();
    }
    void TearDown() override {
        FileManager::shutdown();
        ResetSessionCore();
    }

    // The file's bytes as text; empty when missing.
    std::string Read(const std::string& relative) const {
        std::ifstream in(install.path() / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(install.path() / relative); }
    void SetNames(const char* account, const char* shard, const char* character) {
        std::snprintf(CApp::state().accountName, sizeof CApp::state().accountName, "%s", account);
        CApp::state().shardName = shard;
        std::snprintf(CApp::state().characterName, sizeof CApp::state().characterName, "%s", character);
    }

    TempInstall install;
};

}  // namespace qxtest
