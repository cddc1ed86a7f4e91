// A skill resource list of any classes and fields, resolved with a kind,
// rebuilt into a character's live skills and used: the cost check, a use
// (with a burst modifier), the bolt's refire delay and a trigger; the area,
// force field, toggle and minion skills' own values, the hold's rating,
// the run-and-gun fire test and the suction and cone setters too. The first
// byte chooses how the list comes: bit 0 set, read from the rest as an
// archive (bit 7 chooses the byte-swapping reader); clear, thirteen-byte
// records of a class index, a mana cost, a refire delay (or the family's
// float) and a shot count (or the shields' multiplayer cost; the suction's
// second float; the area, shockwave, force field and capsule radius and the
// hurt threshold). The character then takes a hit through its hurt
// reactions.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzArchive.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Characters/Combat/DamageCapsule.h"
#include "game/Characters/Combat/RunAndGun.h"
#include "game/Characters/Skills/RangedSkills.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Skills/SkillResources.h"

namespace {

const uint32_t kClasses[] = {TCSkillResource::kClassId,  TCGlobalSR::kClassId,       TCShockwaveSR::kClassId,
                             TCTouchSR::kClassId,        TCRangedSR::kClassId,       TCCustomRangedSR::kClassId,
                             TCProjectileSR::kClassId,   TCLureSR::kClassId,         TCCorruptSR::kClassId,
                             TCBoltSR::kClassId,         TCMultiBoltSR::kClassId,    TCTwinMultiBoltSR::kClassId,
                             TCAbstractMultiBoltSR::kClassId,
                             // The other families.
                             TCRangedAreaSR::kClassId, TCFireStormSR::kClassId, TCFirePillarSR::kClassId,
                             TCHealSR::kClassId, TCResurrectSR::kClassId, TCBlueMinionResurrectSR::kClassId,
                             TCRedChampionFlamePillarSR::kClassId, TCCriticalStrikeSR::kClassId,
                             TCSneakAttackStrikeSR::kClassId, TCKnockbackSR::kClassId, TCPowerStrikeSR::kClassId,
                             TCHurtReactionSR::kClassId, TCDamageCapuleSR::kClassId, TCShakeSR::kClassId,
                             TCForceFieldSR::kClassId, TCConsumeSR::kClassId, TCVacuumGunSR::kClassId,
                             TCRunAndGunSR::kClassId, TVorthaneToggleSR::kClassId, TOShieldSR::kClassId,
                             TOForceShieldSR::kClassId, TOInfernalShieldSR::kClassId, TOHeavenlyShieldSR::kClassId,
                             TODefenseMinionSR::kClassId, TOBerzerkMinionSR::kClassId, TOTerrorMinionSR::kClassId,
                             TOHonorMinionSR::kClassId, TOSlowSR::kClassId, TOEvilPresenceSR::kClassId};

TEObject* MakeList(uint8_t) { return new TCSkillResourceList; }

int32_t g_queued = 0;
int32_t QueueNothing(uint32_t, const SkillActionRecord&, TCharacterE*) { return ++g_queued; }
bool AnyProjectile(TEObject* object, TSkillProjectileFacts* out) {
  out->speed = 10.0f;
  out->maxRange = 20.0f;
  return object != nullptr;
}
int32_t LaunchNothing(TEObject*, TCharacterE*, const TSkillLaunchRecord&, int32_t) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterEntityClasses(), RegisterCharacterClasses(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  SetSkillActionFactory(&QueueNothing);
  TSkillProjectileServices projectiles;
  projectiles.describe = &AnyProjectile;
  projectiles.launch = &LaunchNothing;
  SetSkillProjectileServices(projectiles);
  TERef list;
  if (data[0] & 1) {
    list = fuzzarchive::ReadStable(&MakeList, 0, data + 1, size - 1, (data[0] & 0x80) != 0);
  } else {
    list.Adopt(new TCSkillResourceList);
    for (size_t at = 1; at + 13 <= size; at += 13) {
      TERef made;
      if (CreateObjectByClassId(kClasses[data[at] % (sizeof kClasses / sizeof kClasses[0])], made) < 0) continue;
      auto* resource = made.As<TCSkillResource>();
      if (!resource) continue;
      std::memcpy(&resource->mana, data + at + 1, 4);
      resource->skillId = data[at] >> 4;
      if (auto* bolt = made.As<TCBoltSR>()) std::memcpy(&bolt->refireDelay, data + at + 5, 4);
      if (auto* multi = made.As<TCAbstractMultiBoltSR>()) std::memcpy(&multi->totalShots, data + at + 9, 4);
      if (auto* area = made.As<TCRangedAreaSR>()) std::memcpy(&area->repeatDelay, data + at + 5, 4);
      if (auto* field = made.As<TCForceFieldSR>()) std::memcpy(&field->duration, data + at + 5, 4);
      if (auto* shield = made.As<TOAbstractShieldSR>()) std::memcpy(&shield->multiplayerMana, data + at + 9, 4);
      if (auto* area = made.As<TCRangedAreaSR>()) std::memcpy(&area->damageRadius, data + at + 9, 4);
      if (auto* shock = made.As<TCShockwaveSR>()) std::memcpy(&shock->damageRadius, data + at + 9, 4);
      if (auto* field = made.As<TCForceFieldSR>()) std::memcpy(&field->radius, data + at + 9, 4);
      if (auto* capsule = made.As<TCDamageCapuleSR>()) std::memcpy(&capsule->capsuleRadius, data + at + 9, 4);
      if (auto* hurt = made.As<TCHurtReactionSR>()) std::memcpy(&hurt->healthThreshold, data + at + 9, 4);
      if (auto* blue = made.As<TCBlueMinionResurrectSR>()) {
        float percent;
        std::memcpy(&percent, data + at + 5, 4);
        blue->SetRestoredLife(percent);
      }
      if (auto* gun = made.As<TCVacuumGunSR>()) {
        float low, high;
        std::memcpy(&low, data + at + 5, 4);
        std::memcpy(&high, data + at + 9, 4);
        gun->suctionForce.SetMinAcceleration(low);
        gun->suctionForce.SetMaxAcceleration(high);
        gun->suctionForce.SetMaxInitialSpeed(low);
        gun->suctionForce.SetMinInitialSpeed(high);
        gun->suctionForce.SetMaxSpeed(low);
      }
      if (auto* runAndGun = made.As<TCRunAndGunSR>()) {
        float degrees;
        std::memcpy(&degrees, data + at + 5, 4);
        runAndGun->SetMaxDeviationAngle(degrees);
      }
      list.As<TCSkillResourceList>()->Add(resource);
      if (data[at] & 0x80) list.As<TCSkillResourceList>()->Add(resource);  // listed twice
    }
  }
  auto* resources = list.As<TCSkillResourceList>();
  TCharacterR kind;
  if (resources) kind.skillList.AddList(*resources);
  kind.skillList.ResolveLinks(&kind, nullptr);
  TCharacterE character;
  character.BindResource(&kind);
  character.mana = 50.0f;
  BindSkillOwner(&character.skillManager, &character);
  TSkillBurstModifier more;
  more.extraShots = static_cast<int32_t>(size);
  more.extraDelay = -0.05f;
  for (int32_t i = 0; i < character.skillManager.list.GetCount(); ++i) {
    TCSkill* skill = character.skillManager.list.GetSkill(i);
    if (!skill) continue;
    TSkillUseRequest request;
    InitSkillUseRequest(&request);
    SetMoveTargetPosition({1.0f, 0.0f, 2.0f}, &request.target);
    request.use.burst = (i & 1) ? &more : nullptr;
    const char* message = nullptr;
    if (skill->CanUse(request, &message) >= 0) skill->Use(request, &message);
    if (auto* hold = dynamic_cast<TOAbstractHoldS*>(skill)) {
      float rating = 0.0f;
      hold->RateHoldTarget(&character, request.target, &rating);
    }
    if (auto* runAndGun = dynamic_cast<TCRunAndGunS*>(skill)) runAndGun->CanFire(request, &message);
    TSkillTriggerRecord record;
    AssignMoveTarget(&record.target, request.target);
    skill->OnTrigger(record);
    ClearMoveTarget(&record.target);
    ClearSkillUseRequest(&request);
    FindSkillById(character.skillManager.list, skill->skillId);
    if (auto* toggle = dynamic_cast<TVorthaneToggleS*>(skill)) {
      TERef effect;
      toggle->CreateEffect(effect);
    }
    if (const auto* field = skill->resource.As<TCForceFieldSR>()) field->GetPeriodCount();
    if (const auto* spell = skill->resource.As<TVorthaneToggleSR>()) spell->GetTriggerManaCost();
  }
  FindBoltSkill(&character);
  // A hit from full to a fraction left, through every hurt reaction, twice.
  character.lifeTracker.maximumLife = 100.0f;
  character.lifeTracker.life = 100.0f;
  TCHitRecord hit;
  hit.secondAmount = static_cast<float>(data[size - 1]);
  character.TriggerHurtReactions(hit, 100.0f);
  character.TriggerHurtReactions(hit, 100.0f);
  character.UpdateDamageCapsule(0.5f);
  ClearSkills(&character.skillManager);
  kind.skillList.ReleaseLinks();
  kind.skillList.SetCount(0);
  character.UnbindResource();
  SetSkillActionFactory(nullptr);
  SetSkillProjectileServices(TSkillProjectileServices());
  return 0;
}
