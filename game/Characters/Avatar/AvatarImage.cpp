/*
 * Carries an avatar's computed look from the entity through the view to the image, and draws that
 * look's models and its light there. The view copies the look or resets it and then hands it to
 * the image; that hand-over, scene entry, scene exit and destruction each re-evaluate which look
 * models the image holds uses of. During a draw, DrawPosed parks the render list and the pose in
 * members, DrawLookModel swaps the pose for each model, and both are cleared before DrawPosed
 * returns. The light is set up on scene entry, follows the image each frame, and is detached
 * before the scene reference is dropped.
 */
#include "game/Characters/Avatar/AvatarImage.h"

#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Core/Character.h"
#include "kz/World/KZScene.h"
#include "render/Frame/RERenderer.h"
#include "render/Models/REComposedModel.h"
#include "render/Models/REModelResource.h"

namespace {

TREModelResource* ModelOf(const TERef& ref) {
  // An empty reference and an object of another class both give null, so callers treat a wrong
  // kind of resource as an absent model.
  TEObject* object = ref.Get();
  return object && object->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(object) : nullptr;
}

void EmptyCache(TAvatarI::BoneMapCache* cache) {
  // The null model forces a rebuild at the next draw, because DrawLookModel compares this pointer
  // to decide whether the map still fits.
  cache->model = nullptr;
  cache->map.SetCount(0);
}

}  // namespace

void TAvatarV::CreateImage(TERef& out) { out.Adopt(new TAvatarI); }

void TAvatarV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TCharacterV::CopyFromEntity(refresh, entity);
  auto* avatar = entity && entity->IsKindOf(TAvatarE::kClassId) ? static_cast<TAvatarE*>(entity) : nullptr;
  // An entity that is not an avatar leaves the armour kind and the look from the previous copy
  // untouched.
  if (!avatar) return;
  armorKind = avatar->GetArmorKind();
  if (avatar->lookValid) {
    CopyAvatarLook(&look, avatar->look);
    lookValid = 1;
  } else {
    look.Reset();
    lookValid = 0;
  }
}

void TAvatarV::ApplyToImage(int32_t update, TKZImage* image) {
  TCharacterV::ApplyToImage(update, image);
  if (!image || !image->IsKindOf(TAvatarI::kClassId)) return;
  auto* avatar = static_cast<TAvatarI*>(image);
  if (lookValid) {
    avatar->lookValid = 1;
    CopyAvatarLook(&avatar->look, look);
  } else {
    avatar->lookValid = 0;
    avatar->look.Reset();
  }
  // Runs on both paths and after lookValid is set, so a look that just became invalid gives its
  // uses back in this same update.
  avatar->HoldLookUses();
}

TAvatarI::~TAvatarI() {
  lookValid = 0;  // shows nothing: the uses go
  HoldLookUses();
}

void TAvatarI::HoldLookUses() {
  // Both conditions count: a look applied outside a scene takes no uses until EnterScene calls
  // this again.
  const bool shown = inScene && lookValid;
  HoldModelUses(lookUses[0], shown ? ModelOf(look.skinModel) : nullptr, shown ? ModelOf(look.armorModel) : nullptr);
  HoldModelUses(lookUses[1], shown ? ModelOf(look.bannerModel) : nullptr, shown ? ModelOf(look.spikeModel) : nullptr);
}

void TAvatarI::EnterScene(TKZScene* entered) {
  TCharacterI::EnterScene(entered);
  scene = entered;
  HoldLookUses();
  if (!entered) return;
  const TKZEnvironmentSet& settings = entered->GetEnvironmentManager().finalSet;
  avatarLight.flickerMode = ScenePointLight::kNoFlicker;
  UnpackAvatarColor(settings.avatarLightColor, avatarLight.baseColour);
  avatarLight.entry.kind = kOctreeEntryEffectLight;
  avatarLight.flickerFrequency = settings.avatarLightEffectSpeed;
  avatarLight.flickerAmplitude = settings.avatarLightEffectValue;
  // Raised to the least radius (NaN too), so 9 / r^2 stays finite.
  float radius = settings.avatarLightRadius;
  // Written as a negated >= because every comparison with NaN is false; a plain < would let NaN
  // through. A radius of 0 becomes 0.001, giving 9 / 0.001^2 = 9,000,000.
  if (!(radius >= ScenePointLight::kMinimumAttenuationRange)) radius = ScenePointLight::kMinimumAttenuationRange;
  avatarLight.SetAttenuation(ScenePointLight::kQuadratic, radius);
  UpdateAvatarLight();
  // The position is already set here, and an entry that still has a node is not inserted a second
  // time.
  if (!avatarLight.entry.node) entered->octree.InsertObject(entered, &avatarLight);
}

void TAvatarI::UpdateAvatarLight() {
  const TCharacterR* own = GetCharacterResource();
  const TEVector3 offset = own && own->IsKindOf(TAvatarR::kClassId) ? static_cast<const TAvatarR*>(own)->lightOffset
                                                                     : TEVector3{0.0f, 0.0f, 0.0f};
  const TEVector3& at = transform.position;
  avatarLight.SetPosition(TEVector3{at.x + offset.x, at.y + offset.y, at.z + offset.z});
  // The octree entry follows the position (SetPosition relinks it).
  if (auto* entered = scene.As<TKZScene>())
    UnpackAvatarColor(entered->GetEnvironmentManager().finalSet.avatarLightColor, avatarLight.baseColour);
}

void TAvatarI::UpdateFrame(const TKZImageFrameRecord& frame) {
  TCharacterI::UpdateFrame(frame);
  // Follows the character's update so the light uses the position of this frame, and precedes the
  // flicker so that starts from the fresh base colour.
  UpdateAvatarLight();
  avatarLight.UpdateFlicker(GetImageSceneTime());
}

void TAvatarI::LeaveScene() {
  TCharacterI::LeaveScene();
  avatarLight.Detach();
  scene.ReleaseRef();
  // Cleared before HoldLookUses, which then releases all four models; only afterwards does the
  // look drop its own references. The caches go too, since their model pointers are not counted
  // and must not outlive the look.
  lookValid = 0;
  HoldLookUses();
  look.Reset();
  EmptyCache(&skinCache);
  EmptyCache(&armorCache);
  EmptyCache(&bannerCache);
  EmptyCache(&spikeCache);
}

void TAvatarI::DrawPosed(void* argument, const TREModelPose& pose) {
  if (!lookValid) return;
  FillDrawOptions(&drawOptions);
  lastDrawAlpha = drawOptions.colour[3];
  auto* renderer = static_cast<TRERenderer*>(argument);
  drawList = renderer ? &renderer->GetRenderList() : nullptr;
  drawPose = &pose;
  DrawAvatarLookModels(look, drawOptions);
  drawList = nullptr;
  drawPose = nullptr;
}

void TAvatarI::DrawLookModel(TREModelResource* base, TREModelResource* model, BoneMapCache* cache,
                             const TCharacterDrawOptions& options, const float* tint) {
  if (cache->model != model) {
    cache->map.SetCount(0);
    // A failed build leaves an empty map, yet the model is still recorded below, so the failure is
    // not retried at each draw.
    if (EConstructModelFrameSetMapping(&cache->map, &base->frameSet, &model->frameSet) < 0) cache->map.SetCount(0);
    cache->model = model;
    ++boneMapBuilds;
  }
  TCharacterDrawOptions tinted = options;
  if (tint)
    for (int32_t i = 0; i < 4; ++i) tinted.colour[i] *= tint[i];
  // The model wears the skeleton's pose through its bone map.
  const TREModelPose* skeleton = drawPose;
  TREModelPose mapped;
  if (skeleton && BuildMappedPose(&mapped, &RemapScratchList(), skeleton, &cache->map) >= 0) drawPose = &mapped;
  DrawModel(model, tinted, false);
  // Needed because mapped is a local about to go, and because the next look model must be mapped
  // from the skeleton's pose, not from this model's.
  drawPose = skeleton;
}

int32_t TAvatarI::DrawAvatarLookModels(const AvatarLook& shown, const TCharacterDrawOptions& options) {
  TREModelResource* base = ModelOf(shown.baseModel);
  // The base model only supplies the frames the others are mapped from; it is not drawn itself.
  if (!base) return -1;
  float tint[4];
  if (TREModelResource* skin = ModelOf(shown.skinModel)) {
    UnpackAvatarColor(shown.skinColor, tint);
    DrawLookModel(base, skin, &skinCache, options, tint);
  }
  if (TREModelResource* armor = ModelOf(shown.armorModel)) {
    UnpackAvatarColor(shown.armorColor, tint);
    DrawLookModel(base, armor, &armorCache, options, tint);
  }
  if (TREModelResource* banner = ModelOf(shown.bannerModel)) {
    // The top byte is overwritten whatever was stored: 0x40102030 becomes 0xFF102030.
    UnpackAvatarColor(shown.bannerColor | 0xFF000000u, tint);
    DrawLookModel(base, banner, &bannerCache, options, tint);
  }
  if (TREModelResource* spikes = ModelOf(shown.spikeModel)) DrawLookModel(base, spikes, &spikeCache, options, nullptr);
  return 0;
}

