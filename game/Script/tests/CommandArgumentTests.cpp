// The placed-thing, damage, travel and group query commands given what a
// broken level script hands them: missing, mistyped, NaN, infinite and huge
// arguments and unknown names. Each answers as for a failed lookup or a bad
// value and never raises a Lua error or touches memory it does not own.
#include <gtest/gtest.h>

#include <string>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "testsupport/DebugCapture.h"

namespace command_argument_tests {

class CommandArgumentTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    Make<TLocalEntity>("E", 1.0f, 2.0f);
    group = Make<TGroupE>("G");
    members[0] = Make<TCharacterE>(nullptr, 3.0f, 4.0f);
    members[1] = Make<TMinionE>(nullptr, 5.0f, 6.0f);
    for (TCharacterE* member : members) {
      member->lifeTracker.maximumLife = 50.0f;
      member->lifeTracker.life = 50.0f;
      group->AddMember(member);
    }
    Alias(members[0], "C");
    Alias(members[1], "M");
  }
  void TearDown() override {
    for (TCharacterE* member : members) group->RemoveMember(member);
    ScriptCommandTest::TearDown();
  }
  TGroupE* group = nullptr;
  TCharacterE* members[2] = {};
};

constexpr const char* kCommands[] = {
    // entity state and blocks
    "SetState", "GetState", "SetLayerState", "GetLayerState", "Destroy", "Enable", "Disable", "IsEnabled",
    "EnableShimmer", "DisableShimmer", "Collapse", "SetMapState", "OpenDoor", "CloseDoor",
    // damage, trackers, attachment and drops
    "Drop", "DropObject", "GetDamagerAlias", "GetTrackerValue", "GetTrackerValueMax", "SetTrackerValue",
    "SetDisableMinionCallback", "DamageEntity", "GetDamage", "GetBaseDamage", "PlayCharacterMultiMedia",
    "GetAttacherAlias", "GetDetacherAlias", "GetAttacherIndex", "GetDetacherIndex",
    // spawning, teleport, travel and presentation
    "FadeOut", "FadeIn", "SpawnCharacterSet", "SpawnCharacterAmount", "IsSpawnOf", "TeleportCharacterToEntity",
    "TeleportEntityToEntity", "SetDepthOfField", "SetDepthOfFieldFocus", "SetCamera", "ResetCamera",
    "StopMoveCharacterToTarget", "StopMoveGroupToTarget", "SetVorthaneHealthTimer", "ChangeVorthane", "DoAutosave",
    "StartEndingCredits", "ToggleNexusWindow",
    // group, side and entity queries
    "IsTypeExplosive", "IsTypeCharacter", "IsTypeMountableCharacter", "IsTypeMinion", "IsTypeBrownMinion",
    "IsTypeGreenMinion", "IsTypeRedMinion", "IsTypeBlueMinion", "IsTypeAvatar", "IsTypeNPC", "IsTypeProjectile",
    "IsInGroup", "GetGroup", "GetAssignedGroup", "GetGroupCount", "GetGroupAliveCount", "GetGroupCharacter",
    "SetSideRelationship", "GetContactMode", "GetContactRadius", "SetContactRadius", "SetBehaviorMode",
    "GetBehaviorMode", "GetOpenWayPointIndex", "SetOpenWayPointIndex", "SetWayPointLink",
    "SetNonRenderingMarkerEnabled", "GetTreasureGold", "GetLastDamagerAlias", "GetDistanceBetween", "GetEvent",
    "RecoverEntities"};

// The travel requests (ReturnToTower, TeleportToMap) leave the world for
// another map, so they are swept on their own below.
constexpr const char* kArguments[] = {
    "",
    "nil, nil, nil, nil, nil",
    "{}, {}, {}, {}, {}",
    "'E', 0/0, 0/0, 0/0, 0/0",
    "'C', 1/0, -1/0, 1e300, -1e300",
    "'M', 2^31, -2^31 - 1, 2^63, 'E'",
    "'G', -1, 13, 'C', 16",
    "'NOBODY', 'NOBODY', 'NOBODY', 'NOBODY', 'NOBODY'",
    "'G', 'G', 'G', 'G', 'G'",
    "'C', 0, true, 'M', -7",
    "print, 'E', false, 'C', 2",
    "'', '', '', '', ''",
};

TEST_F(CommandArgumentTest, BadArgumentsNeverRaiseOrCrash) {
  testsupport::DebugCapture log;
  for (const char* command : kCommands) {
    EXPECT_TRUE(Returns(std::string("return ") + command + " ~= nil")) << command;
    for (const char* arguments : kArguments) {
      const std::string script = std::string("local r = ") + command + "(" + arguments + ")";
      EXPECT_EQ(0, manager->ExecuteScriptText(nullptr, script.c_str(), nullptr, nullptr)) << script;
    }
  }
  for (const char* script : {"ReturnToTower({})", "TeleportToMap(0/0, {}, nil)", "TeleportToMap('NO_DOMAIN', 'X')",
                             "ReturnToTower()"})
    EXPECT_EQ(0, manager->ExecuteScriptText(nullptr, script, nullptr, nullptr)) << script;
}

}  // namespace command_argument_tests
