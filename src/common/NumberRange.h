#pragma once
// Numbers from outside (answers, cells) converted to integers only when they
// fit: a value out of range is no value, never a wrapped or clipped other one.
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace kestrova {

// The whole part of `value` as T, or none when it is not finite or outside
// T's range.
template <typename T>
std::optional<T> FitInteger(double value) {
  static_assert(std::is_integral_v<T> && std::is_signed_v<T>);
  // -min is 2^(bits-1), exact in a double; the range is [min, -min).
  constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
  if (!(value >= low && value < -low)) {
    return std::nullopt;  // also NaN
  }
  return static_cast<T>(std::trunc(value));
}

}  // namespace kestrova
