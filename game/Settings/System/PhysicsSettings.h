// Physics materials: the material resources of the system pack's material
// library (density, restitution, friction and how they combine, and per
// other material the impact sounds graded by the striking body's mass), the
// mass thresholds that grade bodies, the link by which resources name a
// material and keep its index, the minion physics group of the minion
// settings; defining the materials in a physics world and choosing and
// playing the sound of an impact.
//
// A material's position in the library is its physics material index: the
// world defines its materials in library order and a material's impact-sound
// set k is for the other material of index k.
#pragma once
#include <cstdint>

#include "game/Settings/System/ResourceSettings.h"
#include "kz/Core/KZPackLibrary.h"
#include "kz/Effects/KZEffectLinks.h"
#include "physics/PhysicsWorld.h"
#include "render/Resources/REResource.h"
#include "render/Resources/REResourceLink.h"

class TEResourceManager;
class TKZWorld;

// Light and medium mass thresholds (kilograms): a body of at most the light
// threshold is light, of at most the medium threshold medium, else heavy.
// Setting either keeps light < medium by at least 1.
class TPhysicsMassDefinitions : public TSettingsGroup {
  VT_SETTINGS_CLASS(TPhysicsMassDefinitions, TSettingsGroup, 0x46bcd6)

 public:
  enum Grade : int32_t { kLight, kMedium, kHeavy };

  TPhysicsMassDefinitions() { InitSettingsFields(this, kFields); }
  // At most light: light; else at most medium: medium; else heavy (also for
  // thresholds an archive holds in the wrong order). Without branches:
  // masses come in any order.
  Grade GradeMass(float mass) const {
    const int32_t aboveLight = mass > lightThreshold;
    const int32_t aboveMedium = mass > mediumThreshold;
    return static_cast<Grade>(aboveLight + (aboveLight & aboveMedium));
  }

  float lightThreshold = 0.0f;
  float mediumThreshold = 0.0f;

 protected:
  void OnSettingSet(int32_t row) override;
};

// The sounds of contacts with one other material: light, medium and heavy
// striking bodies.
class TPhysicsMaterialImpactSounds : public TSettingsGroup {
  VT_SETTINGS_CLASS(TPhysicsMaterialImpactSounds, TSettingsGroup, 0x46bcd5)

 public:
  TPhysicsMaterialImpactSounds() = default;

  // Resolves the three links by id against the manager, for the owner.
  void ResolveSounds(TEObject* owner, TEResourceManager* manager);
  void ReleaseSounds();
  TKZSFXSettingsLink& GetSound(TPhysicsMassDefinitions::Grade grade) { return sounds[grade]; }

  TKZSFXSettingsLink sounds[3];  // light, medium, heavy
};

class TPhysicsMaterialR : public TREResource {
  VT_SETTINGS_CLASS(TPhysicsMaterialR, TREResource, 0x46bb12)

 public:
  static constexpr int32_t kImpactSoundSets = 19;
  static constexpr uint32_t kPropertyTypeCombineMode = 0x46bb13;

  TPhysicsMaterialR() { InitSettingsFields(this, kFields); }

  // E_FAIL when resolved already; otherwise marks the links resolved,
  // resolves every sound link against the library's manager and takes the
  // mass definitions of the system pack's material library. 0.
  HRESULT ResolveLinks() override;
  // Releases every sound link and forgets the mass definitions; then E_FAIL
  // when the links were not resolved, else clears the mark and 0.
  HRESULT ReleaseLinks() override;

  // The impact sounds against the material of index b; null outside 0-18.
  TPhysicsMaterialImpactSounds* GetImpactSounds(int32_t b) {
    return b >= 0 && b < kImpactSoundSets ? &impactSounds[b] : nullptr;
  }
  const TPhysicsMassDefinitions* GetMassDefinitions() const { return massDefinitions_; }

  float density = 0.0f;
  PhysicsMaterialDesc block;  // what the physics world receives
  TPhysicsMaterialImpactSounds impactSounds[kImpactSoundSets];

 private:
  void OnSettingSet(int32_t) {}

  const TPhysicsMassDefinitions* massDefinitions_ = nullptr;  // the library's, while resolved
};

// The system pack's library of physics materials (library number 48); its
// resources are the materials in index order.
class TPhysicsMaterialLibrary : public TKZResourcePackLibrary {
  TE_CLASS_INFO(TPhysicsMaterialLibrary, TKZResourcePackLibrary, 0x46bb15)

 public:
  // The pack library's fields, then 50 the mass definitions.
  void SerializeFields(TEStorageStream* stream) override;
  // The material at the index, or null.
  TPhysicsMaterialR* GetMaterial(int32_t index) const;
  // The position of the resource in the library, or -1.
  int32_t IndexOf(const TEResource* resource) const;

  TPhysicsMassDefinitions massDefinitions;
};

// A link to a physics material that keeps the material's index in the
// system pack's material library (-1 when the target is not there, 0 for an
// empty link).
class TPhysicsMaterialRLink : public TREResourceLink {
  TE_CLASS_INFO(TPhysicsMaterialRLink, TREResourceLink, 0x46bb14)

 public:
  uint32_t GetTargetClassId() override { return TPhysicsMaterialR::kClassId; }
  bool AcceptsResource(TEResource* resource) override {
    return resource && resource->IsKindOf(TPhysicsMaterialR::kClassId);
  }
  // The base attach; on success the target's index in the material library
  // of the manager's system pack.
  HRESULT Attach(TEObject* owner, TEResourceManager* manager, TELibrary* library) override;

  int32_t GetMaterialIndex() const { return materialIndex_; }

 private:
  int32_t materialIndex_ = 0;
};

// The physics properties of minions (embedded in the minion settings).
class TMinionPhysicsR : public TSettingsGroup {
  VT_SETTINGS_CLASS(TMinionPhysicsR, TSettingsGroup, 0x46ba19)

 public:
  TMinionPhysicsR() { InitSettingsFields(this, kFields); }

  float kickBlastFrequency = 0.0f;
  float kickBlastRadius = 0.0f;
  float kickBlastStrength = 0.0f;
};

// The system pack's material library of the manager, or null.
TPhysicsMaterialLibrary* FindPhysicsMaterialLibrary(TEResourceManager* manager);

// Defines the library's materials in the world in library order: an index
// the world knows already is redefined, the others are defined anew. World
// materials are numbered with 16 bits: the first 65,535 are defined, the rest
// reported in the debug log. A library entry that is no material defines the
// physics defaults, so the indices stay in step.
void DefinePhysicsMaterials(TPXCWorld* world, TPhysicsMaterialLibrary* library);

// How a block entity (class id 0x461030) tells the physics material index of
// its resource (0 when it has none). The level blocks install it; without it
// every block answers 0.
using TBlockMaterialIndexLookup = int32_t (*)(TEObject* block);
void SetBlockMaterialIndexLookup(TBlockMaterialIndexLookup lookup);
constexpr uint32_t kBlockEntityClassId = 0x461030;

// The terrain cell of a contact coordinate: the nearest integer, halves away
// from zero (-2.5 is cell -3).
int32_t ContactCell(float coordinate);

namespace physics_impact {
extern TBlockMaterialIndexLookup blockMaterialIndex;
// The material index b of the terrain's surface at the point (the world's
// terrain surface of the nearest cell; 0 without a table or an entry), or -1
// when the object is not the terrain.
int32_t TerrainMaterialIndex(TEObject* other, const TEVector3& point, TKZWorld* world);
}  // namespace physics_impact

// The sound of a contact between a body of the material and mass and the
// other object at the point: the other material's index b is the block's or
// the terrain's (the world's terrain surface of the cell nearest the point);
// set b of the material, graded by the mass. Null when the other object is
// neither, b is outside the material's sets, the material's links are not
// resolved or the chosen link has no sound. Inline: contact reporters call it
// for every contact.
inline TEResource* ChoosePhysicsImpactSound(TEObject* other, TPhysicsMaterialR* material, float mass,
                                            const TEVector3& point, TKZWorld* world) {
  if (!material || !other) return nullptr;
  int32_t b;
  if (other->IsKindOf(kBlockEntityClassId)) {
    const TBlockMaterialIndexLookup lookup = physics_impact::blockMaterialIndex;
    b = lookup ? lookup(other) : 0;
  } else {
    b = physics_impact::TerrainMaterialIndex(other, point, world);
  }
  // A material has sets for indices 0-18 only.
  TPhysicsMaterialImpactSounds* sounds = material->GetImpactSounds(b);
  const TPhysicsMassDefinitions* masses = material->GetMassDefinitions();
  if (!sounds || !masses) return nullptr;
  return sounds->GetSound(masses->GradeMass(mass)).GetTarget();
}
// Plays the chosen sound at the point in the world.
void PlayPhysicsImpactSound(TEObject* other, TPhysicsMaterialR* material, float mass, const TEVector3& point,
                            TKZWorld* world);

// Registers the material classes, the library and the link.
void RegisterPhysicsSettingsClasses();
