// The player unit's class table: every class of the player, its tasks, task
// behaviours and spells with its id, its direct base's id and its name, and
// the factory of those created by id. The classes declared here are those
// whose work lives elsewhere or has not come yet: they answer their class
// information, their task kind and their defaults, nothing more.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <limits>

#include "base/Math/EMath.h"
#include "base/Object/EObjectList.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Core/CharacterLists.h"
#include "game/Player/PlayerTasks.h"
#include "kz/Grid/KZNodeManager.h"

// A key-frame callback of the animation players (made directly by them).
class TREKeyFrameCallback : public TEObject {
  TE_CLASS_INFO(TREKeyFrameCallback, TEObject, 0x41050b)
};

// A character's running behaviours (made directly by its behaviour manager).
class TCBehaviorList : public TEObjectList {
  TE_CLASS_INFO(TCBehaviorList, TEObjectList, 0x464035)
};

class TMinionListE : public TCharacterListE {
  TE_CLASS_INFO(TMinionListE, TCharacterListE, 0x464036)
};

// ---- Player-task behaviours ------------------------------------------------

// The trigger task's behaviour: the trigger's state, where the minion goes
// (node and position, unset), a mode, a press count and the trigger index.
class TTriggerPB : public TPlayerTaskB {
  TE_CLASS_INFO(TTriggerPB, TPlayerTaskB, 0x46004a)

 public:
  int32_t state = 0;
  TKZNode node;
  TEVector3 position = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::infinity()};
  int32_t mode = 0;
  int32_t count = 0;
  int32_t index = -1;
};

// The base of the behaviours that use an item (drink, eat).
class TUseItemPB : public TPlayerTaskB {
  TE_CLASS_INFO(TUseItemPB, TPlayerTaskB, 0x46a007)
};

class TDrinkPB : public TUseItemPB {
  TE_CLASS_INFO(TDrinkPB, TUseItemPB, 0x46901b)
};

class TEatPB : public TUseItemPB {
  TE_CLASS_INFO(TEatPB, TUseItemPB, 0x46a008)
};

class TEquipPB : public TPlayerTaskB {
  TE_CLASS_INFO(TEquipPB, TPlayerTaskB, 0x46a010)
};

// ---- Player tasks ----------------------------------------------------------

// A task of the table by its kind, with the base task's work only.
template <int32_t Kind>
class TPlainPlayerTask : public TPlayerTask {
 public:
  static constexpr int32_t kKind = Kind;
  int32_t GetKind() override { return kKind; }
};

#define VT_PLAIN_PLAYER_TASK(Class, classId, kind)        \
  class Class : public TPlainPlayerTask<kind> {           \
    TE_CLASS_INFO_WITH_BASE_ID(Class, TPlainPlayerTask<kind>, classId, TPlayerTask::kClassId) \
  };

VT_PLAIN_PLAYER_TASK(TTriggerPT, 0x469001, 3)
VT_PLAIN_PLAYER_TASK(TRetrievePT, 0x469008, 5)
VT_PLAIN_PLAYER_TASK(TDrinkPT, 0x46901c, 20)
VT_PLAIN_PLAYER_TASK(TCatchMountPT, 0x469023, 35)
VT_PLAIN_PLAYER_TASK(TEatPT, 0x46a009, 30)
// Kind 19: the kind the equip command creates and dispatches it by.
VT_PLAIN_PLAYER_TASK(TEquipPT, 0x46a011, 19)
VT_PLAIN_PLAYER_TASK(TAttackFormationPT, 0x46bc39, 37)
#undef VT_PLAIN_PLAYER_TASK

// The blue minions' resurrect task, with its resurrect count.
class TBlueMinionResurrectPT : public TPlainPlayerTask<28> {
  TE_CLASS_INFO_WITH_BASE_ID(TBlueMinionResurrectPT, TPlainPlayerTask<28>, 0x46901f, TPlayerTask::kClassId)

 public:
  int32_t resurrecting = 0;
};

// ---- The table -------------------------------------------------------------

struct TPlayerClassRow {
  uint32_t classId;
  uint32_t baseClassId;
  const char* name;
  // Null: not created by id, or registered by the table that holds it (the
  // game's, the behaviours', the effects', the settings').
  TECreatorFn creator;
};

const TPlayerClassRow* GetPlayerClassRows(int32_t* count);
// Registers every row with a factory that no other table registered yet, and
// the unit's factories of classes other units list.
void RegisterPlayerClassTable();
