// The translation client taking requests without a translation program: another client's
// program is taken to run (its named mutex is held), so nothing is started and nothing
// connects; requests wait in the client's list. The user's language is "enu".
#pragma once
#include <gtest/gtest.h>

#include "support/lock_folder_fixture.h"
#include "core/translation_server.h"
#include "platform/named_mutex.h"

namespace chattest {

class TranslationStandBy {
public:
    TranslationStandBy() {
        EXPECT_EQ(otherProgram_.create(LanguageTranslationServer::kMutexName), qxp::NamedMutex::CreateResult::Created);
        LanguageTranslationServer::enable();
        LanguageTranslationServer::install();
        LanguageTranslationServer::setUserLanguageCode("enu");
    }
    ~TranslationStandBy() {
        LanguageTranslationServer::shutdown();
        otherProgram_.close();
    }
    TranslationStandBy(const TranslationStandBy&) = delete;
    TranslationStandBy& operator=(const TranslationStandBy&) = delete;

    static size_t Requests() { return LanguageTranslationServer::pendingCount(); }

private:
    qxtest::PrivateLockFolder locks_;
    qxp::NamedMutex otherProgram_;
};

}  // namespace chattest
