// The server's switches for newer content and optional features, as the world, the renderer
// and the sound read them. They are kept by the log-in layer above, which installs its answer
// at start-up (InstallClientContentFeatures, login/content_features_client.h). While none is
// installed nothing newer is on.
#pragma once
#include <cstdint>

#include "core/port_slot.h"

class ContentFeatures : public PortSlot<ContentFeatures> {
public:
    virtual ~ContentFeatures() = default;

    // Newer content: spell lists, body and art choices of the later content.
    virtual bool NewerContent() { return false; }
    // True when any bit of the mask is set in the server's feature word.
    virtual bool HasFeature(uint32_t /*mask*/) { return false; }
};

// The installed answer (nothing on while none is installed).
inline ContentFeatures& GetContentFeatures() { return ContentFeatures::Current(); }
