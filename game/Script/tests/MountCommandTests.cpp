// The mount and group commands as a level script calls them: dismount
// delays from script seconds, who rides whom, and group moves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Player/Player.h"
#include "game/Script/MountCommands.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "testsupport/DebugCapture.h"

namespace mount_command_tests {

// Covers the mount commands from the conversion of script seconds to their effect on characters.
// The table here calls the conversion directly; the fixture further down seats RIDER on HORSE,
// leaves WALKER on foot and adds a group BAND, and its tests dismount, query, regroup and spawn by
// script. Delays are in microseconds, and -1 stands for any negative time. Rider and mount refer
// to each other, so TearDown releases both references before the base fixture runs.
TEST(ScriptDismountDelay, SecondsSaturateAndNaNGivesZero) {
  // 2.5 seconds give 2500000. Values too large for 64 bits, infinity included, stop at the largest
  // integer, and NaN is caught and gives 0.
  const struct {
    double seconds;
    int64_t delay;
  } cases[] = {{-5.0, -1},
               {0.0, 0},
               {2.5, 2500000},
               {std::numeric_limits<double>::quiet_NaN(), 0},
               {1e300, INT64_MAX},
               {std::numeric_limits<double>::infinity(), INT64_MAX},
               {-std::numeric_limits<double>::infinity(), -1}};
  for (const auto& c : cases) EXPECT_EQ(c.delay, ScriptDismountDelay(c.seconds)) << c.seconds;
}

class MountCommandTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    rider = Make<TCharacterE>("RIDER");
    // Fixed ids, so the name of a character without an alias is known in advance.
    rider->id = 0x2a;
    walker = Make<TCharacterE>("WALKER");
    walker->id = 0x2b;
    mount = Make<TMountableCharacterE>("HORSE");
    mount->id = 0x2c;
    group = Make<TGroupE>("BAND");
    group->id = 9;
    // Both directions are set by hand, because the commands look from the rider to its mount as
    // well as from the mount to its rider.
    rider->riddenCharacter = mount;
    mount->rider = rider;
  }
  void TearDown() override {
    rider->riddenCharacter.ReleaseRef();
    mount->rider.ReleaseRef();
    ScriptCommandTest::TearDown();
  }

  TCharacterE* rider = nullptr;
  TCharacterE* walker = nullptr;
  TMountableCharacterE* mount = nullptr;
  TGroupE* group = nullptr;
};

TEST_F(MountCommandTest, DismountMarksTheRiderAndGivesTheMountItsWait) {
  const struct {
    const char* script;
    int64_t delay;
  } cases[] = {{"Dismount('RIDER', -5)", -1}, {"Dismount('RIDER', 0)", 0}, {"Dismount('RIDER', 1.5)", 1500000},
               {"Dismount('RIDER', 0/0)", 0}};
  for (const auto& c : cases) {
    // 77 matches none of the expected delays, so a command that left the field alone would show.
    mount->remountDelay = 77;
    rider->dismountPending = 0;
    Run(c.script);
    EXPECT_EQ(c.delay, mount->remountDelay) << c.script;
    EXPECT_EQ(1, rider->dismountPending) << c.script;
  }
  rider->dismountPending = 0;
  // WALKER rides nothing, so the command must not mark it either.
  Run("Dismount('WALKER', 3)");
  EXPECT_EQ(0, walker->dismountPending);
}

TEST_F(MountCommandTest, DismountAllSkipsMembersRidingNothing) {
  // WALKER joins first, so the command has to go on past a member without a mount to reach RIDER.
  group->AddMember(walker);
  group->AddMember(rider);
  Run("DismountAll('BAND', 2)");
  EXPECT_EQ(1, rider->dismountPending);
  EXPECT_EQ(0, walker->dismountPending);
  EXPECT_EQ(2000000, mount->remountDelay);
  group->RemoveMember(walker);
  group->RemoveMember(rider);
}

TEST_F(MountCommandTest, QueriesNameRiderAndMount) {
  EXPECT_TRUE(Returns("return IsRidingMount('RIDER') and not IsRidingMount('WALKER') and not IsRidingMount('X')"));
  EXPECT_TRUE(Returns("return IsCarryingMount('HORSE') and not IsCarryingMount('RIDER')"));
  EXPECT_TRUE(Returns("return GetMountCarrierAlias('RIDER') == 'HORSE' and GetMountCarrierAlias('WALKER') == nil"));
  // Without its alias the rider is named by its id in hexadecimal, 0x2a.
  Unalias(rider);
  EXPECT_TRUE(Returns("return GetMountRiderAlias('HORSE') == '#2a'"));
}

TEST_F(MountCommandTest, SetGroupMovesIntoAGroupButNotIntoAPlayer) {
  // The player entity exists under this name, so the move is refused because of its kind and not
  // because the lookup failed.
  Make<TPlayerE>("PLAYER1");
  Run("SetGroup('WALKER', 'PLAYER1')");
  EXPECT_EQ(nullptr, walker->GetGroup());
  Run("SetGroup('WALKER', 'BAND')");
  EXPECT_EQ(group, walker->GetGroup());
  // Leaves the group again before the fixture removes the entities.
  walker->MoveToGroup(nullptr);
}

// Each failure writes its own line and places nothing: no resource of the
// name, one that is no character resource, and a world that cannot take
// the character (not yet active).
TEST_F(MountCommandTest, SpawnCharFailuresNameTheirCause) {
  TERef troll, rock;
  troll.Adopt(new TCharacterR);
  rock.Adopt(new TLocalEntityResource);
  ASSERT_EQ(S_OK, resources.RegisterResource(troll.As<TCharacterR>(), "TROLL", 901));
  ASSERT_EQ(S_OK, resources.RegisterResource(rock.As<TLocalEntityResource>(), "ROCK", 902));
  Make<TLocalEntity>("GATE", 3, 4);
  // The last two rows carry no message: with an unknown group or place, the command must write
  // none of its own SpawnChar lines.
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"SpawnChar('OGRE', 'BAND', 'GATE')", "SpawnChar can't find a character resource called OGRE!"},
      {"SpawnChar('ROCK', 'BAND', 'GATE')", "SpawnChar can't use resource called ROCK, is not a character resource!"},
      {"SpawnChar('TROLL', 'BAND', 'GATE')", "SpawnChar couldn't spawn character at GATE :("},
      {"SpawnChar('TROLL', 'NOBAND', 'GATE')", nullptr},
      {"SpawnChar('TROLL', 'BAND', 'NOWHERE')", nullptr},
  };
  for (const auto& c : cases) {
    // A new capture for each row, so the count covers one command only.
    testsupport::DebugCapture capture;
    Run(c.script);
    int32_t own = 0;
    bool found = false;
    for (const std::string& m : capture.Messages()) {
      // Counts the command's own lines whatever their cause, so a row fails if a second message
      // appears beside the expected one. "SpawnChar can" covers both "can't" texts, and "couldn't"
      // needs its own search.
      own += m.find("SpawnChar can") != std::string::npos || m.find("SpawnChar couldn't") != std::string::npos;
      found = found || (c.message && m.find(c.message) != std::string::npos);
    }
    EXPECT_EQ(c.message ? 1 : 0, own) << c.script;
    EXPECT_EQ(c.message != nullptr, found) << c.script;
  }
  EXPECT_EQ(0, world.GetEntityManager().GetRoot().GetEntityCount());
  // Both resources are taken out of the registry before the local references to them end.
  for (TERef* r : {&troll, &rock}) resources.UnregisterResource(r->As<TEResource>());
}

}  // namespace mount_command_tests
