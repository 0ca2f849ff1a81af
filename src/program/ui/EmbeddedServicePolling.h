#pragma once
// The user-interface timer that looks at the embedded data service once a
// second: an in-process call that reads its counters, no network.
#include <chrono>

class QObject;

namespace kestrova {
class EmbeddedDataService;
}

namespace kestrova::ui {

inline constexpr std::chrono::milliseconds kDataServicePollPeriod{1000};

// The timer belongs to `owner` (the main window) and ends with it.
void PollEmbeddedDataService(QObject* owner, EmbeddedDataService& embedded,
                             std::chrono::milliseconds period = kDataServicePollPeriod);

}  // namespace kestrova::ui
