// The default character classes and the character's one-line answers.
#include <gtest/gtest.h>

#include <utility>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Catalogue/DefaultCharacters.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "kz/Entity/KZEntity.h"
#include "render/Models/REAnimation.h"
#include "kz/Script/KZScriptManager.h"

namespace {

class DefaultCharacters : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so the classes are registered before any test
  // spawns an entity.
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
  }
};

// Leaves the dead mark and the life value alone, so IsAlive can answer correctly only by calling
// the virtual IsDead.
class AlwaysDead : public TCharacterE {
 public:
  bool IsDead() override { return true; }
};

}  // namespace

TEST_F(DefaultCharacters, ViewsAndImagesFollowTheirCharacters) {
  TDefaultCE character;
  TERef view;
  character.CreateView(view);
  ASSERT_NE(view.Get(), nullptr);
  EXPECT_EQ(view.Get()->GetClassId(), TDefaultCV::kClassId);
  TERef image;
  view.As<TDefaultCV>()->CreateImage(image);
  ASSERT_NE(image.Get(), nullptr);
  EXPECT_EQ(image.Get()->GetClassId(), TDefaultCI::kClassId);
  EXPECT_TRUE(image.Get()->IsKindOf(TCharacterI::kClassId));

  TCharacterE plain;
  // The view and image references still hold the default classes' objects, so these calls also
  // show that a filled reference is replaced.
  plain.CreateView(view);
  EXPECT_EQ(view.Get()->GetClassId(), TCharacterV::kClassId);
  view.As<TCharacterV>()->CreateImage(image);
  EXPECT_EQ(image.Get()->GetClassId(), TCharacterI::kClassId);
}

TEST_F(DefaultCharacters, TheDefaultResourceSpawnsPlainCharacters) {
  TDefaultCR resource;
  EXPECT_STREQ(resource.GetTypeTag(), "Default");
  EXPECT_TRUE(resource.IsKindOf(TCharacterR::kClassId));
  TERef out;
  ASSERT_GE(resource.SpawnEntity(out), 0);
  ASSERT_NE(out.Get(), nullptr);
  // The default resource has its own class, yet what it spawns is exactly TCharacterE and not
  // TDefaultCE.
  EXPECT_EQ(out.Get()->GetClassId(), TCharacterE::kClassId);
  EXPECT_EQ(out.As<TCharacterE>()->GetCharacterResource(), &resource);
}

TEST_F(DefaultCharacters, OneLineAnswers) {
  AlwaysDead dead;
  EXPECT_FALSE(dead.IsAlive()) << "an overridden IsDead counts";
  TCharacterR kind;
  kind.touchRange = 1.5f;
  TERef out;
  ASSERT_GE(kind.SpawnEntity(out), 0);
  auto* character = out.As<TCharacterE>();
  character->scale = 2.0f;
  // The resource's touch range is multiplied by the character's scale: 1.5 * 2.0 = 3.0.
  EXPECT_FLOAT_EQ(character->GetTouchRange(), 3.0f);
  EXPECT_FALSE(character->IsUnnoticed());
  character->stateFlags |= 0x400000u;
  EXPECT_TRUE(character->IsUnnoticed());
  character->appearanceId = 4;
  EXPECT_EQ(character->GetAppearanceId(), 4);
  EXPECT_EQ(character->GetResourceClassId(), 0x464019u);

  TKZScriptManager scripts;
  AppendEventId(&scripts, 73);
  AppendEventId(&scripts, 8);
  // A null manager is accepted and nothing is appended, so three calls leave a depth of 2 and the
  // newest event is 8.
  AppendEventId(nullptr, 9);
  EXPECT_EQ(scripts.GetEventDepth(), 2);
  EXPECT_EQ(scripts.GetEvent(), 8);
}

namespace {

// A subclass that may answer the cell test its own way.
template <class Base>
class OwnOccupancy : public Base {
 public:
  bool CanOccupyNode(const TKZNodeManager*, const TKZNode&) override { return false; }
};

// The derived type overrides only the cell test, not KeepsOwnOccupancyTest. Its answer, asked
// through the base as a walk would, must therefore depend on the object's real type.
template <class T>
std::pair<bool, bool> OccupancyAnswers() {
  T exact;
  OwnOccupancy<T> derived;
  return {exact.KeepsOwnOccupancyTest(), static_cast<TCharacterE&>(derived).KeepsOwnOccupancyTest()};
}

}  // namespace

// A walk asks the cell test directly only of a class that keeps it; a
// subclass's own test must never be passed by.
TEST_F(DefaultCharacters, EachClassKeepsTheOccupancyTestForItsExactTypeOnly) {
  // Every class needs its own row because each must recognise itself: TAvatarE is already a
  // subclass of TCharacterE, so a check against TCharacterE alone would wrongly answer false for
  // it.
  const std::pair<const char*, std::pair<bool, bool>> rows[] = {
      {"TCharacterE", OccupancyAnswers<TCharacterE>()},
      {"TAvatarE", OccupancyAnswers<TAvatarE>()},
      {"TMinionE", OccupancyAnswers<TMinionE>()},
      {"TMountableCharacterE", OccupancyAnswers<TMountableCharacterE>()},
      {"TDefaultCE", OccupancyAnswers<TDefaultCE>()},
  };
  for (const auto& [name, answers] : rows) {
    EXPECT_TRUE(answers.first) << name;
    EXPECT_FALSE(answers.second) << name << "'s subclass";
  }
}

// The campaign's character services refuse what is no character resource
// or appearance.
TEST_F(DefaultCharacters, TheCharacterServicesRefuseWhatIsNoCharacter) {
  const TCharacterServices& services = GetCharacterServices();
  TERef notACharacter;
  notACharacter.Adopt(new TREAnimationResource());
  TERef out;
  // A null resource and one of the wrong class must get the same refusals, so callers can pass on
  // a failed lookup unchecked.
  for (TEResource* resource : {static_cast<TEResource*>(nullptr), notACharacter.As<TEResource>()}) {
    EXPECT_EQ(services.findAppearanceByName(resource, "Any"), nullptr);
    EXPECT_EQ(services.spawnWithAppearance(resource, nullptr, out), -1);
    EXPECT_EQ(services.appearanceDisplayName(resource, 0), nullptr);
  }
  // Checked after both refusals: a failed spawn leaves the caller's reference empty.
  EXPECT_EQ(out.Get(), nullptr);
  EXPECT_EQ(services.appearanceId(nullptr), -1);
  EXPECT_EQ(services.appearanceId(notACharacter.Get()), -1);
}
