/*
 * Connects the physics materials of the system pack with the physics world, the terrain and the
 * impact sounds. Materials carry a physics block and sets of sound links, and find the shared mass
 * thresholds through their library. DefinePhysicsMaterials copies the blocks into a world so that
 * a material's place in the library is also its world index, which is the number that material
 * links store. For a contact, the terrain cell under the point supplies a material index, and the
 * chosen sound is played at that point.
 */
#include "game/Settings/System/PhysicsSettings.h"

#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/System/EHooks.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZWorld.h"

namespace {

#define VT_ROW_FLOAT0(Class, member, name, desc, id, start, clamp)                                            \
  SettingRow(name, desc, kPropertyTypeFloat, id, TSettingsFieldKind::FloatNoDefault, 4, false, 0, start, clamp, \
             VT_SETTING_AT(Class, member))
// Set k has the id 40 + k, so the nineteen sets take 40 to 58. The null name is what keeps them
// out of the editor.
#define VT_ROW_SOUNDS(k) \
  SettingRow(nullptr, "", kPropertyTypeObject, 40 + k, TSettingsFieldKind::Object, 0, false, 0, 0, NoClamp(), \
             VT_SETTING_AT(TPhysicsMaterialR, impactSounds[k]))

}  // namespace

// Null until SetBlockMaterialIndexLookup installs a function, so code that calls through it has to
// allow for null.
TBlockMaterialIndexLookup physics_impact::blockMaterialIndex = nullptr;

// --- Mass definitions ------------------------------------------------------------------

const TSettingsField TPhysicsMassDefinitions::kFieldRows[] = {
    VT_SETTING_FLOAT(TPhysicsMassDefinitions, lightThreshold, "Light Mass Threshold", "", 20, 1000, NoClamp()),
    VT_SETTING_FLOAT(TPhysicsMassDefinitions, mediumThreshold, "Medium Mass Threshold", "", 21, 3500, NoClamp()),
};
VT_SETTINGS_TABLE(TPhysicsMassDefinitions);

// Keeps the light threshold at least 1 below the medium one by correcting the value just set,
// never the other. From 1000 and 3500, a light value of 5000 becomes 3499, and a medium value of
// 500 becomes 1001. The numbers 0 and 1 are row positions in the table above.
void TPhysicsMassDefinitions::OnSettingSet(int32_t row) {
  if (row == 0) {
    if (lightThreshold < 0.0f)
      lightThreshold = 0.0f;
    else if (lightThreshold > mediumThreshold - 1.0f)
      lightThreshold = mediumThreshold - 1.0f;
  } else if (row == 1 && mediumThreshold < lightThreshold + 1.0f) {
    mediumThreshold = lightThreshold + 1.0f;
  }
}

// --- Impact sounds -----------------------------------------------------------------------

const TSettingsField TPhysicsMaterialImpactSounds::kFieldRows[] = {
    VT_SETTING_OBJECT(TPhysicsMaterialImpactSounds, sounds[0], "Light SFX", "", kPropertyTypeLinkGroup, 20),
    VT_SETTING_OBJECT(TPhysicsMaterialImpactSounds, sounds[1], "Medium SFX", "", kPropertyTypeLinkGroup, 21),
    VT_SETTING_OBJECT(TPhysicsMaterialImpactSounds, sounds[2], "Heavy SFX", "", kPropertyTypeLinkGroup, 22),
};
VT_SETTINGS_TABLE(TPhysicsMaterialImpactSounds);

// All three links get the same owner and manager; ReleaseSounds is the counterpart.
void TPhysicsMaterialImpactSounds::ResolveSounds(TEObject* owner, TEResourceManager* manager) {
  for (TKZSFXSettingsLink& sound : sounds) sound.AttachById(owner, manager);
}

void TPhysicsMaterialImpactSounds::ReleaseSounds() {
  for (TKZSFXSettingsLink& sound : sounds) sound.Detach();
}

// --- Materials ----------------------------------------------------------------------------

const TSettingsField TPhysicsMaterialR::kFieldRows[] = {
    VT_SETTING_FLOAT(TPhysicsMaterialR, density, "Density", "Density of material (kg/m3)", 25, 1000, AtLeast(1)),
    VT_ROW_FLOAT0(TPhysicsMaterialR, block.restitution, "Restitution", "", 26, 0.5, Between(0, 1)),
    VT_SETTING_ENUM(TPhysicsMaterialR, block.restitutionCombine, "Restitution Combine Mode", "",
                    kPropertyTypeCombineMode, 30, 4, 0),
    VT_ROW_FLOAT0(TPhysicsMaterialR, block.dynamicFriction, "Dynamic Friction", "", 28, 0.5, Between(0, 1)),
    VT_ROW_FLOAT0(TPhysicsMaterialR, block.staticFriction, "Static Friction", "", 27, 0.5, Between(0, 1)),
    VT_SETTING_ENUM(TPhysicsMaterialR, block.frictionCombine, "Friction Combine Mode", "", kPropertyTypeCombineMode,
                    29, 4, 0),
    // The impact-sound sets are archived, not offered to the editor.
    VT_ROW_SOUNDS(0),  VT_ROW_SOUNDS(1),  VT_ROW_SOUNDS(2),  VT_ROW_SOUNDS(3),  VT_ROW_SOUNDS(4),
    VT_ROW_SOUNDS(5),  VT_ROW_SOUNDS(6),  VT_ROW_SOUNDS(7),  VT_ROW_SOUNDS(8),  VT_ROW_SOUNDS(9),
    VT_ROW_SOUNDS(10), VT_ROW_SOUNDS(11), VT_ROW_SOUNDS(12), VT_ROW_SOUNDS(13), VT_ROW_SOUNDS(14),
    VT_ROW_SOUNDS(15), VT_ROW_SOUNDS(16), VT_ROW_SOUNDS(17), VT_ROW_SOUNDS(18),
};
// The rows are not in id order (30 stands before 28 and 27), hence the by-id form.
VT_SETTINGS_TABLE_BY_ID(TPhysicsMaterialR);

HRESULT TPhysicsMaterialR::ResolveLinks() {
  // Links that are already resolved are refused rather than attached twice; ReleaseLinks has to
  // come in between.
  if (GetFlags() & kFlagLinksResolved) return E_FAIL;
  TREResource::ResolveLinks();
  // A material outside a library has no manager. The null is passed on to the sound links, and the
  // library search below then finds nothing.
  TEResourceManager* manager = GetLibrary() ? GetLibrary()->GetManager() : nullptr;
  for (TPhysicsMaterialImpactSounds& sounds : impactSounds) sounds.ResolveSounds(this, manager);
  TPhysicsMaterialLibrary* library = FindPhysicsMaterialLibrary(manager);
  // Points into the library object and owns nothing, so it must not be used once the library is
  // gone. It is null when no material library can be reached.
  massDefinitions_ = library ? &library->massDefinitions : nullptr;
  return S_OK;
}

// Undoes ResolveLinks from the inside out: the sounds and the borrowed pointer go first, the base
// class last.
HRESULT TPhysicsMaterialR::ReleaseLinks() {
  for (TPhysicsMaterialImpactSounds& sounds : impactSounds) sounds.ReleaseSounds();
  massDefinitions_ = nullptr;
  return TREResource::ReleaseLinks();
}

// --- Library ------------------------------------------------------------------------------

void TPhysicsMaterialLibrary::SerializeFields(TEStorageStream* stream) {
  TKZResourcePackLibrary::SerializeFields(stream);
  // The mass definitions are a member of the library and not an entry in its resource list, so
  // they do not shift the material indices.
  stream->SerializeEmbedded(&massDefinitions, this, 50);
}

TPhysicsMaterialR* TPhysicsMaterialLibrary::GetMaterial(int32_t index) const {
  TEObject* item = GetResources().GetItem(index);
  // The list may hold other kinds of resource, so the class is checked before the cast; such an
  // entry gives null, as a missing one does.
  return item && item->IsKindOf(TPhysicsMaterialR::kClassId) ? static_cast<TPhysicsMaterialR*>(item) : nullptr;
}

// Compares object identity, not contents, in a linear search. The result counts all entries of the
// list, which matches the numbering in DefinePhysicsMaterials.
int32_t TPhysicsMaterialLibrary::IndexOf(const TEResource* resource) const {
  const TEResourceList& list = GetResources();
  for (int32_t i = 0; i < list.GetCount(); ++i)
    if (list.GetItem(i) == resource) return i;
  return -1;
}

TPhysicsMaterialLibrary* FindPhysicsMaterialLibrary(TEResourceManager* manager) {
  // A dynamic_cast of null gives null, so a null manager, another kind of manager or a missing
  // system pack all end in a null result.
  auto* resources = dynamic_cast<TKZResourceManager*>(manager);
  auto* pack = resources ? dynamic_cast<TSystemResourcePack*>(resources->GetSystemPack()) : nullptr;
  return pack ? pack->GetPhysicsMaterialLibrary() : nullptr;
}

// --- Link ---------------------------------------------------------------------------------

HRESULT TPhysicsMaterialRLink::Attach(TEObject* owner, TEResourceManager* manager, TELibrary* library) {
  // The base class has to attach first, because the target is looked up through the link
  // afterwards. On failure materialIndex_ keeps its old value.
  const HRESULT result = TREResourceLink::Attach(owner, manager, library);
  if (Failed(result)) return result;
  TEResource* target = IsCaching() ? GetCachedTarget() : FindResource();
  if (!target) {
    // A link without a target falls back to index 0, the first material. This differs from the -1
    // below, which means that a target exists but is not in the material library, or that there is
    // no such library.
    materialIndex_ = 0;
  } else {
    TPhysicsMaterialLibrary* materials = FindPhysicsMaterialLibrary(manager);
    materialIndex_ = materials ? materials->IndexOf(target) : -1;
  }
  return result;
}

// --- Minion physics ----------------------------------------------------------------------

const TSettingsField TMinionPhysicsR::kFieldRows[] = {
    VT_SETTING_FLOAT(TMinionPhysicsR, kickBlastFrequency, "Kick Blast Frequency", "", 1, 0.4, NoClamp()),
    VT_SETTING_FLOAT(TMinionPhysicsR, kickBlastRadius, "Kick Blast Radius", "", 3, 1, NoClamp()),
    VT_SETTING_FLOAT(TMinionPhysicsR, kickBlastStrength, "Kick Blast Strength", "", 2, 100, NoClamp()),
};
VT_SETTINGS_TABLE_BY_ID(TMinionPhysicsR);

// --- Physics worlds and impacts -----------------------------------------------------------

void DefinePhysicsMaterials(TPXCWorld* world, TPhysicsMaterialLibrary* library) {
  if (!world || !library) return;
  // World material indices have 16 bits; a counter of that width would never
  // pass a longer library.
  constexpr int32_t kMaxMaterials = 0xFFFF;
  const int32_t count = library->GetResources().GetCount();
  // With 70000 materials, 65535 are defined, at indices 0 to 65534.
  const int32_t defined = count < kMaxMaterials ? count : kMaxMaterials;
  if (count > kMaxMaterials)
    DebugPrintf("Physics materials: %d of %d materials defined, the rest have no 16-bit index", 2, defined, count);
  for (int32_t i = 0; i < defined; ++i) {
    const TPhysicsMaterialR* material = library->GetMaterial(i);
    // An entry that is not a material still takes a slot, with a default block. Skipping it would
    // move all later materials to a wrong world index.
    const PhysicsMaterialDesc block = material ? material->block : PhysicsMaterialDesc{};
    // Indices the world already has are overwritten, the rest are appended in ascending order.
    // With a last index of 0 and three materials, 0 is redefined and 1 and 2 are added.
    if (i <= world->GetLastMaterialIndex())
      world->RedefineMaterial(static_cast<uint16_t>(i), block);
    else
      world->DefineMaterial(block);
  }
}

void SetBlockMaterialIndexLookup(TBlockMaterialIndexLookup lookup) { physics_impact::blockMaterialIndex = lookup; }
VT_HOOK("SetBlockMaterialIndexLookup", physics_impact::blockMaterialIndex != nullptr)

int32_t ContactCell(float coordinate) {
  // Far outside any terrain (or not a number): the terrain clamps it anyway.
  if (!(coordinate > -2.0e9f)) return INT32_MIN;
  // The limit lies inside the 32-bit range because converting a float beyond that range to an
  // integer is undefined.
  if (coordinate > 2.0e9f) return INT32_MAX;
  // The cast cuts off towards zero, so adding or subtracting a half first rounds to the nearest
  // cell, with halves going away from zero: 2.5 gives 3, -2.5 gives -3 and -0.4 gives 0.
  return static_cast<int32_t>(coordinate >= 0.0f ? coordinate + 0.5f : coordinate - 0.5f);
}

// Returns -1 when the other object is not terrain. For terrain it always finds an index, falling
// back to 0 when the surface table, the cell data or the entry is missing. The other object must
// not be null.
int32_t physics_impact::TerrainMaterialIndex(TEObject* other, const TEVector3& point, TKZWorld* world) {
  if (!other->IsKindOf(TKZTerrain::kClassId)) return -1;
  const TKZTerrainData* data = static_cast<TKZTerrain*>(other)->GetData();
  const TKZTerrainSurfaceTable* table = world ? world->GetTerrainSurfaceTable() : nullptr;
  if (!table) return 0;
  // The cell is addressed by z first, then x: a contact at x 4.6 and z 2.2 reads cell (2, 5). The
  // low byte alone is the surface number, so 0x1203 means surface 3.
  const int32_t surface =
      data ? static_cast<int32_t>(data->GetCellSurface(ContactCell(point.z), ContactCell(point.x)) & 0xFF) : 0;
  const TKZTerrainSurface* entry = table->GetEntry(surface);
  return entry ? entry->physicsMaterialIndex : 0;
}

void PlayPhysicsImpactSound(TEObject* other, TPhysicsMaterialR* material, float mass, const TEVector3& point,
                            TKZWorld* world) {
  // A contact for which no sound is chosen stays silent.
  if (TEResource* sound = ChoosePhysicsImpactSound(other, material, mass, point, world))
    PlaySoundSettingsAt(world, sound, point);
}

// Also covers TMinionPhysicsR, which the minion settings embed.
void RegisterPhysicsSettingsClasses() {
  RegisterObjectClass<TPhysicsMassDefinitions>();
  RegisterObjectClass<TPhysicsMaterialImpactSounds>();
  RegisterObjectClass<TPhysicsMaterialR>();
  RegisterObjectClass<TPhysicsMaterialLibrary>();
  RegisterObjectClass<TPhysicsMaterialRLink>();
  RegisterObjectClass<TMinionPhysicsR>();
}

#undef VT_ROW_FLOAT0
#undef VT_ROW_SOUNDS
