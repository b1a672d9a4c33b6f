#include <gtest/gtest.h>
#include "gumps/gump_manager.h"
TEST(Gump, Builds) { SUCCEED(); }
