#include "tools/SampleCharacters.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/Math/EMatrix.h"
#include "effects/MultimediaBeam.h"
#include "effects/MultimediaFX.h"
#include "effects/MultimediaFeedback.h"
#include "game/Actions/Core/ActionEntity.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Postures/PostureActions.h"
#include "game/Actions/Strikes/OneShotActions.h"
#include "game/Actions/Strikes/StrikeActions.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Behaviors/Core/AnimBehavior.h"
#include "game/Behaviors/Combat/AttackBehavior.h"
#include "game/Behaviors/Combat/ChaseBehaviors.h"
#include "game/Behaviors/Core/DefaultBehavior.h"
#include "game/Behaviors/Combat/HomeBehaviors.h"
#include "game/Behaviors/Core/MoveBehavior.h"
#include "game/Behaviors/Core/SuspendBehavior.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/States/ConditionKinds.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/Objects.h"
#include "game/Player/Player.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZResourcePackItem.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZEnvironmentSet.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "render/Materials/REMaterialFamilies.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REColliderResource.h"
#include "render/Models/REModelComponent.h"
#include "render/Models/REModelFrameSet.h"
#include "render/Models/REModelResource.h"
#include "render/Resources/REMeshResource.h"
#include "game/Settings/Records/CameraProfiles.h"
#include "sound/Multimedia.h"
#include "testsupport/SampleEffects.h"
#include "testsupport/SampleEntry.h"
#include "testsupport/SamplePlayer.h"
#include "testsupport/SamplePursuit.h"
#include "testsupport/SampleTerrain.h"
#include "tools/SampleCustomObjects.h"

namespace sample {

TCActionSet* AddActionSet(TCharacterR* kind, const char* name, const std::vector<int32_t>& actionIds,
                          bool nameLocked) {
  TERef set;
  set.Adopt(new TCActionSet);
  auto* added = set.As<TCActionSet>();
  added->name = name;
  added->nameLocked = nameLocked ? 1 : 0;
  for (int32_t id : actionIds) {
    TERef item;
    item.Adopt(new TCActionSetItem);
    item.As<TCActionSetItem>()->actionId = id;
    added->items.Add(item.Get());
  }
  kind->actionManager.AssignSetId(added);
  kind->actionManager.sets.Add(added);
  return added;
}

bool AddDefaultSet(TCharacterR* kind, const std::vector<int32_t>& actionIds) {
  return AddActionSet(kind, TCActionManager::kDefaultSetName, actionIds, true) != nullptr;
}

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample characters: %s\n", message.c_str());
  return 1;
}

TEMatrix4x4 Translation(const TEVector3& at) {
  TEMatrix4x4 m;
  MatrixFromTranslation(&m, at);
  return m;
}

TEQuaternion AxisAngle(const TEVector3& axis, float angle) {
  TEQuaternion q;
  QuaternionFromAxisAngle(&q, axis, angle);
  return q;
}

// The skeleton every kind shares: a root, a "MOTION" frame for root motion,
// and a body of hips, spine, head, arms and legs, each at its offset from
// its parent (metres, y up, the character facing +z).
struct Bone {
  const char* name;
  int32_t parent;
  TEVector3 offset;
  TEVector3 swingAxis;  // the idle pose swings the bone about this axis
  float swing;          // by up to this many radians
};
const Bone kBones[] = {
    {"Root", -1, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.0f},
    {"MOTION", -1, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.0f},
    {"Hips", 0, {0.0f, 0.9f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.15f},
    {"Spine", 2, {0.0f, 0.3f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.12f},
    {"Head", 3, {0.0f, 0.45f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.35f},
    {"L_Arm", 3, {0.25f, 0.35f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.5f},
    {"R_Arm", 3, {-0.25f, 0.35f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.5f},
    {"L_Leg", 2, {0.12f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.25f},
    {"R_Leg", 2, {-0.12f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.25f},
};

constexpr size_t kRightArm = 6;

// The idle loop and the gesture, in microseconds.
constexpr int32_t kIdleLength = 2000000;
constexpr int32_t kGestureLength = 1000000;
static_assert(kGestureLength == sample::kStrollIdleLength, "the stroller's idle plays the gesture");
constexpr int32_t kPoseActionId = 1;

// A kind of character: its resource class, its name in the pack, its size
// and the names of its appearances (ids 1, 2, ... in order). The brown
// minions have a look the red ones lack.
struct Kind {
  const char* name;
  uint32_t classId;
  float scale;
  std::vector<const char*> appearances;
};
const Kind kKinds[] = {
    // Its one look is named as the player's avatar variant.
    {"AVATAR", TAvatarR::kClassId, 1.1f, {TPlayerE::kDefaultAvatarName}},
    {"MINION_BROWN", TMinionR::kClassId, 0.6f, {"Plain", "Knight"}},
    {"MINION_RED", TMinionR::kClassId, 0.6f, {"Plain"}},
    {"ENEMY", TCharacterR::kClassId, 1.0f, {}},
    {"MOUNT", TMountableCharacterR::kClassId, 1.4f, {}},
};

// A placed character: its kind, entity class, position on the map (metres),
// the way it faces (radians about y, 0 facing +z) and its appearance's id
// (-1 none).
struct Placed {
  int32_t kind;
  uint32_t entityClassId;
  TEVector3 position;
  float facing;
  int32_t appearance;
};
// In view of the play state's first camera (from x -4, z 0.85 at 3.6 metres
// looking along +x and down to the ground at x 9): a loose group a few
// metres ahead, facing the camera (-x is a turn of -pi/2 from +z). The two
// enemies leave the avatar a lane ahead along +x: one stands behind it, the
// other north of the lane, clear of the way from the followers' wedge to
// the creature.
constexpr float kTowardCamera = -1.5707964f;
constexpr float kAlongLane = 1.5707964f;
const Placed kPlacedCharacters[kPlacedCharacterCount] = {
    {0, TAvatarE::kClassId, {7.0f, 0.0f, 2.5f}, kAlongLane, -1},
    {1, TMinionE::kClassId, {5.0f, 0.0f, 1.2f}, kTowardCamera, 1},
    {1, TMinionE::kClassId, {5.5f, 0.0f, 3.6f}, kTowardCamera + 0.4f, 2},
    {2, TMinionE::kClassId, {6.0f, 0.0f, 5.0f}, kTowardCamera + 0.8f, 1},
    {3, TCharacterE::kClassId, {4.0f, 0.0f, 0.6f}, kTowardCamera - 0.3f, -1},
    {3, TCharacterE::kClassId, {8.5f, 0.0f, 5.8f}, kTowardCamera + 0.3f, -1},
    {4, TMountableCharacterE::kClassId, {11.0f, 0.0f, 6.0f}, kTowardCamera + 0.6f, -1},
};

std::string LibraryName() {
  return std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kCharacterPackNumber));
}

// The resource's name as links name it: "[library]NAME".
std::string Reference(const char* name) { return "[" + LibraryName() + "]" + name; }

// ---- The body's look ---------------------------------------------------------------

// A part of the body: a box in the space of the bone it hangs from (metres).
struct Part {
  const char* mesh;
  size_t bone;
  TEVector3 low, high;
  bool marker;  // drawn in the marker's fill colour
};
const Part kParts[] = {
    {"MESH_HIPS", 2, {-0.18f, -0.08f, -0.11f}, {0.18f, 0.3f, 0.11f}, false},
    {"MESH_CHEST", 3, {-0.21f, 0.0f, -0.13f}, {0.21f, 0.45f, 0.13f}, false},
    {"MESH_HEAD", 4, {-0.12f, 0.0f, -0.12f}, {0.12f, 0.27f, 0.13f}, false},
    {"MESH_L_ARM", 5, {-0.05f, -0.55f, -0.05f}, {0.05f, 0.02f, 0.05f}, false},
    {"MESH_R_ARM", 6, {-0.05f, -0.55f, -0.05f}, {0.05f, 0.02f, 0.05f}, false},
    {"MESH_L_LEG", 7, {-0.07f, -0.9f, -0.07f}, {0.07f, 0.0f, 0.07f}, false},
    {"MESH_R_LEG", 8, {-0.07f, -0.9f, -0.07f}, {0.07f, 0.0f, 0.07f}, false},
    // A small marker floating above the head.
    {"MESH_MARKER", 4, {-0.05f, 0.4f, -0.05f}, {0.05f, 0.5f, 0.05f}, true},
};
constexpr const char* kSkinTexture = "SKIN";
// The crate's box, standing on the ground around its origin.
const Part kCratePart = {"MESH_CRATE", 0, {-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, true};
constexpr const char* kSkinMaterial = "SKIN_MATERIAL";
constexpr const char* kMarkerMaterial = "MARKER_MATERIAL";

// Two triangles a face, the faces' corners four by four.
constexpr uint16_t kBoxIndices[36] = {0,  1,  2,  0,  2,  3,  4,  5,  6,  4,  6,  7,  8,  9,  10, 8,  10, 11,
                                      12, 13, 14, 12, 14, 15, 16, 17, 18, 16, 18, 19, 20, 21, 22, 20, 22, 23};

// The bone's rest position in the body's space.
TEVector3 RestPosition(size_t bone) {
  TEVector3 at = {0.0f, 0.0f, 0.0f};
  for (int32_t b = static_cast<int32_t>(bone); b >= 0; b = kBones[b].parent) {
    at.x += kBones[b].offset.x;
    at.y += kBones[b].offset.y;
    at.z += kBones[b].offset.z;
  }
  return at;
}

// A rigid box hanging from the part's bone: four corners a face with the
// face's normal and the texture's corners, no faces culled; with
// `colourAndTangent` also a white vertex colour and the face's tangent (along
// the texture's u, w the handedness), which the artist materials' programs
// read.
TERef NewBoxMesh(const Part& part, bool colourAndTangent = false) {
  TERef held;
  held.Adopt(new TREMeshResource);
  auto* mesh = held.As<TREMeshResource>();
  TREVertexFormat format;
  format.AddElement(kElementPosition);
  format.AddElement(kElementNormal);
  format.AddElement(kElementTexCoord);
  if (colourAndTangent) {
    format.AddElement(kElementColor);
    format.AddElement(kElementTangentW);
  }
  mesh->vertices.SetFormat(format);
  const int32_t stride = format.GetVertexSize();
  const int32_t normalAt = format.OffsetOf(kElementNormal), uvAt = format.OffsetOf(kElementTexCoord);
  const int32_t colourAt = format.OffsetOf(kElementColor), tangentAt = format.OffsetOf(kElementTangentW);
  const TEVector3 lo = part.low, hi = part.high;
  // Per face: the normal and the four corners, counter-clockwise seen from
  // outside.
  const struct {
    TEVector3 normal;
    TEVector3 corners[4];
  } faces[6] = {
      {{1, 0, 0}, {{hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}}},
      {{-1, 0, 0}, {{lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}, {lo.x, lo.y, lo.z}}},
      {{0, 1, 0}, {{lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}}},
      {{0, -1, 0}, {{lo.x, lo.y, hi.z}, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}}},
      {{0, 0, 1}, {{hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}}},
      {{0, 0, -1}, {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}}},
  };
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  uint8_t* vertex = mesh->vertices.AddVertices(24);
  if (!vertex || stride <= 0 || normalAt < 0 || uvAt < 0) return TERef();
  if (colourAndTangent && (colourAt < 0 || tangentAt < 0)) return TERef();
  for (const auto& face : faces) {
    // u runs from corner 1 to corner 2, v from corner 1 to corner 0; w is
    // the sign of (normal x u) . v.
    const TEVector3 &p0 = face.corners[0], &p1 = face.corners[1], &p2 = face.corners[2], &n = face.normal;
    const TEVector3 u = {p2.x - p1.x, p2.y - p1.y, p2.z - p1.z}, v = {p0.x - p1.x, p0.y - p1.y, p0.z - p1.z};
    const float length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    const float handed = (n.y * u.z - n.z * u.y) * v.x + (n.z * u.x - n.x * u.z) * v.y + (n.x * u.y - n.y * u.x) * v.z;
    const float tangent[4] = {u.x / length, u.y / length, u.z / length, handed < 0.0f ? -1.0f : 1.0f};
    for (int32_t c = 0; c < 4; ++c, vertex += stride) {
      std::memcpy(vertex, &face.corners[c], sizeof(TEVector3));
      std::memcpy(vertex + normalAt, &face.normal, sizeof(TEVector3));
      std::memcpy(vertex + uvAt, uv[c], sizeof uv[c]);
      if (colourAndTangent) {
        const uint32_t white = 0xFFFFFFFF;
        std::memcpy(vertex + colourAt, &white, sizeof white);
        std::memcpy(vertex + tangentAt, tangent, sizeof tangent);
      }
    }
  }
  mesh->triangles.SetExternalData(const_cast<uint16_t*>(kBoxIndices), 36, TREIndexList::kFormat16);
  TREMeshFrame attach = {};
  std::strncpy(attach.name, kBones[part.bone].name, sizeof attach.name - 1);
  const TEMatrix4x4 rest = Translation(RestPosition(part.bone));
  std::memcpy(attach.local, &rest, sizeof attach.local);
  attach.matrixIndex = attach.hitBoxIndex = attach.parent = attach.nextSibling = attach.firstChild = -1;
  mesh->frameSet.frames.push_back(attach);
  mesh->frameSet.frameIndexA = mesh->frameSet.frameIndexB = 0;
  // The box: no rotation, the half extents, the centre.
  float box[15] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  box[9] = 0.5f * (hi.x - lo.x);
  box[10] = 0.5f * (hi.y - lo.y);
  box[11] = 0.5f * (hi.z - lo.z);
  box[12] = 0.5f * (hi.x + lo.x);
  box[13] = 0.5f * (hi.y + lo.y);
  box[14] = 0.5f * (hi.z + lo.z);
  std::memcpy(mesh->box, box, sizeof box);
  std::memcpy(mesh->boxA, box, sizeof box);
  mesh->cullFaces = 0;
  mesh->stripify = 0;
  return held;
}

// The skin: warm cloth bands over a fine check, so the lit boxes show their
// faces and their texture.
Picture SkinPicture() {
  Picture picture(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const bool band = (y / 8) % 2 == 0;
      const bool check = ((x / 4) + (y / 4)) % 2 == 0;
      const int32_t shade = check ? 0 : 24;
      picture.Set(x, y, static_cast<uint8_t>((band ? 200 : 150) - shade), static_cast<uint8_t>((band ? 120 : 96) - shade),
                  static_cast<uint8_t>((band ? 70 : 60) - shade));
    }
  return picture;
}

TERef NewSkinMaterial() {
  TERef held;
  held.Adopt(new TREDefaultVLMR);
  held.As<TREDefaultVLMR>()->diffuse.SetTargetByName(Reference(kSkinTexture).c_str());
  return held;
}

TERef NewMarkerMaterial() {
  TERef held;
  held.Adopt(new TREFillMR);
  auto* fill = held.As<TREFillMR>();
  fill->fillColour[0] = 1.0f;
  fill->fillColour[1] = 0.85f;
  fill->fillColour[2] = 0.1f;
  return held;
}

// The box around the standing body, in its own space.
const TREOrientedBox kBodyBox = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.5f, 1.0f, 0.4f}, {0.0f, 0.95f, 0.0f}};

// The body: the skeleton, and a component per part naming its mesh and
// material, with the matrix map that hangs the part from its bone.
TERef NewBody(const std::vector<TERef>& meshes) {
  TERef held;
  held.Adopt(new TREModelResource);
  auto* model = held.As<TREModelResource>();
  for (const Bone& bone : kBones) {
    const int32_t frame = model->frameSet.AddFrame(Translation(bone.offset), bone.name, bone.parent);
    model->frameSet.AssignMatrixIndex(frame);
  }
  model->frameSet.RebuildDerived();
  for (size_t i = 0; i < std::size(kParts) && i < meshes.size(); ++i) {
    AddMeshComponent(model, *meshes[i].As<TREMeshResource>(), Reference(kParts[i].mesh),
                     Reference(kParts[i].marker ? kMarkerMaterial : kSkinMaterial));
  }
  model->box = kBodyBox;
  // Blows, picks and searches meet the body through its collider.
  model->collider.SetTargetByName(Reference("BODY_COLLIDER").c_str());
  return held;
}

// The body's collider: the one box around it.
TERef NewBodyCollider() {
  TERef held;
  held.Adopt(new TREColliderResource);
  held.As<TREColliderResource>()->SetBoxes(&kBodyBox, 1);
  return held;
}

// The crate's detailed and low-detail models share the mesh.
TERef NewCrateModel(const TERef& mesh) {
  return NewRootBoxModel(mesh, Reference(kCratePart.mesh), Reference(kMarkerMaterial));
}

// The crate: both models, its scale range, a sphere footprint and a looping
// multimedia item.
TERef NewCrate() {
  TERef held;
  held.Adopt(new TCustomOR);
  auto* crate = held.As<TCustomOR>();
  crate->modelLink.SetTargetByName(Reference("CRATE_MODEL").c_str());
  crate->lowDetailModelLink.SetTargetByName(Reference("CRATE_LOW").c_str());
  crate->scaleMin = kCrateScaleMin;
  crate->scaleMax = kCrateScaleMax;
  crate->footprint.mode = TOFootprintR::kModeCircle;
  crate->footprint.radius = kCrateFootprintRadius;
  TERef item;
  item.Adopt(new TMultimediaFXItem);
  crate->multimedia.Add(item.Get());
  crate->dataVersion = TCustomOR::kDataVersion;
  // Occlusion fading on: it fades while it stands between the camera and
  // the player.
  crate->GetOcclusionFading().enabled = 1;
  return held;
}

// A track of the bone over the length: keys at `keys` + 1 even steps, each
// the bone's rotation about the axis by angle(share of the length) at its
// rest offset.
template <class Angle>
void AddTrack(TREAnimationResource* animation, const Bone& bone, const TEVector3& axis, int32_t length,
              int32_t keys, Angle angle) {
  auto* track = new TREAnimation;
  track->SetName(bone.name);
  track->duration = length;
  for (int32_t k = 0; k <= keys; ++k) {
    const float share = static_cast<float>(k) / static_cast<float>(keys);
    track->rotation.AddKey(length / keys * k, AxisAngle(axis, angle(share)));
    track->translation.AddKey(length / keys * k, bone.offset);
  }
  animation->animations.Add(track);
  track->Release();
  animation->duration = length;
}

// Every bone of the body swings about its axis and back over the loop, each
// a little out of step with the one before; "MOTION" stays still.
TERef NewIdle() {
  TERef held;
  held.Adopt(new TREAnimationResource);
  for (size_t b = 0; b < std::size(kBones); ++b) {
    const Bone& bone = kBones[b];
    const float lag = 0.7f * static_cast<float>(b);
    AddTrack(held.As<TREAnimationResource>(), bone, bone.swingAxis, kIdleLength, 8,
             [&](float share) { return bone.swing * std::sin(6.2831855f * share + lag); });
  }
  return held;
}

// The right arm goes up and back down.
TERef NewGesture() {
  TERef held;
  held.Adopt(new TREAnimationResource);
  AddTrack(held.As<TREAnimationResource>(), kBones[kRightArm], {1.0f, 0.0f, 0.0f}, kGestureLength, 4,
           [](float share) { return -2.5f * std::sin(3.1415927f * share); });
  return held;
}

// An action of the class, made as a pack read makes it (the registry's class
// for the id), with its id, name and animation, into the kind's list.
struct EffectDefense {
  const char* name;
  float value;
};
const EffectDefense kEffectDefenses[] = {
    {"BurnPoints", kBurnPoints},
    {"BurnRegen (pts/s)", kBurnRegen},
    {"BurnDamageOnBurning", kBurnPool},
    {"BurnRegenWhileBurning (pts/s)", kBurnHealthPerSecond},
    {"PoisonPoints", kBurnPoints},
    {"PoisonRegen (pts/s)", kBurnRegen},
    {"StunPoints", kStunPoints},
    {"StunDuration (s)", kStunSeconds},
    {"dStunDuration (s)", kStunDeltaSeconds},
};

TCCustomAR* AddAction(TCharacterR* kind, uint32_t classId, int32_t id, const char* name,
                      const char* animation) {
  TERef made;
  CreateObjectByClassId(classId, made);
  auto* action = made.As<TCCustomAR>();
  if (!action) return nullptr;
  action->actionId = id;
  action->name = name;
  action->animation.GetAnimationResourceLink()->SetTargetByName(Reference(animation).c_str());
  kind->actionList.Add(action);
  return action;
}

// A posture action of the class (a fall, a stand-up) with the id and name,
// the animation forward, backward and knelt, in the kind's action list.
TCPostureAR* AddPosture(TCharacterR* kind, uint32_t classId, int32_t id, const char* name, const char* animation) {
  TERef made;
  CreateObjectByClassId(classId, made);
  auto* action = made.As<TCPostureAR>();
  if (!action) return nullptr;
  action->actionId = id;
  action->name = name;
  for (TKZAnimationLink* link : {&action->forwardAnimation, &action->backwardAnimation, &action->kneltAnimation})
    link->GetAnimationResourceLink()->SetTargetByName(Reference(animation).c_str());
  kind->actionList.Add(action);
  return action;
}

// A default behaviour resource with the id and name; with override it runs
// above the targeting behaviours.
TCBehaviorResource* AddBehavior(TCharacterR* kind, int32_t id, const char* name, bool override) {
  TERef made;
  CreateObjectByClassId(TDefaultBehaviorR::kClassId, made);
  auto* resource = made.As<TDefaultBehaviorR>();
  if (!resource) return nullptr;
  resource->id = id;
  resource->name = name;
  resource->override = override ? 1 : 0;
  kind->behaviorResources.resources.Add(resource);
  return resource;
}

// A behaviour mode of the one behaviour.
bool AddMode(TCharacterR* kind, const char* name, int32_t behaviorId, bool isDefault) {
  TERef mode, item;
  CreateObjectByClassId(TCBehaviorMode::kClassId, mode);
  CreateObjectByClassId(TCBehaviorModeItem::kClassId, item);
  if (!mode.As<TCBehaviorMode>() || !item.As<TCBehaviorModeItem>()) return false;
  item.As<TCBehaviorModeItem>()->behaviorId = behaviorId;
  mode.As<TCBehaviorMode>()->items.Add(item.Get());
  mode.As<TCBehaviorMode>()->name = name;
  mode.As<TCBehaviorMode>()->isDefault = isDefault ? 1 : 0;
  kind->behaviorResources.modes.Add(mode.Get());
  return true;
}

// The red minions' strike: the gesture's swing, its hit setting the victim
// burning at once (damage -1 fills the burn points) and stunning it.
bool AddStrike(TCharacterR* kind) {
  auto* strike = dynamic_cast<TCStrikeActionR*>(
      AddAction(kind, TCStrikeAR::kClassId, kStrikeActionId, "Strike", "GESTURE"));
  if (!strike) return false;
  // The swept arc, not the cheap sphere halfway out: the blow meets the enemy
  // at the long weapon's reach.
  strike->optimizedEnabled = false;
  strike->optimizedComputed = true;
  // Struck bare-handed: the kind carries no weapon (weapon kind 0).
  strike->weapons = 1u;
  for (const auto& [classId, damage] : {std::pair<uint32_t, float>{TCBurningDER::kClassId, -1.0f},
                                        {TCStunnedDER::kClassId, kStrikeStunDamage}}) {
    TERef made;
    CreateObjectByClassId(classId, made);
    auto* effect = made.As<TCDamageEffectR>();
    if (!effect) return false;
    effect->damage = damage;
    strike->damageEffects.Add(effect);
  }
  kind->baseDamage.channels[kChannelPhysical] = kStrikeBaseDamage;
  kind->defaultWeaponRange = kRedMinionWeaponRange;
  return true;
}

bool AddAvatarMoves(TCharacterR* kind);

// Points the sound link at the effects pack's sound-event list (by id and
// name).
void LinkSoundEvents(TKZSFXLink& link, int32_t index) {
  link.settings.SetResourceId(SoundEventListId(index));
  link.settings.SetTargetName(PackResourceName(kEffectPackNumber, kSoundEventNames[index]).c_str());
}

// What the attacker's strike shows over its whole swing: a sword trail
// below its right hand, puffs of dust from that hand along the swing, and
// a lightning beam from its left hand to the one it strikes; near the
// swing's end the view of every player whose camera is within the shake's
// range shakes.
void AddStrikeEffects(TMultimediaR& list) {
  constexpr float kHand = -0.55f;  // the arms' far end, down their bones
  auto link = [](TKZFXLink& effect, int32_t index, const TEVector3& offset) {
    effect.effect.SetResourceId(kEffectsId);
    effect.effect.SetTargetName(PackResourceName(kEffectPackNumber, kEffectsName).c_str());
    effect.index = index;
    effect.offset = offset;
  };
  auto whole = [](TMultimediaItemR* item) {
    item->timingMode = TMultimediaItemR::kTimingProgress;
    item->startTime = 0.0f;
    item->stopTime = 1.0f;
  };
  TERef made;
  made.Adopt(new TMultimediaTrailItem);
  auto* trail = made.As<TMultimediaTrailItem>();
  whole(trail);
  link(trail->effect, kTrailIndex, {0.0f, kHand, 0.0f});
  trail->trailMode = 1;  // between two points of the arm's bone
  trail->bottomBone.SetBoneName(kBones[kRightArm].name);
  trail->topOffset = {0.0f, kHand - 1.0f, 0.0f};
  trail->fadeOut = 0.3f;
  list.Add(trail);
  made.Adopt(new TMultimediaFXItem);
  auto* dust = made.As<TMultimediaFXItem>();
  whole(dust);
  link(dust->effect, kDustIndex, {0.0f, kHand, 0.0f});
  dust->bone.SetBoneName(kBones[kRightArm].name);
  dust->repeatDelay = 0.25f;
  list.Add(dust);
  made.Adopt(new TMultimediaBeamItem);
  auto* beam = made.As<TMultimediaBeamItem>();
  whole(beam);
  link(beam->effect, kBeamIndex, {0.0f, kHand, 0.0f});
  beam->sourceBone.SetBoneName(kBones[kRightArm - 1].name);
  beam->targetMode = TMultimediaBeamItem::kTargetCurrent;
  beam->targetOffset = {0.0f, 1.0f, 0.0f};  // the target's chest
  list.Add(beam);
  made.Adopt(new TMultimediaShakeItem);
  auto* shake = made.As<TMultimediaShakeItem>();
  shake->timingMode = TMultimediaItemR::kTimingProgress;
  shake->startTime = kStrikeShakeProgress;
  shake->stopTime = 1.0f;
  shake->minRange = kStrikeShakeRange;
  if (auto* link = dynamic_cast<TCameraShakeLink*>(shake->shake.Get())) {
    link->minAmplitude = 0.05f;
    link->maxAmplitude = 0.1f;
    link->iterations = 3;
    link->relaxation = 1.0f;
  }
  list.Add(shake);
  // With the shake, the pad of a player whose camera is near rumbles: full
  // at the striker, fading to nothing at the shake's range.
  made.Adopt(new TMultimediaRumbleItem);
  auto* rumble = made.As<TMultimediaRumbleItem>();
  rumble->timingMode = TMultimediaItemR::kTimingProgress;
  rumble->startTime = kStrikeShakeProgress;
  rumble->stopTime = 1.0f;
  rumble->strengthLeft = 0.6f;
  rumble->strengthRight = 0.8f;
  rumble->locationMode = TMultimediaRumbleItem::kModeLinear;
  rumble->range = kStrikeShakeRange;
  list.Add(rumble);
}

// The air by the basin: a cool, damp ambient light that the creeper (which
// stands south of the basin) brings about itself while it lives, felt
// whole within 20 m of it and fading out by 30 m (the set's range).
constexpr const char* kBasinAirName = "BASIN_AIR";
constexpr float kBasinAirFadeSeconds = 1.0f;

TERef NewBasinAir() {
  TERef held;
  auto* resource = new TKZEnvironmentSetResource;
  held.Adopt(resource);
  resource->set.lightAmbient = 0x00687890;
  return held;
}

// Fades the basin's air in over a second from the character's start; once
// it stops (the character leaves play), the air lingers a second and fades
// out over another. Only the ambient light follows it.
void AddBasinAir(TMultimediaR& list) {
  TERef made;
  made.Adopt(new TMultimediaEnvironmentItem);
  auto* air = made.As<TMultimediaEnvironmentItem>();
  air->timingMode = TMultimediaItemR::kTimingTimed;
  air->startTime = 0.0f;
  air->stopTime = -1.0f;  // before the start: never stops by time
  air->environment.SetTargetByName(Reference(kBasinAirName).c_str());
  air->fadeIn = air->linger = air->fadeOut = kBasinAirFadeSeconds;
  air->filter = 1u << kEnvGroupAmbient;
  list.Add(air);
}

// A sound item on a trigger of the character's multimedia.
void AddTriggeredSound(TMultimediaR& list, int32_t triggerId, int32_t events, bool loop) {
  TERef made;
  made.Adopt(new TMultimediaSFXSetItem);
  auto* item = made.As<TMultimediaSFXSetItem>();
  item->triggerId = triggerId;
  item->timingMode = TMultimediaItemR::kTimingTriggered;
  item->loopSample = loop ? 1 : 0;
  LinkSoundEvents(item->sound, events);
  list.Add(item);
}

// A walk's footsteps: one step a cycle of the walk's animation, sounding the
// ground under the character (the move plays its items while the ground's
// surface type equals their condition value).
void AddFootsteps(TMultimediaR& list) {
  for (const auto& [surface, events] : kFootstepSurfaces) {
    TERef made;
    made.Adopt(new TMultimediaSFXFootstepItem);
    auto* item = made.As<TMultimediaSFXFootstepItem>();
    item->conditionValue = static_cast<float>(surface);
    item->startTime = kFootstepProgress[0];
    item->stopTime = kFootstepProgress[1];
    LinkSoundEvents(item->conditions[surface], events);
    list.Add(item);
  }
}

TERef NewKind(const Kind& kind) {
  TERef held;
  CreateObjectByClassId(kind.classId, held);
  auto* resource = held.As<TCharacterR>();
  if (!resource) return held;
  resource->scaleMin = resource->scaleMax = kind.scale;
  resource->body.SetTargetByName(Reference("BODY").c_str());
  // A minion kind's type: brown, or red for the red kind.
  if (resource->IsKindOf(TMinionR::kClassId))
    resource->minionColour = std::strcmp(kind.name, "MINION_RED") == 0 ? sample::kRedMinionType : sample::kBrownMinionType;
  int32_t id = 1;
  for (const char* name : kind.appearances) {
    TERef look;
    TCharacterR::CreateAppearance(look);
    auto* appearance = look.As<TCAppearance>();
    if (!appearance) return TERef();
    appearance->id = id++;
    appearance->name = name;
    // The brown minions' knight look is also their outfit of that number.
    if (resource->IsKindOf(TMinionR::kClassId) && std::strcmp(name, "Knight") == 0)
      appearance->outfitType = sample::kKnightOutfit;
    resource->appearances.list.Add(appearance);
  }
  // An impact sounds when it is struck, a loop while it burns.
  AddTriggeredSound(resource->multimedia, TCharacterE::kMultimediaImpact, kImpactEventsIndex, false);
  AddTriggeredSound(resource->multimedia, kBurningCondition, kBurningEventsIndex, true);
  // Effect defences: what a burn, a poison and a stun take and do.
  for (const EffectDefense& defense : kEffectDefenses)
    resource->effectDefenses.values[TCEffectDefenses::IndexOf(defense.name)] = defense.value;
  // The pose shows at once: no fade from the bind pose.
  TCCustomAR* pose = AddAction(resource, TCPoseAR::kClassId, kPoseActionId, "Idle", "IDLE");
  TCCustomAR* gesture = AddAction(resource, TCTriggerAR::kClassId, kGestureActionId, "Gesture", "GESTURE");
  if (!pose || !gesture) return TERef();
  if (std::strcmp(kind.name, "MINION_RED") == 0 && !AddStrike(resource)) return TERef();
  if (std::strcmp(kind.name, "AVATAR") == 0) {
    if (!AddAvatarMoves(resource)) return TERef();
    // Known to the world by the player's avatar kind name: the player's
    // spawn at its entry point makes its avatar of this kind.
    resource->SetSecondName(TPlayerE::kDefaultAvatarName);
  }
  if (std::strcmp(kind.name, "ENEMY") == 0) {
    // Falls in its death (the gesture's second) and lies for the corpse time;
    // knocked back, falls a short way (never tumbles) and stands up, each the
    // gesture's second.
    if (!AddAction(resource, TCDeadAR::kClassId, kEnemyDeathActionId, "Death", "GESTURE") ||
        !AddPosture(resource, TCFallAR::kClassId, kEnemyFallActionId, "Fall", "GESTURE") ||
        !AddPosture(resource, TCStandUpAR::kClassId, kEnemyStandUpActionId, "Stand Up", "GESTURE") ||
        !AddDefaultSet(resource, {kPoseActionId, kGestureActionId, kEnemyDeathActionId, kEnemyFallActionId,
                                  kEnemyStandUpActionId}))
      return TERef();
    resource->deadFadeMoment = kEnemyCorpseSeconds;
    resource->effectDefenses.values[TCEffectDefenses::IndexOf("KnockbackTumbleChance (0-1)")] = 0.0f;
    resource->effectDefenses.values[TCEffectDefenses::IndexOf("KnockbackMaxFallDistance (m)")] = kEnemyKnockBackFall;
  }
  pose->animation.SetFadeIn(0.0f);
  // Every kind idles in "DEFAULT" and has an "ATTACK" mode to switch to.
  if (!AddBehavior(resource, kDefaultBehaviorId, "Default", false) ||
      !AddBehavior(resource, kAttackBehaviorId, "Attack", true) ||
      !AddMode(resource, "DEFAULT", kDefaultBehaviorId, true) || !AddMode(resource, "ATTACK", kAttackBehaviorId, false))
    return TERef();
  return held;
}

// ---- The characters with behaviours of their own ----------------------------------

// The avatar's walk and run (move kinds 1 and 2), with any weapon, in its
// "_DEFAULT_" set beside its pose and gesture.
bool AddAvatarMoves(TCharacterR* kind) {
  for (const auto& [id, mode, name] : {std::tuple<int32_t, int32_t, const char*>{kAvatarWalkActionId, 1, "Walk"},
                                       {kAvatarRunActionId, 2, "Run"}}) {
    TERef made;
    CreateObjectByClassId(TCMoveAR::kClassId, made);
    auto* move = made.As<TCMoveAR>();
    if (!move) return false;
    move->actionId = id;
    move->name = name;
    move->mode = mode;
    move->weaponMask = 0xffffffffu;
    move->animation.SetTargetByName(Reference("IDLE").c_str());
    kind->actionList.Add(move);
  }
  return AddDefaultSet(kind, {kPoseActionId, kGestureActionId, kAvatarWalkActionId, kAvatarRunActionId});
}

// The kinds of the stroller, the guard, the attacker, the sapper and the
// creeper: made as the others (body, pose, gesture, effect defences), their
// behaviours replaced by their own in "DEFAULT", their actions in the
// "_DEFAULT_" set.
enum class BehaviorKind { kStroller, kGuard, kAttacker, kSapper, kCreeper };


// The behaviour resource of the class with id 1 in "DEFAULT", alone.
TCBehaviorResource* SetOnlyBehavior(TCharacterR* kind, uint32_t classId, const char* name) {
  kind->behaviorResources.resources.SetCount(0);
  kind->behaviorResources.modes.SetCount(0);
  TERef made;
  CreateObjectByClassId(classId, made);
  auto* resource = made.As<TCBehaviorResource>();
  if (!resource) return nullptr;
  resource->id = kDefaultBehaviorId;
  resource->name = name;
  kind->behaviorResources.resources.Add(resource);
  if (!AddMode(kind, kDefaultModeName, kDefaultBehaviorId, true)) return nullptr;
  return resource;
}

// The kind's walk (move mode 1, any weapon) on the idle's animation.
TCMoveAR* AddWalk(TCharacterR* kind) {
  TERef made;
  CreateObjectByClassId(TCMoveAR::kClassId, made);
  auto* walk = made.As<TCMoveAR>();
  if (!walk) return nullptr;
  walk->actionId = kWalkActionId;
  walk->name = "Walk";
  walk->mode = 1;
  walk->weaponMask = 0xffffffffu;
  walk->animation.SetTargetByName(Reference("IDLE").c_str());
  AddFootsteps(walk->footsteps);
  kind->actionList.Add(walk);
  return walk;
}

// A behaviour resource of the class with the id and name, picked only while
// its one condition holds, and given up when it stops holding.
TCBehaviorResource* AddConditionalBehavior(TCharacterR* kind, uint32_t classId, int32_t id, const char* name,
                                           TERef condition) {
  TERef made;
  CreateObjectByClassId(classId, made);
  auto* resource = made.As<TCBehaviorResource>();
  if (!resource || !condition.As<TCCondition>()) return nullptr;
  resource->id = id;
  resource->name = name;
  resource->checkConditionsWhileRunning = 1;
  resource->conditions.Add(condition.Get());
  kind->behaviorResources.resources.Add(resource);
  TEObject* mode = kind->behaviorResources.modes.GetItem(0);
  TERef item;
  CreateObjectByClassId(TCBehaviorModeItem::kClassId, item);
  if (!mode || !item.As<TCBehaviorModeItem>()) return nullptr;
  item.As<TCBehaviorModeItem>()->behaviorId = id;
  static_cast<TCBehaviorMode*>(mode)->items.Add(item.Get());
  return resource;
}

// The creeper's conditional behaviours beside its default one: a short
// panic walk while it burns, a flee below the health, and an overriding
// stand-still while subdued.
bool AddCreeperBehaviors(TCharacterR* kind) {
  TERef burning, hurt, subdued;
  burning.Adopt(new TCStatusC);
  burning.As<TCStatusC>()->name = "Burning";
  hurt.Adopt(new TCHealthC);
  hurt.As<TCHealthC>()->name = "Hurt";
  hurt.As<TCHealthC>()->condition = 1;
  hurt.As<TCHealthC>()->value = kFleeHealth;
  subdued.Adopt(new TCSubduedC);
  subdued.As<TCSubduedC>()->name = "Subdued";
  constexpr uint32_t kPanicResourceClassId = 0x464903, kAvoidEnemyResourceClassId = 0x464051;
  auto* panic = dynamic_cast<TMoveBehaviorR*>(
      AddConditionalBehavior(kind, kPanicResourceClassId, kPanicBehaviorId, "Panic", burning));
  auto* flee = dynamic_cast<TMoveBehaviorR*>(
      AddConditionalBehavior(kind, kAvoidEnemyResourceClassId, kFleeBehaviorId, "Flee", hurt));
  auto* still = dynamic_cast<TDefaultBehaviorR*>(
      AddConditionalBehavior(kind, TDefaultBehaviorR::kClassId, kSubduedBehaviorId, "Subdued", subdued));
  if (!panic || !flee || !still || !AddWalk(kind)) return false;
  // Short walks (a few metres: the destination lies beyond its 2.5 m
  // radius), so the sapper's blast still reaches it.
  panic->walkDistance = flee->walkDistance = 8.0f;
  panic->walkDistanceSpread = flee->walkDistanceSpread = 1.0f;
  still->override = 1;
  return AddDefaultSet(kind, {kWalkActionId});
}

// The sapper's strike: it sets the victim burning at once and starts its
// self-destruct, whose blast hurts everything around it.
bool AddSapperStrike(TCStrikeActionR* strike) {
  TERef burn, blast;
  CreateObjectByClassId(TCBurningDER::kClassId, burn);
  blast.Adopt(new TCSelfDestructEffectR);
  auto* self = blast.As<TCSelfDestructEffectR>();
  if (!burn.As<TCDamageEffectR>()) return false;
  burn.As<TCDamageEffectR>()->damage = -1.0f;
  self->duration = kSelfDestructTicks;
  self->damage.channels[kChannelPhysical] = kSelfDestructDamage;
  self->radius = kSelfDestructRadius;
  self->canCollapse = 1;
  strike->damageEffects.Add(burn.Get());
  strike->damageEffects.Add(self);
  return true;
}

TERef NewBehaviorKind(const char* name, BehaviorKind which) {
  // The creeper is a brown minion of a kind of its own.
  const bool minion = which == BehaviorKind::kCreeper;
  TERef held = NewKind(Kind{name, minion ? TMinionR::kClassId : TCharacterR::kClassId, minion ? 0.6f : 1.0f, {}});
  auto* kind = held.As<TCharacterR>();
  if (!kind) return TERef();
  switch (which) {
    case BehaviorKind::kStroller: {
      TCMoveAR* walk = AddWalk(kind);
      if (!walk) return TERef();
      TCCustomAR* idle = AddAction(kind, TCAnimationAR::kClassId, kIdleActionId, "Look Around", "GESTURE");
      auto* stroll = dynamic_cast<TMoveBehaviorR*>(SetOnlyBehavior(kind, TMoveBehaviorR::kClassId, "Stroll"));
      if (!idle || !stroll) return TERef();
      walk->mode = stroll->moveMode;
      static_cast<TCAnimationAR*>(idle)->weaponMask = 0xffffffffu;
      static_cast<TCAnimationAR*>(idle)->usageType = 0xffffffffu;
      stroll->walkDistance = kStrollSteps;
      stroll->walkDistanceSpread = kStrollStepsSpread;
      // Looks around a few times after each walk.
      stroll->playIdle = 1;
      stroll->idlePlayCount = kStrollIdles;
      if (!AddDefaultSet(kind, {kWalkActionId, kIdleActionId})) return TERef();
      break;
    }
    case BehaviorKind::kGuard: {
      TCCustomAR* idle = AddAction(kind, TCAnimationAR::kClassId, kIdleActionId, "Stand Guard", "IDLE");
      auto* watch = dynamic_cast<TAnimBehaviorR*>(SetOnlyBehavior(kind, TAnimBehaviorR::kClassId, "Stand Guard"));
      if (!idle || !watch) return TERef();
      // Every weapon and every stance.
      static_cast<TCAnimationAR*>(idle)->weaponMask = 0xffffffffu;
      static_cast<TCAnimationAR*>(idle)->usageType = 0xffffffffu;
      // Played for the drawn time whole: no fade taken from it.
      idle->animation.SetFadeOut(0.0f);
      watch->animTime = kGuardAnimSeconds;
      watch->animTimeSpread = kGuardAnimSpread;
      watch->actions.actionLink.actionId = kIdleActionId;
      if (!AddDefaultSet(kind, {kIdleActionId})) return TERef();
      break;
    }
    case BehaviorKind::kAttacker:
    case BehaviorKind::kSapper: {
      auto* strike = dynamic_cast<TCStrikeActionR*>(
          AddAction(kind, TCStrikeAR::kClassId, kAttackerStrikeActionId, "Strike", "GESTURE"));
      if (!strike || !SetOnlyBehavior(kind, TAttackBR::kClassId, "Attack")) return TERef();
      strike->weapons = 0xffffffffu;  // with any weapon or none
      // The swept arc: the blow meets the enemy before it.
      strike->optimizedEnabled = false;
      strike->optimizedComputed = true;
      kind->baseDamage.channels[kChannelPhysical] =
          which == BehaviorKind::kAttacker ? kAttackerStrikeDamage : kStrikeBaseDamage;
      if (which == BehaviorKind::kAttacker) {
        // The first blow knocks the enemy back: its knock-back points filled.
        TERef knock;
        CreateObjectByClassId(TCKnockbackDER::kClassId, knock);
        if (!knock.As<TCDamageEffectR>()) return TERef();
        knock.As<TCDamageEffectR>()->damage = kAttackerKnockBackDamage;
        strike->damageEffects.Add(knock.Get());
        AddStrikeEffects(strike->multimedia);
      }
      kind->defaultWeaponRange = kRedMinionWeaponRange;
      if (!AddDefaultSet(kind, {kAttackerStrikeActionId})) return TERef();
      if (which == BehaviorKind::kSapper && !AddSapperStrike(strike)) return TERef();
      break;
    }
    case BehaviorKind::kCreeper: {
      if (!SetOnlyBehavior(kind, TDefaultBehaviorR::kClassId, "Default") || !AddCreeperBehaviors(kind)) return TERef();
      AddBasinAir(kind->multimedia);
      break;
    }
  }
  return held;
}

// Beyond the stage's far side, out of the first camera's view: the stroller
// and the guard apart, the attacker farther on with the enemy before it,
// facing each other.
struct PlacedBehaviorCharacter {
  int32_t id;
  int32_t kind;  // index into the behaviour kinds, or -1 the sample's enemy kind
  TEVector3 position;
  float facing;
};
const PlacedBehaviorCharacter kPlacedBehaviorCharacters[kBehaviorCharacterCount] = {
    {kStrollerId, 0, {8.0f, 0.0f, 32.0f}, 0.0f},
    {kGuardId, 1, {12.0f, 0.0f, 36.0f}, 0.0f},
    {kAttackerId, 2, {24.0f, 0.0f, 36.0f}, 1.5707964f},
    {kAttackedEnemyId, -1, {25.5f, 0.0f, 36.0f}, -1.5707964f},
};
// The sapper and its creeper, facing each other more than 30 m from every
// other character, out of the first camera's view.
const PlacedBehaviorCharacter kPlacedConditionCharacters[kConditionCharacterCount] = {
    {kSapperId, 3, {40.0f, 0.0f, 66.0f}, 1.5707964f},
    {kCreeperId, 4, {41.5f, 0.0f, 66.0f}, -1.5707964f},
};

// Adds the resource to the pack's first library under the name; its id, or
// -1.
int32_t AddToPack(TKZResourcePack& pack, TERef& resource, const char* name) {
  return AddToPackLibrary(pack, resource, name);
}

// ---- The pursuit and the sleeper ----------------------------------------------------

// A behaviour resource of the class with the id and name, listed in the
// kind's "DEFAULT" mode beside what it holds.
TCBehaviorResource* AddModeBehavior(TCharacterR* kind, uint32_t classId, int32_t id, const char* name) {
  TERef made, item;
  CreateObjectByClassId(classId, made);
  CreateObjectByClassId(TCBehaviorModeItem::kClassId, item);
  auto* resource = made.As<TCBehaviorResource>();
  TEObject* mode = kind->behaviorResources.modes.GetItem(0);
  if (!resource || !mode || !item.As<TCBehaviorModeItem>()) return nullptr;
  resource->id = id;
  resource->name = name;
  kind->behaviorResources.resources.Add(resource);
  item.As<TCBehaviorModeItem>()->behaviorId = id;
  static_cast<TCBehaviorMode*>(mode)->items.Add(item.Get());
  return resource;
}

// The run target behaviours move in (move mode 2), any weapon, on the idle's
// animation.
bool AddRun(TCharacterR* kind) {
  TERef made;
  CreateObjectByClassId(TCMoveAR::kClassId, made);
  auto* run = made.As<TCMoveAR>();
  if (!run) return false;
  run->actionId = kPursuitRunActionId;
  run->name = "Run";
  run->mode = 2;
  run->weaponMask = 0xffffffffu;
  run->animation.SetTargetByName(Reference("IDLE").c_str());
  kind->actionList.Add(run);
  return true;
}

// The guard and the chaser: a default behaviour, then the kind's own, and
// the run. The guard is immune to physical damage and the chaser's
// behaviours leave immune characters alone: the chaser never turns on the
// guard behind it.
TERef NewPursuer(const char* name, bool chaser) {
  TERef held = NewKind(Kind{name, TCharacterR::kClassId, 1.0f, {}});
  auto* kind = held.As<TCharacterR>();
  if (!kind || !SetOnlyBehavior(kind, TDefaultBehaviorR::kClassId, "Default") || !AddRun(kind)) return TERef();
  // They look where the body faces: along the head's +z.
  kind->perception.lookDirectionBoneAxis = 5;
  if (!chaser) {
    kind->lifeValues.resists.values[kChannelPhysical] = 1.0f;
    auto* guard = dynamic_cast<TGuardBR*>(
        AddModeBehavior(kind, TGuardBR::kClassId, kPursuitGuardBehaviorId, "Guard Home"));
    if (!guard) return TERef();
    guard->homeRadius = kGuardHomeRadius;
    guard->maxRange = kGuardMaxRange;
    guard->maxRangeSpread = 0.0f;
    return AddDefaultSet(kind, {kPursuitRunActionId}) ? held : TERef();
  }
  auto* chase = dynamic_cast<TChaseBR*>(AddModeBehavior(kind, TChaseBR::kClassId, kChaseBehaviorId, "Chase"));
  auto* attack =
      dynamic_cast<TAttackBR*>(AddModeBehavior(kind, TAttackBR::kClassId, kChaserAttackBehaviorId, "Attack"));
  auto* strike = dynamic_cast<TCStrikeActionR*>(
      AddAction(kind, TCStrikeAR::kClassId, kChaserStrikeActionId, "Strike", "GESTURE"));
  if (!chase || !attack || !strike) return TERef();
  // Stops at its strike reach; goes for no immune character.
  chase->stopRanges.SetAll(0.0f);
  chase->attackImmuneTargets = 0;
  attack->attackImmuneTargets = 0;
  strike->weapons = 0xffffffffu;
  // The swept arc: the blow meets the villager at the reach.
  strike->optimizedEnabled = false;
  strike->optimizedComputed = true;
  kind->baseDamage.channels[kChannelPhysical] = kChaserStrikeDamage;
  // A blow that lands holds its victim.
  TERef hold;
  hold.Adopt(new TCImmobilizedEffectR);
  hold.As<TCImmobilizedEffectR>()->duration = kChaserHoldSeconds;
  strike->damageEffects.Add(hold.Get());
  return AddDefaultSet(kind, {kPursuitRunActionId, kChaserStrikeActionId}) ? held : TERef();
}

// The sleeper: the stroller's kind with a suspend behaviour beside its
// stroll, which wakes once the avatar has walked kSleeperWakeMargin nearer
// than where it enters (the centre of the entry point's node, where the
// player's spawn puts it).
TERef NewSleeper() {
  TERef held = NewBehaviorKind("SLEEPER", BehaviorKind::kStroller);
  auto* kind = held.As<TCharacterR>();
  auto* suspend = kind ? dynamic_cast<TSuspendBR*>(AddModeBehavior(kind, TSuspendBR::kClassId,
                                                                   kSleeperSuspendBehaviorId, "Suspend"))
                       : nullptr;
  if (!suspend) return TERef();
  const TEVector3 avatar = {static_cast<float>(kEntryPointNodeX) * 0.5f + 0.25f, 0.0f,
                            static_cast<float>(kEntryPointNodeZ) * 0.5f + 0.25f};
  const float dx = kSleeperPosition[0] - avatar.x, dz = kSleeperPosition[1] - avatar.z;
  const float dy = ReliefHeight(kSleeperPosition[0], kSleeperPosition[1]) - ReliefHeight(avatar.x, avatar.z);
  suspend->distanceFromPlayer = std::sqrt(dx * dx + dy * dy + dz * dz) - kSleeperWakeMargin;
  suspend->distanceCheckTime = kSleeperCheckSeconds;
  suspend->timeBetweenSuspends = kSleeperGapSeconds;
  suspend->suspendDuration = kSleeperSuspendSeconds;
  return held;
}

// The pursuit's and the sleeper's kinds into the pack; their ids in
// `kindIds` in the order guard, chaser, sleeper.
int AddPursuitKinds(TKZResourcePack& pack, std::vector<int32_t>* kindIds) {
  for (const auto& [name, made] : {std::pair<const char*, TERef>{"PURSUIT_GUARD", NewPursuer("PURSUIT_GUARD", false)},
                                   {"CHASER", NewPursuer("CHASER", true)},
                                   {"SLEEPER", NewSleeper()}}) {
    TERef resource = made;
    const int32_t id = AddToPack(pack, resource, name);
    if (id < 0) return Fail(std::string("cannot make the kind ") + name);
    kindIds->push_back(id);
  }
  return 0;
}

// The pursuit's three and the sleeper into the base layer: `kindIds` as
// AddPursuitKinds filled them, `villagerKind` the stroller's.
void PlacePursuitCharacters(TKZMap& map, TKZLayer* base, const std::vector<int32_t>& kindIds, int32_t villagerKind) {
  const struct {
    int32_t id, kind;
    const float* at;
    float facing;
  } placed[kPursuitCharacterCount] = {
      {kPursuitGuardId, kindIds[0], kPursuitGuardPosition, kPursuitFacing},
      {kChaserId, kindIds[1], kChaserPosition, kPursuitFacing},
      {kChasedVillagerId, villagerKind, kChasedVillagerPosition, kPursuitFacing + 3.1415927f},
      {kSleeperId, kindIds[2], kSleeperPosition, 0.0f},
  };
  for (const auto& one : placed) {
    TERef made;
    made.Adopt(new TCharacterE);
    auto* character = made.As<TCharacterE>();
    character->id = one.id;
    character->resourceId = one.kind;
    StandOnGround(map, character, one.at[0], one.at[1], one.facing);
    base->entities.Add(character);
  }
}

int WritePack(std::vector<int32_t>* kindIds, std::vector<int32_t>* objectIds, std::vector<int32_t>* pursuitKindIds) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kCharacterPackNumber);
  pack.SetPackName("SampleCharacters");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kCharacterPackPath).c_str());
  std::vector<TERef> meshes;
  for (const Part& part : kParts) {
    meshes.push_back(NewBoxMesh(part));
    if (AddToPack(pack, meshes.back(), part.mesh) < 0) return Fail(std::string("cannot add the mesh ") + part.mesh);
  }
  TERef skin = NewTexture(SkinPicture()), skinMaterial = NewSkinMaterial(), marker = NewMarkerMaterial();
  if (AddToPack(pack, skin, kSkinTexture) < 0 || AddToPack(pack, skinMaterial, kSkinMaterial) < 0 ||
      AddToPack(pack, marker, kMarkerMaterial) < 0)
    return Fail("cannot add the body's texture and materials");
  TERef body = NewBody(meshes), idle = NewIdle(), gesture = NewGesture(), collider = NewBodyCollider();
  if (AddToPack(pack, collider, "BODY_COLLIDER") < 0 || AddToPack(pack, body, "BODY") < 0 || AddToPack(pack, idle, "IDLE") < 0 ||
      AddToPack(pack, gesture, "GESTURE") < 0)
    return Fail("cannot add the body and its animations");
  TERef crateMesh = NewBoxMesh(kCratePart);
  TERef crateModel = NewCrateModel(crateMesh), crateLow = NewCrateModel(crateMesh), crate = NewCrate();
  TERef plainMarker;
  plainMarker.Adopt(new TMarkerObjectR);
  if (AddToPack(pack, crateMesh, kCratePart.mesh) < 0 || AddToPack(pack, crateModel, "CRATE_MODEL") < 0 ||
      AddToPack(pack, crateLow, "CRATE_LOW") < 0)
    return Fail("cannot add the crate's models");
  if (AddToPack(pack, crate, "Crate") < 0 || AddToPack(pack, plainMarker, "MARKER") < 0)
    return Fail("cannot add the crate and the marker");
  *objectIds = {crate.As<TEResource>()->GetId(), plainMarker.As<TEResource>()->GetId()};
  for (const Kind& kind : kKinds) {
    TERef resource = NewKind(kind);
    const int32_t id = AddToPack(pack, resource, kind.name);
    if (id < 0) return Fail(std::string("cannot make the kind ") + kind.name);
    kindIds->push_back(id);
  }
  TERef creeper;
  for (const auto& [name, which] : {std::pair<const char*, BehaviorKind>{"STROLLER", BehaviorKind::kStroller},
                                    {"GUARD", BehaviorKind::kGuard},
                                    {"ATTACKER", BehaviorKind::kAttacker},
                                    {"SAPPER", BehaviorKind::kSapper},
                                    {"CREEPER", BehaviorKind::kCreeper}}) {
    TERef resource = NewBehaviorKind(name, which);
    const int32_t id = AddToPack(pack, resource, name);
    if (id < 0) return Fail(std::string("cannot make the kind ") + name);
    kindIds->push_back(id);
    if (which == BehaviorKind::kCreeper) creeper = resource;
  }
  if (int result = AddPursuitKinds(pack, pursuitKindIds)) return result;
  // Last, so that every resource before it keeps its id; the creeper's
  // environment item links it by that id.
  TERef basinAir = NewBasinAir();
  const int32_t basinAirId = AddToPack(pack, basinAir, kBasinAirName);
  if (basinAirId < 0 || !creeper.As<TCharacterR>()) return Fail("cannot add the basin's air");
  TMultimediaR& creeperItems = creeper.As<TCharacterR>()->multimedia;
  for (int32_t i = 0; i < creeperItems.GetCount(); ++i)
    if (auto* air = dynamic_cast<TMultimediaEnvironmentItem*>(creeperItems.GetItem(i)))
      air->environment.SetResourceId(basinAirId);
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kCharacterPackPath);
  return 0;
}

TEQuaternion Facing(float angle) { return AxisAngle({0.0f, 1.0f, 0.0f}, angle); }

// The crates and markers in view of the first camera, on the ground among
// the characters: {entity id, position, enabled, height offset}. The fourth
// and the fifth stand north-east of the lane, clear of the way from the
// avatar's wedge to the creature: sends lined up on the lane's north side
// walk to it unhindered.
struct PlacedObject {
  int32_t id;
  TEVector3 position;
  uint8_t enabled;
  float heightOffset;
};
const PlacedObject kPlacedCrates[kCrateCount] = {
    {kFirstCrateId, {3.0f, 0.0f, 3.2f}, 1, 0.0f},      {kRaisedCrateId, {4.0f, 0.0f, 6.0f}, 1, 0.5f},
    {kDisabledCrateId, {8.0f, 0.0f, 7.0f}, 0, 0.0f},  {kFirstCrateId + 3, {14.5f, 0.0f, 6.5f}, 1, 0.0f},
    {kFirstCrateId + 4, {17.0f, 0.0f, 7.0f}, 1, 0.0f}, {kFirstCrateId + 5, {10.5f, 0.0f, 8.0f}, 1, 0.0f},
};
const PlacedObject kPlacedMarkers[kMarkerCount] = {
    {kFirstMarkerId, {3.0f, 0.0f, 1.0f}, 1, 0.0f},
    {kFirstMarkerId + 1, {8.0f, 0.0f, 1.0f}, 1, 0.0f},
};

void PlaceObject(TKZMap* map, TKZLayer* base, TCustomOE* object, const PlacedObject& placed, int32_t resourceId) {
  object->id = placed.id;
  object->resourceId = resourceId;
  StandOnGround(*map, object, placed.position.x, placed.position.z, 0.0f, placed.heightOffset);
  object->enabled = placed.enabled;
  object->heightOffset = placed.heightOffset;
  base->entities.Add(object);
}

int AddCharacters(const char* mapPath, const std::vector<int32_t>& kindIds, const std::vector<int32_t>& objectIds,
                  const std::vector<int32_t>& pursuitKindIds) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  int32_t id = kFirstCharacterId;
  for (const Placed& placed : kPlacedCharacters) {
    TERef made;
    CreateObjectByClassId(placed.entityClassId, made);
    auto* character = made.As<TCharacterE>();
    if (!character) return Fail("cannot make a character");
    character->id = id++;
    character->resourceId = kindIds[static_cast<size_t>(placed.kind)];
    character->appearanceId = placed.appearance;
    StandOnGround(*map, character, placed.position.x, placed.position.z, placed.facing);
    base->entities.Add(character);
  }
  // The behaviour kinds follow the sample's kinds in the pack.
  constexpr size_t kEnemyKind = 3;
  std::vector<PlacedBehaviorCharacter> behaviorCharacters(std::begin(kPlacedBehaviorCharacters),
                                                          std::end(kPlacedBehaviorCharacters));
  behaviorCharacters.insert(behaviorCharacters.end(), std::begin(kPlacedConditionCharacters),
                            std::end(kPlacedConditionCharacters));
  for (const PlacedBehaviorCharacter& placed : behaviorCharacters) {
    TERef made;
    made.Adopt(placed.id == kCreeperId ? new TMinionE : new TCharacterE);
    auto* character = made.As<TCharacterE>();
    character->id = placed.id;
    const size_t kind = placed.kind < 0 ? kEnemyKind : std::size(kKinds) + static_cast<size_t>(placed.kind);
    character->resourceId = kindIds[kind];
    StandOnGround(*map, character, placed.position.x, placed.position.z, placed.facing);
    base->entities.Add(character);
  }
  // The chased villager is of the stroller's kind, the first behaviour kind.
  PlacePursuitCharacters(*map, base, pursuitKindIds, kindIds[std::size(kKinds)]);
  for (int32_t i = 0; i < kCrateCount; ++i) {
    TERef made;
    made.Adopt(new TCustomOE);
    PlaceObject(map, base, made.As<TCustomOE>(), kPlacedCrates[i], objectIds[0]);
    made.As<TCustomOE>()->scaleByte = kCrateScaleBytes[i];
  }
  for (const PlacedObject& placed : kPlacedMarkers) {
    TERef made;
    made.Adopt(new TMarkerObjectE);
    PlaceObject(map, base, made.As<TCustomOE>(), placed, objectIds[1]);
  }
  if (!SaveMapWithPack(map, mapPath, kCharacterPackNumber, "SampleCharacters", kCharacterPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int32_t AddToPackLibrary(TKZResourcePack& pack, TERef& resource, const char* name) {
  auto* r = resource.As<TEResource>();
  TKZResourcePackLibrary* library = pack.GetBuiltInLibrary(kBuiltInLibraryNumbers[0]);
  if (!r || !library) return -1;
  const int32_t number = PackLibraryNameNumber(kBuiltInLibraryNumbers[0], pack.GetPackNumber());
  r->SetName(("[" + std::to_string(number) + "]" + name).c_str());
  if (Failed(library->AddResource(r, name))) return -1;
  return r->GetId();
}

TKZLayer* ReadMapWithBase(const char* mapPath, TERef& held) {
  if (LoadMapFile(mapPath, held, nullptr) != 0 || !held.As<TKZMap>()) return nullptr;
  return held.As<TKZMap>()->GetLayerManager().GetLayers().FindById(TKZLayer::kBaseLayerId);
}

void StandOnGround(TKZMap& map, TKZLocalEntity* entity, float x, float z, float facing, float raise) {
  entity->layerTransform = {{x, map.GetTerrainData().GetHeight(x, z) + raise, z}, Facing(facing)};
  entity->worldTransform = entity->layerTransform;
  entity->nodeX = static_cast<int32_t>(x * 2.0f);
  entity->nodeZ = static_cast<int32_t>(z * 2.0f);
  entity->nodeLayer = TKZNodeManager::kTerrainLayer;
}

bool SaveMapWithPack(TKZMap* map, const char* mapPath, int32_t packNumber, const char* packName,
                     const char* packFile) {
  if (FindPackItemByFileName(packFile, map->GetPackItems()) < 0)
    AddPackItem(map->GetPackItems(), packNumber, packName, packFile, 0, 0);
  return SaveMapFile(map, mapPath) == 0;
}

TERef NewRootBoxMesh(const TEVector3& low, const TEVector3& high, bool colourAndTangent) {
  return NewBoxMesh({"", 0, low, high, false}, colourAndTangent);
}

namespace {
// Every cone triangle has its own three corners: the indices count up.
struct ConeIndices {
  uint16_t values[kMaxConeSides * 6];
  ConeIndices() {
    for (uint16_t i = 0; i < kMaxConeSides * 6; ++i) values[i] = i;
  }
};
ConeIndices g_coneIndices;
}  // namespace

TERef NewRootConeMesh(float radius, float height, int32_t sides) {
  if (sides < 3 || sides > kMaxConeSides || !(radius > 0.0f) || !(height > 0.0f)) return TERef();
  // The box's frames and bounds, then the cone's own corners.
  TERef held = NewRootBoxMesh({-radius, 0.0f, -radius}, {radius, height, radius});
  auto* mesh = held.As<TREMeshResource>();
  if (!mesh) return TERef();
  TREVertexFormat format;
  format.AddElement(kElementPosition);
  format.AddElement(kElementNormal);
  format.AddElement(kElementTexCoord);
  mesh->vertices.SetFormat(format);
  const int32_t stride = format.GetVertexSize();
  const int32_t normalAt = format.OffsetOf(kElementNormal), uvAt = format.OffsetOf(kElementTexCoord);
  uint8_t* vertex = mesh->vertices.AddVertices(sides * 6);
  if (!vertex || stride <= 0 || normalAt < 0 || uvAt < 0) return TERef();
  const auto put = [&](const TEVector3& at, const TEVector3& normal, float u, float v) {
    const float uv[2] = {u, v};
    std::memcpy(vertex, &at, sizeof at);
    std::memcpy(vertex + normalAt, &normal, sizeof normal);
    std::memcpy(vertex + uvAt, uv, sizeof uv);
    vertex += stride;
  };
  constexpr float kTurn = 6.2831855f;
  const TEVector3 apex = {0.0f, height, 0.0f}, centre = {0.0f, 0.0f, 0.0f}, down = {0.0f, -1.0f, 0.0f};
  const float slope = radius / height;
  for (int32_t i = 0; i < sides; ++i) {
    const float a0 = kTurn * static_cast<float>(i) / static_cast<float>(sides);
    const float a1 = kTurn * static_cast<float>(i + 1) / static_cast<float>(sides);
    const float mid = 0.5f * (a0 + a1);
    const TEVector3 p0 = {radius * std::sin(a0), 0.0f, radius * std::cos(a0)};
    const TEVector3 p1 = {radius * std::sin(a1), 0.0f, radius * std::cos(a1)};
    const float length = std::sqrt(1.0f + slope * slope);
    const TEVector3 side = {std::sin(mid) / length, slope / length, std::cos(mid) / length};
    put(p0, side, 0.0f, 1.0f);
    put(p1, side, 1.0f, 1.0f);
    put(apex, side, 0.5f, 0.0f);
    put(centre, down, 0.5f, 0.5f);
    put(p1, down, 1.0f, 1.0f);
    put(p0, down, 0.0f, 1.0f);
  }
  mesh->triangles.SetExternalData(g_coneIndices.values, sides * 6, TREIndexList::kFormat16);
  return held;
}

TERef NewRootBoxModel(const TERef& mesh, const std::string& meshLink, const std::string& materialLink) {
  const auto* box = mesh.As<TREMeshResource>();
  if (!box) return TERef();
  TERef held;
  held.Adopt(new TREModelResource);
  auto* model = held.As<TREModelResource>();
  model->frameSet.AssignMatrixIndex(model->frameSet.AddFrame(Translation(kBones[0].offset), kBones[0].name, -1));
  model->frameSet.RebuildDerived();
  AddMeshComponent(model, *box, meshLink, materialLink);
  // The mesh's box: half extents, then centre.
  model->box = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                {box->box[9], box->box[10], box->box[11]},
                {box->box[12], box->box[13], box->box[14]}};
  return held;
}

void AddMeshComponent(TREModelResource* model, const TREMeshResource& mesh, const std::string& meshLink,
                      const std::string& materialLink) {
  TERef component;
  component.Adopt(new TREModelComponent);
  auto* c = component.As<TREModelComponent>();
  c->meshLink.SetTargetByName(meshLink.c_str());
  c->materialLink.SetTargetByName(materialLink.c_str());
  model->components.Add(c);
  TERef map;
  map.Adopt(new TREModelMatrixMap);
  BuildMatrixMap(map.As<TREModelMatrixMap>(), mesh.frameSet, model->frameSet);
  model->matrixMaps.Add(map.Get());
}

void RegisterCharacterContentClasses() {
  RegisterEntityClasses();
  RegisterLocalEntityClasses();
  RegisterComponentClasses();
  InstallActionClasses();
  RegisterCharacterClasses();
  RegisterBehaviorClassTable(nullptr);
  RegisterObjectClasses();
}

bool AddBareHandedStrike(TCharacterR* kind) { return AddStrike(kind); }

bool AddMinionMoves(TCharacterR* kind) {
  for (const auto& [id, mode, name] : {std::tuple<int32_t, int32_t, const char*>{kMinionWalkActionId, 1, "Walk"},
                                       {kMinionRunActionId, 2, "Run"},
                                       {kMinionSendRunActionId, 3, "Send Run"}}) {
    TERef made;
    CreateObjectByClassId(TCMoveAR::kClassId, made);
    auto* move = made.As<TCMoveAR>();
    if (!move) return false;
    move->actionId = id;
    move->name = name;
    move->mode = mode;
    move->weaponMask = 0xffffffffu;
    move->animation.SetTargetByName(Reference("IDLE").c_str());
    kind->actionList.Add(move);
  }
  // A send that found nothing ends in a shrug: the gesture, any weapon, any
  // stance.
  TCCustomAR* finish = AddAction(kind, TCAnimationAR::kClassId, kMinionSendFinishActionId, "Send Finish", "GESTURE");
  if (!finish) return false;
  static_cast<TCAnimationAR*>(finish)->weaponMask = 0xffffffffu;
  static_cast<TCAnimationAR*>(finish)->usageType = 0xffffffffu;
  // The moves, the strike and the finish in its default set beside its pose
  // and gesture.
  return AddDefaultSet(kind, {kPoseActionId, kGestureActionId, kStrikeActionId, kMinionWalkActionId,
                              kMinionRunActionId, kMinionSendRunActionId, kMinionSendFinishActionId});
}

TERef NewSampleKind(const char* name, uint32_t classId, float scale, const std::vector<const char*>& appearances) {
  return NewKind(Kind{name, classId, scale, appearances});
}

int WriteSampleCharacters(const char* mapPath) {
  std::vector<int32_t> kindIds, objectIds, pursuitKindIds;
  if (int result = WritePack(&kindIds, &objectIds, &pursuitKindIds)) return result;
  return AddCharacters(mapPath, kindIds, objectIds, pursuitKindIds);
}

}  // namespace sample
