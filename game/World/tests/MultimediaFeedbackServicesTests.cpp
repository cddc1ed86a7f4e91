// The feedback items over the services the game installs: a character's
// face and its deformations.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/MultimediaFeedback.h"
#include "game/Characters/Animation/CharacterDeformation.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/Deformations.h"
#include "game/Entity/Values/FaceFXLink.h"
#include "game/World/MultimediaFeedbackServices.h"
#include "kz/Network/KZNetworkThread.h"
#include "sound/Multimedia.h"

namespace {

struct FeedbackServices : ::testing::Test {
  void SetUp() override {
    InstallMultimediaFeedbackServices();
    media.owner = &character;
    media.active = 1;
    TMultimediaE::BeginTickBudget();
  }
  void TearDown() override {
    SetNetworkGameFlags(false, false);
    ReleaseMultimediaDeformations();
  }
  TCharacterE character;
  TMultimediaE media;
  TMultimediaLiveRecord record;
};

// The expression plays on the character's face with its times in
// microseconds; the stop fades it over 0.3 s.
TEST_F(FeedbackServices, AFaceExpressionPlaysOnTheCharactersFace) {
  TMultimediaFaceExpressionItem item;
  if (!item.face) item.face.Adopt(new TFaceFXLink);  // the program's class table makes it
  item.fadeInTime = 0.5f;
  ASSERT_EQ(item.Start(&media, &record, 0), 0);
  const TFaceFXMixer& face = character.GetMixer()->faceMixer;
  EXPECT_EQ(face.playing.Get(), item.face.Get());
  EXPECT_EQ(face.playFadeIn, 500000);
  EXPECT_EQ(face.playFadeOut, 200000);
  EXPECT_EQ(face.playLength, -1000000);
  EXPECT_EQ(item.Stop(&media, &record), 0);
  EXPECT_EQ(face.fadeOutTime, 300000);
}

// A point-at deformation of the linked configuration joins the mixer,
// points at the current target (off without one) and fades out at the
// stop; a multiplayer game starts none.
TEST_F(FeedbackServices, ADeformationPointsAtTheCurrentTargetAndFadesOut) {
  TMultimediaDeformationItem item;
  if (!item.deformation) item.deformation.Adopt(new TDeformationLink);
  auto* link = static_cast<TDeformationLink*>(item.deformation.Get());
  link->configuration.Adopt(new TDeformationConfiguration);
  TCharacterMixer* mixer = character.GetMixer();
  SetNetworkGameFlags(true, false);
  EXPECT_EQ(item.Start(&media, &record, 1), -1);
  EXPECT_EQ(mixer->deformations.GetCount(), 0);
  SetNetworkGameFlags(false, false);
  ASSERT_EQ(item.Start(&media, &record, 0), 0);
  ASSERT_EQ(mixer->deformations.GetCount(), 1);
  auto* deformation = static_cast<TDeformation*>(mixer->deformations.GetItem(0));
  EXPECT_TRUE(deformation->IsKindOf(TPointAtDeformation::kClassId));
  EXPECT_EQ(deformation->configuration, link->GetConfiguration());
  EXPECT_EQ(deformation->targetMode, TDeformation::kTargetNone) << "no target: off";
  TCharacterE target;
  target.worldTransform.position = {5.0f, 1.0f, -2.0f};
  target.worldTransform.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  character.currentTarget = &target;
  ASSERT_EQ(item.Update(&media, &record), 0);
  EXPECT_EQ(deformation->targetMode, TDeformation::kTargetPoint);
  EXPECT_EQ(deformation->targetPoint.x, 5.0f);
  EXPECT_EQ(deformation->targetPoint.z, -2.0f);
  character.currentTarget.ReleaseRef();
  ASSERT_EQ(item.Stop(&media, &record), 0);
  EXPECT_EQ(mixer->releasingDeformations.GetCount(), 1) << "fading out";
  EXPECT_EQ(item.Update(&media, &record), -1);
}

}  // namespace
