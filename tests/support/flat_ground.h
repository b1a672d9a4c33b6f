// Ground for the path search: flat at z 0 and open wherever the test's rule says (everywhere
// without one). Installing it replaces the search's standing heights until the object goes out
// of scope.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>

#include "world/path_finding.h"

namespace qxtest {

class FlatGround final : public PathManager::StandingZSource {
public:
    using Rule = std::function<bool(int32_t x, int32_t y)>;

    explicit FlatGround(Rule open = nullptr) : open_(std::move(open)) { Install(*this); }
    ~FlatGround() override { Uninstall(); }
    FlatGround(const FlatGround&) = delete;
    FlatGround& operator=(const FlatGround&) = delete;

    bool FindStandingZ(int32_t x, int32_t y, int32_t, int32_t, int32_t* out) override {
        *out = 0;
        return !open_ || open_(x, y);
    }

private:
    Rule open_;
};

}  // namespace qxtest
