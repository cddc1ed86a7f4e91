// The local player's view in the running program: the sample's player
// "PLAYER1" takes the local client's commands, so the client's view distance
// and the avatar's position reach its player view, which shows the entities
// placed around the start camera: their images exist on the main thread
// (every crate's among them), the player's own image too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/App/Client/ClientScene.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Player/PlayerImage.h"
#include "kz/Entity/KZImage.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleGroup.h"
#include "testsupport/SampleObjects.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

class ThreadedSamplePlayerViewTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSamplePlayerViewTest, ThePlacedEntitiesAroundTheStartCameraHaveImagesOnTheMainThread) {
  WriteSettings(true);
  WriteSample();
  // (The placed avatar is gone: the player's spawn made a new one.)
  std::vector<int32_t> placed = {sample::kPlainBrownMinionId, sample::kRedMinionId, sample::kBrazierId};
  for (int32_t id = sample::kFirstCrateId; id < sample::kFirstCrateId + sample::kCrateCount; ++id)
    placed.push_back(id);  // the disabled one too
  {
    TPCRenderDisplay display;
    StartSampleMap(display);
    ASSERT_FALSE(HasFatalFailure());
    auto* scene = dynamic_cast<TScene*>(display.GetClient(0)->GetScene());
    ASSERT_NE(scene, nullptr);
    auto missing = [&] {
      std::string ids;
      for (int32_t id : placed)
        if (!scene->GetImageManager().FindImageById(id)) ids += std::to_string(id) + " ";
      return ids;
    };
    for (int32_t frame = 0; frame < 90 && !missing().empty(); ++frame) Frame(display);
    EXPECT_EQ(missing(), "") << "placed entities without an image";
    // The placed objects' resources switch occlusion fading on, which their
    // views carry into the images' display flag: they are drawn.
    for (int32_t id : {sample::kFirstCrateId, sample::kBrazierId}) {
      auto* local = dynamic_cast<TKZLocalImage*>(scene->GetImageManager().FindImageById(id));
      ASSERT_NE(local, nullptr) << id;
      EXPECT_EQ(local->GetDisplayFlag(), 1) << id;
    }

    // The player's own image: the census of its group's minions (four
    // brown, two red, one blue) and the avatar it controls.
    auto* image = dynamic_cast<TPlayerI*>(scene->GetImageManager().FindImageById(sample::kPlayerGroupId));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->playerId, 0);
    EXPECT_NE(image->avatarId, sample::kAvatarId);
    EXPECT_EQ(image->controlledId, image->avatarId);
    EXPECT_NE(scene->GetImageManager().FindImageById(image->avatarId), nullptr) << "the spawned avatar's image";
    EXPECT_EQ(image->GetMinionCountByIndex(1, 0), 4);
    EXPECT_EQ(image->GetMinionCountByIndex(2, 0), 2);
    EXPECT_EQ(image->GetMinionCountByIndex(8, 0), 1);
    EXPECT_EQ(image->GetMinionCountByIndex(0xFFFF, 0), sample::kGroupMinionCount);
    EXPECT_EQ(image->allMinionCount, sample::kGroupMinionCount);
    EXPECT_TRUE(image->IsKindAvailable(8));
    EXPECT_FALSE(image->IsKindAvailable(4));
    // Shutting down lets the images and the scene's octree go before the
    // views' heap they came from.
    CloseAndShutDown(display);
  }
  ExpectEveryModuleDown();
}

}  // namespace
#endif
