// The speech manager's requests by priority, the line timed from the words
// of its text, and the two end flags the talks read.
#include <gtest/gtest.h>

#include "game/CutScene/CutScene.h"

namespace {

// The key also serves as the spoken text in these tests, so its words decide how long the line
// lasts.
TSpeechRequest Line(int32_t priority, const char* key) {
  TSpeechRequest request;
  InitSpeechRequest(&request);
  StoreShortName(&request, key);
  request.priority = priority;
  request.valid = true;
  return request;
}

TEST(SpeechManager, LinesAreTimedFromTheirWords) {
  // The expected times fit 2 seconds plus 0.25 per word: seven words give 3.75 and two give 2.5.
  // Eight words are back at 2.0, the time of an empty text.
  EXPECT_FLOAT_EQ(TSpeechManager::TimedSeconds("a b c d e f g"), 3.75f);
  EXPECT_FLOAT_EQ(TSpeechManager::TimedSeconds("a b c d e f g h"), 2.0f);
  EXPECT_FLOAT_EQ(TSpeechManager::TimedSeconds(""), 2.0f);
  EXPECT_FLOAT_EQ(TSpeechManager::TimedSeconds("a  b"), 2.5f) << "a doubled space is one gap";
}

TEST(SpeechManager, AHigherPriorityReplacesTheLineAndTheTimerEndsIt) {
  TSpeechManager speech;
  // Sets the manager's clock to 1000, from which the end times below are counted.
  speech.Update(1000);
  EXPECT_EQ(speech.GetCurrentSpeech(), -1);
  const int32_t first = speech.SubmitRequest(Line(1, "ONE TWO"));
  ASSERT_GE(first, 0);
  EXPECT_EQ(speech.GetCurrentSpeech(), first);
  EXPECT_EQ(speech.SubmitRequest(Line(1, "OTHER")), -1) << "equal priority: the first stays";
  const int32_t forced = speech.SubmitRequest(Line(5, "a b c d e f g"));
  ASSERT_GE(forced, 0);
  EXPECT_NE(forced, first);
  EXPECT_FALSE(speech.HasEndFlag());
  // One microsecond short of the 3.75 seconds the seven words take, so the line must still be
  // current.
  speech.Update(1000 + 3749999);
  EXPECT_EQ(speech.GetCurrentSpeech(), forced);
  speech.Update(1000 + 3750000);
  EXPECT_EQ(speech.GetCurrentSpeech(), -1);
  EXPECT_TRUE(speech.HasEndFlag()) << "the timer ran out";
  EXPECT_GE(speech.SubmitRequest(Line(1, "AGAIN")), 0) << "a finished line takes any request";
  EXPECT_FALSE(speech.HasEndFlag());
}

TEST(SpeechManager, StoppingTheCurrentSpeechSetsTheOtherEndFlag) {
  TSpeechManager speech;
  const int32_t handle = speech.SubmitRequest(Line(3, "LINE"));
  speech.StopSpeech(handle + 1);
  EXPECT_EQ(speech.GetCurrentSpeech(), handle) << "another handle changes nothing";
  speech.StopSpeech(handle);
  EXPECT_EQ(speech.GetCurrentSpeech(), -1);
  EXPECT_TRUE(speech.HasEndFlag());
  // A stop from outside sets lineEnded and leaves timerEnded alone; HasEndFlag answers for both.
  EXPECT_EQ(speech.lineEnded, 1);
  EXPECT_EQ(speech.timerEnded, 0);

  TSpeechRequest request;
  // The limit lies between 39 and 40 characters, and after a refusal the key reads as empty.
  EXPECT_FALSE(StoreShortName(&request, "0123456789012345678901234567890123456789")) << "40 characters";
  EXPECT_EQ(request.line.key[0], '\0');
  EXPECT_TRUE(StoreShortName(&request, "012345678901234567890123456789012345678"));
}

}  // namespace
