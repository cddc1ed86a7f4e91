// The stored forms of the vacuum gun and run-and-gun skills: the records the
// packs hold, read into and written from the fields their trackers use.
#include <cmath>

#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Characters/Combat/RunAndGun.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Settings/System/MinionSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"

// ---- Vacuum gun -----------------------------------------------------------------------

void TCVGSSuctionForceR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(minAcceleration, 60.0f, 40);
  stream->SerializeFloatDefault(maxAcceleration, 80.0f, 41);
  stream->SerializeFloatDefault(minInitialSpeed, 10.0f, 42);
  stream->SerializeFloatDefault(maxInitialSpeed, 20.0f, 43);
  stream->SerializeFloatDefault(maxSpeed, 100.0f, 44);
}

// The bound set last wins and drags the other along, so the minimum never ends up above the
// maximum here: with 60 and 80 held, a minimum of 100 makes both 100. NaN fails the comparison and
// stores 0.
void TCVGSSuctionForceR::SetMinAcceleration(float value) {
  minAcceleration = value > 0.0f ? value : 0.0f;
  if (maxAcceleration < minAcceleration) maxAcceleration = minAcceleration;
}

// The mirror case: with 60 and 80 held, a maximum of 50 lowers the minimum to 50 as well.
void TCVGSSuctionForceR::SetMaxAcceleration(float value) {
  maxAcceleration = value > 0.0f ? value : 0.0f;
  if (minAcceleration > maxAcceleration) minAcceleration = maxAcceleration;
}

void TCVGSSuctionForceR::SetMinInitialSpeed(float value) {
  minInitialSpeed = value > 0.0f ? value : 0.0f;
  if (maxInitialSpeed < minInitialSpeed) maxInitialSpeed = minInitialSpeed;
}

// A maximum of 0 or less stores 0 and so brings a positive minimum down to 0 too.
void TCVGSSuctionForceR::SetMaxInitialSpeed(float value) {
  maxInitialSpeed = value > 0.0f ? value : 0.0f;
  if (minInitialSpeed > maxInitialSpeed) minInitialSpeed = maxInitialSpeed;
}

// The floor of 0.001 keeps the speed above zero, for a NaN argument too.
void TCVGSSuctionForceR::SetMaxSpeed(float value) { maxSpeed = value > 0.001f ? value : 0.001f; }

void TCVacuumGunSR::SerializeFields(TEStorageStream* stream) {
  TCSkillResource::SerializeFields(stream);
  stream->SerializeEmbedded(&suctionForce, this, 80);
  stream->SerializeEmbedded(&gunHookUp, this, 81);
}

void TCVacuumGunSR::CreateSkill(TERef& out) { TECreateObject<TCVacuumGunS>(out); }

// ---- Run-and-gun -------------------------------------------------------------------------

namespace {

// The flags are bytes while the stream works on a bool, so the value passes through a local; a
// byte other than 0 comes back as 1.
void SerializeFlag(TEStorageStream* stream, uint8_t& flag, bool byDefault, int32_t id) {
  bool value = flag != 0;
  stream->SerializeBoolDefault(value, byDefault, id);
  flag = value ? 1 : 0;
}

}  // namespace

void TCRAGSTargetingR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Without a resource there are no fields to read into or write from, so only the base part is
  // handled.
  if (!bound) return;
  static constexpr bool kDefaults[TCTargetTest::kFlagCount] = {false, false, true, true, true};
  // The stored id follows from the enum value: kFriendly is 80 and kOtherCharacter 84. Reordering
  // the enum would change what existing packs mean.
  for (int32_t flag = 0; flag < TCTargetTest::kFlagCount; ++flag)
    SerializeFlag(stream, bound->canTarget[flag], kDefaults[flag], 80 + flag);
  stream->SerializeEmbedded(&bound->targetPriorities, bound, 85);
  stream->SerializeFloatDefault(bound->yawVelocity, 90.0f, 86);
  stream->SerializeFloatDefault(bound->pitchVelocity, 90.0f, 87);
  // The stream works on the fields directly, so the setters run afterwards on the same values to
  // apply their lower bound: a stored -5 becomes 0.
  bound->SetYawVelocity(bound->yawVelocity);
  bound->SetPitchVelocity(bound->pitchVelocity);
}

void TCRAGSUseRestrictionsR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  if (!bound) return;
  static constexpr bool kDefaults[4] = {false, true, true, true};
  // The index is one of the kAllowedWhile constants, so turning (2) is stored as 42; the
  // constants' order is part of the stored form.
  for (int32_t state = 0; state < 4; ++state) SerializeFlag(stream, bound->allowedWhile[state], kDefaults[state], 40 + state);
}

void TCRAGSFiringRestrictionsR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  if (!bound) return;
  SerializeFlag(stream, bound->restrictionsEnabled, false, 40);
  stream->SerializeEmbedded(&bound->aimHookUp, bound, 41);
  stream->SerializeFloatDefault(bound->maxDeviationAngle, 10.0f, 42);
  // The cosine has no stored id of its own. Passing the angle back through its setter clamps it
  // and brings the cosine into line with it.
  bound->SetMaxDeviationAngle(bound->maxDeviationAngle);
}

void TCRunAndGunSR::SerializeFields(TEStorageStream* stream) {
  TCSkillResource::SerializeFields(stream);
  TCRAGSTargetingR targeting;
  TCRAGSMinionSpecificR minionSpecific;
  TCRAGSUseRestrictionsR restrictions;
  TCRAGSFiringRestrictionsR firing;
  // The records are temporaries that hold no settings themselves, only a pointer to this resource.
  // It must be set before they are serialized, or they would skip their fields and leave the
  // resource's values untouched.
  targeting.bound = this;
  restrictions.bound = this;
  firing.bound = this;
  stream->SerializeEmbedded(&targeting, this, 80);
  stream->SerializeEmbedded(&minionSpecific, this, 81);
  stream->SerializeEmbedded(&projectileLink, this, 82);
  SerializeFlag(stream, onlyWhenBoosted, false, 83);
  stream->SerializeEmbedded(&restrictions, this, 84);
  stream->SerializeIntDefault(burstCount, 1, 85);
  stream->SerializeEmbedded(&deformation, this, 86);
  stream->SerializeEmbedded(&firing, this, 87);
}

void TCRunAndGunSR::CreateSkill(TERef& out) { TECreateObject<TCRunAndGunS>(out); }

namespace {

// The game's target priority sets: the minion settings of the system pack
// behind the character resource's library.
TTargetPrioritySetList* TargetPrioritySetsOf(TEObject* owner) {
  auto* kind = dynamic_cast<TCharacterR*>(owner);
  TELibrary* library = kind ? kind->GetLibrary() : nullptr;
  // A null at one step carries through the rest, since dynamic_cast of null gives null. The result
  // is then null, and ResolveLinks leaves the priorities as they are.
  auto* manager = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  return pack ? &pack->GetMinionSettings().targetPriorities : nullptr;
}

}  // namespace

int32_t TCRunAndGunSR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  const int32_t result = TCSkillResource::ResolveLinks(newOwner, table);
  if (TTargetPrioritySetList* sets = TargetPrioritySetsOf(newOwner)) targetPriorities.Resolve(sets);
  // The link must be attached before its resource is read on the next line. Without a table the
  // link is not attached here, and the projectile becomes whatever the link already holds.
  if (table) projectileLink.Attach(newOwner, table, nullptr);
  projectile = projectileLink.GetResource();
  if (auto* kind = dynamic_cast<TCharacterR*>(newOwner)) deformation.SetOwner(kind);
  return result;
}

// Undoes ResolveLinks: this class's own links go first and the base class's last, the reverse of
// the order in which the two were set up.
void TCRunAndGunSR::ReleaseLinks() {
  targetPriorities.Unresolve();
  projectile = nullptr;
  projectileLink.Detach();
  deformation.ClearOwner();
  TCSkillResource::ReleaseLinks();
}

void TCRunAndGunSR::SetYawVelocity(float degreesPerSecond) { yawVelocity = degreesPerSecond > 0.0f ? degreesPerSecond : 0.0f; }
void TCRunAndGunSR::SetPitchVelocity(float degreesPerSecond) {
  pitchVelocity = degreesPerSecond > 0.0f ? degreesPerSecond : 0.0f;
}

// Fire checks compare cosines, so the angle is converted once here: 10 degrees gives about 0.9848,
// 0 gives 1 (straight ahead only) and 180 gives -1 (every direction). NaN ends up as 0 degrees.
void TCRunAndGunSR::SetMaxDeviationAngle(float degrees) {
  maxDeviationAngle = degrees > 180.0f ? 180.0f : (degrees > 0.0f ? degrees : 0.0f);
  restrictionCosine = std::cos(maxDeviationAngle * 0.017453292f);
}
