// The switches the lower floors read come from the character-list flags and the feature word
// the log-in layer keeps; with no answer installed every switch is off.
#include <gtest/gtest.h>

#include <cstdint>

#include "login/content_features_client.h"
#include "gumps/feature_flags.h"
#include "world/content_features.h"

namespace {

// One row pairs what the server sends with the answers expected from it. Each flag is kept apart
// so that a row can show one switch on while the others stay off.
struct SwitchCase {
    uint32_t listFlags;
    uint32_t featureWord;
    bool newerContent;
    bool bit1000;  // feature bit 0x1000
    bool bit10;    // feature bit 0x10
};

class ContentFeaturesClient : public ::testing::TestWithParam<SwitchCase> {
protected:
    // The flags are global state, so they are cleared on both sides of a row; otherwise one row's
    // bits would leak into the next.
    void SetUp() override { ResetFeatureFlags(); }
    void TearDown() override {
        ResetFeatureFlags();
        ContentFeatures::Uninstall();
    }
};

TEST_P(ContentFeaturesClient, TheInstalledAnswerFollowsTheServersFlags) {
    const SwitchCase& c = GetParam();
    SetCharacterListFlags(c.listFlags);
    SetFeatureFlags(c.featureWord);

    InstallClientContentFeatures();
    ContentFeatures& features = GetContentFeatures();
    EXPECT_EQ(features.NewerContent(), c.newerContent);
    EXPECT_EQ(features.HasFeature(0x1000), c.bit1000);
    EXPECT_EQ(features.HasFeature(0x10), c.bit10);
    EXPECT_EQ(features.HasFeature(0x1010), c.bit1000 || c.bit10) << "any bit of the mask";

    // The server's flags are still set here, so a false answer can only come from the answer
    // having been removed.
    ContentFeatures::Uninstall();
    EXPECT_FALSE(GetContentFeatures().NewerContent());
    EXPECT_FALSE(GetContentFeatures().HasFeature(0xffffffffu));
}

// Only bit 0x20 of the list flags means newer content: 0x28 contains it, while 0x08 and 0x1f,
// which sets all five bits below it, do not.
INSTANTIATE_TEST_SUITE_P(Flags, ContentFeaturesClient,
                         ::testing::Values(SwitchCase{0, 0, false, false, false},
                                           SwitchCase{0x20, 0, true, false, false},
                                           SwitchCase{0x08, 0x1000, false, true, false},
                                           SwitchCase{0x28, 0x1010, true, true, true},
                                           SwitchCase{0x1f, 0x0010, false, false, true}));

}  // namespace
