// The multimedia feedback items: a camera shake for the players nearby, a
// pad rumble, a face expression on a character, an environment fade around
// the owner, a cosmetic particle explosion and a deformation that turns a
// character toward its target. Their links and the services they reach
// belong to the game above this layer: the links are objects of the game's
// classes made through the class registry (none while those are not
// registered), and the game fills the service hooks at start-up. All of it
// is presentation: nothing here decides what the simulation does.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Text/EString.h"
#include "kz/World/KZEnvironmentSet.h"
#include "kz/World/KZHookUp.h"
#include "sound/Multimedia.h"

class TKZEnvironmentFade;
class TKZImage;
class TKZScene;
class TKZWorld;

// The 40 bytes of image message 0x2013: the shake link's frequencies,
// amplitudes and relaxation, a zero, its iteration count and its direction.
struct TMultimediaShakeRecord {
  float minFrequency = 40.0f;
  float maxFrequency = 60.0f;
  float minAmplitude = 0.15f;
  float maxAmplitude = 0.3f;
  float relaxation = 0.5f;
  float zero = 0.0f;
  uint8_t iterations = 2;
  uint8_t pad[3] = {0, 0, 0};
  float direction[3] = {0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(TMultimediaShakeRecord) == 40, "shake record layout");

// What the game gives the feedback items (simulation thread, but the link
// operations, which run where the item's list resolves its links).
struct TMultimediaFeedbackServices {
  // The players of the owner's world and each one's camera position; the
  // player entity receives the shake (null: none at that index).
  int32_t (*playerCount)(TKZWorld* world) = nullptr;
  TKZEntity* (*playerCamera)(TKZWorld* world, int32_t index, TEVector3* camera) = nullptr;
  // The shake record of a shake link (false: the defaults are sent).
  bool (*shakeRecordOf)(TEObject* link, TMultimediaShakeRecord* out) = nullptr;
  // A link object of the game (face, deformation, explosion info) attached
  // for the owner resource and the resolution context, released, named.
  void (*attachLink)(TEObject* link, TEObject* ownerResource, TEObject* context) = nullptr;
  void (*releaseLink)(TEObject* link) = nullptr;
  const char* (*linkName)(TEObject* link) = nullptr;
  // The face expression of a character (times in microseconds): -1 when it
  // cannot start or the owner is no character.
  int32_t (*playFace)(TKZEntity* character, TEObject* link, int64_t fadeIn, int64_t fadeOut, int64_t duration) =
      nullptr;
  int32_t (*stopFace)(TKZEntity* character, int64_t fade) = nullptr;
  // A point-at deformation of the linked configuration added to the
  // character's mixer (null: none); its target point (infinite: off, the
  // target bone on character targets); its removal (it fades out).
  TEObject* (*addDeformation)(TKZEntity* character, TEObject* link) = nullptr;
  void (*aimDeformation)(TKZEntity* character, TEObject* deformation, int32_t targetBone) = nullptr;
  void (*removeDeformation)(TKZEntity* character, TEObject* deformation) = nullptr;
};
void SetMultimediaFeedbackServices(const TMultimediaFeedbackServices& services);
const TMultimediaFeedbackServices& GetMultimediaFeedbackServices();

// The scene's input player, for rumble (main thread): whether it has rumble
// on (and the image of its own controlled entity), and its pad's request.
struct TMultimediaRumblePlayer {
  bool (*rumbleEnabled)(TKZScene* scene, TKZImage** ownImage) = nullptr;
  void (*rumble)(TKZScene* scene, float left, float right, float seconds) = nullptr;
};
void SetMultimediaRumblePlayer(const TMultimediaRumblePlayer& player);
const TMultimediaRumblePlayer& GetMultimediaRumblePlayer();

// The physics side's explosion post: the world, the pose, the explosion
// info and the scale; 0, or -1 when nothing was posted. Unfilled, the
// explosion item posts nothing.
using TMultimediaExplosionPost = int32_t (*)(TKZWorld* world, const TEVector3& position, const TEQuaternion& rotation,
                                             TEObject* info, float scale);
extern TMultimediaExplosionPost g_postParticleExplosion;

// Feedback items whose start needs a particular owner class log the first
// refusal; later ones are quiet.
class TMultimediaFeedbackItem : public TMultimediaItemR {
 public:
  uint8_t refusalLogged = 0;

 protected:
  void NoteMisplaced(TKZEntity* owner, const char* wanted);
};

class TMultimediaShakeItem : public TMultimediaFeedbackItem {
  TE_CLASS_INFO(TMultimediaShakeItem, TMultimediaItemR, 0x46075e)

 public:
  static constexpr uint32_t kShakeLinkClassId = 0x460032;
  static constexpr int32_t kImageShake = 0x2013;

  TMultimediaShakeItem();
  TMultimediaShakeItem(const TMultimediaShakeItem&) = delete;
  TMultimediaShakeItem& operator=(const TMultimediaShakeItem&) = delete;

  // 40 the shake link, 41 the minimum range (2.0 when absent).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void SetOwner(TEObject* context, TMultimediaR* list) override;
  // The shake link's class name.
  const char* GetItemName() const override;
  const char* GetKindName() const override { return "Shake"; }
  // Message 0x2013 to every player whose camera is within the minimum
  // range: 0 when one was, else -1. Refused above the tick's budget, forced
  // or not.
  int32_t Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t forced) override;
  int32_t Stop(TMultimediaE*, TMultimediaLiveRecord*) override { return 0; }
  // The record the link gives.
  TMultimediaShakeRecord MakeRecord() const;

  TERef shake;  // the game's camera shake link
  float minRange = 10.0f;
  TMultimediaR* shakeOwner = nullptr;  // the owner list again, not owned
};

class TMultimediaRumbleItem : public TMultimediaFeedbackItem {
  TE_CLASS_INFO(TMultimediaRumbleItem, TMultimediaItemR, 0x46077a)

 public:
  static constexpr int32_t kModeNone = 0;
  static constexpr int32_t kModeOwnEntity = 1;
  static constexpr int32_t kModeEverywhere = 2;
  static constexpr int32_t kModeInRange = 3;
  static constexpr int32_t kModeLinear = 4;
  static constexpr int32_t kModeHalving = 5;
  static constexpr float kRequestSeconds = 0.25f;

  // 10 and 11 the strengths, 12 the location mode, 13 the range.
  void SerializeFields(TEStorageStream* stream) override;
  // Strengths within [0, 1], the range at least 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetItemName() const override { return ""; }
  const char* GetKindName() const override { return "Rumble"; }
  // Mode 0 plays nothing and succeeds; others reach the image.
  int32_t Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t forced) override;
  int32_t Stop(TMultimediaE* multimedia, TMultimediaLiveRecord* record) override;
  int32_t ImageStart(TMultimediaI* image, TMultimediaImageRecord* record) override;
  // Every frame: the scene's input player rumbles by the distance from its
  // camera.
  int32_t ImageUpdate(TMultimediaI* image, TMultimediaImageRecord* record) override;
  int32_t ImageStop(TMultimediaI* image, TMultimediaImageRecord* record) override;
  // The strength factor at a distance; below 0 skips (ownImage: whether
  // the image is the player's own controlled entity's).
  float StrengthAt(float distance, bool ownImage) const;

  float strengthLeft = 1.0f;
  float strengthRight = 1.0f;
  int32_t locationMode = kModeLinear;
  float range = 10.0f;
};

class TMultimediaFaceExpressionItem : public TMultimediaFeedbackItem {
  TE_CLASS_INFO(TMultimediaFaceExpressionItem, TMultimediaItemR, 0x46075b)

 public:
  static constexpr uint32_t kFaceLinkClassId = 0x46ba0b;
  static constexpr int64_t kStopFade = 300000;

  TMultimediaFaceExpressionItem();
  TMultimediaFaceExpressionItem(const TMultimediaFaceExpressionItem&) = delete;
  TMultimediaFaceExpressionItem& operator=(const TMultimediaFaceExpressionItem&) = delete;

  // 40 the face link, 41 duration (-1), 42 fade-in and 43 fade-out (0.2).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void SetOwner(TEObject* context, TMultimediaR* list) override;
  void ReleaseLinks() override;
  const char* GetItemName() const override;
  const char* GetKindName() const override { return "FaceFX"; }
  // The second name the kind answers to.
  const char* GetOtherKindName() const { return "Face Expression"; }
  // Plays on a character's face (no image message); the times in
  // microseconds, a negative duration stays negative.
  int32_t Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t forced) override;
  // Fades the expression out over 0.3 s.
  int32_t Stop(TMultimediaE* multimedia, TMultimediaLiveRecord* record) override;

  TERef face;  // the game's facial-animation link
  float duration = -1.0f;
  float fadeInTime = 0.2f;
  float fadeOutTime = 0.2f;
};

class TMultimediaEnvironmentItem : public TMultimediaFeedbackItem {
  TE_CLASS_INFO(TMultimediaEnvironmentItem, TMultimediaItemR, 0x460773)

 public:
  static constexpr uint32_t kAllParts = 0x7fffffff;

  // Environment fades run in seconds from the start.
  TMultimediaEnvironmentItem();
  TMultimediaEnvironmentItem(const TMultimediaEnvironmentItem&) = delete;
  TMultimediaEnvironmentItem& operator=(const TMultimediaEnvironmentItem&) = delete;

  // 10 the environment link, 11 fade in, 13 linger, 12 fade out, 14 filter.
  void SerializeFields(TEStorageStream* stream) override;
  // The times at least 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void SetOwner(TEObject* context, TMultimediaR* list) override;
  void ReleaseLinks() override;
  const char* GetItemName() const override;
  const char* GetKindName() const override { return "Env"; }
  // Only local entities; the fade runs on the image.
  int32_t Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t forced) override;
  int32_t Stop(TMultimediaE* multimedia, TMultimediaLiveRecord* record) override;
  // A fade of the linked set at the image (its handle in the record), moved
  // with it each frame, ended with the linger and fade out.
  int32_t ImageStart(TMultimediaI* image, TMultimediaImageRecord* record) override;
  int32_t ImageUpdate(TMultimediaI* image, TMultimediaImageRecord* record) override;
  int32_t ImageStop(TMultimediaI* image, TMultimediaImageRecord* record) override;

  TKZEnvironmentSetResourceLink environment;
  float fadeIn = 0.0f;
  float linger = 0.0f;
  float fadeOut = 0.0f;
  uint32_t filter = kAllParts;
};

class TMultimediaParticlePhysicsExplosionItem : public TMultimediaFeedbackItem {
  TE_CLASS_INFO(TMultimediaParticlePhysicsExplosionItem, TMultimediaItemR, 0x46083b)

 public:
  static constexpr uint32_t kExplosionInfoClassId = 0x46ba20;

  TMultimediaParticlePhysicsExplosionItem();
  ~TMultimediaParticlePhysicsExplosionItem() override;
  TMultimediaParticlePhysicsExplosionItem(const TMultimediaParticlePhysicsExplosionItem&) = delete;
  TMultimediaParticlePhysicsExplosionItem& operator=(const TMultimediaParticlePhysicsExplosionItem&) = delete;

  // 40 the explosion info, 41 the alias, 42 attach to bone, 43 the bone.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void SetOwner(TEObject* context, TMultimediaR* list) override;
  void ReleaseLinks() override;
  const char* GetItemName() const override { return "Untitled"; }
  const char* GetKindName() const override { return "Particle Physics Explosion"; }
  // Posts the explosion at the owner's transform with scale 1.0 (the bone
  // and the attach flag are kept for the editor); the post counts against
  // the tick's budget.
  int32_t Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t forced) override;

  char* alias = nullptr;  // the thread heap's
  TERef info;             // the game's explosion info
  uint8_t attachToBone = 0;
  TKZBoneSelection bone;
};

class TMultimediaDeformationItem : public TMultimediaFeedbackItem {
  TE_CLASS_INFO(TMultimediaDeformationItem, TMultimediaItemR, 0x46077b)

 public:
  static constexpr uint32_t kDeformationLinkClassId = 0x46415d;
  static constexpr uint32_t kCharacterResourceClassId = 0x464019;

  TMultimediaDeformationItem();
  TMultimediaDeformationItem(const TMultimediaDeformationItem&) = delete;
  TMultimediaDeformationItem& operator=(const TMultimediaDeformationItem&) = delete;

  // 10 the deformation link, 11 the target bone (-1).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The link resolves only for a character resource.
  void SetOwner(TEObject* context, TMultimediaR* list) override;
  void ReleaseLinks() override;
  const char* GetItemName() const override;
  const char* GetKindName() const override { return "Deform"; }
  // Never in a multiplayer game; only on characters. The deformation lives
  // in the record's slot A as a count the item holds.
  int32_t Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t forced) override;
  int32_t Update(TMultimediaE* multimedia, TMultimediaLiveRecord* record) override;
  int32_t Stop(TMultimediaE* multimedia, TMultimediaLiveRecord* record) override;

  TERef deformation;  // the game's deformation link
  int32_t targetBone = -1;
};

// The started deformations by the slot number a record keeps (1-based; 0:
// none): the records are copied by value, the deformations are counted here.
TEObject* MultimediaDeformationAt(int32_t slot);
// Closing the world lets go of those still held.
void ReleaseMultimediaDeformations();
