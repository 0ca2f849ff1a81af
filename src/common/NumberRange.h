#pragma once
// Numbers from outside (answers, cells, saved settings) converted to integers
// only when they fit: a value out of range is no value, never a wrapped or
// clipped other one. Converting an out-of-range double is undefined
// behaviour, so every such conversion goes through here.
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <type_traits>

namespace kestrova {

// The whole part of `value` as T, or none when it is not finite or outside
// T's range.
template <typename T>
std::optional<T> FitInteger(double value) {
  static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
  // T's range is [low, 2^digits): both bounds are powers of two (or 0), so
  // exact in a double, and the open upper bound needs no rounding care.
  constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
  const double high = std::ldexp(1.0, std::numeric_limits<T>::digits);
  const double whole = std::trunc(value);
  if (!(whole >= low && whole < high)) {
    return std::nullopt;  // also NaN and the infinities
  }
  return static_cast<T>(whole);
}

// A count an answer claims ("page_size", "result.count", "totle") as a number
// of elements to read: never beyond the elements really sent, so an absurd
// or wrong count walks no further than the answer and adds no empty rows;
// 0 when it is not a positive number.
inline std::size_t ClaimedCount(double claimed, std::size_t available) {
  if (!(claimed >= 1)) {
    return 0;
  }
  // Compared as doubles first: a claim of 1e30 is capped, never converted.
  return claimed >= static_cast<double>(available) ? available : static_cast<std::size_t>(claimed);
}

}  // namespace kestrova
