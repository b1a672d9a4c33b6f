// Every address of a host name, for callers that spread their connections over them.
#pragma once
#include <cstdint>
#include <vector>

namespace qxp {

// Every IPv4 address of a host name (a dotted address gives itself), in the resolver's order,
// without repeats; empty when it cannot be resolved.
std::vector<uint32_t> HostLookupAll(const char* name);
// Tests may answer the lookups of HostLookupAll themselves (null: the system's resolver).
using HostResolver = std::vector<uint32_t> (*)(const char* name);
void SetHostResolver(HostResolver resolver);

}  // namespace qxp
