// Loading a shared library and finding its symbols.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "platform/library.h"

namespace {

// The error text is read right after each failing call, while the library is still open, so a
// failed lookup has to leave its own reason.
TEST(SharedLibrary, LoadsAndFindsSymbols) {
    qxp::SharedLibrary lib;
    ASSERT_TRUE(lib.open("libc.so.6")) << lib.lastError();
    using StrlenFn = size_t (*)(const char*);
    auto fn = reinterpret_cast<StrlenFn>(lib.symbol("strlen"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn("four"), 4u);
    EXPECT_EQ(lib.symbol("qx_no_such_symbol"), nullptr);
    EXPECT_FALSE(lib.lastError().empty());

    // The move passes the open library on and leaves the source closed, so a single object is left
    // to close it.
    qxp::SharedLibrary moved = std::move(lib);
    EXPECT_FALSE(lib.isOpen());
    EXPECT_TRUE(moved.isOpen());
    moved.close();
    EXPECT_FALSE(moved.isOpen());
    // After close() a lookup gives null even for a name that was found before.
    EXPECT_EQ(moved.symbol("strlen"), nullptr);
}

TEST(SharedLibrary, MissingLibraryReportsAnError) {
    qxp::SharedLibrary lib;
    EXPECT_FALSE(lib.open("/nonexistent/libqx-automation.so"));
    EXPECT_FALSE(lib.isOpen());
    EXPECT_FALSE(lib.lastError().empty());
    EXPECT_FALSE(lib.open(""));
}

}  // namespace
