// What entity components ask of characters through the services record the
// character classes install: the forced stumble and bone matrices by slot.
#include <gtest/gtest.h>

#include "base/Math/ERandom.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/States/ComponentCharacterServices.h"
#include "game/Characters/States/TakeoverEffects.h"
#include "game/Components/DamageDealers.h"
#include "game/Objects/ObjectServices.h"

namespace {

// Calls the installed services as a component would and checks the answer, or the change it leaves
// on a character. The fixture registers the classes, installs the services and binds the character
// to its kind; each test then sets state directly on the character and calls through the services
// record. The refusing behaviour is put in as the running one to turn a stumble down. Each test
// also passes a plain entity, which has to be answered without being taken for a character.
class RefusingBehavior : public TCBehavior {
 public:
  bool IsInterruptibleByReaction() override { return false; }
};

class ComponentServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    InstallComponentCharacterServices();
    ASSERT_EQ(character.BindResource(&kind), 0);
    // Nothing here gives the slot back, so one is taken only when there is none yet and later
    // tests go on using it.
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();
  }
  void TearDown() override {
    character.behaviorManager.Clear();
    character.behaviorManager.character = &character;
    character.UnbindResource();
  }
  TCharacterR kind;
  TCharacterE character;
};

}  // namespace

TEST_F(ComponentServicesTest, StumbleBackIsForcedUnlessResistedOrUninterruptible) {
  const TComponentCharacterServices& services = GetComponentCharacterServices();
  ASSERT_NE(services.stumbleBack, nullptr) ;
  // The resistance that the strengths below are measured against: 0.5 against 0.5 is refused, 1.0
  // gets through.
  kind.driveback = 0.5f;
  TERef made;
  made.Adopt(new TStumbleBackBE);
  auto* stumble = made.As<TStumbleBackBE>();
  character.behaviorManager.AddBehavior(stumble);
  const TEVector3 source = {4.0f, 0.0f, 2.0f};
  EXPECT_EQ(services.stumbleBack(&character, source, 0.5f), -1) << "resistance equal to the strength";
  EXPECT_FALSE(character.behaviorManager.IsHeadOfForcedList(stumble));

  TERef busy;
  busy.Adopt(new RefusingBehavior);
  character.behaviorManager.running = busy.As<TCBehavior>();
  EXPECT_EQ(services.stumbleBack(&character, source, 1.0f), -1) << "the running behaviour may not be interrupted";
  // Cleared so that the next call differs from the refused one only in the running behaviour.
  character.behaviorManager.running = nullptr;

  EXPECT_EQ(services.stumbleBack(&character, source, 1.0f), 0);
  EXPECT_TRUE(character.behaviorManager.IsHeadOfForcedList(stumble)) << "forced, not queued";
  EXPECT_EQ(stumble->sourcePoint.x, 4.0f);
  TLocalEntity plain;
  EXPECT_EQ(services.stumbleBack(&plain, source, 1.0f), -1) << "not a character";
}

// The lookup takes two steps: the slot picks an entry of the bone table, and that entry picks the
// pose matrix.
TEST_F(ComponentServicesTest, BoneMatricesComeFromTheBoneTableOnly) {
  const TComponentCharacterServices& services = GetComponentCharacterServices();
  TCharacterMixer& mixer = *character.GetMixer();
  mixer.poseMatrices.SetCapacity(2);
  mixer.poseMatrices.SetCount(2);
  // Pose matrix 0 is a decoy: a 9 in the result would mean the slot had been used as a pose index.
  MatrixFromTranslation(&mixer.poseMatrices.GetMatrices()[0], {9.0f, 9.0f, 9.0f});
  MatrixFromTranslation(&mixer.poseMatrices.GetMatrices()[1], {1.0f, 2.0f, 3.0f});
  mixer.boneTable.Add(1);  // slot 0: pose matrix 1
  TEMatrix4x4 out;
  ASSERT_EQ(services.boneMatrix(&character, nullptr, 0, &out), 0);
  // The translation is in the fourth row, so this is the y of (1, 2, 3).
  EXPECT_EQ(out.m[3][1], 2.0f);
  // The table has one entry, so slot 1 is just past its end. 0x8000 would become slot 0 if its top
  // bit were dropped, so it has to be refused whole.
  for (int32_t slot : {1, -1, 0x8000, 0x8001})
    EXPECT_EQ(services.boneMatrix(&character, nullptr, slot, &out), -1) << slot;
  TLocalEntity plain;
  EXPECT_EQ(services.boneMatrix(&plain, nullptr, 0, &out), -1) << "no mixer";
  // The same entity and slot as the line before; the mixer passed in is what turns the refusal
  // into an answer.
  EXPECT_EQ(services.boneMatrix(&plain, &mixer, 0, &out), 0) << "the fallback mixer";
}

TEST_F(ComponentServicesTest, ALureGivesTheOwnerOneEndlessLurerEffectOverTheTargets) {
  const TComponentCharacterServices& services = GetComponentCharacterServices();
  TCharacterR otherKind;
  TCharacterE victim;
  ASSERT_EQ(victim.BindResource(&otherKind), 0);
  character.lifeTracker.Bind(&kind.lifeValues);
  EXPECT_TRUE(services.isAlive(&character));
  // Asked before the lure, so being near a living character is not enough to count as lured.
  EXPECT_FALSE(services.isLured(&victim));
  TLocalEntityList targets;
  targets.Add(&victim);
  services.lure(&character, &targets);
  // The search is by exact class id, which is what makes the static cast valid; a miss gives null
  // and stops the test below.
  auto* lurer = static_cast<TCLurerEffect*>(character.effects.FindExact(TCLurerEffect::kClassId));
  ASSERT_NE(lurer, nullptr);
  EXPECT_TRUE(ListContainsEntity(&lurer->entities, &victim));
  EXPECT_LT(lurer->remainingCount, 0) << "endless";
  EXPECT_EQ(lurer->source.Get(), &character);
  TLocalEntity plain;
  EXPECT_FALSE(services.isAlive(&plain));
  services.lure(&plain, &targets);  // nothing for a non-character
  // The effect names the character as its source and lists the victim, a local of this test.
  // Effects are dropped here, before the victim is unbound and destroyed; TearDown does not know
  // the victim.
  character.effects.effects.clear();
  victim.effects.effects.clear();
  victim.UnbindResource();
}

TEST_F(ComponentServicesTest, TheStateFlagsAreTheCharactersCommandFlagWord) {
  const TComponentCharacterServices& services = GetComponentCharacterServices();
  ASSERT_NE(services.stateFlags, nullptr);
  character.stateFlags |= TCharacterE::kStateAvoidHazards;
  EXPECT_EQ(services.stateFlags(&character), character.stateFlags);
  // The bit is written as a number, so giving kStateAvoidHazards another value would show up here.
  EXPECT_NE(services.stateFlags(&character) & 0x100u, 0u);
  TLocalEntity plain;
  EXPECT_EQ(services.stateFlags(&plain), 0u) << "not a character";
}

// Bone-link objects read the pose through the object services: the bone's
// matrix scaled by the character's scale, and nothing for an index beyond
// the pose's bones now (a model changed since the attachment).
TEST_F(ComponentServicesTest, BoneLinkPosesAreBoundedByTheCurrentPose) {
  const TObjectServices& services = GetObjectServices();
  ASSERT_NE(services.bonePose, nullptr);
  TCharacterMixer& mixer = *character.GetMixer();
  mixer.poseMatrices.SetCapacity(3);
  mixer.poseMatrices.SetCount(3);
  for (int32_t i = 0; i < 3; ++i)
    MatrixFromTranslation(&mixer.poseMatrices.GetMatrices()[i], {0.0f, static_cast<float>(i), 0.0f});
  character.scaleOverride = 2.0f;
  TEMatrix4x4 out;
  // Bone 2 stands at y = 2, and the scale of 2 doubles that to the 4 expected below.
  ASSERT_EQ(services.bonePose(&character, 2, &out), 0);
  EXPECT_EQ(out.m[3][1], 4.0f) << "scaled by the character's scale";
  // Index 2 was good a moment ago; with two bones left, the highest good index is 1.
  mixer.poseMatrices.SetCount(2);
  EXPECT_EQ(services.bonePose(&character, 2, &out), -1);
  EXPECT_EQ(services.bonePose(&character, -1, &out), -1);
  EXPECT_EQ(services.findBone(&character, "hand"), -2) << "no frame set";
  EXPECT_FALSE(services.corpseFading(&character));
  character.stateFlags |= TCharacterE::kStateDeathFade;
  EXPECT_TRUE(services.corpseFading(&character));
  character.stateFlags &= ~TCharacterE::kStateDeathFade;
  TLocalEntity plain;
  EXPECT_EQ(services.bonePose(&plain, 0, &out), -1) << "not a character";
}
