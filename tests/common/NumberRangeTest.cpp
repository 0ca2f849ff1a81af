#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

#include "common/NumberRange.h"

namespace kestrova {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(NumberRangeTest, FitIntegerTakesTheWholePartOnlyWhenItFits) {
  struct Case {
    double value;
    std::optional<int> asInt;
    std::optional<long long> asLongLong;
    std::optional<std::size_t> asSize;
  };
  for (const Case& c : {
           Case{0, 0, 0, 0u},
           Case{-0.5, 0, 0, 0u},  // the whole part of -0.5 is 0, which fits everywhere
           Case{90.9, 90, 90, 90u},
           Case{-1, -1, -1, std::nullopt},
           Case{2147483647.9, 2147483647, 2147483647, 2147483647u},
           Case{2147483648.0, std::nullopt, 2147483648LL, 2147483648u},
           Case{-2147483648.0, -2147483647 - 1, -2147483648LL, std::nullopt},
           Case{-2147483649.0, std::nullopt, -2147483649LL, std::nullopt},
           Case{1e12, std::nullopt, 1000000000000LL, 1000000000000u},  // a "1e12" interval
           Case{9223372036854775807.0, std::nullopt, std::nullopt, 9223372036854775808u},  // that double is 2^63
           Case{-9223372036854775808.0, std::nullopt, std::numeric_limits<long long>::min(), std::nullopt},
           Case{1.8446744073709552e19, std::nullopt, std::nullopt, std::nullopt},  // 2^64
           Case{1e30, std::nullopt, std::nullopt, std::nullopt},
           Case{-1e30, std::nullopt, std::nullopt, std::nullopt},
           Case{kInf, std::nullopt, std::nullopt, std::nullopt},
           Case{-kInf, std::nullopt, std::nullopt, std::nullopt},
           Case{kNaN, std::nullopt, std::nullopt, std::nullopt},
       }) {
    EXPECT_EQ(FitInteger<int>(c.value), c.asInt) << c.value;
    EXPECT_EQ(FitInteger<long long>(c.value), c.asLongLong) << c.value;
    EXPECT_EQ(FitInteger<std::size_t>(c.value), c.asSize) << c.value;
  }
}

TEST(NumberRangeTest, AClaimedCountNeverReachesPastTheElementsSent) {
  struct Case {
    double claimed;
    std::size_t sent;
    std::size_t read;
  };
  for (const Case& c : {Case{100, 3, 3}, Case{2, 3, 2}, Case{2.9, 3, 2}, Case{3, 3, 3}, Case{0, 3, 0},
                        Case{0.5, 3, 0}, Case{-5, 3, 0}, Case{1e30, 3, 3}, Case{1.8446744073709552e19, 3, 3},
                        Case{kInf, 3, 3}, Case{kNaN, 3, 0}, Case{50, 0, 0}}) {
    EXPECT_EQ(ClaimedCount(c.claimed, c.sent), c.read) << c.claimed << " of " << c.sent;
  }
}

}  // namespace
}  // namespace kestrova
