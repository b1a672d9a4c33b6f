/*
 * Answers the ContentFeatures questions from the gumps' feature flags, through one shared object.
 */
#include "login/content_features_client.h"

#include "gumps/feature_flags.h"
#include "world/content_features.h"

namespace {

class ClientFeatures final : public ContentFeatures {
public:
    bool NewerContent() override { return IsNewerContent(); }
    // The leading :: reaches the free function; a plain call would find this member and recurse.
    bool HasFeature(uint32_t mask) override { return ::HasFeature(mask); }
};

}  // namespace

ContentFeatures& ClientContentFeatures() {
    static ClientFeatures features;
    return features;
}

void InstallClientContentFeatures() { ContentFeatures::Install(ClientContentFeatures()); }
