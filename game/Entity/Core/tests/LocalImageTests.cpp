// The game image: its command table with and without a multimedia player,
// malformed blocks, the fade-out factor, the distance alpha and the icon.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/Entity/Core/LocalImage.h"
#include "sound/Multimedia.h"

namespace {

// Puts the three things the image asks for from outside under test control: the player, the target
// alpha and the icon queue. Clearing withPlayer makes GetMultimediaPlayer return null while the
// player member stays readable, so a test can check that nothing reached it.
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

// Packs the values as consecutive 4-byte words in host byte order. Any extra bytes follow the
// words and are zero.
std::vector<uint8_t> Words(std::initializer_list<int32_t> words, size_t extra = 0) {
  std::vector<uint8_t> out(words.size() * 4 + extra);
  size_t i = 0;
  for (int32_t w : words) std::memcpy(out.data() + 4 * i++, &w, 4);
  return out;
}

void Send(TLocalImage& image, int32_t command, const std::vector<uint8_t>& block) {
  image.HandleCommand(command, block.data(), static_cast<int32_t>(block.size()));
}

// A start or stop payload of a live item.
std::vector<uint8_t> Payload(TMultimediaItemR* item, uint32_t key) {
  // The block carries the raw item pointer, so the item has to outlive every command and check
  // that uses it.
  TMultimediaStartPayload payload;
  payload.item = item;
  payload.key = key;
  std::vector<uint8_t> out(sizeof(payload));
  std::memcpy(out.data(), &payload, sizeof(payload));
  return out;
}

std::vector<uint8_t> Position(uint32_t key, int32_t slot) {
  TMultimediaPositionRecord record;
  record.key = key;
  record.slot = slot;
  std::vector<uint8_t> out(sizeof(record));
  std::memcpy(out.data(), &record, sizeof(record));
  return out;
}

// A target record: item pointer, capacity, count, then 16-byte entries.
std::vector<uint8_t> Targets(const void* item, int32_t count, size_t entries) {
  // The header is 8 bytes of pointer plus two 4-byte numbers, and count is written as both
  // capacity and count. Because entries alone sizes the block, the two can disagree: count 3 with
  // 2 entries gives 48 bytes where 64 would be needed.
  std::vector<uint8_t> out(16 + 16 * entries);
  std::memcpy(out.data(), &item, sizeof(item));
  std::memcpy(out.data() + 8, &count, 4);
  std::memcpy(out.data() + 12, &count, 4);
  return out;
}

TEST(LocalImageTest, WithoutPlayerOnlyTheImagesOwnCommandsRun) {
  LocalImagePlayerImage image;
  image.withPlayer = false;
  TMultimediaItemR item;
  for (int32_t command : {8209, 8210}) Send(image, command, Payload(&item, 1));
  for (int32_t command : {8217, 8218}) Send(image, command, Position(3, 1));
  image.HandleCommand(8220, nullptr, 0);
  Send(image, 8307, Targets(&item, 1, 1));
  EXPECT_TRUE(image.player.records.empty());
  EXPECT_TRUE(image.player.positions.empty());
  EXPECT_TRUE(image.player.itemData.empty());
  // The pair is a start and a length, not a start and an end, which is why the end is expected
  // 2000 after the start.
  int64_t span[2] = {1000, 2000};
  image.HandleCommand(8252, span, sizeof(span));
  EXPECT_EQ(image.fadeEndTime, image.fadeStartTime + 2000);
  Send(image, 8290, Words({42}));
  EXPECT_EQ(image.iconReference, 42);
}

TEST(LocalImageTest, PlayerCommandsAndMalformedBlocks) {
  LocalImagePlayerImage image;
  TMultimediaItemR item;
  Send(image, 8209, Payload(&item, 5));
  ASSERT_EQ(image.player.records.size(), 1u);
  EXPECT_EQ(image.player.records[0].key, 5u);
  EXPECT_TRUE(image.IsAnimating());
  Send(image, 8210, Payload(&item, 5));
  EXPECT_EQ(image.player.records[0].state, TMultimediaImageRecord::kFinished);
  image.HandleCommand(8220, nullptr, 0);
  EXPECT_TRUE(image.player.records.empty());
  // One byte short of the payload struct. The records were emptied just above, so a record
  // appearing now could only come from a malformed block.
  std::vector<uint8_t> shortPayload = Payload(&item, 6);
  shortPayload.pop_back();
  Send(image, 8209, shortPayload);
  image.HandleCommand(8209, nullptr, 0);
  EXPECT_TRUE(image.player.records.empty());

  // Positions: key at offset 4, slot at offset 28.
  Send(image, 8217, Position(3, 4));
  // The entry pointer is kept across the next command: 8218 clears the slot's valid flag but
  // leaves the entry for key 3 in place.
  const TMultimediaI::PositionEntry* entry = image.player.FindPositions(3);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->records[4].valid, 1);
  Send(image, 8218, Position(3, 4));
  EXPECT_EQ(entry->records[4].valid, 0);
  Send(image, 8218, Position(9, 0));  // unknown key: ignored
  Send(image, 8217, Position(5, 5));  // slot outside 0-4
  Send(image, 8217, Position(5, -1));
  // Eight words make 32 bytes with key 5 at offset 4 and slot 1 at offset 28. Both values are
  // acceptable, so only the length can cause the refusal.
  Send(image, 8217, Words({0, 5, 0, 0, 0, 0, 0, 1}));  // shorter than a position record
  // Only key 3 has an entry: neither the unknown key 9 nor the refused blocks for key 5 created
  // one.
  EXPECT_EQ(image.player.positions.size(), 1u);

  // Targets: 16 bytes of header, then count entries of 16 bytes.
  Send(image, 8307, Targets(&item, 2, 2));
  ASSERT_NE(image.player.FindTargets(&item), nullptr);
  EXPECT_EQ(image.player.FindTargets(&item)->count, 2);
  int other = 0;
  Send(image, 8307, Targets(&other, 3, 2));  // three entries in room for two
  Send(image, 8307, Targets(&other, -1, 1));
  Send(image, 8307, Words({8, 0, 0}));
  EXPECT_EQ(image.player.itemData.size(), 1u);
  // A fade without a block and an unknown command carry no expectation; they only have to return.
  image.HandleCommand(8252, nullptr, 0);
  Send(image, 4711, Words({1}));
}

TEST(LocalImageTest, FadeSpansAtTheEndsOfTheRangeSaturate) {
  LocalImagePlayerImage image;
  // Each end is start plus length held at the limits of int64_t. A plain sum such as INT64_MAX + 1
  // would overflow, which is undefined for signed integers.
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
  // The fields are set directly so that the times passed below have a known relation to the fade.
  image.fadeStartTime = image.fadeEndTime = 500;
  EXPECT_EQ(image.GetFadeFactor(500), 1.0f);  // not yet past the start
  EXPECT_EQ(image.GetFadeFactor(501), 0.0f);
  image.fadeEndTime = 1500;
  // With start 500 and end 1500, time 1000 leaves 500 of 1000, hence 0.5. Past the end the factor
  // stays at 0 and does not go negative.
  EXPECT_FLOAT_EQ(image.GetFadeFactor(1000), 0.5f);
  EXPECT_EQ(image.GetFadeFactor(9000), 0.0f);
}

TEST(LocalImageTest, DistanceAlphaStartsByTarget) {
  LocalImagePlayerImage half;
  half.target = 0.5f;
  // The first call, with a step of 0, settles the starting value: 0 for a target below 1, and 1
  // for a target of 1.
  half.AdvanceDistanceAlpha(0.0f);
  EXPECT_EQ(half.distanceAlpha, 0.0f);
  half.AdvanceDistanceAlpha(0.1f);
  EXPECT_EQ(half.distanceAlpha, 0.0f);  // never rises below a target of 1
  LocalImagePlayerImage full;
  full.AdvanceDistanceAlpha(0.0f);
  EXPECT_EQ(full.distanceAlpha, 1.0f);
  full.target = 0.3f;
  // A fall is allowed at any target: this one step goes from 1 to 0.3 and stops there.
  full.AdvanceDistanceAlpha(0.1f);
  EXPECT_FLOAT_EQ(full.distanceAlpha, 0.3f);
}

TEST(LocalImageTest, RaisedStrengthQueuesExactlyOneIcon) {
  LocalImagePlayerImage image;
  image.iconStrength = 1.0f;
  TKZImageFrameRecord frame;
  // An elapsed value of 400000 takes 0.4 off the strength, so 1.0 becomes 0.6. The first render
  // uses the strength up, and the second queues nothing.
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
  // The one-shot flag queues an icon at full strength although the strength has decayed to 0, and
  // it too is used up by one render.
  image.oneShotIcon = 1;
  image.RenderImageIcon();
  image.RenderImageIcon();
  ASSERT_EQ(image.icons.size(), 2u);
  EXPECT_EQ(image.icons[1].strength, 1.0f);
}

}  // namespace
