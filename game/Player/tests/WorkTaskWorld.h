// The work tasks' small world: a minion kind with a run and the task's own
// action in its default set (ids 1 and 2), the task's behaviour resource
// when it has one, a "DEFAULT" mode of its own so that the manager picks,
// and the player (id 900) whose task manager the tests drive.
#pragma once
#include <gtest/gtest.h>

#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Player/Player.h"
#include "kz/Grid/KZMoveSearchRecord.h"

namespace worktaskworld {

constexpr uint32_t kMoveActionClass = 0x464408;
constexpr int64_t kStep = 33333;

class WorkTaskWorld : public behaviorworld::BehaviorWorldFixture {
 protected:
  // The kind's walk and `action`, `behavior` (none when null) and mode; the
  // player. Fails the test when the kind's links do not resolve.
  void SetUpWorkKind(TERef& action, TERef* behavior) {
    savedCalls = GetMinionTaskCalls();
    RegisterPlayerClasses();
    InstallPlayerCharacterServices();
    RegisterObjectClass(kMoveActionClass, TActionEntity::kClassId, &TECreateObject<behaviorworld::HeldAction>);
    walk.Adopt(new TCMoveAR);
    walk.As<TCMoveAR>()->mode = kMoveKindRun;
    walk.As<TCMoveAR>()->weaponMask = 0xffffffffu;
    ASSERT_EQ(kind.ResolveLinks(), 0);
    int32_t actionId = 1;
    for (TERef* one : {&walk, &action}) {
      one->As<TCActionR>()->actionId = actionId++;
      kind.actionList.Add(one->Get());
      TERef item;
      item.Adopt(new TCActionSetItem());
      item.As<TCActionSetItem>()->actionId = one->As<TCActionR>()->actionId;
      kind.actionManager.defaultSet->items.Add(item.Get());
    }
    kind.actionManager.defaultSet->ResolveItems();
    if (behavior) kind.behaviorResources.resources.Add(behavior->Get());
    mode.Adopt(new TCBehaviorMode);
    mode.As<TCBehaviorMode>()->name = "DEFAULT";
    mode.As<TCBehaviorMode>()->isDefault = 1;
    kind.behaviorResources.modes.Add(mode.Get());
    kind.minionColour = 1;
    playerHeld.Adopt(new TPlayerE);
    player = playerHeld.As<TPlayerE>();
    player->id = 900;
  }
  TPlayerTaskManager& Tasks() { return player->taskManager; }

  TCharacterR kind;
  TERef walk, mode;
  TAttachTrackerR trackerResource;
  TMoveTarget target;
  TERef playerHeld;
  TPlayerE* player = nullptr;
  TMinionTaskCalls savedCalls;
  int64_t now = 0;
};

}  // namespace worktaskworld
