// The test builds' scripted character actions: an entity-event command of an
// online match's tick addressed to a character starts its action of the
// event's number through its action control; other events change nothing.
#include <gtest/gtest.h>

#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "testsupport/NetTestCharacters.h"

namespace {

class NetTestCharacters : public actiontest::ActionWorld {
 protected:
  // A tick whose one client sent entity events (entity id, event number).
  void StepWithEvents(std::initializer_list<std::pair<int32_t, int32_t>> events) {
    TERef held;
    auto* data = new TKZSimulationData;
    held.Adopt(data);
    TERef clientHeld;
    auto* client = new TKZClientSimulationData;
    clientHeld.Adopt(client);
    data->clientData.Add(client);
    for (const auto& [entity, number] : events) {
      TERef commandHeld;
      auto* command = new TKZClientEntityEventCommand;
      commandHeld.Adopt(command);
      command->entityId = entity;
      command->eventNumber = number;
      client->commands.Add(command);
    }
    testsupport::StartScriptedCharacterActions(&world, data);
  }
};

TEST_F(NetTestCharacters, AnEventAddressedToACharacterStartsItsActionOfThatNumber) {
  auto* gesture = AddAction<TCAnimationAR>(TCAnimationAR::kClassId);
  gesture->actionId = 2;
  gesture->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
  auto* other = AddAction<TCAnimationAR>(TCAnimationAR::kClassId);
  other->actionId = 3;
  TCharacterE* c = Character();
  const int32_t id = c->id;
  ASSERT_FALSE(c->actionControl.GetCurrentAction());
  ASSERT_EQ(c->actionControl.GetQueueCount(), 0);

  // Numbers no action has, other entities and no entity at all: nothing.
  StepWithEvents({{id, 7}, {id + 1000, 2}, {42, 2}, {-1, 2}});
  Tick();
  EXPECT_FALSE(c->actionControl.GetCurrentAction());
  EXPECT_EQ(c->actionControl.GetQueueCount(), 0);

  StepWithEvents({{id, 2}});
  Tick();
  TActionEntity* running = c->actionControl.GetCurrentAction();
  ASSERT_NE(running, nullptr) << "queued on the action control and started by the update";
  EXPECT_EQ(running->resource, gesture);
}

}  // namespace
