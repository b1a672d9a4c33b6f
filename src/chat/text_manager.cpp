#include "chat/text_manager.h"

#include "core/qx_report.h"
#include "core/running_managers.h"

namespace {
bool gStarted = false;
}  // namespace

void TextManager::startup() {
    QXReport::print("TextManager::startup(): begin.\n");
    if (gStarted) return;
    gStarted = true;
    RunningManagers::Mark("TextManager");
}

void TextManager::shutdown() {
    if (!gStarted) return;
    gStarted = false;
    RunningManagers::Unmark("TextManager");
}

bool TextManager::isStarted() { return gStarted; }

void TextManager::CloseJournalFile() {
    // FIXME: no journal file is written yet.
}
