// The physics driver commands as a level script calls them: each finds the
// entity's first driver and pushes its actor, or sets its ignore time, and
// reports an entity without a driver or a driver without an actor.
#include <gtest/gtest.h>

#include <string>

#include "game/Physics/PhysicsComponents.h"
#include "game/Physics/tests/FakePhysics.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "testsupport/DebugCapture.h"

namespace physics_driver_command_tests {

class PhysicsDriverCommandTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    rock = Make<TLocalEntity>("rock");
    target = Make<TLocalEntity>("target", 3.0f, 4.0f);
    target->worldTransform.position.y = 5.0f;
    bare = Make<TLocalEntity>("bare");
    idle = Make<TLocalEntity>("idle");
    driver = AddDriver(rock);
    driver->actors.push_back(&actor);
    AddDriver(idle);
  }
  void TearDown() override {
    driver->actors.clear();
    ScriptCommandTest::TearDown();
  }
  TPhysicsDriverComponentE* AddDriver(TLocalEntity* entity) {
    components.emplace_back();
    components.back().Adopt(new TPhysicsDriverComponentE);
    auto* d = components.back().As<TPhysicsDriverComponentE>();
    entity->AddComponent(d);
    return d;
  }
  int32_t Reports(const std::string& text) {
    int32_t n = 0;
    for (const std::string& m : capture.Messages()) n += m.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  TLocalEntity* rock = nullptr;
  TLocalEntity* target = nullptr;
  TLocalEntity* bare = nullptr;
  TLocalEntity* idle = nullptr;
  TPhysicsDriverComponentE* driver = nullptr;
  physicsfake::FakeActor actor;
  std::vector<TERef> components;
  testsupport::DebugCapture capture;
};

TEST_F(PhysicsDriverCommandTest, TheKicksPushTheDriversActor) {
  struct Case {
    const char* script;
    TEVector3 force;
  };
  const Case cases[] = {
      {"KickPhysicsDriver('rock', 1, -2, 3)", {1.0f, -2.0f, 3.0f}},
      {"KickPhysicsDriverForwards('rock', 5, true)", {0.0f, 0.0f, 5.0f}},
      {"KickPhysicsDriverTowards('rock', 'target', 10, true)", {6.0f, 0.0f, 8.0f}},  // level: (3, 0, 4) / 5
      {"KickPhysicsDriverTowards('rock', 'target', 10, 1)", {3.0f * 10 / 7.0710678f, 5.0f * 10 / 7.0710678f,
                                                            4.0f * 10 / 7.0710678f}},  // only true is level
      {"KickPhysicsDriverTowards('rock', 'rock', 10, false)", {0.0f, 0.0f, 0.0f}},    // no direction
  };
  for (const Case& c : cases) {
    const int32_t before = actor.pushes;
    Run(c.script);
    EXPECT_EQ(actor.pushes, before + 1) << c.script;
    EXPECT_NEAR(actor.force.x, c.force.x, 1e-4f) << c.script;
    EXPECT_NEAR(actor.force.y, c.force.y, 1e-4f) << c.script;
    EXPECT_NEAR(actor.force.z, c.force.z, 1e-4f) << c.script;
  }
  Run("SetPhysicsDriverContactIgnoreTime('rock', 0.25)");
  EXPECT_EQ(driver->contactIgnoreTimer, 250000);
  EXPECT_EQ(Reports("failed for"), 0);
}

TEST_F(PhysicsDriverCommandTest, NoDriverOrNoActorIsReportedAndPushesNothing) {
  for (const char* command : {"KickPhysicsDriver('%s', 1, 0, 0)", "KickPhysicsDriverForwards('%s', 1, false)",
                              "KickPhysicsDriverTowards('%s', 'target', 1, false)",
                              "SetPhysicsDriverContactIgnoreTime('%s', 1)"}) {
    for (const char* who : {"bare", "idle"}) {
      char script[160];
      std::snprintf(script, sizeof script, command, who);
      Run(script);
    }
  }
  EXPECT_EQ(actor.pushes, 0);
  const std::string name[] = {"KickPhysicsDriver ", "KickPhysicsDriverForwards ", "KickPhysicsDriverTowards ",
                              "SetPhysicsDriverContactIgnoreTime "};
  for (const std::string& n : name) {
    EXPECT_EQ(Reports(n + "failed for bare, object has no physics driver component"), 1) << n;
    EXPECT_EQ(Reports(n + "failed for idle, component isn't active"), 1) << n;
  }
}

// The script's numbers arrive saturated, finite; only a direction beyond
// the float range (the entities at its two ends) makes a force that is not
// finite. It is refused as such before the driver sees it, with that one
// report; like every kick, the command returns nothing.
TEST_F(PhysicsDriverCommandTest, AForceThatIsNotFiniteIsReportedOnceAndPushesNothing) {
  rock->worldTransform.position.x = -3.0e38f;
  Make<TLocalEntity>("far", 3.0e38f);
  int32_t refused = 0;
  for (const char* call : {"KickPhysicsDriverTowards('rock', 'far', 10, false)",
                           "KickPhysicsDriverTowards('rock', 'far', 10, true)"}) {
    EXPECT_EQ(Number(std::string("#{") + call + "}"), 0.0) << call << ": no results";
    ++refused;
    EXPECT_EQ(Reports("KickPhysicsDriverTowards failed for rock, force is not finite"), refused) << call;
    EXPECT_EQ(Reports("failed for"), refused) << call << ": no other report";
  }
  EXPECT_EQ(actor.pushes, 0);
}

}  // namespace physics_driver_command_tests
