// The instantiations optimised_templates.h declares, made once with the client's optimisation.
#include "support/optimised_templates.h"

template class std::vector<uint8_t>;
template class std::vector<uint16_t>;
// emplace_back is a member template, which instantiating the class leaves out, so each argument
// type needs its own line; the iterator-range constructor is listed for the same reason.
template uint8_t& std::vector<uint8_t>::emplace_back<uint8_t>(uint8_t&&);
template uint16_t& std::vector<uint16_t>::emplace_back<uint16_t>(uint16_t&&);
template std::vector<uint8_t>::vector(std::istreambuf_iterator<char>, std::istreambuf_iterator<char>,
                                      const std::allocator<uint8_t>&);
template uint8_t& std::vector<uint8_t>::emplace_back<char>(char&&);
