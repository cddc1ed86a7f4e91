// The sample map's characters: a pack of generated character kinds (the
// avatar, minions, enemies and a mount, on one small skeleton, with an idle
// pose that moves every bone and a gesture), and the characters placed in
// the sample map's base layer in view of the play state's first camera.
// vtpack's "sample" command writes them after the map.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/World/KZLayer.h"
#include "testsupport/SampleCharacters.h"
#include "tools/SampleContent.h"
#include "tools/SampleTextures.h"

class TREMeshResource;
class TREModelResource;

class TCActionSet;
class TCharacterR;

class TKZLayer;
class TKZLocalEntity;
class TKZMap;
class TKZResourcePack;

namespace sample {

// Adds the resource to the pack's first library under the name, and names it
// as links name it ("[library]NAME"); its id, or -1.
int32_t AddToPackLibrary(TKZResourcePack& pack, TERef& resource, const char* name);
// The map file read into `held`: its base layer, or null when the file is no
// map or the map has none.
TKZLayer* ReadMapWithBase(const char* mapPath, TERef& held);
// Stands the entity on the map's ground at (x, z), raised by `raise`, turned
// by `facing` about the up axis, on the terrain's node under it (two nodes a
// metre).
void StandOnGround(TKZMap& map, TKZLocalEntity* entity, float x, float z, float facing, float raise = 0.0f);
// A new object of kind E on the base layer: its id and resource, stood on
// the ground at `at`, enabled, with the alias when one is given.
template <class E>
E* PlaceGroundObject(TKZMap& map, TKZLayer* base, int32_t id, int32_t resourceId, const float at[2],
                     const char* alias = nullptr) {
  TERef held;
  held.Adopt(new E);
  auto* object = held.As<E>();
  object->id = id;
  object->resourceId = resourceId;
  StandOnGround(map, object, at[0], at[1], 0.0f);
  object->enabled = 1;
  if (alias) SetAliasText(object->alias, alias);
  base->entities.Add(object);
  return object;
}
// Lists the pack among the map's packs unless it is there, and writes the
// map to `mapPath`; false when it cannot be written.
bool SaveMapWithPack(TKZMap* map, const char* mapPath, int32_t packNumber, const char* packName,
                     const char* packFile);

// A box from `low` to `high` hanging from the skeleton's root (four corners
// a face with its normal and texture corners, no faces culled), and a model
// of that one mesh in a material, both named as links name them; empty when
// not made.
// The kind's bare-handed strike (the gesture's animation) with its damage
// and weapon reach; false when it cannot be made.
bool AddBareHandedStrike(TCharacterR* kind);
// The group minions' walk, run and send run (move modes 1, 2 and 3), any
// weapon, on the idle's animation, and the gesture a send finishes with, in
// its default set with its pose, gesture and strike.
constexpr int32_t kMinionWalkActionId = 6001;
constexpr int32_t kMinionRunActionId = 6002;
constexpr int32_t kMinionSendRunActionId = 6003;
constexpr int32_t kMinionSendFinishActionId = 6004;
bool AddMinionMoves(TCharacterR* kind);
TERef NewRootBoxMesh(const TEVector3& low, const TEVector3& high, bool colourAndTangent = false);
TERef NewRootBoxModel(const TERef& mesh, const std::string& meshLink, const std::string& materialLink);
// Adds to the model a component drawing the mesh (linked by name) with the
// material, and the component's matrix map from the mesh's frames.
void AddMeshComponent(TREModelResource* model, const TREMeshResource& mesh, const std::string& meshLink,
                      const std::string& materialLink);
// A cone standing on the root's origin: `sides` flat-shaded faces (3 to
// kMaxConeSides) up to the apex and its base disc, no faces culled; empty
// when not made. Its model is made as the box's.
constexpr int32_t kMaxConeSides = 16;
TERef NewRootConeMesh(float radius, float height, int32_t sides);

// Registers the classes the pack and the characters are made of (the
// character, action and model classes); the engine core is started.
void RegisterCharacterContentClasses();

// Writes the pack at kCharacterPackPath, then adds the characters and the
// pack's record to the map file at `mapPath` (written before). 0, or 1 after
// a message on stderr.
int WriteSampleCharacters(const char* mapPath);

// A kind as the characters' pack makes its kinds (the pack's body, idle pose
// and gesture, the "DEFAULT" and "ATTACK" modes), with appearances of the
// names (ids 1, 2, ... in order); empty on failure.
TERef NewSampleKind(const char* name, uint32_t classId, float scale, const std::vector<const char*>& appearances);

// A set of the kind's actions under the name, with its id; held by the
// kind's action manager.
TCActionSet* AddActionSet(TCharacterR* kind, const char* name, const std::vector<int32_t>& actionIds,
                          bool nameLocked);
// The kind's actions in its "_DEFAULT_" set, where the behaviours and the
// walks look for them.
bool AddDefaultSet(TCharacterR* kind, const std::vector<int32_t>& actionIds);

}  // namespace sample
