// The changing room's points in the world.
#include "base/Math/EMatrix.h"
#include "game/Machines/WorkObjects.h"

// Scales the point before rotating and moving it, so the scale stretches the offset but not the
// room's position. Unrotated at scale 2, {1, 0, 0} lands 2 along x from the position.
TEVector3 TMinionChangingRoomOE::RoomPointToWorld(const TEVector3& local) {
  const float scale = GetScale();
  const TEVector3 scaled = {local.x * scale, local.y * scale, local.z * scale};
  TEMatrix4x4 world;
  const TKZTransform& transform = GetWorldTransform();
  MatrixFromQuaternionTranslation(transform.rotation, transform.position, &world);
  TEVector3 out;
  TransformPoint(world, scaled, &out);
  return out;
}
