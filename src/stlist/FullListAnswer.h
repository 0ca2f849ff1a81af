#pragma once
// The server's full list answer, read into records. The list is read every
// trading morning and at every line change, and can hold thousands of
// stocks: it is read in place off the parser's tape, with no JSON tree built
// and freed in between.
#include <string_view>
#include <vector>

#include "stlist/StRecord.h"

namespace kestrova {

struct FullListAnswer {
  // What "totle" says, never beyond the elements sent (see ListedCount).
  long long listed = 0;
  // The listed elements that are objects, in the order sent.
  std::vector<StRecord> stocks;
};

// An answer that is no JSON, or has no "data" array, lists nothing.
FullListAnswer ReadFullListAnswer(std::string_view body);

}  // namespace kestrova
