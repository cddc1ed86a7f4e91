// The avatar's view and image: the view carries its armour kind and computed
// look to the render side; the image draws the look's models (skin, armour,
// banner, spikes) over the avatar's pose instead of its main model.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "game/Characters/Resources/AvatarLook.h"
#include "game/Characters/View/CharacterImage.h"
#include "render/Scene/REScenePointLight.h"

class TREModelResource;

class TAvatarV : public TCharacterV {
  TE_CLASS_INFO(TAvatarV, TCharacterV, 0x46401d)

 public:
  void CreateImage(TERef& out) override;
  // The character's snapshot, then the armour kind and the look (reset and
  // invalid while the entity has none).
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;
  // The armour set, as the appearance variant of the model choice.
  int32_t GetAppearanceVariant() override { return armorKind; }

  int32_t armorKind = 1;
  uint8_t lookValid = 0;
  AvatarLook look;
};

class TAvatarI : public TCharacterI {
  TE_CLASS_INFO(TAvatarI, TCharacterI, 0x46401b)

 public:
  // A model with the bone map from the look's base model to its frames,
  // rebuilt only when the model changes.
  struct BoneMapCache {
    const TREModelResource* model = nullptr;  // not counted
    TEIntList map;
  };

  // The character's; then the avatar light from the scene's avatar-light
  // settings (radius at least 0.001, quadratic 9 / r^2), placed and put
  // into the scene's light octree.
  void EnterScene(TKZScene* scene) override;
  // The character's, the light out of the octree, the scene released; the
  // look invalid and reset, the caches emptied.
  void LeaveScene() override;
  // The character's; the light follows the image and takes the scene's
  // avatar-light colour for the frame.
  void UpdateFrame(const TKZImageFrameRecord& frame) override;
  // The light at the image's position plus the resource's "Avatar Light
  // Offset", coloured by the scene's avatar-light colour.
  void UpdateAvatarLight();
  // In place of the character's models, the look's models over the pose
  // into the frame renderer's list (the argument): nothing without a valid
  // look.
  void DrawPosed(void* argument, const TREModelPose& pose) override;
  // -1 without a base model; else skin (tinted by skinColor), armour (by
  // armorColor), banner (by bannerColor, alpha forced opaque) and spikes
  // (untinted) in that order, each present one drawn with the pose of the
  // draw under way seen through its bone map; 0.
  int32_t DrawAvatarLookModels(const AvatarLook& look, const TCharacterDrawOptions& options);
  // While in a scene with a valid look, a use of each of its drawn models
  // (skin, armour, banner, spikes), as the character holds its own; none
  // otherwise.
  void HoldLookUses();
  ~TAvatarI() override;

  TERef scene;  // TKZScene the image entered; outlives the light's octree entry
  ScenePointLight avatarLight;
  uint8_t lookValid = 0;
  AvatarLook look;
  BoneMapCache skinCache;
  BoneMapCache armorCache;
  BoneMapCache bannerCache;
  BoneMapCache spikeCache;
  int32_t boneMapBuilds = 0;  // how often a cache was rebuilt
  TERef lookUses[2][2];       // the look models the image holds a use of

 private:
  void DrawLookModel(TREModelResource* base, TREModelResource* model, BoneMapCache* cache,
                     const TCharacterDrawOptions& options, const float* tint);
};

