#include "automation/hive_host.h"

namespace {

class NullHiveServer final : public IHiveServer {
public:
    void Poll() override {}
};

NullHiveServer gNullServer;

}  // namespace

CHiveHost& CHiveHost::Instance() {
    static CHiveHost host;
    return host;
}

void CHiveHost::Load() {
    // FIXME: the automation library is not looked for yet.
    server_ = &gNullServer;
}

IHiveServer* CHiveHost::GetServer() { return server_ ? server_ : &gNullServer; }
