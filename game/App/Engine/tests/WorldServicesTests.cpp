// The program's start-up installs what characters ask of the game world.
#include <gtest/gtest.h>

#include "base/System/EBaseLibrary.h"
#include "game/App/Engine/Core.h"
#include "game/Characters/Core/Character.h"
#include "game/App/Engine/tests/GameMapStart.h"

namespace {

// A previous registration in this process may have installed the hooks:
// start from none, so only the program's own start-up can install them.
TEST(WorldServices, StartUpLetsCharactersAskTheGameWorld) {
  ASSERT_EQ(StartupBaseLibrary(), S_OK);
  while (GetGameClassesCount() > 0) ShutdownGameClasses();
  TCharacterE::SetAiSwitchTest(nullptr);
  TCharacterE::SetVisibilityTest(nullptr);
  ASSERT_GE(RegisterGameClasses(), 0);
  {
    TWorld world;
    TMap map;
    ASSERT_NO_FATAL_FAILURE(StartGameMap(world, map, 64));
    TERef held;
    held.Adopt(new TCharacterE);
    auto* character = held.As<TCharacterE>();
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(character), 0);
    ASSERT_EQ(character->GetEntityWorld(), &world);
    world.aiEnabled = 0;
    EXPECT_FALSE(character->IsWorldAiEnabled()) << "the world's AI switch is off";
    world.aiEnabled = 1;
    EXPECT_TRUE(character->IsWorldAiEnabled());
    // No player in the world sees it (the hook answers, not the default).
    EXPECT_FALSE(character->IsSeenByAnyPlayer());
    world.GetEntityManager().GetRoot().RemoveEntity(character);
    map.Deactivate();
  }
  while (GetGameClassesCount() > 0) ShutdownGameClasses();
  ShutdownBaseLibrary();
}

}  // namespace
