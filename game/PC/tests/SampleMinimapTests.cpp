// The sample's minimap in the running program: the first player's manager
// joins the world on the sample map (which has no minimap of its own: one
// automatic minimap), explores around the avatar as the keyboard walks it,
// and the game's save keeps the explored cells.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/Storage/EStream.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/App/States/GameStates.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Scene/Minimap.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Player/Player.h"
#include "game/Settings/Campaign/Game.h"
#include "game/World/World.h"
#include "kz/Core/KZMapFile.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleMinimap.h"

#ifdef VT_VTPACK_PROGRAM
namespace sample_minimap_tests {

struct MinimapSeen {
  std::mutex lock;
  bool bound = false;
  bool automatic = false;
  int32_t count = 0;
  int32_t explored = 0;
  std::vector<TEVector3> path;  // the avatar's positions, one a tick
  TMinimapMask mask;
};

void SeeMinimap(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* game = dynamic_cast<TWorld*>(world);
  TPlayerE* player = game ? game->GetPlayer(0) : nullptr;
  if (!player) return;
  auto* seen = static_cast<MinimapSeen*>(context);
  const TMinimapManagerE& manager = player->minimapManager;
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->bound = manager.manager != nullptr && manager.IsActive();
  seen->automatic = manager.automatic != 0;
  seen->count = manager.minimaps.GetCount();
  if (const TMinimap* current = manager.GetCurrent()) {
    seen->explored = current->mask.CountExplored();
    seen->mask = current->mask;
  }
  if (TCharacterE* avatar = player->GetAvatar()) seen->path.push_back(avatar->GetWorldTransform().position);
}

int32_t Cell(float metres) { return static_cast<int32_t>(std::floor(metres * 0.25f)); }

class ThreadedSampleMinimapTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleMinimapTest, WalkingExploresAroundThePathAndTheSaveKeepsIt) {
  MinimapSeen seen;
  WriteSample();
  WriteSettings(true);
  SetWorldTickHook(&SeeMinimap, &seen);
  TERef loaded;
  int32_t exploredBefore = 0;
  {
    TPCRenderDisplay display;
    StartSampleMap(display);
    if (!HasFatalFailure()) {
      EXPECT_TRUE(FramesUntil(display, [&] {
        std::lock_guard<std::mutex> guard(seen.lock);
        return seen.bound && seen.explored > 0;
      })) << "the manager joins and the first reveal runs at the avatar";
      {
        std::lock_guard<std::mutex> guard(seen.lock);
        exploredBefore = seen.explored;
        seen.path.clear();
      }
      PlayInput(display, "850 key W 1\n900 key W 0\n", 930);
      TGameSS* screen = display.GetGameScreenState();
      ASSERT_NE(screen, nullptr);
      if (!screen->GetGame()) screen->NewGame(0, 0);
      screen->CaptureGameProgress(4);
      TEMemoryStream bytes;
      EXPECT_EQ(0, BuildSaveGameImage(screen->GetGame(), &bytes));
      EXPECT_EQ(0, ParseSaveGameImage(bytes.GetBuffer(), bytes.GetSize(), loaded));
      CloseAndShutDown(display);
    }
  }
  SetWorldTickHook(nullptr, nullptr);

  std::lock_guard<std::mutex> guard(seen.lock);
  EXPECT_TRUE(seen.automatic) << "the sample map has no minimap of its own";
  EXPECT_EQ(seen.count, 1);
  ASSERT_GE(seen.path.size(), 2u);
  const TEVector3 from = seen.path.front(), to = seen.path.back();
  const float walked = std::hypot(to.x - from.x, to.z - from.z);
  ASSERT_GT(walked, 2.0f) << "the avatar walked past one reveal step (the crates end its lane)";
  EXPECT_GT(seen.explored, exploredBefore) << "the walk explored more";
  // Every cell of the path is explored, and so are cells half the view
  // radius aside of the last reveal (the sample lies by the map's corner:
  // towards larger x and z); cells far beyond it are not.
  for (const TEVector3& at : seen.path) EXPECT_TRUE(seen.mask.IsExplored(Cell(at.x), Cell(at.z))) << at.x << "," << at.z;
  const float aside = sample::kAvatarViewRadius * 0.5f;
  EXPECT_TRUE(seen.mask.IsExplored(Cell(to.x + aside), Cell(to.z)));
  EXPECT_TRUE(seen.mask.IsExplored(Cell(to.x), Cell(to.z + aside)));
  const float far = sample::kAvatarViewRadius * 3.0f + walked;
  EXPECT_FALSE(seen.mask.IsExplored(Cell(from.x + far), Cell(from.z + far)));

  auto* game = loaded.As<TGame>();
  ASSERT_NE(game, nullptr);
  ASSERT_EQ(game->minimapData.GetCount(), 1) << "the automatic minimap's data";
  auto* data = dynamic_cast<TMinimapData*>(game->minimapData.GetItem(0));
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(data->name.CStr(), "__AUTOMAP__");
  EXPECT_EQ(data->current, 1);
  // The save was taken a few ticks before the last one seen.
  EXPECT_GT(data->mask.CountExplored(), exploredBefore);
  EXPECT_LE(data->mask.CountExplored(), seen.explored);
  for (const TEVector3& at : seen.path)
    if (&at - seen.path.data() < static_cast<std::ptrdiff_t>(seen.path.size()) / 2) {
      EXPECT_TRUE(data->mask.IsExplored(Cell(at.x), Cell(at.z))) << "the save keeps the explored cells";
    }
}

}  // namespace sample_minimap_tests
#endif
