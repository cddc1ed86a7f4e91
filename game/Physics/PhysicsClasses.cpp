/*
 * Keeps one constant table of class ids, base ids, names and factories, and registers the module's
 * classes from it. GetPhysicsClassRows hands out the whole table, while
 * RegisterPhysicsModuleClasses skips the rows flagged as registered elsewhere.
 */
#include "game/Physics/PhysicsClasses.h"

#include "game/Physics/DebrisComponents.h"
#include "game/Physics/FloatingDriver.h"
#include "game/Physics/FragmentList.h"
#include "game/Physics/PXObject.h"
#include "game/Physics/ParticleExplosion.h"
#include "game/Physics/PhysicsComponents.h"
#include "game/Physics/PhysicsDamageObject.h"
#include "game/Physics/SimPhysicsParticle.h"
#include "game/Settings/System/PhysicsSettings.h"
#include "physics/PhysicsResources.h"

namespace {

// Everything but the flag comes from the class itself, so a row cannot disagree with the ids its
// class declares.
template <class T>
constexpr TPhysicsClassRow Row(bool elsewhere = false) {
  return {T::kClassId, T::kBaseClassId, T::kClassName, &TECreateObject<T>, elsewhere};
}

// Registration follows the order of these rows, and adding an unflagged row is enough to register
// a class.
const TPhysicsClassRow kRows[] = {
    Row<TParticleExplosionComponentR>(),
    Row<TParticleExplosionComponentE>(),
    Row<TPhysicsFragmentsComponentE>(),
    Row<TPhysicsFragmentsComponentR>(),
    Row<TPhysicsActorComponentE>(),
    Row<TPhysicsActorComponentR>(),
    Row<TPhysicsDriverComponentE>(),
    Row<TPhysicsDriverComponentR>(),
    Row<TPhysicsStaticPresenceComponentE>(),
    Row<TPhysicsStaticPresenceComponentR>(),
    Row<TPhysicsMovingPresenceComponentE>(),
    Row<TPhysicsMovingPresenceComponentR>(),
    Row<TWaterFloaterPhysicsDriverCE>(),
    Row<TWaterFloaterPhysicsDriverCR>(),
    Row<TPhysicsParticleExplosionInfo>(),
    Row<TSimPhysicsParticleE>(),
    Row<TSimPhysicsParticleEList>(),
    Row<TSimPhysicsParticleV>(),
    Row<TSimPhysicsParticleI>(),
    Row<TPhysicsDamageOR>(),
    Row<TPhysicsDamageOE>(),
    Row<TPhysicsMaterialR>(true),
    Row<TPhysicsMaterialRLink>(true),
    Row<TPhysicsMaterialLibrary>(true),
    Row<TPhysicsModelResourceLink>(true),
};

}  // namespace

const TPhysicsClassRow* GetPhysicsClassRows(int32_t* count) {
  // The count may be null when the caller wants only the rows.
  if (count) *count = static_cast<int32_t>(sizeof kRows / sizeof kRows[0]);
  return kRows;
}

void RegisterPhysicsModuleClasses() {
  // The PX object and fragment list classes are registered by their own functions and have no
  // rows, so the loop does not repeat them.
  RegisterPXObjectClasses();
  RegisterFragmentListClasses();
  for (const TPhysicsClassRow& row : kRows)
    if (!row.registeredElsewhere) RegisterObjectClass(row.classId, row.baseClassId, row.creator);
}
