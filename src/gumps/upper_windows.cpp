#include "gumps/upper_windows.h"

// Each port's destructor is its key function: its virtual table is emitted here once, not in
// every file that asks the port.
SessionWindows::~SessionWindows() = default;
ChatWindows::~ChatWindows() = default;
GMToolWindows::~GMToolWindows() = default;
OptionsWindows::~OptionsWindows() = default;
PlayWindows::~PlayWindows() = default;
FocusLossEdits::~FocusLossEdits() = default;
ItemPropertiesDisplay::~ItemPropertiesDisplay() = default;
