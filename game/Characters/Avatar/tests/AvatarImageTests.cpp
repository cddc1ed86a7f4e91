// The avatar's view and image: the look carried from the entity, and the
// look's models drawn in order, tinted, with bone maps built once per model.
#include <gtest/gtest.h>

#include <vector>

#include "game/Characters/Avatar/AvatarImage.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "kz/Entity/KZEntity.h"
#include "kz/World/KZScene.h"
#include "render/Frame/RERenderer.h"
#include "render/Models/REModelResource.h"
#include "render/Models/tests/ModelFixture.h"

namespace {

// Drives a recording image, a view and an entity by hand to check how the avatar's look reaches
// the screen. A look travels from the entity to the view and then to the image, where Render
// passes its models to DrawModel; the override records those calls, so draw order and tints can be
// read without a renderer. The same image also owns a point light and uses of its models, both
// tied to entering and leaving a scene. A separate fixture renders through the real draw path to
// check the bone matrices. Scenes and resources are locals that die before the fixture's image, so
// those tests leave the scene and clear the resource pointer before they end.
struct Draw {
  const TREModelResource* model;
  float colour[4];
};

// Replaces only the last step of drawing, so model choice, order, tinting and bone map building
// still run in the image's own code.
class RecordingAvatarI : public TAvatarI {
 public:
  void DrawModel(TREModelResource* model, const TCharacterDrawOptions& options, bool) override {
    Draw draw{model, {}};
    // The channels are copied because options is a reference, and the record must keep the values
    // of this very call.
    for (int32_t i = 0; i < 4; ++i) draw.colour[i] = options.colour[i];
    draws.push_back(draw);
  }
  std::vector<Draw> draws;
};

class AvatarImage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
  }
  AvatarImage() {
    for (TERef& model : models) model.Adopt(new TREModelResource);
  }
  // The downcast holds because the constructor fills all five slots with model resources; i must
  // be 0 to 4.
  TREModelResource* Model(int32_t i) { return static_cast<TREModelResource*>(models[i].Get()); }

  TERef models[5];
  RecordingAvatarI image;
  TCharacterDrawOptions options;
};

}  // namespace

TEST_F(AvatarImage, LookModelsDrawInOrderWithTheirTints) {
  AvatarLook look;
  look.skinModel = Model(1);
  look.spikeModel = Model(4);
  // Colours are packed with red in the lowest byte and alpha in the highest, so 0xFF0000FF unpacks
  // to (1, 0, 0, 1).
  look.skinColor = 0xFF0000FFu;  // red, opaque
  // A skin and spikes are set, yet without a base model the call returns -1 before it draws either
  // of them.
  EXPECT_EQ(image.DrawAvatarLookModels(look, options), -1) << "no base model: nothing";
  EXPECT_TRUE(image.draws.empty());

  look.baseModel = Model(0);
  // A green of 0.5 tells the two sources of tint apart: the skin's own colour gives 0, while the
  // spikes pass 0.5 through. The spikes come after the skin, so this also shows that the skin's
  // tint does not leak into later draws.
  options.colour[1] = 0.5f;
  ASSERT_EQ(image.DrawAvatarLookModels(look, options), 0);
  // Three models are set but two are drawn: the base model gives the skeleton and is not drawn
  // itself.
  ASSERT_EQ(image.draws.size(), 2u);
  EXPECT_EQ(image.draws[0].model, Model(1));
  EXPECT_FLOAT_EQ(image.draws[0].colour[0], 1.0f);
  EXPECT_FLOAT_EQ(image.draws[0].colour[1], 0.0f) << "the skin takes its colour";
  EXPECT_EQ(image.draws[1].model, Model(4));
  EXPECT_FLOAT_EQ(image.draws[1].colour[1], 0.5f) << "spikes keep the draw options";

  // Skin, armour, banner, spikes; a banner's alpha 0 still draws opaque.
  image.draws.clear();
  look.armorModel = Model(2);
  look.armorColor = 0xFFFFFFFFu;
  look.bannerModel = Model(3);
  look.bannerColor = 0x00FFFFFFu;
  ASSERT_EQ(image.DrawAvatarLookModels(look, options), 0);
  ASSERT_EQ(image.draws.size(), 4u);
  // The fixture's models are numbered in draw order, so draw i must show Model(i + 1), whatever
  // order the fields were assigned in.
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(image.draws[i].model, Model(i + 1));
  EXPECT_FLOAT_EQ(image.draws[2].colour[3], 1.0f);
}

TEST_F(AvatarImage, BoneMapsAreBuiltOncePerModel) {
  AvatarLook look;
  look.baseModel = Model(0);
  look.skinModel = Model(1);
  // Five frames with the same skin share one bone map. The cache is keyed by the model, so only a
  // change of skin, as below, costs a second build.
  for (int32_t frame = 0; frame < 5; ++frame) image.DrawAvatarLookModels(look, options);
  EXPECT_EQ(image.boneMapBuilds, 1);
  look.skinModel = Model(2);
  image.DrawAvatarLookModels(look, options);
  EXPECT_EQ(image.boneMapBuilds, 2);
  EXPECT_EQ(image.skinCache.model, Model(2));
}

TEST_F(AvatarImage, ViewCarriesTheLookAndTheFlagGatesTheDraw) {
  TAvatarE avatar;
  avatar.armorSetIndex = 3;
  avatar.look.baseModel = Model(0);
  avatar.look.skinModel = Model(1);
  TAvatarV view;
  // The armour set index is carried over as the appearance variant even while the look is not
  // valid; the look's models are carried only once the entity's lookValid is set.
  view.CopyFromEntity(1, &avatar);
  EXPECT_EQ(view.GetAppearanceVariant(), 3);
  EXPECT_EQ(view.lookValid, 0) << "an entity without a computed look";
  EXPECT_EQ(view.look.baseModel.Get(), nullptr);
  avatar.lookValid = 1;
  view.CopyFromEntity(1, &avatar);
  EXPECT_EQ(view.lookValid, 1);
  EXPECT_EQ(view.look.skinModel.Get(), Model(1));

  image.lookValid = 1;
  // The look and its lookValid flag are separate fields, and the copy is given only the look, so
  // the flag is set by hand above.
  CopyAvatarLook(&image.look, view.look);
  image.viewFlags = 0x40;
  image.Render(nullptr);
  EXPECT_TRUE(image.draws.empty()) << "view flag 0x80 clear: no look drawn";
  // 0xC0 is 0x80 plus 0x40, so the only change from the render before is bit 0x80. The one draw is
  // the skin.
  image.viewFlags = 0xC0;
  image.Render(nullptr);
  EXPECT_EQ(image.draws.size(), 1u);
}

TEST_F(AvatarImage, TheAvatarLightFollowsTheImageInTheScenesLightOctree) {
  TKZScene scene;
  ASSERT_EQ(scene.Initialize(nullptr), 0);
  // A reference into the scene's environment, so the colour written later in the test is what the
  // next UpdateFrame reads.
  TKZEnvironmentSet& settings = scene.GetEnvironmentManager().finalSet;
  settings.avatarLightRadius = 0.0f;
  settings.avatarLightColor = 0xFF0000FFu;  // red
  TAvatarR resource;
  resource.lightOffset = {0.0f, 2.0f, 0.0f};
  image.resource = &resource;
  image.transform.position = {10.0f, 0.0f, 20.0f};

  image.EnterScene(&scene);
  ScenePointLight& light = image.avatarLight;
  ASSERT_NE(light.entry.node, nullptr) << "in the octree";
  EXPECT_EQ(light.entry.node->octree, &scene.octree);
  EXPECT_EQ(light.scene, &scene);
  EXPECT_EQ(light.entry.kind, kOctreeEntryEffectLight);
  EXPECT_FLOAT_EQ(light.range, 0.001f) << "radius 0 is raised";
  EXPECT_EQ(light.constantAttenuation, 1.0f);
  EXPECT_EQ(light.linearAttenuation, 0.0f);
  // The quadratic term is 9 / range², here 9 / 0.000001 = 9,000,000. A range left at 0 would
  // divide by zero, which is why the radius is raised first. With constant 1 and linear 0, the
  // divisor at the full range is 1 + 9 = 10.
  EXPECT_FLOAT_EQ(light.quadraticAttenuation, 9.0f / (0.001f * 0.001f));
  EXPECT_EQ(light.position.y, 2.0f);
  EXPECT_EQ(light.baseColour[0], 1.0f);
  EXPECT_EQ(light.baseColour[1], 0.0f);

  // Each frame: the image's position plus the offset, the scene's colour.
  settings.avatarLightColor = 0xFF00FF00u;  // green
  // With the offset (0, 2, 0) the light must land on (12, 3, 20). The octree entry's centre has to
  // move with it, or the light would be looked up at its old place.
  image.transform.position = {12.0f, 1.0f, 20.0f};
  image.UpdateFrame(TKZImageFrameRecord{});
  EXPECT_EQ(light.position.x, 12.0f);
  EXPECT_EQ(light.position.y, 3.0f);
  EXPECT_EQ(light.entry.centre.x, 12.0f);
  EXPECT_EQ(light.colour[1], 1.0f);
  EXPECT_EQ(light.colour[0], 0.0f);

  image.LeaveScene();
  EXPECT_EQ(light.entry.node, nullptr) << "out of the octree";
  EXPECT_EQ(light.scene, nullptr);
  EXPECT_EQ(image.scene.Get(), nullptr);
  image.resource = nullptr;
}

// The look's models draw only with a use held (their device objects): the
// image holds one of each while in a scene with a valid look.
TEST_F(AvatarImage, InASceneTheImageHoldsAUseOfItsLooksModels) {
  TKZScene scene;
  ASSERT_EQ(scene.Initialize(nullptr), 0);
  TAvatarR resource;
  image.resource = &resource;
  image.lookValid = 1;
  image.look.baseModel = Model(0);
  image.look.skinModel = Model(1);
  image.look.armorModel = Model(2);
  image.look.bannerModel = Model(3);
  image.look.spikeModel = Model(4);
  // Called before EnterScene: a valid look alone takes no uses, the image must also be in a scene.
  image.HoldLookUses();
  EXPECT_EQ(Model(1)->GetUseCount(), 0) << "out of a scene: no use";

  image.EnterScene(&scene);
  for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(Model(i)->GetUseCount(), 1) << i;
  EXPECT_EQ(Model(0)->GetUseCount(), 0) << "the skeleton is not drawn";

  // A view whose look changed: the use follows the look.
  TAvatarV view;
  view.lookValid = 1;
  view.look.baseModel = Model(0);
  // Model 2 was the armour and is now the skin, so its count must end at 1 although its role
  // changed. Models 1 and 4 are in no field of the new look and drop to 0.
  view.look.skinModel = Model(2);
  view.ApplyToImage(1, &image);
  EXPECT_EQ(Model(1)->GetUseCount(), 0);
  EXPECT_EQ(Model(2)->GetUseCount(), 1);
  EXPECT_EQ(Model(4)->GetUseCount(), 0);

  image.LeaveScene();
  for (int32_t i = 0; i <= 4; ++i) EXPECT_EQ(Model(i)->GetUseCount(), 0) << i;
  image.resource = nullptr;

  // An image that goes while it shows its look gives the uses back.
  auto* gone = new TAvatarI;
  // The flag is set by hand, without a scene, so HoldLookUses takes its uses and no LeaveScene
  // runs to give them back; the release of the last reference has to do it.
  gone->inScene = true;
  gone->lookValid = 1;
  gone->look.skinModel = Model(3);
  gone->HoldLookUses();
  EXPECT_EQ(Model(3)->GetUseCount(), 1);
  gone->Release();
  EXPECT_EQ(Model(3)->GetUseCount(), 0);
}

// The avatar draws its look over its pose into the frame's render list: its
// own main model never, each look model with the skeleton's bone matrices
// seen through that model's bone map.
class AvatarImageDraws : public modeltest::ModelTest {};

TEST_F(AvatarImageDraws, LookModelsWearTheSkeletonsPose) {
  Register(modeltest::MakeSkinnedMesh({"Hips", "Spine", "Chest"}), "Body");
  // The plate's only bone is the body's third, so its bone 0 must map to skeleton bone 2. Used
  // without a map, index 0 would pick the hips.
  Register(modeltest::MakeSkinnedMesh({"Chest"}), "Plate");
  TREModelResource* body = MakeModel({"Body"});
  TAvatarI image;
  image.mainModel = body;
  image.viewFlags = TCharacterV::kViewDrawn;
  TCharacterV view;
  // Each bone has its own height, 0, 1 and 3, so the y of a drawn matrix tells which bone it came
  // from.
  const TEMatrix4x4 bones[3] = {modeltest::Translation(0, 0, 0), modeltest::Translation(0, 1, 0),
                                modeltest::Translation(0, 3, 0)};
  ASSERT_TRUE(view.poseList.SetFromMatrices(3, bones));
  image.ApplySnapshot(view);
  image.mainModel = body;
  TRERenderer renderer;
  image.Render(&renderer);
  EXPECT_TRUE(modeltest::Draws().empty()) << "the avatar's main model is left to its look";

  image.lookValid = 1;
  image.look.baseModel = body;
  image.look.armorModel = MakeModel({"Plate"});
  image.look.armorColor = 0xFFFFFFFFu;
  image.Render(&renderer);
  ASSERT_EQ(modeltest::Draws().size(), 1u);
  const modeltest::RecordedDraw& draw = modeltest::Draws()[0];
  EXPECT_EQ(draw.renderer, &renderer);
  ASSERT_EQ(draw.bones.size(), 1u);
  // Row 3 of the matrix holds the translation and column 1 is y; 3 is the chest's height, where
  // the hips would give 0.
  EXPECT_EQ(draw.bones[0].m[3][1], 3.0f) << "the plate sits on the skeleton's chest";
  image.look.Reset();
  image.mainModel = nullptr;
}
