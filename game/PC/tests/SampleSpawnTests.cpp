// Long runs of the sample: a test of its own.
// The first player's spawn at map start in the running program: a new avatar
// enters at the sample's default entry point in place of the placed one, the
// player's minions around it; the player's image on the main thread counts
// them, and once the entry camera has come through the follow camera stands
// behind the avatar.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "game/App/Client/ClientScene.h"
#include "game/Camera/CameraManager.h"
#include "game/Camera/Camera.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Player/PlayerImage.h"
#include "kz/Entity/KZImage.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleEntry.h"
#include "testsupport/SampleGroup.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

class ThreadedSampleSpawnTest : public programtest::SampleGameTest {};

// A traced place in centimetres, as a node of half a metre.
int32_t NodeOf(int32_t centimetres) { return centimetres / 50; }

// The trace of a headless run: the player group's first line names the new
// avatar as its leader; the first step has it on the entry point's node and
// every member within ten node steps of it; the placed avatar is gone.
TEST_F(ThreadedSampleSpawnTest, TheAvatarEntersAtTheEntryPointWithItsMinionsAround) {
  std::istringstream file(RunTraced(400));
  ASSERT_FALSE(HasFailure());
  std::vector<int32_t> members;
  int32_t leader = -1, firstTick = -1;
  struct Place {
    int32_t x = -1, z = -1;
  };
  std::vector<std::pair<int32_t, Place>> first;  // the first step's characters
  bool placedAvatarTraced = false;
  for (std::string text; std::getline(file, text);) {
    if (text.empty() || text[0] == '#' || text.rfind("player ", 0) == 0) continue;
    std::istringstream fields(text);
    if (text.rfind("group ", 0) == 0) {
      std::string word;
      int32_t tick = -1, id = -1, lead = -1;
      ASSERT_TRUE(fields >> word >> tick >> id >> lead) << text;
      if (id != sample::kPlayerGroupId || leader != -1) continue;
      leader = lead;
      for (std::string member; fields >> member;) members.push_back(std::atoi(member.c_str()));
      continue;
    }
    int32_t tick = -1, id = -1, resources = 0, behaviors = 0, running = 0, sync = 0, x = 0, z = 0;
    std::string mode;
    ASSERT_TRUE(fields >> tick >> id >> resources >> behaviors >> mode >> running >> sync >> x >> z) << text;
    placedAvatarTraced = placedAvatarTraced || id == sample::kAvatarId;
    if (firstTick == -1) firstTick = tick;
    if (tick == firstTick) first.push_back({id, Place{x, z}});
  }
  ASSERT_NE(leader, -1) << "the player group is traced";
  EXPECT_NE(leader, sample::kAvatarId) << "a new avatar leads";
  EXPECT_FALSE(placedAvatarTraced) << "the placed avatar left the world before the first step";
  ASSERT_EQ(members.size(), static_cast<size_t>(sample::kGroupMinionCount + 1)) << "the minions and the avatar";
  auto placeOf = [&](int32_t id) {
    for (const auto& [one, place] : first)
      if (one == id) return place;
    return Place{};
  };
  const Place avatar = placeOf(leader);
  EXPECT_EQ(NodeOf(avatar.x), sample::kEntryPointNodeX);
  EXPECT_EQ(NodeOf(avatar.z), sample::kEntryPointNodeZ);
  for (int32_t member : members) {
    const Place place = placeOf(member);
    ASSERT_NE(place.x, -1) << member << " is traced at the first step";
    EXPECT_LE(std::abs(NodeOf(place.x) - NodeOf(avatar.x)) + std::abs(NodeOf(place.z) - NodeOf(avatar.z)), 10)
        << member << " stands within ten node steps of the avatar";
  }
  ExpectEveryModuleDown();
}

// On the main thread: the player's image knows the new avatar and counts the
// group's minions (four brown, two red, one blue); the entry camera placed
// the follow camera behind the avatar, which faces as the entry point (+x,
// along its lane).
TEST_F(ThreadedSampleSpawnTest, TheImageCountsTheMinionsAndTheCameraStandsBehindTheAvatar) {
  WriteSettings(true);
  WriteSample();
  {
    TPCRenderDisplay display;
    StartSampleMap(display);
    ASSERT_FALSE(HasFatalFailure());
    auto* client = dynamic_cast<TClient*>(display.GetClient(0));
    ASSERT_NE(client, nullptr);
    auto* scene = dynamic_cast<TScene*>(client->GetScene());
    ASSERT_NE(scene, nullptr);
    auto* image = dynamic_cast<TPlayerI*>(scene->GetImageManager().FindImageById(sample::kPlayerGroupId));
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->avatarId, -1);
    EXPECT_NE(image->avatarId, sample::kAvatarId) << "the spawned avatar, not the placed one";
    EXPECT_EQ(image->controlledId, image->avatarId);
    EXPECT_EQ(image->GetMinionCountByIndex(1, 0), 4);
    EXPECT_EQ(image->GetMinionCountByIndex(2, 0), 2);
    EXPECT_EQ(image->GetMinionCountByIndex(8, 0), 1);
    EXPECT_EQ(image->allMinionCount, sample::kGroupMinionCount);
    EXPECT_TRUE(client->placedFlags & TClient::kFlagPlaced) << "the entry camera came through";

    auto* avatar = dynamic_cast<TKZLocalImage*>(scene->GetImageManager().FindImageById(image->avatarId));
    ASSERT_NE(avatar, nullptr);
    ASSERT_NE(client->cameraManager, nullptr);
    // The view the player has (the follow camera's place, which the
    // manual camera took too).
    TCamera* view = client->cameraManager->GetActiveCamera();
    ASSERT_NE(view, nullptr);
    const TEVector3 camera = view->GetPosition(), at = avatar->transform.position;
    EXPECT_GT(at.x - camera.x, 1.0f) << "behind the avatar, which faces +x";
    EXPECT_LT(std::fabs(camera.z - at.z), 1.0f) << "in line with its facing";
    EXPECT_GT(view->GetDirection().x, 0.5f) << "looking the way the avatar faces";
    CloseAndShutDown(display);
  }
  ExpectEveryModuleDown();
}

}  // namespace
#endif
