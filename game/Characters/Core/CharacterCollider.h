// The character's collider component: the shape that hits, ranged aim points
// and the camera see, built from the resource's collider settings — the
// capsule or the collider model's boxes, and the spheres on bones — and the
// shape queries answered from it.
//
// Simulation thread (it reads the character's pose).
#pragma once
#include <cstdint>
#include <vector>

#include "kz/Entity/KZLocalEntity.h"
#include "render/Geometry/REGeometry.h"

class TCharacterE;
struct TCCharacterEvent;
struct TCRayHit;
// The same callback as CharacterCombat.h names.
using TCCharacterEventCallback = int32_t (*)(TCharacterE* character, const TCCharacterEvent& event, void* user);

class TCCollider {
 public:
  explicit TCCollider(TCharacterE* character) : owner(character) {}
  virtual ~TCCollider() = default;
  TCCollider(const TCCollider&) = delete;
  TCCollider& operator=(const TCCollider&) = delete;

  // Walks the bone spheres in list order, then the main shape (space 0: model
  // space, the capsule scaled but not placed; 1: the world). A callback
  // answering false stops the walk. -1 for another space or an unknown
  // collider mode.
  virtual int32_t ForEachPart(TKZCollisionPartCallback callback, int32_t space, void* user);

  // True when some part overlaps the shape; false while the character is held.
  bool IntersectsSphere(const TRESphere& sphere);
  bool IntersectsBox(const TEVector3& centre, const TEVector3& halfExtents);
  bool IntersectsOrientedBox(const TREOrientedBox& box);
  bool IntersectsAlignedBox(const TREAABox& box);
  // The volume inside five outward planes; an unknown collider mode answers
  // false at once.
  bool IntersectsPyramid(const TREPlane planes[5]);
  // The same inside the frustum's six planes.
  bool IntersectsFrustum(const TREViewFrustum& frustum);
  // Area hits sweep capsules: the capsule against each part.
  bool IntersectsCapsule(const TRECapsule& capsule);
  // The nearest entry of the probe's ray within its length: point, distance
  // (value 3) and the outward normal where the part gives one.
  bool RayTest(const TKZPickProbe& probe, TCRayHit* out);
  // The nearest contact: the query point, the point on the collider and the
  // gap (0 inside); true when finite.
  bool DistanceFromPoint(const TEVector3& point, ClosestPointResult* out);
  // As above from the sphere's surface, the capsule counting as the sphere
  // of its radius at its centre. The contact is filled; the answer is false.
  bool DistanceFromSphere(const TRESphere& sphere, ClosestPointResult* out);

  // The box of the bone spheres merged with the main shape's box; false when
  // neither exists.
  bool GetBoundingBox(TREAABox* out);
  // Grows the sphere over every bone sphere (space 0: model space, scaled;
  // 1: the world). Without `grow` the first bone sphere replaces the given
  // one. False, the sphere untouched, when there is none.
  bool GetBoundingSphere(TRESphere* sphere, int32_t space = 1, bool grow = true);
  // Where projectiles aim: the capsule's centre, or the highest centre of the
  // model's boxes (the character's position without any); a higher bone
  // sphere's centre replaces it. False when not finite.
  bool GetAimPoint(TEVector3* out);

  TCharacterE* owner = nullptr;  // not counted
  // Who hears the character's events, in the order they were added.
  struct Listener {
    TCCharacterEventCallback callback = nullptr;
    void* user = nullptr;
  };
  std::vector<Listener> listeners;

 private:
  bool Held() const;
};
