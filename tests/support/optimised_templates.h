// The byte and pixel vectors the data maker and the client fill a byte or pixel at a time, as
// instantiations the test sources declare and do not make themselves. A test source built
// without optimisation would otherwise bring its own unoptimised copy of each member it uses,
// and the link keeps the first copy it meets, the test's, for the whole program: the client's
// and the data maker's optimised loops would then call unoptimised code for every byte. The
// support library (built with the client's optimisation) makes them once, in
// optimised_templates.cpp.
#pragma once
#include <cstdint>
#include <iterator>
#include <vector>

extern template class std::vector<uint8_t>;
extern template class std::vector<uint16_t>;
extern template uint8_t& std::vector<uint8_t>::emplace_back<uint8_t>(uint8_t&&);
extern template uint16_t& std::vector<uint16_t>::emplace_back<uint16_t>(uint16_t&&);
// Whole files read into bytes through a stream iterator, a byte at a time.
extern template std::vector<uint8_t>::vector(std::istreambuf_iterator<char>, std::istreambuf_iterator<char>,
                                             const std::allocator<uint8_t>&);
extern template uint8_t& std::vector<uint8_t>::emplace_back<char>(char&&);
