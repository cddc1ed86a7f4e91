// The avatar's look: the corruption bracket, colour interpolation between
// valid keys, the models of the armour and spike levels, and the record's
// reset and copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "game/Characters/Resources/AvatarLook.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "kz/Entity/KZEntity.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr float kWhiteBanner[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// A resource whose links reach registered models: "BODY", "SKIN<n>",
// "ARMOR<n>" for armour level n, "SPIKE<a><s>" and "BANNER<a><s>" for armour
// level a and spike level s.
class AvatarLookTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
  }

  TEResource* Model(const std::string& name) {
    TERef model;
    model.Adopt(new TREModelResource);
    const std::string full = "[SYSTEM]" + name;
    EXPECT_EQ(manager.RegisterResource(static_cast<TEResource*>(model.Get()), full.c_str(), nextId++), S_OK);
    models.push_back(model);
    return static_cast<TEResource*>(model.Get());
  }

  void LinkAll() {
    body = Model("BODY");
    resource.body.SetTargetByName("[SYSTEM]BODY");
    resource.body.Attach(&resource, &manager, nullptr);
    for (int32_t a = 1; a <= 4; ++a) {
      if (a != 3) {  // level 3 has no skin of its own
        Model("SKIN" + std::to_string(a));
        resource.armor.levels[a - 1].skinModel.SetTargetByName(("[SYSTEM]SKIN" + std::to_string(a)).c_str());
      }
      Model("ARMOR" + std::to_string(a));
      resource.armor.levels[a - 1].armorModel.SetTargetByName(("[SYSTEM]ARMOR" + std::to_string(a)).c_str());
      for (int32_t s = 0; s < 6; ++s) {
        const std::string suffix = std::to_string(a) + std::to_string(s);
        Model("SPIKE" + suffix);
        Model("BANNER" + suffix);
        auto& attrs = resource.corruption.spikeDependencies.armorLevels[a - 1].levels[s];
        attrs.spikeModel.SetTargetByName(("[SYSTEM]SPIKE" + suffix).c_str());
        attrs.bannerModel.SetTargetByName(("[SYSTEM]BANNER" + suffix).c_str());
      }
    }
    resource.armor.AttachLinks(&resource, &manager, nullptr);
    resource.corruption.spikeDependencies.ResolveLinks(&resource, &manager, nullptr);
  }

  void TearDown() override {
    resource.armor.DetachLinks();
    resource.corruption.spikeDependencies.ReleaseLinks();
    resource.body.Detach();
  }

  TAvatarCorruptionLevelAttr* AddLevel(float percent, int32_t spike = 0) {
    auto* level = new TAvatarCorruptionLevelAttr;
    level->corruptionPercent = percent;
    level->spikeModelIndex = spike;
    resource.corruption.levels.Add(level);
    level->Release();
    return level;
  }

  TEResource* Named(const std::string& name) { return manager.FindResource(("[SYSTEM]" + name).c_str()); }

  TEResourceManager manager;
  std::vector<TERef> models;
  int32_t nextId = 1;
  TEResource* body = nullptr;
  TAvatarR resource;
};

void Valid(TAvatarCorruptionColor& color, uint32_t value) {
  color.valid = 1;
  color.color = value;
}

uint8_t Channel(uint32_t color, int32_t i) { return static_cast<uint8_t>(color >> (8 * i)); }

}  // namespace

TEST_F(AvatarLookTest, ColoursInterpolateInsideTheBracket) {
  // Red channels 0, 100, 200 at 0 %, 50 %, 100 %; every colour valid.
  for (float percent : {0.0f, 50.0f, 100.0f}) {
    TAvatarCorruptionLevelAttr* level = AddLevel(percent);
    const uint32_t red = static_cast<uint32_t>(percent * 2.0f);
    Valid(level->skinColor, 0x00000000u | red);
    Valid(level->armorColor, 0x10000000u | (red << 8));
    Valid(level->itemColor, red << 16);
    Valid(level->bannerColor, 0xFF000000u | red);
  }
  struct Case {
    float e;
    uint8_t red;
  };
  for (const Case& c : {Case{0.0f, 0}, Case{0.25f, 50}, Case{0.5f, 100}, Case{0.75f, 150}, Case{1.0f, 200},
                        Case{-3.0f, 0}, Case{7.0f, 200}}) {
    AvatarLook look;
    ASSERT_EQ(ComputeAvatarLook(&resource, &look, c.e, 1, kWhiteBanner), 0);
    // Truncation of float arithmetic may lose one step.
    EXPECT_NEAR(Channel(look.skinColor, 0), c.red, 1) << c.e;
    EXPECT_EQ(Channel(look.skinColor, 3), 0xFF) << "skin alpha is forced opaque";
    EXPECT_NEAR(Channel(look.armorColor, 1), c.red, 1) << c.e;
    EXPECT_EQ(Channel(look.armorColor, 3), 0xFF);
    EXPECT_NEAR(Channel(look.itemColor, 2), c.red, 1) << c.e;
  }
  // The banner takes the argument: red, green, blue multiplied, alpha its own.
  AvatarLook look;
  const float banner[4] = {0.5f, 1.0f, 1.0f, 0.0f};
  ASSERT_EQ(ComputeAvatarLook(&resource, &look, 0.5f, 1, banner), 0);
  EXPECT_NEAR(Channel(look.bannerColor, 0), 50, 1);
  EXPECT_EQ(Channel(look.bannerColor, 3), 0);
}

TEST_F(AvatarLookTest, KeysFallBackToWhiteAtTheEnds) {
  // A single level: its colour for every corruption.
  TAvatarCorruptionLevelAttr* only = AddLevel(50.0f);
  Valid(only->skinColor, 0xFF336699u);
  for (float e : {0.0f, 0.3f, 0.5f, 0.9f, 1.0f}) {
    AvatarLook look;
    ASSERT_EQ(ComputeAvatarLook(&resource, &look, e, 0, kWhiteBanner), 0);
    EXPECT_EQ(look.skinColor, 0xFF336699u) << e;
    EXPECT_EQ(look.armorColor, 0xFFFFFFFFu) << "no valid armour colour anywhere: opaque white";
  }

  // 20 % and 80 %, only the 80 % colour valid: at 0.5 the lower key is
  // (0.0, white), the upper (0.8, colour), so t = 0.625.
  resource.corruption.levels.SetCount(0);
  AddLevel(20.0f);
  Valid(AddLevel(80.0f)->skinColor, 0xFF000000u);
  AvatarLook look;
  ASSERT_EQ(ComputeAvatarLook(&resource, &look, 0.5f, 0, kWhiteBanner), 0);
  const uint8_t expected = static_cast<uint8_t>((1.0f - 0.625f) * 255.0f);
  EXPECT_NEAR(Channel(look.skinColor, 0), expected, 1);
  EXPECT_NEAR(Channel(look.skinColor, 1), expected, 1);
}

TEST_F(AvatarLookTest, ModelsFollowTheArmourAndSpikeLevels) {
  LinkAll();
  AddLevel(0.0f, 1);
  AddLevel(40.0f, 3);
  AddLevel(100.0f, 5);

  AvatarLook look;
  ASSERT_EQ(ComputeAvatarLook(&resource, &look, 0.5f, 2, kWhiteBanner), 0);
  EXPECT_EQ(look.baseModel.Get(), body);
  EXPECT_EQ(look.skinModel.Get(), Named("SKIN2"));
  EXPECT_EQ(look.armorModel.Get(), Named("ARMOR2"));
  EXPECT_EQ(look.spikeModel.Get(), Named("SPIKE23")) << "the lower level's spike index under armour level 2";
  EXPECT_EQ(look.bannerModel.Get(), Named("BANNER23"));
  EXPECT_EQ(look.levelMultimedia.Get(), &resource.corruption.levels.GetLevel(1)->multimedia);

  ASSERT_EQ(ComputeAvatarLook(&resource, &look, 0.5f, 3, kWhiteBanner), 0);
  EXPECT_EQ(look.skinModel.Get(), body) << "an armour level without a skin takes the body";

  // Armour index 0 (and any outside 1-4): the body as skin and nothing else.
  for (int32_t armor : {0, 5, -1}) {
    ASSERT_EQ(ComputeAvatarLook(&resource, &look, 1.0f, armor, kWhiteBanner), 0);
    EXPECT_EQ(look.skinModel.Get(), body);
    EXPECT_EQ(look.armorModel.Get(), nullptr);
    EXPECT_EQ(look.spikeModel.Get(), nullptr);
    EXPECT_EQ(look.bannerModel.Get(), nullptr);
  }

  // Spike indices read from packs are not clamped: above 5 and below 0 give
  // neither spike nor banner.
  for (int32_t spike : {6, -1, -100}) {
    resource.corruption.levels.GetLevel(1)->spikeModelIndex = spike;
    ASSERT_EQ(ComputeAvatarLook(&resource, &look, 0.5f, 2, kWhiteBanner), 0);
    EXPECT_EQ(look.spikeModel.Get(), nullptr) << spike;
    EXPECT_EQ(look.bannerModel.Get(), nullptr) << spike;
    EXPECT_EQ(look.armorModel.Get(), Named("ARMOR2"));
  }
}

TEST_F(AvatarLookTest, WithoutLevelsTheLookIsResetAndCopiesCount) {
  LinkAll();
  AvatarLook look;
  EXPECT_EQ(ComputeAvatarLook(&resource, nullptr, 0.5f, 1, kWhiteBanner), -1);
  look.skinColor = 7;
  look.baseModel = body;
  EXPECT_EQ(ComputeAvatarLook(&resource, &look, 0.5f, 1, kWhiteBanner), -1);
  EXPECT_EQ(look.baseModel.Get(), nullptr);
  EXPECT_EQ(look.skinColor, 0u);
  EXPECT_EQ(look.itemColor, 0x00FFFFFFu);

  AddLevel(0.0f, 2);
  ASSERT_EQ(ComputeAvatarLook(&resource, &look, 0.0f, 1, kWhiteBanner), 0);
  const int32_t before = body->GetRefCount();
  {
    AvatarLook copy;
    CopyAvatarLook(&copy, look);
    EXPECT_EQ(copy.spikeModel.Get(), look.spikeModel.Get());
    EXPECT_EQ(body->GetRefCount(), before + 1) << "the copy holds its own reference";
  }
  EXPECT_EQ(body->GetRefCount(), before);
  look.Reset();
  EXPECT_EQ(body->GetRefCount(), before - 1);
}

namespace {

// The colour rule stated over plain arrays, as a reader of the data would
// apply it: c the first level at or above E, n the one before it (c itself
// on an exact match or at the first level; both the last when none reaches
// E); the low key the last valid colour at or below n, else (0, white); the
// high key the first valid colour at or above c, else (1, white); each
// channel a + t (b - a) held between a and b, times 255 truncated.
struct PlainLevel {
  float fraction;
  bool valid[4];
  uint32_t color[4];
};

uint32_t PlainColour(const std::vector<PlainLevel>& levels, int32_t kind, float e, const float banner[4]) {
  const int32_t count = static_cast<int32_t>(levels.size());
  int32_t upper = count - 1, lower = count - 1;
  for (int32_t i = 0; i < count; ++i)
    if (levels[static_cast<size_t>(i)].fraction >= e) {
      upper = i;
      lower = levels[static_cast<size_t>(i)].fraction == e || i == 0 ? i : i - 1;
      break;
    }
  auto unpack = [](uint32_t color, float out[4]) {
    for (int32_t c = 0; c < 4; ++c) out[c] = static_cast<float>((color >> (8 * c)) & 0xFFu) / 255.0f;
  };
  float lowFraction = 0.0f, highFraction = 1.0f;
  float low[4] = {1, 1, 1, 1}, high[4] = {1, 1, 1, 1};
  for (int32_t i = lower; i >= 0; --i)
    if (const PlainLevel& level = levels[static_cast<size_t>(i)]; level.valid[kind]) {
      lowFraction = level.fraction;
      unpack(level.color[kind], low);
      break;
    }
  for (int32_t i = upper; i < count; ++i)
    if (const PlainLevel& level = levels[static_cast<size_t>(i)]; level.valid[kind]) {
      highFraction = level.fraction;
      unpack(level.color[kind], high);
      break;
    }
  const float t = lowFraction == highFraction ? 1.0f : (e - lowFraction) / (highFraction - lowFraction);
  float channels[4];
  for (int32_t c = 0; c < 4; ++c)
    channels[c] = std::clamp(low[c] + t * (high[c] - low[c]), std::min(low[c], high[c]), std::max(low[c], high[c]));
  if (kind == 3) {
    for (int32_t c = 0; c < 3; ++c) channels[c] *= banner[c];
    channels[3] = banner[3];
  } else {
    channels[3] = 1.0f;
  }
  uint32_t packed = 0;
  for (int32_t c = 0; c < 4; ++c)
    packed |= static_cast<uint32_t>(std::clamp(channels[c], 0.0f, 1.0f) * 255.0f) << (8 * c);
  return packed;
}

}  // namespace

TEST_F(AvatarLookTest, ColoursEqualThePlainRuleToTheBit) {
  LinkAll();
  // Levels at 0, 10, 25, 25, 50, 70 and 80 %: a repeated percentage and none
  // at 100 %, so high corruption reaches no level. Validity drawn per level
  // and kind from a fixed sequence; colours with every channel in use.
  const float percents[] = {0.0f, 10.0f, 25.0f, 25.0f, 50.0f, 70.0f, 80.0f};
  uint32_t state = 12345;
  auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  std::vector<PlainLevel> plain;
  for (float percent : percents) {
    TAvatarCorruptionLevelAttr* level = AddLevel(percent, static_cast<int32_t>(plain.size() % 6));
    TAvatarCorruptionColor* colours[4] = {&level->skinColor, &level->armorColor, &level->itemColor,
                                          &level->bannerColor};
    PlainLevel entry{level->corruptionPercent * 0.01f, {}, {}};
    for (int32_t kind = 0; kind < 4; ++kind) {
      colours[kind]->valid = (next() >> 28) % 3 != 0 ? 1 : 0;
      colours[kind]->color = next();
      entry.valid[kind] = colours[kind]->valid != 0;
      entry.color[kind] = colours[kind]->color;
    }
    plain.push_back(entry);
  }
  const float banner[4] = {0.75f, 0.5f, 1.0f, 0.25f};
  AvatarLook look;  // one look refilled, as the entity does
  ASSERT_EQ(ComputeAvatarLook(&resource, &look, 0.0f, 2, banner), 0);
  const int32_t bodyCount = body->GetRefCount();
  std::vector<float> corruptions;
  for (int32_t i = 0; i <= 100; ++i) corruptions.push_back(static_cast<float>(i) * 0.01f);
  for (const PlainLevel& level : plain) corruptions.push_back(level.fraction);
  // First over the levels themselves, then over the look rows the resolved
  // resource keeps (the levels are in order already, so resolving keeps it).
  for (bool rows : {false, true}) {
    if (rows) {
      ASSERT_EQ(resource.corruption.ResolveLinks(&resource, &manager, nullptr), 0);
    }
    ASSERT_EQ(resource.corruption.CurrentLookRows() != nullptr, rows);
    for (float e : corruptions) {
      for (int32_t armor : {0, 2}) {  // ending as the first call: armour level 2
        ASSERT_EQ(ComputeAvatarLook(&resource, &look, e, armor, banner), 0);
        EXPECT_EQ(look.skinColor, PlainColour(plain, 0, e, banner)) << e << " rows " << rows;
        EXPECT_EQ(look.armorColor, PlainColour(plain, 1, e, banner)) << e << " rows " << rows;
        EXPECT_EQ(look.itemColor, PlainColour(plain, 2, e, banner)) << e << " rows " << rows;
        EXPECT_EQ(look.bannerColor, PlainColour(plain, 3, e, banner)) << e << " rows " << rows;
      }
    }
  }
  EXPECT_EQ(body->GetRefCount(), bodyCount) << "refilling the look keeps one reference per field";
}

// The look rows follow the level list: an entry added, removed or replaced
// after they were built sends the look back to the levels themselves; an
// entry that is not a level is skipped; an editor change notice and a
// property set rebuild them.
TEST_F(AvatarLookTest, LookRowsFollowChangesOfTheLevels) {
  LinkAll();
  TAvatarCorruptionLevelAttr* low = AddLevel(0.0f);
  TAvatarCorruptionLevelAttr* high = AddLevel(100.0f, 3);
  Valid(low->skinColor, 0xFF000000u);
  Valid(high->skinColor, 0xFF0000FFu);
  auto* stranger = new TAvatarCorruptionColor;  // not a level: skipped wherever it stands
  resource.corruption.levels.Insert(1, stranger);
  stranger->Release();
  ASSERT_EQ(resource.corruption.ResolveLinks(&resource, &manager, nullptr), 0);
  ASSERT_NE(resource.corruption.CurrentLookRows(), nullptr);
  AvatarLook look;
  auto skinRedAt = [&](float e) {
    EXPECT_EQ(ComputeAvatarLook(&resource, &look, e, 1, kWhiteBanner), 0);
    return Channel(look.skinColor, 0);
  };
  EXPECT_EQ(skinRedAt(0.5f), 127);
  EXPECT_EQ(look.spikeModel.Get(), nullptr) << "the entry before the upper level is not a level";
  EXPECT_EQ(skinRedAt(1.0f), 255);
  EXPECT_EQ(look.spikeModel.Get(), Named("SPIKE13"));

  AddLevel(50.0f);  // appended
  EXPECT_EQ(resource.corruption.CurrentLookRows(), nullptr);
  resource.corruption.levels.RemoveAt(3);
  EXPECT_NE(resource.corruption.CurrentLookRows(), nullptr);

  // Replaced in place by a level of the same percentage whose skin is black.
  TAvatarCorruptionLevelAttr* replacement = AddLevel(100.0f);
  Valid(replacement->skinColor, 0xFF000000u);
  resource.corruption.levels.SetItem(2, replacement);
  resource.corruption.levels.RemoveAt(3);
  EXPECT_EQ(resource.corruption.CurrentLookRows(), nullptr);
  EXPECT_EQ(skinRedAt(0.5f), 0);

  // A colour edited in place is read once the editor's change notice arrives.
  ASSERT_EQ(resource.corruption.ResolveLinks(&resource, &manager, nullptr), 0);
  replacement->skinColor.color = 0xFF0000FFu;
  TENotifyMessage edited;
  edited.code = 0x20001;
  resource.Notify(&edited);
  EXPECT_EQ(skinRedAt(0.5f), 127);
  // A percentage set as a property counts at once: 50 % is now reached
  // exactly.
  ASSERT_TRUE(props::SetFloat(replacement, "Corruption %", 50.0f));
  EXPECT_EQ(skinRedAt(0.5f), 255);
  resource.corruption.ReleaseLinks();
  EXPECT_EQ(resource.corruption.CurrentLookRows(), nullptr);
}

// The rows keep the model targets they were built with, and a look takes
// them only while the links still cache them: a link given a new target, a
// target that turns up once packs are loaded (the links refreshed without a
// notice), a target that goes away and a spike index changed in place are
// all seen by the next look.
TEST_F(AvatarLookTest, TheRowsModelTargetsFollowTheLinks) {
  LinkAll();
  AddLevel(0.0f, 2);
  TAvatarCorruptionLevelAttr* high = AddLevel(100.0f, 4);
  auto& late = resource.corruption.spikeDependencies.armorLevels[1].levels[5].spikeModel;
  late.SetTargetByName("[SYSTEM]LATE");  // not there yet
  ASSERT_EQ(resource.corruption.ResolveLinks(&resource, &manager, nullptr), 0);
  ASSERT_NE(resource.corruption.CurrentLookRows(), nullptr);
  AvatarLook look;
  auto at = [&](float e) { EXPECT_EQ(ComputeAvatarLook(&resource, &look, e, 2, kWhiteBanner), 0); };
  at(0.0f);
  EXPECT_EQ(look.baseModel.Get(), Named("BODY"));
  EXPECT_EQ(look.skinModel.Get(), Named("SKIN2"));
  EXPECT_EQ(look.armorModel.Get(), Named("ARMOR2"));
  EXPECT_EQ(look.spikeModel.Get(), Named("SPIKE22"));
  EXPECT_EQ(look.bannerModel.Get(), Named("BANNER22"));
  at(1.0f);
  EXPECT_EQ(look.spikeModel.Get(), Named("SPIKE24"));

  // A new target by name: the link's change notice rebuilds the rows.
  resource.armor.levels[1].armorModel.SetTargetByName("[SYSTEM]ARMOR4");
  at(1.0f);
  EXPECT_EQ(look.armorModel.Get(), Named("ARMOR4"));
  // The spike index changed in place, without a notice.
  high->spikeModelIndex = 5;
  at(1.0f);
  EXPECT_EQ(look.spikeModel.Get(), nullptr) << "LATE is not loaded yet";
  EXPECT_EQ(look.bannerModel.Get(), Named("BANNER25"));
  // The target arrives with a later pack; the manager refreshes its links.
  TEResource* arrived = Model("LATE");
  manager.RefreshLinks();
  at(1.0f);
  EXPECT_EQ(look.spikeModel.Get(), arrived);
  // The body model goes away: its link forgets it, and so does the look.
  TEResource* oldBody = Named("BODY");
  look.Reset();
  ASSERT_EQ(manager.UnregisterResource(oldBody), S_OK);
  models.erase(std::find_if(models.begin(), models.end(), [&](const TERef& m) { return m.Get() == oldBody; }));
  body = nullptr;
  at(0.0f);
  EXPECT_EQ(look.baseModel.Get(), nullptr);
  EXPECT_EQ(look.skinModel.Get(), Named("SKIN2"));
}

TEST(AvatarColours, UnpackingDividesEachChannelBy255) {
  volatile float divisor = 255.0f;  // divided at run time
  for (uint32_t value = 0; value < 256; ++value) {
    float channels[4];
    UnpackAvatarColor(value << 16 | (255u - value) << 8, channels);
    EXPECT_EQ(channels[2], static_cast<float>(value) / divisor) << value;
    EXPECT_EQ(channels[1], static_cast<float>(255u - value) / divisor) << value;
    EXPECT_EQ(channels[0], 0.0f);
    EXPECT_EQ(channels[3], 0.0f);
  }
}
