/*
 * Builds trees, vegetation, containers, rocks and rally flags as chains of four classes: the
 * resource creates an entity, the entity its view and the view its image. For trees, ResolveLinks
 * turns the resource's model links into plain pointers and ReleaseLinks clears them again. The
 * tree image holds uses of those models from EnterScene to LeaveScene, and when it draws an intact
 * tree it plans the levels from the camera distance and fetches their models from the resource.
 * Vegetation adds a multimedia that runs between Activate and Deactivate, while the remaining
 * kinds add little beyond their class identity.
 */
#include "game/Objects/Props/Trees.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "kz/World/KZScene.h"
#include "render/Frame/RERenderer.h"
#include "render/Models/REModelResource.h"
#include "render/Scene/RECamera.h"

namespace {

constexpr uint32_t kTreeModelLinkType = 0x410801;
constexpr uint32_t kTreeMultimediaType = 0x460753;
// A full turn in radians, so a uniform number from 0 to 1 times this covers every heading.
constexpr float kTreeTurn = 6.2831855f;
// Without normal mapping trees are drawn as if this much farther away.
constexpr float kFlatDetailDistance = 25.0f;

// A link whose target is missing or of another class gives null, so callers need only a null test
// before they draw.
TREModelResource* TreeModelOf(TEResourceLink& link) {
  TEResource* target = link.GetResource();
  return target && target->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(target) : nullptr;
}

// The library's manager comes first. A resource without one falls back to its owner, but only if
// that owner is itself a resource manager; otherwise the answer is null.
TEResourceManager* TreeManagerOf(TEResource* resource) {
  TELibrary* library = resource->GetLibrary();
  TEResourceManager* manager = library ? library->GetManager() : nullptr;
  if (!manager && resource->GetOwner() && resource->GetOwner()->IsKindOf(TEResourceManager::kClassId))
    manager = static_cast<TEResourceManager*>(resource->GetOwner());
  return manager;
}

// A float the editor sets, stored within the bounds.
void ClampedFloat(TEPropertyAnswer& answer, const char* name, float* field, float lo, float hi) {
  if (!answer.Declare(name, "", kPropertyTypeFloat)) return;
  if (answer.IsSet()) {
    // The word carries the float's bit pattern, not a converted number, hence the memcpy both
    // ways. NaN needs its own case because std::clamp would hand it back unchanged; it becomes the
    // lower bound. Setting a fade distance to 0.2 stores 1, and 5000 stores 1000.
    float set = 0.0f;
    const uint32_t bits = static_cast<uint32_t>(answer.Word());
    std::memcpy(&set, &bits, sizeof set);
    *field = std::isnan(set) ? lo : std::clamp(set, lo, hi);
  } else {
    uint32_t bits = 0;
    std::memcpy(&bits, field, sizeof bits);
    answer.SetWord(bits);
  }
  answer.Answered();
}

// Scales by 2 to the power of -31 and clamps, so a negative random number gives 0. Both ends can
// occur: the largest 31-bit value rounds up to exactly 1 as a float.
float TreeUniform() {
  return std::clamp(static_cast<float>(static_cast<double>(RandomInt()) * (1.0 / 2147483648.0)), 0.0f, 1.0f);
}

}  // namespace

// --- Tree resource -----------------------------------------------------------------------

void TTreeOR::SerializeFields(TEStorageStream* stream) {
  TFlammableObjectR::SerializeFields(stream);
  // The defaults here repeat the member initialisers in the header; change both together, or a new
  // tree and one loaded with defaults will differ.
  stream->SerializeFloatDefault(fadeRange, 5.0f, 81);
  stream->SerializeEmbedded(&lodLinks[0], this, 82);
  stream->SerializeEmbedded(&lodLinks[1], this, 83);
  stream->SerializeEmbedded(&lodLinks[2], this, 84);
  stream->SerializeFloatDefault(fadeDistances[0], 25.0f, 85);
  stream->SerializeFloatDefault(fadeDistances[1], 50.0f, 86);
  stream->SerializeFloatDefault(fadeDistances[2], 100.0f, 87);
  stream->SerializeFloatDefault(fourthDistance, 200.0f, 88);
  stream->SerializeEmbedded(&shadowLink, this, 91);
  stream->SerializeFloatDefault(maxTilt, 0.0f, 92);
}

void TTreeOR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TFlammableObjectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // Each distance is clamped on its own and nothing orders the three against each other; PlanLods
  // copes with any order by taking the first one that fits.
  ClampedFloat(answer, "Fade Distance LOD 1-2", &fadeDistances[0], kMinFadeDistance, kMaxFadeDistance);
  answer.Member("Object Intact, LOD 2", "", kTreeModelLinkType, &lodLinks[0]);
  ClampedFloat(answer, "Fade Distance LOD 2-3", &fadeDistances[1], kMinFadeDistance, kMaxFadeDistance);
  answer.Member("Object Intact, LOD 3", "", kTreeModelLinkType, &lodLinks[1]);
  ClampedFloat(answer, "Fade Distance LOD 3-4", &fadeDistances[2], kMinFadeDistance, kMaxFadeDistance);
  answer.Member("Object Intact, LOD 4", "", kTreeModelLinkType, &lodLinks[2]);
  ClampedFloat(answer, "Fade Range", &fadeRange, kMinFadeRange, kMaxFadeRange);
  answer.Member("Shadow Object", "", kTreeModelLinkType, &shadowLink);
  answer.Float("Max. Tilting", "", &maxTilt);
}

HRESULT TTreeOR::ResolveLinks() {
  const HRESULT result = TFlammableObjectR::ResolveLinks();
  TEResourceManager* manager = TreeManagerOf(this);
  for (int32_t i = 0; i < 3; ++i) {
    // Attach comes before the lookup, since TreeModelOf reads the link's target. The typed
    // pointers are kept so that drawing needs no class test for each model. The result is the
    // base's alone: a level without a model shows only as a null pointer.
    lodLinks[i].Attach(this, manager, nullptr);
    lodModels[i] = TreeModelOf(lodLinks[i]);
  }
  shadowLink.Attach(this, manager, nullptr);
  shadowModel = TreeModelOf(shadowLink);
  return result;
}

HRESULT TTreeOR::ReleaseLinks() {
  for (int32_t i = 0; i < 3; ++i) {
    // The cached pointer is cleared along with its link, so that no draw can reach a model the
    // link has let go.
    lodLinks[i].Detach();
    lodModels[i] = nullptr;
  }
  shadowLink.Detach();
  shadowModel = nullptr;
  return TFlammableObjectR::ReleaseLinks();
}

// The creation result is judged by the reference alone: if it is still empty, the caller gets
// E_FAIL. The other resources below work the same way.
HRESULT TTreeOR::CreateEntity(TERef& out) {
  TECreateObject<TTreeOE>(out);
  return out ? S_OK : E_FAIL;
}

TREModelResource* TTreeOR::GetLodModel(int32_t n) const {
  if (n == 0 || n == 1) return GetModel();
  if (n >= 2 && n <= 4) return lodModels[n - 2];
  return nullptr;
}

float TTreeOR::GetUsedFadeRange() const { return fadeRange >= kMinFadeRange ? fadeRange : kMinFadeRange; }

// --- Tree entity -------------------------------------------------------------------------

void TTreeOE::CreateView(TERef& out) { TECreateObject<TTreeOV>(out); }

int32_t TTreeOE::PlaceAt(TKZWorld* world, const TKZPlacement& placement) {
  auto* tree = resource && resource->IsKindOf(TTreeOR::kClassId) ? static_cast<TTreeOR*>(resource) : nullptr;
  const float tiltLimit = tree && !std::isnan(tree->maxTilt) ? tree->maxTilt : 0.0f;
  // Three random numbers are drawn in a fixed order: first angle, tilt, final turn. The Euler call
  // overwrites the rotation that came with the placement and keeps its other values; the turn
  // about y then spreads the direction of the lean. A "Max. Tilting" of 0 or NaN leaves the tree
  // upright.
  const float a = TreeUniform() * kTreeTurn;
  const float t = TreeUniform() * tiltLimit;
  TKZPlacement turned = placement;
  QuaternionFromEuler(&turned.rotation, 0.0f, a, t);
  QuaternionRotateY(&turned.rotation, TreeUniform() * kTreeTurn);
  // The custom object's placement rolls the scale byte on success.
  TCustomOE::PlaceAt(world, turned);
  return 0;
}

void TTreeOV::CreateImage(TERef& out) { TECreateObject<TTreeOI>(out); }

// --- Tree image --------------------------------------------------------------------------

TTreeLodPlan TTreeOI::PlanLods(const TTreeOR& tree, float distance, bool normalMapping) {
  TTreeLodPlan plan;
  const bool crossFade = normalMapping;
  const float d = normalMapping ? distance : distance + kFlatDetailDistance;
  const float range = tree.GetUsedFadeRange();
  for (int32_t i = 0; i < 3; ++i) {
    const float at = tree.fadeDistances[i];
    if (d < at) {
      plan.count = 1;
      plan.lod[0] = i;
      return plan;
    }
    if (crossFade && d < at + range) {
      // The used range is at least 0.1, so this cannot divide by zero. The nearer level gets a
      // negative transition and the farther a positive one, and their magnitudes add up to 1.
      const float x = (d - at) / range;
      plan.count = 2;
      plan.lod[0] = i;
      plan.lod[1] = i + 1;
      plan.transition[0] = x - 1.0f;
      plan.transition[1] = x;
      return plan;
    }
  }
  // Beyond the last distance and its fade range the coarsest level stays; no distance makes the
  // plan empty.
  plan.count = 1;
  plan.lod[0] = 3;
  return plan;
}

void TTreeOI::TintColour(int32_t tint, float out[3]) {
  if (tint == 0xFFFFFF) {
    out[0] = out[1] = out[2] = 1.0f;
    return;
  }
  // The unsigned copy keeps the shifts free of sign bits, and the top byte is ignored. 0xFF8000
  // gives 0, about 0.5 and 1.
  const auto bits = static_cast<uint32_t>(tint);
  for (int32_t i = 0; i < 3; ++i) out[i] = static_cast<float>((bits >> (8 * i)) & 0xffu) / 255.0f;
}

void TTreeOI::EnterScene(TKZScene* scene) {
  TFlammableObjectI::EnterScene(scene);
  auto* tree = resource && resource->IsKindOf(TTreeOR::kClassId) ? static_cast<TTreeOR*>(resource) : nullptr;
  if (!tree) return;
  // The base goes first. The four models are held in two pairs, which LeaveScene gives up by
  // passing nulls before the base leaves.
  HoldModelUses(lodUses[0], tree->lodModels[0], tree->lodModels[1]);
  HoldModelUses(lodUses[1], tree->lodModels[2], tree->shadowModel);
}

void TTreeOI::LeaveScene() {
  HoldModelUses(lodUses[0], nullptr, nullptr);
  HoldModelUses(lodUses[1], nullptr, nullptr);
  TFlammableObjectI::LeaveScene();
}

void TTreeOI::Render(void* argument) {
  auto* tree = resource && resource->IsKindOf(TTreeOR::kClassId) ? static_cast<TTreeOR*>(resource) : nullptr;
  // Refreshed before the early return, so a burning tree keeps it current too; without a local
  // scene the last value stays.
  if (const TLocalImageScene* scene = GetLocalScene()) normalMapping = scene->UsesNormalMapping() ? 1 : 0;
  // Without a camera there is no distance to plan with, so the flammable image draws instead, as
  // it does for a tree that is not intact.
  if (!tree || burnState != TFlammableObjectE::kIntact || !inScene || !inScene->GetCamera()) {
    TFlammableObjectI::Render(argument);
    return;
  }
  TEMatrix4x4 world;
  GetMatrix(&world);
  const TEVector3& eye = inScene->GetCamera()->GetPosition();
  const float dx = world.m[3][0] - eye.x, dy = world.m[3][1] - eye.y, dz = world.m[3][2] - eye.z;
  const TTreeLodPlan plan = PlanLods(*tree, std::sqrt(dx * dx + dy * dy + dz * dz), normalMapping != 0);
  const TREModelPose pose = PlacedModelPose(world, scale);
  auto* renderer = static_cast<TRERenderer*>(argument);
  // A negative distance alpha means that no distance fade is set and counts as fully visible.
  const float fade = distanceAlpha < 0.0f ? 1.0f : distanceAlpha;
  float colour[3];
  TintColour(tintColour, colour);
  bool drawn = false;
  for (int32_t i = 0; i < plan.count; ++i) {
    // Plan levels run from 0 to 3, but GetLodModel answers the intact model for both 0 and 1, so
    // levels 1 to 3 are asked for as 2 to 4.
    TREModelResource* model = tree->GetLodModel(plan.lod[i] == 0 ? 0 : plan.lod[i] + 1);
    const float weight = fade * plan.transition[i];
    // A single level with no positive weight is skipped, NaN included. A cross-fading pair is
    // exempt, because its nearer level has a negative weight by design.
    if (!model || (plan.count == 1 && !(weight > 0.0f))) continue;
    TImageRenderRecord record;
    record.flags = kDrawCamera | (disableShadow ? 0u : kDrawShadow);
    std::memcpy(record.colour, colour, sizeof colour);
    record.alpha = 1.0f;
    record.weight = weight;
    record.model = model;
    record.pose = &pose;
    record.list = renderer ? &renderer->GetRenderList() : nullptr;
    RenderModel(&record);
    drawn = true;
  }
  // After a drawn level the shadow object, in the shadow pass only.
  if (drawn && tree->shadowModel && !disableShadow) {
    // If no level had a model or a visible weight, the shadow is left out too, so an unseen tree
    // casts none.
    TImageRenderRecord record;
    record.flags = kDrawShadow;
    record.model = tree->shadowModel;
    record.pose = &pose;
    record.list = renderer ? &renderer->GetRenderList() : nullptr;
    RenderModel(&record);
  }
}

// --- Vegetation --------------------------------------------------------------------------

TVegetationOR::TVegetationOR() = default;

void TVegetationOR::SerializeFields(TEStorageStream* stream) {
  TFlammableObjectR::SerializeFields(stream);
  // The number 81 also appears in the tree's fields with another meaning; the two classes do not
  // derive from each other, so they never share a record.
  stream->SerializeByte(canBePicked, 80);
  stream->SerializeEmbedded(&touchMultimedia, this, 81);
}

void TVegetationOR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TFlammableObjectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Can be Picked", "", &canBePicked);
  answer.Member("VorthaneTouch Media", "", kTreeMultimediaType, &touchMultimedia);
}

HRESULT TVegetationOR::CreateEntity(TERef& out) {
  TECreateObject<TVegetationOE>(out);
  return out ? S_OK : E_FAIL;
}

void TVegetationOE::CreateView(TERef& out) { TECreateObject<TVegetationOV>(out); }
void TVegetationOV::CreateImage(TERef& out) { TECreateObject<TVegetationOI>(out); }

void TVegetationOE::Activate(TKZWorld* world) {
  // The base activates first and, in Deactivate, shuts down last, so the multimedia runs only
  // inside the base's active time. Stop must name the same multimedia and the same 0 as Start.
  TFlammableObjectE::Activate(world);
  if (resource && resource->IsKindOf(TVegetationOR::kClassId))
    multimedia.Start(&static_cast<TVegetationOR*>(resource)->touchMultimedia, this, 0);
}

void TVegetationOE::Deactivate() {
  if (resource && resource->IsKindOf(TVegetationOR::kClassId))
    multimedia.Stop(&static_cast<TVegetationOR*>(resource)->touchMultimedia, 0);
  TFlammableObjectE::Deactivate();
}

// --- Containers, rocks and rally flags --------------------------------------------------

HRESULT TContainerObjectR::CreateEntity(TERef& out) {
  TECreateObject<TContainerObjectE>(out);
  return out ? S_OK : E_FAIL;
}
void TContainerObjectE::CreateView(TERef& out) { TECreateObject<TContainerObjectV>(out); }
void TContainerObjectV::CreateImage(TERef& out) { TECreateObject<TContainerObjectI>(out); }

HRESULT TRockOR::CreateEntity(TERef& out) {
  TECreateObject<TRockOE>(out);
  return out ? S_OK : E_FAIL;
}
void TRockOE::CreateView(TERef& out) { TECreateObject<TRockOV>(out); }
void TRockOV::CreateImage(TERef& out) { TECreateObject<TRockOI>(out); }

HRESULT TRallyFlagOR::CreateEntity(TERef& out) {
  TECreateObject<TRallyFlagOE>(out);
  return out ? S_OK : E_FAIL;
}
TRallyFlagOE::TRallyFlagOE() {
  // Both flags are added with OR, which keeps the bits the base constructors set.
  flags |= 0x20000;
  footprint.flags |= TOFootprint::kOwnCells;
}
void TRallyFlagOE::CreateView(TERef& out) { TECreateObject<TRallyFlagOV>(out); }
void TRallyFlagOV::CreateImage(TERef& out) { TECreateObject<TRallyFlagOI>(out); }

// Each object kind has its view and image here and its resource and entity in RegisterTreeClasses;
// a new kind needs entries in both.
void RegisterTreeSupportClasses() {
  RegisterObjectClass<TTreeOV>();
  RegisterObjectClass<TTreeOI>();
  RegisterObjectClass<TVegetationOV>();
  RegisterObjectClass<TVegetationOI>();
  RegisterObjectClass<TContainerObjectV>();
  RegisterObjectClass<TContainerObjectI>();
  RegisterObjectClass<TRockOV>();
  RegisterObjectClass<TRockOI>();
  RegisterObjectClass<TRallyFlagOV>();
  RegisterObjectClass<TRallyFlagOI>();
}

void RegisterTreeClasses() {
  RegisterObjectClass<TTreeOR>();
  RegisterObjectClass<TTreeOE>();
  RegisterObjectClass<TVegetationOR>();
  RegisterObjectClass<TVegetationOE>();
  RegisterObjectClass<TContainerObjectR>();
  RegisterObjectClass<TContainerObjectE>();
  RegisterObjectClass<TRockOR>();
  RegisterObjectClass<TRockOE>();
  RegisterObjectClass<TRallyFlagOR>();
  RegisterObjectClass<TRallyFlagOE>();
}
