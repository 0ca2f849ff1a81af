// Unsubscribing while another thread notifies: once Unsubscribe returns the
// observer is not running and never runs again; an observer may unsubscribe
// itself from inside its call.
#include "common/ObserverList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace kestrova {
namespace {

using namespace std::chrono_literals;

TEST(ObserverListTest, UnsubscribeWaitsForARunningCallAndNoCallFollows) {
  ObserverList<int> list;
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> calls{0};
  std::atomic<bool> inside{false};
  const int id = list.Subscribe([&](const int&) {
    inside = true;
    if (calls++ == 0) {
      entered.set_value();
      released.wait();
    }
    inside = false;
  });
  std::thread worker([&] { list.Notify(1); });
  entered.get_future().wait();

  std::future<void> unsubscribed = std::async(std::launch::async, [&] { list.Unsubscribe(id); });
  EXPECT_EQ(unsubscribed.wait_for(100ms), std::future_status::timeout) << "the call still runs";
  release.set_value();
  unsubscribed.get();
  EXPECT_FALSE(inside.load()) << "no call of the observer runs once Unsubscribe returned";
  worker.join();

  list.Notify(2);
  list.NotifyAll(std::vector<int>{3, 4});
  EXPECT_EQ(calls.load(), 1);
}

TEST(ObserverListTest, AnObserverMayUnsubscribeItselfFromItsOwnCall) {
  ObserverList<int> list;
  int calls = 0;
  int id = 0;
  id = list.Subscribe([&](const int&) {
    ++calls;
    list.Unsubscribe(id);
  });
  int others = 0;
  list.Subscribe([&](const int&) { ++others; });
  list.NotifyAll(std::vector<int>{1, 2, 3});
  list.Notify(4);
  EXPECT_EQ(calls, 1) << "not called again within the same batch either";
  EXPECT_EQ(others, 4);
}

}  // namespace
}  // namespace kestrova
