#include "gumps/web_browser.h"

#include <string>

#include "core/qx_report.h"
#include "gumps/gump_manager.h"
#include "platform/process.h"

int OpenWebBrowser(const char* address) {
    if (!address) return 0;
    std::string cleaned;
    if (!qxp::CleanWebAddress(address, cleaned)) {
        // Only http and https addresses are opened: anything else could name a local file
        // or another program's scheme.
        QXReport::warning("OpenWebBrowser: not an http or https address, nothing opened.\n");
        return 0;
    }
    if (qxp::OpenWebAddress(cleaned)) return 1;
    QXReport::warning("OpenWebBrowser: %s\n", "Web browser not found!");
    if (CGumpManager::IsStarted()) CGumpManager::MessageBox("Web browser not found!", nullptr, false, false, false);
    return 0;
}
