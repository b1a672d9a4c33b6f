#include "core/translation_server.h"

#include <cstring>

#include "core/qx_report.h"
#include "core/running_managers.h"

namespace {

struct TranslationState {
    bool installed = false;
    char userCode[4] = {0, 0, 0, 0};
};

TranslationState g;

}  // namespace

void LanguageTranslationServer::install() {
    if (g.installed) return;
    // FIXME: the program is not started yet, even when the configuration enables it.
    g.installed = true;
    RunningManagers::Mark("LanguageTranslationServer");
}

void LanguageTranslationServer::shutdown() {
    if (!g.installed) return;
    g = TranslationState{};
    RunningManagers::Unmark("LanguageTranslationServer");
}

bool LanguageTranslationServer::isInstalled() { return g.installed; }

void LanguageTranslationServer::setUserLanguageCode(const char* code) {
    if (!code) {
        QXReport::warning("LanguageTranslationServer::setUserLanguageCode: ! ul. not setting user language code\n");
        return;
    }
    std::memset(g.userCode, 0, sizeof g.userCode);
    for (int i = 0; i < 3 && code[i]; ++i) g.userCode[i] = code[i];
}

const char* LanguageTranslationServer::getUserLanguageCode() { return g.userCode; }

void LanguageTranslationServer::Packet::update() {
    // FIXME: no connection to poll yet.
}
