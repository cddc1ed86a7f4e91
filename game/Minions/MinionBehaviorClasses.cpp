/*
 * Finds creators for minion behaviour classes and registers a fixed table of them.
 * FindMinionBehaviorCreator answers single ids without reading the table. The table is static and
 * constant, and RegisterMinionBehaviorClassTable walks it from first row to last.
 */
#include "game/Minions/MinionBehaviorClasses.h"

#include <iterator>

#include "game/Minions/GreenGuardBehaviors.h"
#include "game/Minions/GreenMinionAttackBehavior.h"
#include "game/Minions/GreenMinionAttackResource.h"
#include "game/Minions/MinionBehaviorResources.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/Minions/MinionCommandBehaviors.h"
#include "game/Minions/MinionKinBehaviors.h"

// The kin lookup goes first and wins if it knows the id; then come the two green attack classes. A
// null result means neither source knows it.
TECreatorFn FindMinionBehaviorCreator(uint32_t classId) {
  if (TECreatorFn kin = FindResurrectedAndCritterCreator(classId)) return kin;
  if (classId == TGreenMinionAttackBR::kClassId) return &TECreateObject<TGreenMinionAttackBR>;
  if (classId == TGreenMinionAttackB::kClassId) return &TECreateObject<TGreenMinionAttackB>;
  return nullptr;
}

namespace {

// One class name yields all three values, so they cannot be mismatched: TFollowMBR gives 0x464905,
// base 0x46402d and its own creator.
#define VT_ROW(Class) {Class::kClassId, Class::kBaseClassId, &TECreateObject<Class>}

// Bases do not always come first: TRedAttackMBR is row 21, its base TBlueAttackMBR row 23.
const TBehaviorClassRow kMinionBehaviorClassRows[] = {
    VT_ROW(TMinionBehaviorR),
    VT_ROW(TFollowMB),
    VT_ROW(TFollowMBR),
    VT_ROW(TGuardMB),
    VT_ROW(TGuardMBR),
    VT_ROW(TFlagMB),
    VT_ROW(TFlagMBR),
    VT_ROW(TBrownFlagMB),
    VT_ROW(TBrownFlagMBR),
    VT_ROW(TRedFlagMB),  // 10
    VT_ROW(TRedFlagMBR),
    VT_ROW(TRedGuardMB),
    VT_ROW(TRedGuardMBR),
    VT_ROW(TBrownGuardMB),
    VT_ROW(TBrownGuardMBR),
    VT_ROW(TAttackMB),
    VT_ROW(TAttackMBR),
    VT_ROW(TBrownAttackMB),
    VT_ROW(TBrownAttackMBR),
    VT_ROW(TRedAttackMB),  // 20
    VT_ROW(TRedAttackMBR),
    VT_ROW(TBlueAttackMB),
    VT_ROW(TBlueAttackMBR),
    VT_ROW(TGreenAttackMB),
    VT_ROW(TGreenAttackMBR),
    VT_ROW(TStandOnPossessionObeliskMB),
    VT_ROW(TDanceRoundPossessionObeliskMB),
    VT_ROW(TStandOnPossessionObeliskMBR),
    VT_ROW(TDanceRoundPossessionObeliskMBR),
    VT_ROW(TLockIdleMB),  // 30
    VT_ROW(TSweepMBR),
    VT_ROW(TSearchMBR),
    VT_ROW(TSendMBR),
    VT_ROW(TDrownMBR),
    VT_ROW(TGreenFlagMBR),
    VT_ROW(TGreenFlagMB),
    VT_ROW(TGreenGuardMBR),
    VT_ROW(TGreenGuardMB),
    VT_ROW(TBlueFlagMB),
    VT_ROW(TBlueFlagMBR),  // 40
    VT_ROW(TBlueGuardMB),
    VT_ROW(TBlueGuardMBR),
    VT_ROW(TGreenGuardStealthMBR),
    VT_ROW(TGreenGuardStealthMB),
    VT_ROW(TBullyMBR),
    VT_ROW(TBullyMB),
    VT_ROW(TDefendMBR),
    VT_ROW(TDefendMB),
};
#undef VT_ROW

static_assert(std::size(kMinionBehaviorClassRows) == kMinionBehaviorClassRowCount);

}  // namespace

// The pointer carries no length; callers stop at kMinionBehaviorClassRowCount.
const TBehaviorClassRow* GetMinionBehaviorClassRows() { return kMinionBehaviorClassRows; }

void RegisterMinionBehaviorClassTable() {
  // The result is discarded, so a refused row does not stop the rest.
  for (const TBehaviorClassRow& row : kMinionBehaviorClassRows)
    if (row.creator) (void)RegisterObjectClass(row.classId, row.baseClassId, row.creator);
}
