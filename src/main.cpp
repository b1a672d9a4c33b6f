// Process entry: hands over to the program entry of the application core.
#include "core/qx_report.h"

int main() {
    // FIXME: the program entry (ordered start-up, main window and main loop) is not built yet.
    QXReport::start();
    QXReport::message("QX: the program entry is not built yet.\n");
    QXReport::stop();
    return 0;
}
