// Static tables (dispatch members, stored properties) built from a base class's table followed
// by the class's own.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace corvane {

template <class T, std::size_t N, std::size_t M>
constexpr std::array<T, N + M> JoinedTable(const std::array<T, N>& first,
                                           const std::array<T, M>& second) {
  std::array<T, N + M> joined{};
  std::copy(first.begin(), first.end(), joined.begin());
  std::copy(second.begin(), second.end(), joined.begin() + N);
  return joined;
}

}  // namespace corvane
