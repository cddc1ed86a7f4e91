// The area commands from a level script: names that find no suitable entity
// do nothing or answer 0.
#include <gtest/gtest.h>

#include "game/Script/GameScriptCommands.h"
#include "game/World/World.h"

TEST(AreaScriptCommands, MissingMarkersDoNothingAndCountNone) {
  InstallGameScriptCommands();
  TWorldScriptManager manager;
  manager.Open();
  uint8_t flag = 0;
  ASSERT_EQ(0, manager.ExecuteScriptText(nullptr,
                                         "SetNonRenderingMarkerEnabled('NoMarker', true) StopCutsceneStream(1) "
                                         "return GetLivingMembersInAreaAmount('NoArea', 'NoGroup') == 0",
                                         &flag, nullptr));
  EXPECT_EQ(flag, 1);
  manager.Close();
}
