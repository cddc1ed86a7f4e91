// The physics SDK object and its worlds, as a recording stand-in for the
// physics back end: one SDK per process, created at start-up and released at
// shut-down, handing out its two world places. A world records what is asked
// of it (materials defined, group pairs that do not collide, actors created
// and released, the steps it took) so that callers can be checked headless.
#pragma once
#include <cstdint>
#include <vector>

#include "base/System/ETypes.h"

class TXWorld;

struct TPhysicsSdk {
  static constexpr int32_t kWorldPlaces = 2;

  int32_t worldPlacesTaken = 0;
  TXWorld* places[kWorldPlaces] = {};

  // Creates a world in a free place; null when both places are taken.
  TXWorld* CreateWorld();
  // Gives the world's place back and destroys it (null does nothing).
  void ReleaseWorld(TXWorld* world);
  bool OwnsWorld(const TXWorld* world) const;
};

// Creates the SDK into `out` and makes it the process's SDK. E_FAIL when one
// exists already.
HRESULT CreatePhysicsSdk(TPhysicsSdk** out);
// Releases the SDK (null does nothing) and forgets it when it is the process's.
// Worlds still placed are destroyed with it.
void ReleasePhysicsSdk(TPhysicsSdk* sdk);
// The process's SDK, or null.
TPhysicsSdk* GetPhysicsSdk();

// A physics world. Actors are numbered from 1 in creation order.
class TXWorld {
 public:
  explicit TXWorld(int32_t place) : place_(place) {}

  int32_t GetPlace() const { return place_; }

  // Material definitions taken from the resource manager (count recorded).
  void DefineMaterials(int32_t count) {
    materialsDefined_ = true;
    materialCount_ = count;
  }
  bool AreMaterialsDefined() const { return materialsDefined_; }
  void SetGroupCollision(int32_t a, int32_t b, bool collide);
  // Whether actors of groups a and b collide (true unless switched off).
  bool GroupsCollide(int32_t a, int32_t b) const;

  // A new actor's number; -1 for an actor count that cannot grow.
  int32_t CreateActor();
  // False for an actor that is not live.
  bool ReleaseActor(int32_t actor);
  bool IsActorLive(int32_t actor) const;
  int32_t GetLiveActorCount() const { return liveActors_; }

  // Starts a step of `microseconds` (recorded).
  void Step(int64_t microseconds) { steps_.push_back(microseconds); }
  const std::vector<int64_t>& GetSteps() const { return steps_; }

 private:
  int32_t place_;
  bool materialsDefined_ = false;
  int32_t materialCount_ = 0;
  std::vector<uint8_t> noCollision_;  // 8 x 8 group matrix, 1 = off
  std::vector<uint8_t> actors_;       // 1 = live, by number - 1
  int32_t liveActors_ = 0;
  std::vector<int64_t> steps_;
};
