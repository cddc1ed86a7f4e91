// The default character classes and the character's one-line answers.
#include <gtest/gtest.h>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Catalogue/DefaultCharacters.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Script/KZScriptManager.h"

namespace {

class DefaultCharacters : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
  }
};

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
  AppendEventId(nullptr, 9);
  EXPECT_EQ(scripts.GetEventDepth(), 2);
  EXPECT_EQ(scripts.GetEvent(), 8);
}
