// The character's collider: the capsule and the spheres on bones placed in
// the world, the shape queries answered from them, the aim point, and the
// character's collision parts, bounds and ray test handed over to it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterFootprint.h"
#include "game/Characters/Core/CharacterQueries.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/Effects.h"
#include "kz/Entity/KZOctreeGrid.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/ShieldEffects.h"

namespace {

// Fixture shared by the tests: one character standing at (10, 0, 5), whose capsule therefore has
// its axis at x 10, z 5, reaches from y 0 to y 2 and has its side at 10.5. Expected numbers in the
// tests are worked out from these figures.
class Collider : public ::testing::Test {
 protected:
  void SetUp() override {
    // Character() casts whatever c holds, so the character has to be adopted before any other
    // helper is used.
    c.Adopt(new TCharacterE);
    ASSERT_EQ(Character()->BindResource(&kind), 0);
    Character()->worldTransform.position = {10.0f, 0.0f, 5.0f};
    // Capsule 2 m high, 0.5 m wide, standing on the position.
    kind.colliderSettings.mode = 0;
    // The height includes both round ends: with radius 0.5 the inner segment runs from y 0.5 to
    // 1.5. Tests change these settings after binding and expect the next query to follow.
    kind.colliderSettings.height = 2.0f;
    kind.colliderSettings.radius = 0.5f;
  }
  TCharacterE* Character() { return c.As<TCharacterE>(); }
  TCCollider& Shape() { return Character()->collider; }
  // A sphere on pose matrix 0, whose translation is the bone's position.
  void BoneSphere(const TEVector3& bone, const TEVector3& offset, float radius, int32_t frame = 0) {
    // The bone is given in model space, relative to the character: a bone at x -3 puts the sphere
    // at world x 7.
    auto* sphere = new TCDynamicColliderR;
    sphere->offset = offset;
    sphere->radius = radius;
    kind.colliderSettings.dynamicColliders.Add(sphere);
    // Drops the reference held since creation; the settings' list keeps the sphere from here on.
    sphere->Release();
    TCharacterMixer& mixer = Character()->mixer;
    // Runs parallel to dynamicColliders: entry i names the pose matrix for sphere i, and -1
    // switches that sphere off. Adding a sphere without an index would break the pairing.
    mixer.colliderBoneIndices.Add(frame);
    // Each call rewrites matrix 0, so a second sphere added this way would move the first one
    // along with it.
    mixer.poseMatrices.SetCount(1);
    TEMatrix4x4* pose = mixer.poseMatrices.GetMatrices();
    pose[0].m[3][0] = bone.x;
    pose[0].m[3][1] = bone.y;
    pose[0].m[3][2] = bone.z;
  }
  // What Record collects, in visiting order. The default of 100 lies far above the number of parts
  // used here, so a walk runs to its end unless a test lowers it.
  struct Seen {
    std::vector<int32_t> types;
    std::vector<TEVector3> centres;
    int32_t stopAfter = 100;
  };
  // Visitor for the part walks; user must point to a Seen. The size is compared after the push, so
  // with stopAfter 1 the first part is still recorded and then false ends the walk.
  static bool Record(const TKZCollisionPart& part, void* user) {
    auto* seen = static_cast<Seen*>(user);
    seen->types.push_back(part.type);
    seen->centres.push_back(part.type == TKZCollisionPart::kSphere    ? part.GetSphere().centre
                            : part.type == TKZCollisionPart::kCapsule ? part.GetCapsule().centre
                                                                      : part.GetBox().centre);
    return static_cast<int32_t>(seen->types.size()) < seen->stopAfter;
  }
  // The direction is passed on as given, without normalising, which lets a test hand in one of
  // length 2.
  static TKZPickProbe Probe(const TEVector3& origin, const TEVector3& direction, float length = 100.0f) {
    TKZPickProbe probe;
    probe.origin = origin;
    probe.direction = direction;
    probe.length = length;
    return probe;
  }

  // Declared before c so that it is destroyed after it: the character is bound to this resource by
  // plain address.
  TCharacterR kind;
  TERef c;
};

TEST_F(Collider, TheCapsuleAnswersOverlapsAtItsSurface) {
  struct Case {
    const char* what;
    TEVector3 centre;
    float radius;
    bool hit;
  };
  // A hit needs the distance to the inner segment to stay within 0.5 + 1.0 = 1.5. Beside, 1.4
  // passes and 2 fails; above, 2.9 - 1.5 = 1.4 passes and 3.1 - 1.5 = 1.6 fails.
  const Case spheres[] = {{"beside, 1.4 from the axis", {10.0f, 1.0f, 6.4f}, 1.0f, true},
                          {"beside, 2 from the axis", {10.0f, 1.0f, 7.0f}, 1.0f, false},
                          {"above the top at 2", {10.0f, 2.9f, 5.0f}, 1.0f, true},
                          {"above the top", {10.0f, 3.1f, 5.0f}, 1.0f, false}};
  for (const Case& s : spheres) EXPECT_EQ(Shape().IntersectsSphere({s.centre, s.radius}), s.hit) << s.what;

  // Centre and half extents: the near faces lie at 10.9 - 0.5 = 10.4 and 11.2 - 0.5 = 10.7, on
  // either side of the capsule's surface at 10.5.
  EXPECT_TRUE(Shape().IntersectsBox({10.9f, 1.0f, 5.0f}, {0.5f, 0.5f, 0.5f}));
  EXPECT_FALSE(Shape().IntersectsBox({11.2f, 1.0f, 5.0f}, {0.5f, 0.5f, 0.5f}));
  TREOrientedBox turned;
  OrientedBoxFromAABox({{10.4f, 0.5f, 4.5f}, {11.4f, 1.5f, 5.5f}}, &turned);
  EXPECT_TRUE(Shape().IntersectsOrientedBox(turned));
  EXPECT_FALSE(Shape().IntersectsAlignedBox({{10.6f, 0.5f, 4.5f}, {11.6f, 1.5f, 5.5f}}));

  // Five outward planes; the first keeps x at or above a limit.
  auto pyramid = [](float leftLimit, TREPlane* planes) {
    // A point is inside where normal · point + distance <= 0, so -x + 10.4 <= 0 means x >= 10.4.
    // The capsule ends at 10.5: it reaches over a limit of 10.4 but not over 10.6.
    planes[0] = {{-1.0f, 0.0f, 0.0f}, leftLimit};
    // The remaining planes stay well clear of the capsule (x up to 20, y from -5, z from -5 to
    // 20), so only the first decides the answer.
    planes[1] = {{1.0f, 0.0f, 0.0f}, -20.0f};
    planes[2] = {{0.0f, -1.0f, 0.0f}, -5.0f};
    planes[3] = {{0.0f, 0.0f, -1.0f}, -5.0f};
    planes[4] = {{0.0f, 0.0f, 1.0f}, -20.0f};
  };
  TREPlane planes[5];
  pyramid(10.4f, planes);
  EXPECT_TRUE(Shape().IntersectsPyramid(planes));
  pyramid(10.6f, planes);
  EXPECT_FALSE(Shape().IntersectsPyramid(planes));
  pyramid(10.4f, planes);
  // The planes are set back to the ones that hit before, so the miss can only come from the mode.
  kind.colliderSettings.mode = 7;
  EXPECT_FALSE(Shape().IntersectsPyramid(planes)) << "an unknown mode";
  EXPECT_FALSE(Shape().IntersectsSphere({{10.0f, 1.0f, 5.0f}, 1.0f}));
}

// Entity searches (spheres), strike sweeps (oriented boxes), area hits
// (capsules), boxes and frusta ask the entity; the character answers from its
// collider.
TEST_F(Collider, TheEntitysShapeTestsAreTheColliders) {
  // Held as the base type, so the calls below go through the entity's interface and must end up in
  // the character's collider.
  TKZLocalEntity& entity = *Character();
  TREOrientedBox near, far;
  OrientedBoxFromAABox({{10.4f, 0.5f, 4.5f}, {11.4f, 1.5f, 5.5f}}, &near);
  OrientedBoxFromAABox({{10.6f, 0.5f, 4.5f}, {11.6f, 1.5f, 5.5f}}, &far);
  TREViewFrustum frustum{};
  // Rewrites all six planes at each call and returns a copy. The sixth closes the top at y 20,
  // which the five-plane pyramid leaves open.
  auto planes = [&](float leftLimit) {
    frustum.planes[0] = {{-1.0f, 0.0f, 0.0f}, leftLimit};
    frustum.planes[1] = {{1.0f, 0.0f, 0.0f}, -20.0f};
    frustum.planes[2] = {{0.0f, -1.0f, 0.0f}, -5.0f};
    frustum.planes[3] = {{0.0f, 0.0f, -1.0f}, -5.0f};
    frustum.planes[4] = {{0.0f, 0.0f, 1.0f}, -20.0f};
    frustum.planes[5] = {{0.0f, 1.0f, 0.0f}, -20.0f};
    return frustum;
  };
  // Standing capsules beside it, 1.2 m from its axis.
  const TRECapsule reaching = {{11.2f, 1.0f, 5.0f}, {0.0f, 0.5f, 0.0f}, 0.8f};
  // The axes are 1.2 apart. Radii of 0.8 + 0.5 = 1.3 bridge that, 0.6 + 0.5 = 1.1 do not.
  const TRECapsule short_ = {{11.2f, 1.0f, 5.0f}, {0.0f, 0.5f, 0.0f}, 0.6f};
  // The same shapes are asked twice: a non-zero freezeCount must turn each hit into a miss and
  // leave the misses as they are.
  for (const bool held : {false, true}) {
    Character()->freezeCount = held ? 1 : 0;
    const bool hit = !held;
    EXPECT_EQ(entity.ModelsIntersectSphere({{10.0f, 1.0f, 6.4f}, 1.0f}), hit);
    EXPECT_FALSE(entity.ModelsIntersectSphere({{10.0f, 1.0f, 7.0f}, 1.0f}));
    EXPECT_EQ(entity.ModelsIntersectOrientedBox(near), hit);
    EXPECT_FALSE(entity.ModelsIntersectOrientedBox(far));
    EXPECT_EQ(entity.ModelsIntersectBox({{10.4f, 0.5f, 4.5f}, {11.4f, 1.5f, 5.5f}}), hit);
    EXPECT_FALSE(entity.ModelsIntersectBox({{10.6f, 0.5f, 4.5f}, {11.6f, 1.5f, 5.5f}}));
    EXPECT_EQ(entity.ModelsIntersectCapsule(reaching), hit);
    EXPECT_FALSE(entity.ModelsIntersectCapsule(short_));
    EXPECT_EQ(entity.ModelsIntersectFrustum(planes(10.4f)), hit);
    EXPECT_FALSE(entity.ModelsIntersectFrustum(planes(10.6f)));
  }
  // The loop ends with the character held; without this reset the bone sphere below could not be
  // hit.
  Character()->freezeCount = 0;

  // A capsule meets the bone spheres too.
  BoneSphere({0.0f, 4.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.5f);
  // The bone sphere sits at (10, 4, 5), and 0.6 + 0.5 = 1.1 covers a height difference of 1.0 but
  // not 1.2. The main capsule ends at y 2, too far down to have a part in it.
  EXPECT_TRUE(entity.ModelsIntersectCapsule({{10.0f, 5.0f, 5.0f}, {0.0f, 0.0f, 0.5f}, 0.6f}));
  EXPECT_FALSE(entity.ModelsIntersectCapsule({{10.0f, 5.2f, 5.0f}, {0.0f, 0.0f, 0.5f}, 0.6f}));
}

TEST_F(Collider, RaysEnterTheNearestPartWithinTheirLength) {
  TCRayHit hit;
  ASSERT_TRUE(Shape().RayTest(Probe({0.0f, 1.0f, 5.0f}, {2.0f, 0.0f, 0.0f}), &hit)) << "a direction of any length";
  // From x 0 to the side at 9.5, in metres. Measured in multiples of the direction, which has
  // length 2, it would be 4.75.
  EXPECT_NEAR(hit.Distance(), 9.5f, 1e-4f);
  EXPECT_NEAR(hit.values[0], 9.5f, 1e-4f);
  EXPECT_NEAR(hit.values[4], -1.0f, 1e-4f) << "the outward normal";
  ASSERT_TRUE(Shape().RayTest(Probe({10.0f, 10.0f, 5.0f}, {0.0f, -1.0f, 0.0f}), &hit)) << "down onto the cap";
  // From y 10 down to the top at 2; values 4 and 5 hold the normal's x and y.
  EXPECT_NEAR(hit.Distance(), 8.0f, 1e-4f);
  EXPECT_NEAR(hit.values[5], 1.0f, 1e-4f);
  // The surface is 9.5 away, half a metre beyond this ray's end.
  EXPECT_FALSE(Shape().RayTest(Probe({0.0f, 1.0f, 5.0f}, {1.0f, 0.0f, 0.0f}, 9.0f), &hit)) << "too short";
  EXPECT_FALSE(Shape().RayTest(Probe({0.0f, 1.0f, 7.0f}, {1.0f, 0.0f, 0.0f}), &hit)) << "passes beside";
  EXPECT_FALSE(Shape().RayTest(Probe({0.0f, 1.0f, 5.0f}, {-1.0f, 0.0f, 0.0f}), &hit)) << "points away";
  // A start inside the capsule counts as a hit at distance 0, not as a hit on the far wall.
  ASSERT_TRUE(Shape().RayTest(Probe({10.0f, 1.0f, 5.0f}, {1.0f, 0.0f, 0.0f}), &hit));
  EXPECT_EQ(hit.Distance(), 0.0f) << "from inside";

  // A bone sphere in front of the capsule is the nearer hit.
  BoneSphere({-3.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.5f);
  // The sphere's centre is at world x 10 - 3 = 7, so its surface at 6.5 comes before the capsule's
  // at 9.5, although both are on the ray.
  ASSERT_TRUE(Shape().RayTest(Probe({0.0f, 1.0f, 5.0f}, {1.0f, 0.0f, 0.0f}), &hit));
  EXPECT_NEAR(hit.Distance(), 6.5f, 1e-4f);

  // Through the character: the ray test of its model picks the collider.
  ASSERT_TRUE(Character()->RayCastModel(Probe({0.0f, 1.0f, 5.0f}, {1.0f, 0.0f, 0.0f}), &hit, 0));
  EXPECT_NEAR(hit.Distance(), 6.5f, 1e-4f);
}

TEST_F(Collider, ContactsAndTheSphereCountingTheCapsuleAsItsCentreSphere) {
  ClosestPointResult contact;
  ASSERT_TRUE(Shape().DistanceFromPoint({13.0f, 1.0f, 5.0f}, &contact));
  // 3 m to the axis less the radius 0.5. In the result, first is the point asked about and second
  // the nearest point on the collider.
  EXPECT_NEAR(contact.distance, 2.5f, 1e-4f);
  EXPECT_NEAR(contact.second.x, 10.5f, 1e-4f);
  EXPECT_EQ(contact.first.x, 13.0f);
  // Only 0.2 from the axis at the upper end of the inner segment, so within the radius of 0.5.
  ASSERT_TRUE(Shape().DistanceFromPoint({10.2f, 1.5f, 5.0f}, &contact));
  EXPECT_EQ(contact.distance, 0.0f) << "inside";

  // 3 m between the centres, less the capsule's radius and the sphere's.
  EXPECT_FALSE(Shape().DistanceFromSphere({{13.0f, 1.0f, 5.0f}, 1.0f}, &contact)) << "never answers true";
  // 3 - 0.5 - 1 = 1.5. The contact is filled in although the call returns false, so a caller has
  // to read the distance and not the return value. Here first lies on the sphere asked about, at
  // 13 - 1 = 12.
  EXPECT_NEAR(contact.distance, 1.5f, 1e-4f);
  EXPECT_NEAR(contact.first.x, 12.0f, 1e-4f);
  EXPECT_NEAR(contact.second.x, 10.5f, 1e-4f);

  // Mode 2 means no main shape, and this test adds no bone spheres, so nothing is left to measure
  // and the distance stays infinite.
  kind.colliderSettings.mode = 2;
  EXPECT_FALSE(Shape().DistanceFromPoint({13.0f, 1.0f, 5.0f}, &contact)) << "no shape at all";
  EXPECT_TRUE(std::isinf(contact.distance));
}

TEST_F(Collider, AHeldCharacterAnswersNoQuery) {
  // Each query below would succeed on a free character; the last line repeats the first one after
  // the release to show that the count alone made the difference.
  Character()->freezeCount = 1;
  TCRayHit hit;
  ClosestPointResult contact;
  EXPECT_FALSE(Shape().IntersectsSphere({{10.0f, 1.0f, 5.0f}, 1.0f}));
  EXPECT_FALSE(Shape().IntersectsBox({10.0f, 1.0f, 5.0f}, {1.0f, 1.0f, 1.0f}));
  EXPECT_FALSE(Shape().RayTest(Probe({0.0f, 1.0f, 5.0f}, {1.0f, 0.0f, 0.0f}), &hit));
  EXPECT_FALSE(Shape().DistanceFromPoint({13.0f, 1.0f, 5.0f}, &contact));
  Character()->freezeCount = 0;
  EXPECT_TRUE(Shape().IntersectsSphere({{10.0f, 1.0f, 5.0f}, 1.0f}));
}

TEST_F(Collider, BoneSpheresComeFirstScaledAndPlacedThenTheMainShape) {
  Character()->scale = 2.0f;
  // Bone at 3 up, offset 0.5 up, radius 0.25: at scale 2 a sphere of 0.5 at 7 m.
  BoneSphere({0.0f, 3.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, 0.25f);
  Seen seen;
  // The second argument chooses the space: 1 places the parts in the world, 0 leaves them in model
  // space. A return of 0 means the walk was carried out, -1 that it was refused.
  ASSERT_EQ(Character()->ForEachCollisionPart(&Record, 1, &seen), 0);
  ASSERT_EQ(seen.types, (std::vector<int32_t>{TKZCollisionPart::kSphere, TKZCollisionPart::kCapsule}));
  EXPECT_NEAR(seen.centres[0].x, 10.0f, 1e-5f);
  // (3 + 0.5) * 2 = 7: the offset is added to the bone before scaling. The character's own
  // position is not scaled, so x stays 10.
  EXPECT_NEAR(seen.centres[0].y, 7.0f, 1e-5f);
  EXPECT_NEAR(seen.centres[1].y, 2.0f, 1e-5f) << "the capsule's centre at scale 2";

  Seen local;
  ASSERT_EQ(Shape().ForEachPart(&Record, 0, &local), 0);
  ASSERT_EQ(local.centres.size(), 2u);
  EXPECT_NEAR(local.centres[0].x, 0.0f, 1e-5f) << "model space: scaled, not placed";
  EXPECT_NEAR(local.centres[1].x, 0.0f, 1e-5f);
  EXPECT_NEAR(local.centres[1].y, 2.0f, 1e-5f);

  Seen first;
  first.stopAfter = 1;
  // Stopping early is no error: the walk still returns 0.
  ASSERT_EQ(Shape().ForEachPart(&Record, 1, &first), 0);
  EXPECT_EQ(first.types.size(), 1u) << "a false answer stops the walk";
  EXPECT_EQ(Shape().ForEachPart(&Record, 2, &seen), -1) << "another space";
  kind.colliderSettings.mode = 3;
  EXPECT_EQ(Shape().ForEachPart(&Record, 1, &seen), -1) << "an unknown mode";

  // No main shape: the sphere alone, counted up to the sum of the radii.
  kind.colliderSettings.mode = 2;
  // The centres are exactly 0.5 + 0.5 = 1.0 apart, so touching counts as a hit; at 8.1 the gap is
  // 1.1.
  EXPECT_TRUE(Shape().IntersectsSphere({{10.0f, 8.0f, 5.0f}, 0.5f}));
  EXPECT_FALSE(Shape().IntersectsSphere({{10.0f, 8.1f, 5.0f}, 0.5f}));
  TEVector3 aim;
  ASSERT_TRUE(Shape().GetAimPoint(&aim));
  EXPECT_NEAR(aim.y, 7.0f, 1e-5f) << "the sphere is the only aim";

  // A bone the model lacks is skipped.
  Character()->mixer.colliderBoneIndices.SetAt(0, -1);
  EXPECT_FALSE(Shape().IntersectsSphere({{10.0f, 8.0f, 5.0f}, 0.5f}));
  EXPECT_FALSE(Shape().GetAimPoint(&aim)) << "collider mode 2 without spheres";
}

TEST_F(Collider, AimPointBoundsAndVerticalExtent) {
  TEVector3 aim;
  ASSERT_TRUE(Shape().GetAimPoint(&aim));
  EXPECT_NEAR(aim.y, 1.0f, 1e-5f) << "the capsule's centre";
  BoneSphere({0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.2f);
  ASSERT_TRUE(Shape().GetAimPoint(&aim));
  EXPECT_NEAR(aim.y, 1.0f, 1e-5f) << "a lower sphere leaves the centre";
  // Moves the bone directly in the pose; the collider must read the matrix at each query and not
  // keep an earlier position.
  Character()->mixer.poseMatrices.GetMatrices()[0].m[3][1] = 1.8f;
  ASSERT_TRUE(Shape().GetAimPoint(&aim));
  EXPECT_NEAR(aim.y, 1.8f, 1e-5f) << "a higher one replaces it";
  ASSERT_TRUE(RetrieveAimTarget(kind.colliderSettings.aimTarget, Character(), &aim));
  EXPECT_NEAR(aim.y, 1.8f, 1e-5f) << "aim mode 0 asks the collider";

  TREAABox box;
  ASSERT_TRUE(Character()->GetBoundingBox(&box));
  // 10 - 0.5 = 9.5. The bone sphere reaches 1.8 + 0.2 = 2.0, level with the capsule's top, so it
  // leaves the box unchanged.
  EXPECT_NEAR(box.minimum.x, 9.5f, 1e-5f);
  EXPECT_NEAR(box.minimum.y, 0.0f, 1e-5f);
  EXPECT_NEAR(box.maximum.y, 2.0f, 1e-5f);
  // Start values no correct answer gives, so a call that wrote nothing would show.
  float low = -1.0f, high = -1.0f;
  ASSERT_TRUE(Character()->GetVerticalExtent(&low, &high));
  EXPECT_NEAR(low, 0.0f, 1e-5f);
  EXPECT_NEAR(high, 2.0f, 1e-5f);

  // The sphere is input as well as output: it is grown from what is passed in. Starting as a point
  // at the bone's place it ends at 0.2; taking in the capsule down to y 0 would need 1.8.
  TRESphere around = {{10.0f, 1.8f, 5.0f}, 0.0f};
  ASSERT_TRUE(Shape().GetBoundingSphere(&around));
  EXPECT_NEAR(around.radius, 0.2f, 1e-5f) << "grown over the bone sphere only";

  kind.colliderSettings.mode = 2;
  Character()->mixer.colliderBoneIndices.SetAt(0, -1);
  EXPECT_FALSE(Character()->GetBoundingBox(&box));
  EXPECT_FALSE(Character()->GetVerticalExtent(&low, &high));
  // On failure both heights are set to 0 instead of keeping the values of the earlier call.
  EXPECT_EQ(low, 0.0f);
  EXPECT_EQ(high, 0.0f);
}

TEST_F(Collider, AimModeTwoIsTheBoneSlotsWorldPosition) {
  // The table needs 21 entries for slot 20 to exist. The slot leads to pose matrix 0, whose
  // translation is added to the character's position: (10, 0 + 1.25, 5).
  Character()->mixer.boneTable.SetCount(21);
  Character()->mixer.boneTable.SetAt(20, 0);
  Character()->mixer.poseMatrices.SetCount(1);
  Character()->mixer.poseMatrices.GetMatrices()[0].m[3][1] = 1.25f;
  kind.colliderSettings.aimTarget.mode = 2;
  kind.colliderSettings.aimTarget.boneType = 20;
  TEVector3 aim;
  ASSERT_TRUE(RetrieveAimTarget(kind.colliderSettings.aimTarget, Character(), &aim));
  EXPECT_NEAR(aim.x, 10.0f, 1e-5f);
  EXPECT_NEAR(aim.y, 1.25f, 1e-5f);
  kind.colliderSettings.aimTarget.boneType = 30;
  EXPECT_FALSE(RetrieveAimTarget(kind.colliderSettings.aimTarget, Character(), &aim)) << "a slot the table lacks";
}

}  // namespace

TEST_F(Collider, TheVisibleAreaIsTheDetectionSphereAroundTheShapePlacedInTheWorld) {
  TRESphere sphere;
  ASSERT_EQ(Character()->GetVisibleAreaSphere(&sphere), 0);
  EXPECT_NEAR(sphere.centre.y, 1.0f, 1e-5f) << "the capsule's sphere";
  // Half the height of 2 m, round the capsule's centre.
  EXPECT_NEAR(sphere.radius, 1.0f, 1e-5f);
  EXPECT_NEAR(sphere.centre.x, 10.0f, 1e-5f);

  // A sphere on a bone 3 m up: the capsule's sphere grows to take it in.
  BoneSphere({0.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.5f);
  ASSERT_EQ(Character()->GetVisibleAreaSphere(&sphere), 0);
  // The capsule's sphere spans y 0 to 2 and the bone's 2.5 to 3.5. The smallest sphere round both
  // spans 0 to 3.5, which gives centre and radius 1.75.
  EXPECT_NEAR(sphere.centre.y, 1.75f, 1e-4f);
  EXPECT_NEAR(sphere.radius, 1.75f, 1e-4f);

  // Tipped over a quarter about x: the centre turns with the character, the
  // radius stays.
  Character()->worldTransform.rotation = {std::sqrt(0.5f), 0.0f, 0.0f, std::sqrt(0.5f)};
  ASSERT_EQ(Character()->GetVisibleAreaSphere(&sphere), 0);
  EXPECT_NEAR(sphere.centre.y, 0.0f, 1e-4f);
  // The quarter turn carries the centre's offset from y over to z; the absolute value accepts
  // either direction of turning.
  EXPECT_NEAR(std::fabs(sphere.centre.z - 5.0f), 1.75f, 1e-4f);
  EXPECT_NEAR(sphere.radius, 1.75f, 1e-4f);
  // Back to no rotation, or the heights expected below would lie along z.
  Character()->worldTransform.rotation = {0.0f, 0.0f, 0.0f, 1.0f};

  // Only the bone spheres: handed over at scale 1, scaled once.
  kind.colliderSettings.mode = 2;
  Character()->scale = 2.0f;
  ASSERT_EQ(Character()->GetVisibleAreaSphere(&sphere), 0);
  // 3 * 2 = 6 and 0.5 * 2 = 1. Scaling twice would give 12 and 2.
  EXPECT_NEAR(sphere.centre.y, 6.0f, 1e-4f);
  EXPECT_NEAR(sphere.radius, 1.0f, 1e-4f);
  Character()->mixer.colliderBoneIndices.SetAt(0, -1);
  EXPECT_EQ(Character()->GetVisibleAreaSphere(&sphere), -1) << "no shape at all";
}

TEST_F(Collider, PicksOfKindFourHitTheVisibleAreaAndVisitTheParts) {
  struct Visits {
    int32_t count = 0;
  } visits;
  TKZPickProbe probe = Probe({10.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
  probe.partVisitor = [](const TKZCollisionPart&, void* user) {
    ++static_cast<Visits*>(user)->count;
    return true;
  };
  probe.partUser = &visits;
  // These modes must leave a fresh result as it was, with no object and an infinite distance, and
  // must not call the visitor.
  for (int32_t mode : {1, 2}) {
    probe.mode = mode;
    TKZPickResult result;
    Character()->PickTest(probe, &result);
    EXPECT_EQ(result.object, nullptr) << mode;
    EXPECT_TRUE(std::isinf(result.distance)) << mode;
  }
  EXPECT_EQ(visits.count, 0);

  probe.mode = 4;
  TKZPickResult result;
  Character()->PickTest(probe, &result);
  EXPECT_EQ(result.object, Character());
  // From z 0 to the sphere's near side at 5 - 1 = 4. The capsule itself would first be met at 4.5,
  // so the distance is the visible area's and not the part's.
  EXPECT_NEAR(result.distance, 4.0f, 1e-4f) << "the sphere of radius 1 round (10, 1, 5)";
  EXPECT_EQ(visits.count, 1) << "the capsule";

  TKZPickResult nearer;
  // The result carries the best hit so far from one test to the next. The character's 4.0 is
  // farther than 3.0, so it must not enter itself.
  nearer.distance = 3.0f;
  Character()->PickTest(probe, &nearer);
  EXPECT_EQ(nearer.object, nullptr) << "a nearer hit stays";
  TKZPickResult away;
  Character()->PickTest(Probe({10.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}), &away);
  EXPECT_EQ(away.object, nullptr);
}

TEST_F(Collider, TheShieldSphereComesFromTheLastShieldThatHasOne) {
  // Filled with other values first, to show that a failed call clears both centre and radius.
  TRESphere sphere = {{1.0f, 2.0f, 3.0f}, 4.0f};
  EXPECT_FALSE(Character()->GetShieldSphere(&sphere));
  EXPECT_EQ(sphere.radius, 0.0f);
  EXPECT_EQ(sphere.centre.y, 0.0f);

  TERef held;
  held.Adopt(new TCAbstractShieldEffect);
  auto* shield = held.As<TCAbstractShieldEffect>();
  shield->radius = 2.5f;
  Character()->effects.AddEffect(shield);
  ASSERT_EQ(Character()->effects.GetCount(), 1);
  shield->centre = {10.0f, 1.0f, 5.0f};
  EXPECT_FALSE(Character()->GetShieldSphere(&sphere)) << "raised, but it stops no projectiles";
  // The one change since the failed call above; the shield's sphere is then passed on as it
  // stands.
  shield->blocksProjectiles = 1;
  ASSERT_TRUE(Character()->GetShieldSphere(&sphere));
  EXPECT_EQ(sphere.radius, 2.5f);
  EXPECT_EQ(sphere.centre.x, 10.0f);
  // Clearing active alone is enough to lose the sphere, though the effect is still on the
  // character and still blocks projectiles.
  shield->active = 0;
  EXPECT_FALSE(Character()->GetShieldSphere(&sphere));
  Character()->effects.RemoveAllEffects();
}
