// The game image: its command table with and without a multimedia player,
// malformed blocks, the fade-out factor, the distance alpha and the icon.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/Entity/Core/LocalImage.h"
#include "sound/Multimedia.h"

namespace {

class LocalImagePlayerImage : public TLocalImage {
 public:
  TMultimediaI* GetMultimediaPlayer() override { return withPlayer ? &player : nullptr; }
  float GetTargetAlpha() override { return target; }
  void QueueTaskIcon(const TTaskIconRecord& icon) override { icons.push_back(icon); }
  bool withPlayer = true;
  float target = 1.0f;
  TMultimediaI player;
  std::vector<TTaskIconRecord> icons;
};

std::vector<uint8_t> Words(std::initializer_list<int32_t> words, size_t extra = 0) {
  std::vector<uint8_t> out(words.size() * 4 + extra);
  size_t i = 0;
  for (int32_t w : words) std::memcpy(out.data() + 4 * i++, &w, 4);
  return out;
}

void Send(TLocalImage& image, int32_t command, const std::vector<uint8_t>& block) {
  image.HandleCommand(command, block.data(), static_cast<int32_t>(block.size()));
}

TEST(LocalImageTest, WithoutPlayerOnlyTheImagesOwnCommandsRun) {
  LocalImagePlayerImage image;
  image.withPlayer = false;
  const auto item = Words({3, 1}, 32);
  const auto array = Words({7, 0, 1}, 16);
  for (int32_t command : {8209, 8210, 8217, 8218, 8220, 8307}) Send(image, command, item);
  Send(image, 8307, array);
  EXPECT_TRUE(image.player.calls.empty());
  EXPECT_TRUE(image.player.items.empty());
  EXPECT_TRUE(image.player.arrays.empty());
  int64_t span[2] = {1000, 2000};
  image.HandleCommand(8252, span, sizeof(span));
  EXPECT_EQ(image.fadeEndTime, image.fadeStartTime + 2000);
  Send(image, 8290, Words({42}));
  EXPECT_EQ(image.iconReference, 42);
}

TEST(LocalImageTest, PlayerCommandsAndMalformedBlocks) {
  LocalImagePlayerImage image;
  Send(image, 8209, Words({0}));
  EXPECT_EQ(image.player.calls, std::vector<std::string>{"Start"});
  EXPECT_TRUE(image.IsAnimating());
  Send(image, 8217, Words({3, 4}, 32));
  ASSERT_EQ(image.player.items.count(3), 1u);
  EXPECT_EQ(image.player.items[3].active[4], 1);
  Send(image, 8218, Words({3, 4}, 32));
  EXPECT_EQ(image.player.items[3].active[4], 0);
  Send(image, 8218, Words({9, 0}, 32));  // unknown key: ignored
  EXPECT_EQ(image.player.items.count(9), 0u);
  Send(image, 8217, Words({5, 5}, 32));   // slot outside 0-4
  Send(image, 8217, Words({5, -1}, 32));
  Send(image, 8217, Words({5, 0}));       // shorter than an item record
  EXPECT_EQ(image.player.items.count(5), 0u);
  Send(image, 8307, Words({7, 0, 2}, 32));
  ASSERT_EQ(image.player.arrays.count(7), 1u);
  EXPECT_EQ(image.player.arrays[7].size(), 2u);
  Send(image, 8307, Words({8, 0, 3}, 32));  // three records in room for two
  Send(image, 8307, Words({8, 0, -1}));
  Send(image, 8307, Words({8, 0}));
  EXPECT_EQ(image.player.arrays.count(8), 0u);
  image.HandleCommand(8209, nullptr, 0);
  image.HandleCommand(8252, nullptr, 0);
  Send(image, 4711, Words({1}));
  EXPECT_EQ(image.player.calls, std::vector<std::string>{"Start"});
}

TEST(LocalImageTest, FadeSpansAtTheEndsOfTheRangeSaturate) {
  LocalImagePlayerImage image;
  struct Case {
    int64_t span[2];
    int64_t start, end;
  } cases[] = {{{INT64_MAX, 1}, INT64_MAX, INT64_MAX},
               {{1, INT64_MAX}, 1, INT64_MAX},
               {{INT64_MIN, -1}, INT64_MIN, INT64_MIN}};
  for (const Case& c : cases) {
    image.HandleCommand(8252, c.span, sizeof(c.span));
    EXPECT_EQ(image.fadeStartTime, c.start) << c.span[0] << " " << c.span[1];
    EXPECT_EQ(image.fadeEndTime, c.end) << c.span[0] << " " << c.span[1];
  }
}

TEST(LocalImageTest, ZeroSpanFadeNeverDividesByZero) {
  LocalImagePlayerImage image;
  int64_t span[2] = {0, 0};
  image.HandleCommand(8252, span, sizeof(span));
  EXPECT_EQ(image.fadeStartTime, image.fadeEndTime);
  image.fadeStartTime = image.fadeEndTime = 500;
  EXPECT_EQ(image.GetFadeFactor(500), 1.0f);  // not yet past the start
  EXPECT_EQ(image.GetFadeFactor(501), 0.0f);
  image.fadeEndTime = 1500;
  EXPECT_FLOAT_EQ(image.GetFadeFactor(1000), 0.5f);
  EXPECT_EQ(image.GetFadeFactor(9000), 0.0f);
}

TEST(LocalImageTest, DistanceAlphaStartsByTarget) {
  LocalImagePlayerImage half;
  half.target = 0.5f;
  half.AdvanceDistanceAlpha(0.0f);
  EXPECT_EQ(half.distanceAlpha, 0.0f);
  half.AdvanceDistanceAlpha(0.1f);
  EXPECT_EQ(half.distanceAlpha, 0.0f);  // never rises below a target of 1
  LocalImagePlayerImage full;
  full.AdvanceDistanceAlpha(0.0f);
  EXPECT_EQ(full.distanceAlpha, 1.0f);
  full.target = 0.3f;
  full.AdvanceDistanceAlpha(0.1f);
  EXPECT_FLOAT_EQ(full.distanceAlpha, 0.3f);
}

TEST(LocalImageTest, RaisedStrengthQueuesExactlyOneIcon) {
  LocalImagePlayerImage image;
  image.iconStrength = 1.0f;
  TKZImageFrameRecord frame;
  frame.elapsed = 400000;
  image.UpdateFrame(frame);
  image.RenderImageIcon();
  image.RenderImageIcon();
  ASSERT_EQ(image.icons.size(), 1u);
  EXPECT_FLOAT_EQ(image.icons[0].strength, 0.6f);
  // Decayed to 0 before a render: none.
  image.iconStrength = 1.0f;
  frame.elapsed = 1000000;
  image.UpdateFrame(frame);
  image.RenderImageIcon();
  EXPECT_EQ(image.icons.size(), 1u);
  image.oneShotIcon = 1;
  image.RenderImageIcon();
  image.RenderImageIcon();
  ASSERT_EQ(image.icons.size(), 2u);
  EXPECT_EQ(image.icons[1].strength, 1.0f);
}

}  // namespace
