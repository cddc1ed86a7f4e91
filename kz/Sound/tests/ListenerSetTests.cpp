/*
 * Checks how a listener set turns play, stop and looping-off requests into sound engine calls,
 * with a recording engine in place of a playing one. Requests wait in the set until Flush, so each
 * test fills the set, flushes it and then reads the recorded plays and calls in their order.
 * Positions lie on the x axis, so every expected distance is a plain difference of x values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kz/Sound/KZListenerSet.h"
#include "kz/Sound/KZSoundEngine.h"
#include "testsupport/QuietSoundEngine.h"

namespace {

// Notes what the set queues.
class Queue : public TQuietSoundEngine {
 public:
  int32_t QueuePlaySample(const TSESamplePlayInfo& record) override {
    plays.push_back(record);
    return record.playId;
  }
  void QueueStopSound(int32_t playId) override { calls.push_back("stop " + std::to_string(playId)); }
  void StopLooping(int32_t playId) override { calls.push_back("looping off " + std::to_string(playId)); }
  void SetSoundPosition(int32_t playId, const TEVector3& p) override {
    calls.push_back("position " + std::to_string(playId) + " " + std::to_string(p.x));
  }

  std::vector<TSESamplePlayInfo> plays;
  std::vector<std::string> calls;
};

// The sample and the play id stay unset, so an id seen in a recorded play was given by the set.
TSESamplePlayInfo At(float x, bool looping = false) {
  TSESamplePlayInfo info;
  info.positional = 1;
  info.position[0] = x;
  info.position[1] = info.position[2] = 0.0f;
  info.SetLooping(looping);
  return info;
}

TEST(ListenerSet, OneViewLeavesPositionsAndOwnersShareOneSound) {
  Queue queue;
  TSEListenerSet set;
  set.AddListener({0, 0, 0});
  const int owner = 0;
  const int32_t first = set.QueuePlayForOwner(At(12.0f), &owner, 3);
  EXPECT_EQ(set.QueuePlayForOwner(At(14.0f), &owner, 3), first) << "same owner and key: one sound";
  EXPECT_NE(set.QueuePlayForOwner(At(14.0f), &owner, 4), first);
  EXPECT_EQ(set.QueuePlayFromView(At(5.0f), {0, 0, 0}), 3);
  set.Flush();
  // Four requests make three plays: the repeat for owner and key 3 joined the first, whose
  // position stays 12 and does not become 14.
  ASSERT_EQ(queue.plays.size(), 3u);
  EXPECT_EQ(queue.plays[0].playId, first);
  EXPECT_EQ(queue.plays[0].position[0], 12.0f) << "one view: unchanged";
  EXPECT_EQ(queue.plays[2].position[0], 5.0f);
  EXPECT_TRUE(set.pending.empty());
}

TEST(ListenerSet, SoundsGoToTheNearestListenerTheEarlierOnATie) {
  TSEListenerSet set;
  set.AddListener({0, 0, 0});
  set.AddListener({100, 0, 0});
  float distance = 0.0f;
  EXPECT_EQ(set.NearestListener({50, 0, 0}, &distance).x, 50.0f) << "midway: the earlier listener";
  EXPECT_EQ(distance, 50.0f);
  // 90 lies 10 before the second listener at 100; the same offset from the first listener at 0
  // gives -10.
  EXPECT_EQ(set.NearestListener({90, 0, 0}, &distance).x, -10.0f) << "heard from the first camera";
  EXPECT_EQ(distance, 10.0f);
  Queue queue;
  set.QueuePlayFromView(At(103.0f), {100, 0, 0});
  set.Flush();
  ASSERT_EQ(queue.plays.size(), 1u);
  EXPECT_EQ(queue.plays[0].position[0], 3.0f) << "3 m from the second view's camera: 3 m from the first";
}

TEST(ListenerSet, TrackedSoundsFollowByTheFourPercentRule) {
  Queue queue;
  TSEListenerSet set;
  set.AddListener({0, 0, 0});
  set.AddListener({100, 0, 0});
  const int32_t id = set.QueuePlayForOwner(At(110.0f, true), nullptr, 0);
  set.Flush();
  ASSERT_EQ(set.tracked.size(), 1u);
  EXPECT_EQ(set.tracked[0]->distance, 10.0f);
  EXPECT_EQ(queue.plays[0].position[0], 10.0f);
  set.tracked[0]->position = {110.3f, 0, 0};
  set.Flush();
  EXPECT_TRUE(queue.calls.empty()) << "10 -> 10.3: no update";
  // The change is measured from the last distance sent, 10, and not from the 10.3 that was passed
  // over: 10 to 10.5 is 5 percent, while 10.3 to 10.5 would be under 2 and send nothing.
  set.tracked[0]->position = {110.5f, 0, 0};
  set.Flush();
  EXPECT_EQ(queue.calls, (std::vector<std::string>{"position " + std::to_string(id) + " 10.500000"}));

  set.RequestLoopingOff(id);
  set.RequestStop(99);
  set.Flush();
  EXPECT_TRUE(set.tracked.empty());
  // The stop is the last call of the flush, after anything the looping-off request sent.
  EXPECT_EQ(queue.calls.back(), "stop 99");

  // One flushed loop fills the tracked list, and the requests after it leave an entry in each of
  // the other lists for Discard to meet.
  set.QueuePlayForOwner(At(1.0f, true), nullptr, 0);
  set.Flush();
  set.QueuePlayForOwner(At(2.0f), nullptr, 0);
  set.RequestStop(5);
  set.RequestLoopingOff(6);
  set.Discard();
  EXPECT_TRUE(set.pending.empty());
  EXPECT_TRUE(set.stops.empty());
  EXPECT_TRUE(set.tracked.empty());
  EXPECT_EQ(set.loopingOff.size(), 1u) << "looping-off requests stay";
}

}  // namespace
