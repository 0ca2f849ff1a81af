#pragma once
// The server's announcement feed answer, read in one streaming pass straight
// into announcements. A feed pass reads thousands of items every 30 seconds;
// building a JSON tree for them first cost more than all the rest of the pass.
// The texts are those the path reading gives (strings as they are, numbers as
// shortest decimal text, null as empty).
#include <string>
#include <string_view>
#include <vector>

#include "announce/AnnouncementStore.h"

namespace kestrova {

struct FeedAnswer {
  // The elements of "data" that "totle" counts (never more than were sent),
  // in the order sent. An element that is no object is an item without an
  // art code, which every reader skips.
  std::vector<Announcement> items;
};

// Empty when the text is not JSON, is nested deeper than JSON answers may be,
// is no object or has no "data" array.
FeedAnswer ReadFeedAnswer(std::string_view body);

}  // namespace kestrova
