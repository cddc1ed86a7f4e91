// The perception and detection geometry and the cheap perception settings.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Resources/CharacterSubResources.h"
#include "game/Characters/Resources/ObjectLinks.h"
#include "game/Characters/Animation/tests/CharacterMixerFixture.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "game/Objects/Objects.h"
#include "render/Geometry/REGeometry.h"

namespace {

// Compares with a tolerance because normalising and bone transforms round. A failure is reported
// at these lines, not at the caller's, so the label is what tells the checks apart.
void ExpectVector(const TEVector3& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-5f) << what;
  EXPECT_NEAR(v.y, y, 1e-5f) << what;
  EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

// --- Eye point and look direction ------------------------------------------------------

TEST(CharacterPerception, FixedLookDirectionMustNormaliseToUnitLength) {
  TCPerceptionR perception;
  perception.lookDirectionMode = 0;
  perception.fixedEyePoint = {0.0f, 1.5f, 0.0f};
  perception.fixedLookDirection = {0.0f, 0.0f, 4.0f};
  TEVector3 eye;
  TEVector3 direction;
  // The mixer may be null in this mode, since no bone is read. The scale of 2 leaves the eye at
  // 1.5, and the direction of length 4 comes back with length 1.
  ASSERT_EQ(perception.GetEyeAndLookDirection(TCPerceptionR::kEyeFull, nullptr, 2.0f, &eye, &direction), 0);
  ExpectVector(eye, 0.0f, 1.5f, 0.0f, "the fixed eye point is not scaled");
  ExpectVector(direction, 0.0f, 0.0f, 1.0f, "normalised");

  // A zero vector has no direction to normalise, so the call must fail instead of returning a zero
  // direction.
  perception.fixedLookDirection = {0.0f, 0.0f, 0.0f};
  EXPECT_LT(perception.GetEyeAndLookDirection(TCPerceptionR::kEyeFull, nullptr, 1.0f, &eye, &direction), 0);
  EXPECT_LT(perception.GetEyeAndLookDirection(3, nullptr, 1.0f, &eye, &direction), 0);
  EXPECT_TRUE(std::isinf(eye.x)) << "an unknown kind leaves the outputs at infinity";
}

TEST(CharacterPerception, BoneAxesOfTheHead) {
  mixertest::Rig rig;
  ASSERT_EQ(rig.Bind(), 0);
  // The bones need a pose before they can be asked. In the rest pose the head's axes line up with
  // the model's, which is why the table can expect plain unit vectors.
  rig.character.mixer.ComputeRestPose();
  TCPerceptionR& perception = rig.resource.perception;
  perception.lookDirectionMode = 1;
  // Axes 1 to 6 run through +X, -X, +Y, -Y, +Z and -Z of the bone. 7 lies past the end and must
  // fail.
  const struct {
    int32_t axis;
    int32_t result;
    TEVector3 direction;
  } cases[] = {
      {1, 0, {1, 0, 0}},  {2, 0, {-1, 0, 0}}, {3, 0, {0, 1, 0}}, {4, 0, {0, -1, 0}},
      {5, 0, {0, 0, 1}},  {6, 0, {0, 0, -1}}, {7, -1, {}},
  };
  for (const auto& c : cases) {
    perception.lookDirectionBoneAxis = c.axis;
    TEVector3 eye;
    TEVector3 direction;
    const int32_t result =
        perception.GetEyeAndLookDirection(TCPerceptionR::kEyeFull, &rig.character.mixer, 1.0f, &eye, &direction);
    // Folds every negative result into -1, so the table asks for a failure without fixing its
    // code.
    EXPECT_EQ(result < 0 ? -1 : 0, c.result) << "axis " << c.axis;
    if (c.result == 0) {
      ExpectVector(direction, c.direction.x, c.direction.y, c.direction.z, "bone axis");
      EXPECT_GT(eye.y, 0.0f) << "the head stands above the root";
    }
  }
  // Axis 0 selects the free vector instead of a bone axis. Its length of 2 is normalised away,
  // giving (0, 1, 0).
  perception.lookDirectionBoneAxis = 0;
  perception.lookDirectionBoneVector = {0.0f, 2.0f, 0.0f};
  TEVector3 eye;
  TEVector3 direction;
  ASSERT_EQ(
      perception.GetEyeAndLookDirection(TCPerceptionR::kEyeFull, &rig.character.mixer, 1.0f, &eye, &direction), 0);
  ExpectVector(direction, 0.0f, 1.0f, 0.0f, "the bone vector turned by the bone and normalised");
  perception.lookDirectionMode = 5;
  EXPECT_LT(
      perception.GetEyeAndLookDirection(TCPerceptionR::kEyeFull, &rig.character.mixer, 1.0f, &eye, &direction), 0);
}

TEST(CharacterPerception, SetUpFromModelStoresTheRestPoseEye) {
  mixertest::Rig rig;
  TCPerceptionR& perception = rig.resource.perception;
  perception.lookDirectionBoneAxis = 6;
  // The refresh works from the resource alone: it runs before the rig is bound and fills the
  // stored eye and direction.
  ASSERT_EQ(rig.resource.RefreshPerception(), 0);
  // A reference, not a copy, so the checks after the second refresh see the values which that
  // refresh leaves behind.
  const TCCheapPerceptionInfoR& cheap = perception.cheapPerception;
  ExpectVector(cheap.modelLookDirection, 0.0f, 0.0f, -1.0f, "the head's -Z");
  EXPECT_GT(cheap.modelEyePoint.y, 0.0f);
  // The character's perception point is the full eye moved to the world.
  rig.character.worldTransform.position = {10.0f, 0.0f, 0.0f};
  ASSERT_EQ(rig.Bind(), 0);
  rig.character.mixer.ComputeRestPose();
  TEVector3 point;
  ASSERT_TRUE(rig.character.GetPerceptionPoint(&point));
  // The character stands at x = 10 without rotation, so the point is the model eye with 10 added
  // to x. This ties the live path through the mixer to the stored rest pose value.
  ExpectVector(point, 10.0f, cheap.modelEyePoint.y, cheap.modelEyePoint.z, "perception point");

  // A failing set-up leaves the reset values.
  perception.lookDirectionBoneAxis = 9;
  EXPECT_LT(rig.resource.RefreshPerception(), 0);
  ExpectVector(cheap.modelLookDirection, 0.0f, 0.0f, 1.0f, "reset direction");
  ExpectVector(cheap.modelEyePoint, 0.0f, 0.0f, 0.0f, "reset eye");
  EXPECT_LT(perception.SetUpFromModel(&rig.resource, nullptr), 0);
}

// --- Spheres and cores -------------------------------------------------------------------

TEST(CharacterPerception, OmniscientSphereByMode) {
  TCharacterR resource;
  // Mode 0 builds the sphere from a capsule whose height includes its caps: 2.0 / 2 puts the
  // centre at 1.0, and the half axis 0.5 plus the radius 0.5 gives a bounding radius of 1.0.
  resource.colliderSettings.mode = 0;
  resource.colliderSettings.height = 2.0f;
  resource.colliderSettings.radius = 0.5f;
  TCPerceptionR perception;
  Sphere sphere{};
  // Capsule at scale 1: centre 1.0 up, half axis 0.5, radius 0.5.
  ASSERT_EQ(perception.GetOmniscientSphere(&resource, 1.0f, 0.0f, &sphere), 0);
  ExpectVector(sphere.centre, 0.0f, 1.0f, 0.0f, "capsule centre");
  EXPECT_FLOAT_EQ(sphere.radius, 2.0f) << "1.0 added to the capsule's 1.0";
  TCDetectionR detection;
  ASSERT_EQ(detection.GetVisibilitySphere(&resource, nullptr, 1.0f, &sphere), 0);
  EXPECT_FLOAT_EQ(sphere.radius, 1.0f) << "the detection sphere adds nothing";

  perception.omniscientVolumeMode = 2;
  // The negative radius is clamped and the call still succeeds, so a result of 0 does not mean
  // that the sphere is valid for finding anything.
  ASSERT_EQ(perception.GetOmniscientSphere(&resource, 1.0f, -3.0f, &sphere), 0);
  EXPECT_EQ(sphere.radius, 0.0f) << "a negative radius gives 0";
  perception.omniscientVolumeMode = 1;
  perception.omniscientCentre = {1.0f, 2.0f, 3.0f};
  perception.omniscientRadius = 4.0f;
  // The scale of 3 changes neither centre nor radius here, unlike the fixed sphere of the
  // detection settings, which is scaled.
  ASSERT_EQ(perception.GetOmniscientSphere(&resource, 3.0f, 0.0f, &sphere), 0);
  ExpectVector(sphere.centre, 1.0f, 2.0f, 3.0f, "fixed, not scaled");
  EXPECT_EQ(sphere.radius, 4.0f);
  perception.omniscientVolumeMode = 3;
  EXPECT_EQ(perception.GetOmniscientSphere(&resource, 1.0f, 0.0f, &sphere), -1);
  EXPECT_EQ(perception.GetOmniscientSphere(nullptr, 1.0f, 0.0f, &sphere), -1);

  // Collider mode 1 without a model: the sphere as passed in, scaled, + 1.
  perception.omniscientVolumeMode = 0;
  resource.colliderSettings.mode = 1;
  // The sphere is input as well as output in this mode. Centre 1 and radius 2 at scale 2 become 2
  // and 4, and the extra 1.0 is added after the scaling, which makes 5.
  sphere = {{1.0f, 0.0f, 0.0f}, 2.0f};
  ASSERT_EQ(perception.GetOmniscientSphere(&resource, 2.0f, 0.0f, &sphere), 0);
  ExpectVector(sphere.centre, 2.0f, 0.0f, 0.0f, "scaled as passed");
  EXPECT_FLOAT_EQ(sphere.radius, 5.0f);
}

TEST(CharacterPerception, VisibilitySphereAndCores) {
  TCharacterR resource;
  TCDetectionR detection;
  // Starts with a stale entry, so the test can tell a list that was emptied from one that was
  // appended to.
  std::vector<TEVector3> cores{{9.0f, 9.0f, 9.0f}};
  const Sphere visibility{{1.0f, 2.0f, 3.0f}, 5.0f};
  // The core lies above the centre of the visibility sphere: 2.0 + 0.4 * 5.0 = 4.0 in height, with
  // x and z unchanged.
  ASSERT_EQ(detection.BuildLineOfSightCores(&resource, &cores, nullptr, 1.0f, &visibility), 0);
  ASSERT_EQ(cores.size(), 1u) << "the list is emptied first";
  ExpectVector(cores[0], 1.0f, 4.0f, 3.0f, "centre raised by 0.4 of the radius");

  detection.coreGenerationMode = 1;
  detection.primaryFixedCore = {0.0f, 1.0f, 0.0f};
  // No visibility sphere is passed, as the fixed core does not use one. Height 1 at scale 2 gives
  // 2.
  ASSERT_EQ(detection.BuildLineOfSightCores(&resource, &cores, nullptr, 2.0f, nullptr), 0);
  ExpectVector(cores[0], 0.0f, 2.0f, 0.0f, "fixed core scaled");
  detection.coreGenerationMode = 2;
  EXPECT_EQ(detection.BuildLineOfSightCores(&resource, &cores, nullptr, 1.0f, nullptr), -1);
  // The list is emptied before the mode is checked, so a failed call leaves no cores from the call
  // before.
  EXPECT_TRUE(cores.empty());

  Sphere sphere{};
  detection.visibilityVolumeMode = 1;
  detection.fixedSphereCentre = {0.0f, 1.0f, 0.0f};
  detection.fixedSphereRadius = 0.5f;
  // Both parts follow the scale of 2: the centre height goes from 1.0 to 2.0 and the radius from
  // 0.5 to 1.0.
  ASSERT_EQ(detection.GetVisibilitySphere(&resource, nullptr, 2.0f, &sphere), 0);
  ExpectVector(sphere.centre, 0.0f, 2.0f, 0.0f, "fixed centre scaled");
  EXPECT_EQ(sphere.radius, 1.0f);
  // Collider mode 1 or 2 without model and collider sphere fails; the
  // collider sphere alone is scaled.
  detection.visibilityVolumeMode = 0;
  for (int32_t mode : {1, 2}) {
    resource.colliderSettings.mode = mode;
    EXPECT_EQ(detection.GetVisibilitySphere(&resource, nullptr, 1.0f, &sphere), -1) << mode;
    const Sphere collider{{0.0f, 1.0f, 0.0f}, 1.0f};
    ASSERT_EQ(detection.GetVisibilitySphere(&resource, &collider, 3.0f, &sphere), 0) << mode;
    ExpectVector(sphere.centre, 0.0f, 3.0f, 0.0f, "collider sphere scaled");
    EXPECT_EQ(sphere.radius, 3.0f);
  }
  // The capsule grows to take in the collider sphere.
  resource.colliderSettings.mode = 0;
  resource.colliderSettings.height = 2.0f;
  resource.colliderSettings.radius = 0.5f;
  // This sphere reaches up to 5 + 1 = 6 while the capsule starts at 0. The checks ask that the
  // result spans 0 to 6 and leave its exact size open.
  const Sphere far{{0.0f, 5.0f, 0.0f}, 1.0f};
  ASSERT_EQ(detection.GetVisibilitySphere(&resource, &far, 1.0f, &sphere), 0);
  EXPECT_GE(sphere.centre.y + sphere.radius, 6.0f - 1e-4f);
  EXPECT_LE(sphere.centre.y - sphere.radius, 0.0f + 1e-4f);
  detection.visibilityVolumeMode = 4;
  EXPECT_EQ(detection.GetVisibilitySphere(&resource, nullptr, 1.0f, &sphere), -1);
}

TEST(CharacterPerception, SeeThroughByRelation) {
  TCharacterE observer;
  TCharacterE other;
  TKZEntity plain;
  TCPerceptionSeeThroughR switches;
  switches.friendly = 0;
  switches.neutral = 1;
  switches.hostile = 0;
  switches.other = 1;
  // A missing entity on either side counts as see-through, whatever the switches say.
  EXPECT_TRUE(TCPerceptionR::CanSeeThrough(nullptr, &observer, switches));
  EXPECT_TRUE(TCPerceptionR::CanSeeThrough(&other, nullptr, switches));
  // Without sides the two are hostile.
  EXPECT_FALSE(TCPerceptionR::CanSeeThrough(&other, &observer, switches));
  // Changing this one switch turns the answer for the same pair, which shows that the hostile
  // entry was the one consulted.
  switches.hostile = 1;
  EXPECT_TRUE(TCPerceptionR::CanSeeThrough(&other, &observer, switches));
  // An entity that is no character has no relation to look up and falls under the fourth switch.
  EXPECT_TRUE(TCPerceptionR::CanSeeThrough(&plain, &observer, switches)) << "other entities";
  switches.other = 0;
  EXPECT_FALSE(TCPerceptionR::CanSeeThrough(&plain, &observer, switches));
}

// --- Cheap perception ------------------------------------------------------------------

TEST(CheapPerception, EyeAndDirectionByMode) {
  TCCheapPerceptionInfoR cheap;
  TEVector3 eye;
  TEVector3 direction;
  // The call succeeds on a new record although the direction is zero, so the result code alone
  // does not tell whether the model values were set up.
  ASSERT_EQ(cheap.GetEyeAndLookDirection(1.0f, &eye, &direction), 0);
  ExpectVector(direction, 0.0f, 0.0f, 0.0f, "a new record until set up");
  cheap.ResetModelValues();
  ASSERT_EQ(cheap.GetEyeAndLookDirection(1.0f, &eye, &direction), 0);
  ExpectVector(direction, 0.0f, 0.0f, 1.0f, "after the reset");

  const TEVector3 zero{0.0f, 0.0f, 0.0f};
  // Goes through the property system because the replacement of a zero vector happens when the
  // property is stored.
  ASSERT_TRUE(SetObjectProperty(&cheap, "Manual Look Direction", PropertyWordFromPointer(&zero)));
  ExpectVector(cheap.manualLookDirection, 0.0f, 0.0f, 1.0f, "zero stores forward");
  const TEVector3 five{0.0f, 0.0f, 5.0f};
  ASSERT_TRUE(SetObjectProperty(&cheap, "Manual Look Direction", PropertyWordFromPointer(&five)));
  cheap.lookDirectionMode = 0;
  cheap.manualEyePoint = {0.0f, 1.5f, 0.0f};
  ASSERT_EQ(cheap.GetEyeAndLookDirection(2.0f, &eye, &direction), 0);
  // Callers cannot count on unit length here, while the full perception normalises its fixed
  // direction. The eye differs too: the cheap one is scaled, 1.5 * 2 = 3.
  ExpectVector(direction, 0.0f, 0.0f, 5.0f, "stored as given, not normalised");
  ExpectVector(eye, 0.0f, 3.0f, 0.0f, "eye times the scale");

  cheap.lookDirectionMode = 2;
  // A failure still writes defined outputs, a zero eye and a forward direction, where the full
  // perception leaves infinity for an unknown kind.
  EXPECT_EQ(cheap.GetEyeAndLookDirection(1.0f, &eye, &direction), -1);
  ExpectVector(eye, 0.0f, 0.0f, 0.0f, "failure eye");
  ExpectVector(direction, 0.0f, 0.0f, 1.0f, "failure direction");
  cheap.lookDirectionMode = 0;
  // Filled with 7s so that the reset of the eye is visible even though the call fails for want of
  // the other output.
  eye = {7.0f, 7.0f, 7.0f};
  EXPECT_EQ(cheap.GetEyeAndLookDirection(1.0f, &eye, nullptr), -1);
  ExpectVector(eye, 0.0f, 0.0f, 0.0f, "a missing output fails and resets the other");

  // Cheap perception through the perception settings.
  TCPerceptionR perception;
  perception.cheapPerception.lookDirectionMode = 0;
  perception.cheapPerception.manualEyePoint = {0.0f, 1.0f, 0.0f};
  ASSERT_EQ(perception.GetEyeAndLookDirection(TCPerceptionR::kEyeCheap, nullptr, 2.0f, &eye, &direction), 0);
  ExpectVector(eye, 0.0f, 2.0f, 0.0f, "kind 2 asks the cheap settings");

  // Init puts the manual direction back from length 5 to forward but leaves the model direction at
  // zero; it takes ResetModelValues to make that one forward as well.
  cheap.Init();
  EXPECT_EQ(cheap.activationRule, 1);
  ExpectVector(cheap.manualLookDirection, 0.0f, 0.0f, 1.0f, "init");
  ExpectVector(cheap.modelLookDirection, 0.0f, 0.0f, 0.0f, "init");
}

TEST(CheapPerception, ActivationRule) {
  TCCheapPerceptionInfoR cheap;
  // Cheap mode needs all three together: rule 1, visibility 2 and no network. The remaining rows
  // break one condition each.
  const struct {
    int32_t rule;
    int32_t visibility;
    bool network;
    bool cheap;
  } cases[] = {
      {1, 2, false, true}, {1, 1, false, false}, {1, 0, false, false},
      {0, 2, false, false}, {2, 2, false, false}, {1, 2, true, false},
  };
  for (const auto& c : cases) {
    cheap.activationRule = c.rule;
    EXPECT_EQ(cheap.UsesCheapMode(c.visibility, c.network), c.cheap)
        << "rule " << c.rule << " visibility " << c.visibility << " network " << c.network;
  }
}

}  // namespace

// --- Object resource links -------------------------------------------------------------

namespace {

TEST(ObjectResourceLinks, AcceptOnlyTheirObjectClass) {
  TTransportableOLinkR transportableLink;
  TWebCocoonOLinkR cocoonLink;
  // The ids are written out as numbers, so changing a class id fails here even if link and class
  // still agree with each other.
  EXPECT_EQ(transportableLink.GetTargetClassId(), 0x46305bu);
  EXPECT_EQ(cocoonLink.GetTargetClassId(), 0x463119u);
  TTransportableOR transportable;
  TWebCocoonOR cocoon;
  TStateOR state;
  // Each link is tried with its own class and with a wrong one, since a link that accepted
  // everything would pass the first check alone.
  EXPECT_TRUE(transportableLink.AcceptsResource(&transportable));
  EXPECT_FALSE(transportableLink.AcceptsResource(&cocoon));
  EXPECT_TRUE(cocoonLink.AcceptsResource(&cocoon));
  EXPECT_FALSE(cocoonLink.AcceptsResource(&state)) << "a state object that is no cocoon";
  EXPECT_FALSE(cocoonLink.AcceptsResource(nullptr));
}

}  // namespace
