// The test builds' scripted character actions: an entity-event command of an
// online match's tick addressed to a character starts its action of the
// event's number through its action control; other events change nothing.
#include <gtest/gtest.h>

#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "testsupport/NetTestCharacters.h"

namespace {

// A command of another class that holds, where an entity event holds its
// entity and number, what would start an action.
class LookAlikeCommand : public TKZClientCommand {
 public:
  int32_t entityId = -1;
  int32_t eventNumber = -1;
};

class NetTestCharacters : public actiontest::ActionWorld {
 protected:
  template <class T>
  static TERef Command(int32_t entity, int32_t number) {
    TERef held;
    auto* command = new T;
    held.Adopt(command);
    command->entityId = entity;
    command->eventNumber = number;
    return held;
  }
  static TERef Event(int32_t entity, int32_t number) {
    return Command<TKZClientEntityEventCommand>(entity, number);
  }
  // A tick whose one client sent the commands.
  void Step(std::initializer_list<TERef> commands) {
    TERef held;
    auto* data = new TKZSimulationData;
    held.Adopt(data);
    TERef clientHeld;
    auto* client = new TKZClientSimulationData;
    clientHeld.Adopt(client);
    data->clientData.Add(client);
    for (const TERef& command : commands) client->commands.Add(command.Get());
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

  // Numbers no action has, other entities, no entity at all, and a command
  // of another class: nothing.
  Step({Event(id, 7), Event(id + 1000, 2), Event(42, 2), Event(-1, 2), Command<LookAlikeCommand>(id, 2)});
  Tick();
  EXPECT_FALSE(c->actionControl.GetCurrentAction());
  EXPECT_EQ(c->actionControl.GetQueueCount(), 0);

  Step({Event(id, 2)});
  Tick();
  TActionEntity* running = c->actionControl.GetCurrentAction();
  ASSERT_NE(running, nullptr) << "queued on the action control and started by the update";
  EXPECT_EQ(running->resource, gesture);
}

}  // namespace
