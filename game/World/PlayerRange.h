// Whether some player of the world is near enough to see an entity: the
// distance from the player's view entity below the player's range for the
// entity's size class, and the entity's bounding sphere inside the view
// frustum the player's station last sent (a player whose station has sent
// none yet is tested by the range alone). Lock-step safe: every station
// holds the same view entities, ranges and frustum commands.
#pragma once

class TKZLocalEntity;
class TWorld;
struct TREFrustumRecord;
struct Sphere;

bool IsWithinPlayerRange(TWorld* world, TKZLocalEntity* entity);
// The sphere overlaps the frustum's depth range and its side and top
// planes (a cone-free test: the half extents at the sphere's depth grown by
// the radius).
bool FrustumTouchesSphere(const TREFrustumRecord& frustum, const Sphere& sphere);
