#pragma once
// The folder of the test fixtures (the source tree's tests/fixtures). It is
// named in one generated file rather than on every test's command line: a
// path in a compiler flag would make every test object of a clone elsewhere
// on this machine miss the compiler cache.
#include <string>

namespace kestrova::test {

std::string FixturesFolder();

}  // namespace kestrova::test
