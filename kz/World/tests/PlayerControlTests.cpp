// The player control: waiting entities are offered the commands of their type
// first, entity-event commands reach their entity, and an entity that leaves
// the world waits no longer.
#include <gtest/gtest.h>

#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "kz/World/tests/WorldTestDoubles.h"

using namespace worldtest;

namespace {

// A control that records the commands handed to HandleEntityEventCommand.
class RecordingControl : public TKZPlayerControl {
 public:
  // Notes the type before passing the command to the base class and returns the base's answer, so
  // delivery works as usual and handled keeps the order of arrival.
  bool HandleEntityEventCommand(TKZClientCommand* command) override {
    handled.push_back(command->typeId);
    return TKZPlayerControl::HandleEntityEventCommand(command);
  }
  std::vector<int32_t> handled;
};

// The local handle lets go of the command on return, so the returned pointer is borrowed: the list
// has to outlive each use of it.
TKZClientCommand* AddCommand(TKZClientCommandList& list, int32_t type) {
  TERef made;
  TECreateObject<TKZClientCommand>(made);
  made.As<TKZClientCommand>()->typeId = type;
  list.Add(made.Get());
  return made.As<TKZClientCommand>();
}

class PlayerControlTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Start();
    // The control is tied to the world once that has started. Client id 1 is what RunWorldTick
    // matches against the simulation data in the entity-event test.
    control.SetWorld(&world);
    TECreateObject<TKZClientControlObject>(object);
    object.As<TKZClientControlObject>()->clientId = 1;
    object.As<TKZClientControlObject>()->playerControl = &control;
    world.GetClientControlObjects().Add(object.Get());
  }
  void TearDown() override {
    // The control object holds the plain address of the fixture's control, so it comes off the
    // world's list before the world is taken down.
    world.GetClientControlObjects().SetCount(0);
    WorldFixture::TearDown();
  }
  // An entity in the world.
  LoggingEntity* Enter(const char* name, TERef& held) {
    // held keeps the entity alive for the test; the returned pointer is borrowed from it.
    held = LoggingEntity::Make(name);
    EXPECT_EQ(0, world.GetEntityManager().GetRoot().AddEntity(AsLogging(held)));
    EXPECT_TRUE(AsLogging(held)->IsActive());
    return AsLogging(held);
  }

  RecordingControl control;
  TERef object;
};

}  // namespace

TEST_F(PlayerControlTest, EveryWaitingEntityIsOfferedTheCommandsOfItsType) {
  TERef a, b, c;
  LoggingEntity* first = Enter("first", a);
  LoggingEntity* second = Enter("second", b);
  LoggingEntity* other = Enter("other", c);
  first->accept = true;
  control.AddWaitingEntity(7, first);
  control.AddWaitingEntity(7, second);
  control.AddWaitingEntity(8, other);
  TKZClientCommandList commands;
  control.ExecuteCommands(&commands);
  EXPECT_EQ(3, control.GetWaitingCount()) << "an empty list changes nothing";
  TKZClientCommand* seven = AddCommand(commands, 7);
  TKZClientCommand* nine = AddCommand(commands, 9);
  TKZClientCommand* sevenAgain = AddCommand(commands, 7);
  // The first 7 is offered to first, which accepts and leaves the queue, and to second, which
  // declines and stays. 9 has no waiter, and the last 7 meets second alone. That takes the count
  // from 3 to 2, with other still waiting for an 8.
  control.ExecuteCommands(&commands);
  EXPECT_EQ(std::vector<TEObject*>{seven}, first->offers) << "it took the first and waits no more";
  EXPECT_EQ((std::vector<TEObject*>{seven, sevenAgain}), second->offers) << "still offered the same command";
  EXPECT_TRUE(other->offers.empty());
  EXPECT_EQ(2, control.GetWaitingCount());
  // Every command goes on to HandleEntityEventCommand.
  EXPECT_EQ((std::vector<int32_t>{7, 9, 7}), control.handled);
  (void)nine;
}

TEST_F(PlayerControlTest, ACommandTakenWithFlag8IsNotHandledFurther) {
  TERef a;
  LoggingEntity* taker = Enter("taker", a);
  taker->accept = true;
  taker->takeFlag = true;
  control.AddWaitingEntity(3, taker);
  TKZClientCommandList commands;
  AddCommand(commands, 3);
  // The flag arrives by two routes: command 3 gets it from taker during the offer, while command 4
  // has no waiter and carries it from the start. Command 5 is unflagged, so it alone is handled.
  AddCommand(commands, 4)->flags = TKZPlayerControl::kCommandTaken;
  AddCommand(commands, 5);
  control.ExecuteCommands(&commands);
  EXPECT_EQ(std::vector<int32_t>{5}, control.handled);
}

TEST_F(PlayerControlTest, EntityEventsReachTheirEntityAndMissingOnesAreConsumed) {
  TERef a;
  LoggingEntity* target = Enter("target", a);
  TERef event;
  event.Adopt(new TKZClientEntityEventCommand);
  auto* command = static_cast<TKZClientEntityEventCommand*>(event.Get());
  command->entityId = target->id;
  command->eventNumber = 12;
  ASSERT_TRUE(command->SetPayload("abc", 3));
  EXPECT_TRUE(control.HandleEntityEventCommand(command));
  EXPECT_EQ(std::vector<int32_t>{12}, target->events);
  EXPECT_EQ("abc", target->lastPayload);
  // No entity has this id, yet the result is still true: true means the command was an entity
  // event and is finished with, not that an entity received it.
  command->entityId = 424242;
  EXPECT_TRUE(control.HandleEntityEventCommand(command)) << "consumed without effect";
  EXPECT_EQ(1u, target->events.size());
  TKZClientCommand plain;
  plain.typeId = 3;
  EXPECT_FALSE(control.HandleEntityEventCommand(&plain));
  // Through the world's tick, by client id.
  TERef data, client;
  TECreateObject<TKZSimulationData>(data);
  TECreateObject<TKZClientSimulationData>(client);
  client.As<TKZClientSimulationData>()->clientId = 1;
  // A real id again, so the tick has an entity to deliver to. Client id 1 leads to the control,
  // and the event count goes from 1 to 2.
  command->entityId = target->id;
  client.As<TKZClientSimulationData>()->commands.Add(command);
  data.As<TKZSimulationData>()->clientData.Add(client.Get());
  ASSERT_EQ(0, world.RunWorldTick(data.As<TKZSimulationData>()));
  EXPECT_EQ(2u, target->events.size());
  client.As<TKZClientSimulationData>()->clientId = 2;  // no control object: ignored
  // The command is still in the list and its entity still in the world. Just the client id
  // differs, so the unchanged count shows that delivery depends on that match.
  ASSERT_EQ(0, world.RunWorldTick(data.As<TKZSimulationData>()));
  EXPECT_EQ(2u, target->events.size());
}

TEST_F(PlayerControlTest, AnEntityThatLeftTheWorldIsOfferedNothing) {
  TERef a, b, c;
  LoggingEntity* first = Enter("first", a);
  LoggingEntity* leaving = Enter("leaving", b);
  LoggingEntity* last = Enter("last", c);
  control.AddWaitingEntity(6, first);
  control.AddWaitingEntity(6, leaving);
  control.AddWaitingEntity(7, leaving);
  control.AddWaitingEntity(6, last);
  // Four entries wait, three under 6 and one under 7. Removing the entity takes both of its
  // entries, whatever their type: 4 - 2 = 2.
  ASSERT_EQ(0, world.GetEntityManager().GetRoot().RemoveEntity(leaving));
  EXPECT_EQ(2, control.GetWaitingCount()) << "its entries went when it left";
  TKZClientCommandList commands;
  AddCommand(commands, 6);
  AddCommand(commands, 7);
  b.ReleaseRef();  // the entity is gone; nothing may touch it
  control.ExecuteCommands(&commands);
  EXPECT_EQ(1u, first->offers.size());
  EXPECT_EQ(1u, last->offers.size());
  // One that is out of the world without its manager telling is dropped at
  // the next offer.
  last->flags &= ~TKZEntity::kFlagActive;
  control.ExecuteCommands(&commands);
  EXPECT_EQ(1u, last->offers.size());
  EXPECT_EQ(1, control.GetWaitingCount());
  // The world was never told that last left, so the flag goes back on before TearDown takes the
  // world down.
  last->flags |= TKZEntity::kFlagActive;
}
