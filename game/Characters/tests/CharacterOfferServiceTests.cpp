// Behaviour queries and the small services of the interaction offers:
// scale seeds, resource swaps and image fades.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/Characters/Character.h"
#include "game/Characters/InteractionManager.h"
#include "kz/World/KZWorldClock.h"

namespace {

// Lets a test choose the presence flags freely. The default is the view presence alone, which is
// enough for a fade to be posted although the entity has no view.
class FadeSpy : public TCharacterE {
 public:
  uint32_t GetPresenceFlags() override { return presence; }
  uint32_t presence = kPresenceView;
};

struct Posted {
  int32_t command;
  std::vector<uint8_t> data;
};
// The hook is a plain function without a context argument, so its records go to a global, which
// the test clears before use.
std::vector<Posted> gPosted;

int32_t RecordCommand(TKZEntity*, int32_t command, const void* data, int32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The bytes are copied because the sender's buffer need not outlive the call. A command without
  // data has size 0 and is stored as an empty vector.
  gPosted.push_back({command, std::vector<uint8_t>(bytes, bytes + size)});
  return 0;
}

TEST(CharacterBehaviorQueries, StackedQueuedAndRunning) {
  TCharacterE character;
  EXPECT_EQ(character.GetBehaviorClassId(), -1);
  EXPECT_FALSE(character.HasBehavior(TInteractionB::kClassId));
  TERef stacked;
  stacked.Adopt(new TInteractionB);
  // The stacked list is filled while nothing is running, which separates the two searches:
  // HasBehavior looks at stacked and running behaviours, IsCurrentBehavior at the running one.
  character.behaviorManager.stacked.Add(stacked.Get());
  EXPECT_TRUE(character.HasBehavior(TInteractionB::kClassId)) << "only stacked";
  EXPECT_FALSE(character.HasBehavior(TCBehavior::kClassId)) << "the stacked list is searched by exact class";
  EXPECT_FALSE(character.IsCurrentBehavior(TInteractionB::kClassId));
  TERef running;
  running.Adopt(new TSubduedB);
  character.behaviorManager.running = running;
  // The running behaviour is a TSubduedB, yet it answers to the TCBehavior id, which the stacked
  // TInteractionB did not do above.
  EXPECT_TRUE(character.HasBehavior(TCBehavior::kClassId)) << "the running one by kind";
  EXPECT_TRUE(character.IsCurrentBehavior(TSubduedB::kClassId));
  EXPECT_EQ(character.GetBehaviorClassId(), static_cast<int32_t>(TSubduedB::kClassId));
  // The manager is emptied while both local references still hold the behaviours.
  character.behaviorManager.Clear();
}

TEST(CharacterSmallServices, ScaleSeedStaysBelow255) {
  TCharacterR kind;
  TCharacterE character;
  ASSERT_EQ(character.BindResource(&kind), 0);
  character.scaleSeed = 9;
  character.RandomizeScaleSeed();
  // With equal scale bounds there is nothing to vary, so the old seed 9 is replaced by 0.
  EXPECT_EQ(character.scaleSeed, 0) << "equal bounds";
  kind.scaleMax = 2.0f;
  // The draw is random, so one call would rarely show a seed of 255; 200 calls make a wrong upper
  // limit likely to appear.
  for (int i = 0; i < 200; ++i) {
    character.RandomizeScaleSeed();
    EXPECT_LE(character.scaleSeed, 254);
  }
}

TEST(CharacterSmallServices, SwapResourceNeverKeepsTheOldAppearance) {
  TCharacterR oldKind;
  TCharacterR newKind;
  TCharacterE character;
  ASSERT_EQ(character.BindResource(&oldKind), 0);
  TERef look;
  look.Adopt(new TCAppearance);
  character.appearance = look;
  character.appearanceId = 3;
  character.SwapResource(&oldKind);
  EXPECT_EQ(character.appearanceId, 3) << "the current resource: nothing";
  // No default appearance in the new resource: neither the id nor the
  // pointer into the old resource stays.
  character.SwapResource(&newKind);
  EXPECT_EQ(character.resource, &newKind);
  EXPECT_EQ(character.appearanceId, -1);
  EXPECT_EQ(character.appearance.Get(), nullptr);
  // The count of 1 is the local reference, which proves that the character released its own and
  // did not merely clear the id.
  EXPECT_EQ(look->GetRefCount(), 1);
}

TEST(CharacterSmallServices, ImageFadesNeedAViewOrThePresence) {
  // The current hooks are copied and one entry is replaced, so the others keep working. The saved
  // copy goes back at the end because the hooks are shared by the whole program.
  TKZWorldClockHooks hooks = GetWorldClockHooks();
  const TKZWorldClockHooks saved = hooks;
  hooks.postEntityCommand = &RecordCommand;
  SetWorldClockHooks(&hooks);
  gPosted.clear();
  FadeSpy entity;
  EXPECT_EQ(FadeEntityImage(&entity, -5, 0.25f), 0);
  EXPECT_EQ(PostImageFade(&entity, nullptr), 0);
  ASSERT_EQ(gPosted.size(), 2u);
  EXPECT_EQ(gPosted[0].command, 8206);
  ASSERT_EQ(gPosted[0].data.size(), sizeof(TObserverFadeRecord));
  TObserverFadeRecord sent;
  // The payload is raw bytes, so it is copied into a record instead of being read through a cast
  // pointer.
  std::memcpy(&sent, gPosted[0].data.data(), sizeof(sent));
  EXPECT_EQ(sent.force, 0);
  EXPECT_EQ(sent.duration, 0) << "a negative duration is sent as 0";
  EXPECT_EQ(sent.hostile, 0.25f);
  EXPECT_EQ(gPosted[1].command, 8212);
  EXPECT_TRUE(gPosted[1].data.empty());
  // With the placed bit added the presence is no longer the view bit alone, so the fade fails with
  // -1 and nothing more is posted.
  entity.presence = TKZEntity::kPresencePlaced | TKZEntity::kPresenceView;
  EXPECT_EQ(PostImageFade(&entity, nullptr), -1) << "no view and not the view presence alone";
  EXPECT_EQ(gPosted.size(), 2u);
  SetWorldClockHooks(&saved);
}

}  // namespace
