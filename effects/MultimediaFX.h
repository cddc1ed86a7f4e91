// The multimedia effect items: one effect of an effect resource played on
// the owner's image, once, repeatedly along the owner's path or attached to
// a bone, optionally flying toward a target; and the forge items' variant
// that plays for one minion type and scales its repeat delay by that type's
// amount. The simulation side turns a record's start, update and stop into
// image messages; the image side places the effects in the scene's effects
// manager on the main thread. Everything here is presentation.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/System/EThread.h"
#include "kz/Effects/KZEffectLinks.h"
#include "kz/World/KZHookUp.h"
#include "sound/Multimedia.h"

class TFXEffect;
class TFXManager;
class TKZEntity;
class TKZImage;
class TKZScene;

class TMultimediaFXItem : public TMultimediaItemR {
  TE_CLASS_INFO(TMultimediaFXItem, TMultimediaItemR, 0x460756)

 public:
  static constexpr int32_t kAlongPath = 0;
  static constexpr int32_t kAttached = 1;
  static constexpr int32_t kCameraRelative = 2;
  // Spawns a catch-up places after a pause: those of the last 0.1 s.
  static constexpr int64_t kCatchUpWindowUs = 100000;
  static constexpr int32_t kMaxCatchUpSpawns = 1000;

  TMultimediaFXItem() = default;
  TMultimediaFXItem(const TMultimediaFXItem& other);

  // After the base's: 40 effect link, 41 play mode, 42 attach to bone, 43
  // bone, 44 local motion, 45 local rotation, 47 restart time, 48 target
  // action, 49 target type, 50 target offset, 51 target bone (-1), 52
  // target velocity (1.0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Attaches the effect link for the list's owner resource; a link to a
  // resource that is not an effect resource is cleared.
  void SetOwner(TEObject* context, TMultimediaR* list) override;
  void ReleaseLinks() override;
  const char* GetItemName() const override;
  const char* GetKindName() const override { return "FX"; }

  // Simulation side: starts refused over the tick's budget (unless forced)
  // and on owners that are not local entities; updates send the target
  // point; stops reach the image.
  int32_t Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t forced) override;
  int32_t Update(TMultimediaE* multimedia, TMultimediaLiveRecord* record) override;
  int32_t Stop(TMultimediaE* multimedia, TMultimediaLiveRecord* record) override;
  // Image side: the first effect at the bone; repeats along the path, an
  // attached effect that follows (and pauses with the image's display flag)
  // or spawns around the scene's camera; endless effects stop gently.
  int32_t ImageStart(TMultimediaI* image, TMultimediaImageRecord* record) override;
  int32_t ImageUpdate(TMultimediaI* image, TMultimediaImageRecord* record) override;
  int32_t ImageStop(TMultimediaI* image, TMultimediaImageRecord* record) override;

  // The spawns due between the last spawn time and now (microseconds),
  // only those of the last 0.1 s; the new last spawn time.
  virtual int64_t SpawnAlongPath(TMultimediaI* image, TEVector3 current, const TEVector3& previous, int64_t now,
                                 int64_t lastSpawn, float delay);

  // Starts (id -1) or finds the effect and places it: attached to the bone
  // matrix or at the link's offset through it, moved by the image's slot-1
  // position record, aimed at the item's first target. Null when none.
  TFXEffect* PlaceEffect(TMultimediaI* image, const TEVector3& position, const TEMatrix4x4& bone, int32_t id);
  // Whether a position record applies to this item (its trigger filter 14
  // for any, or this item's trigger with any or this item's condition).
  bool PositionApplies(const TMultimediaPositionRecord& record) const;

  // The scene's effects manager of an image; null without one.
  static TFXManager* EffectsOf(TMultimediaI* image);

  // What the game fills at start-up. The target entities of target types
  // 2 to 8 (effect items aim at the first; false, or none listed: the
  // update ends); a character's bone matrix for the target bone (false:
  // none).
  static bool (*targetsOf)(TKZEntity* owner, int32_t targetType, std::vector<TKZEntity*>* out);
  static bool (*entityBoneMatrixOf)(TKZEntity* entity, int32_t bone, TEMatrix4x4* out);

  TKZFXLink effect;
  uint8_t attachToBone = 0;
  TKZBoneSelection bone;
  int32_t playMode = kAlongPath;
  TEVector3 localMotion{0.0f, 0.0f, 0.0f};
  TEVector3 localRotation{0.0f, 0.0f, 0.0f};
  float restartTime = 0.0f;
  int32_t targetAction = 0;
  int32_t targetType = 0;
  int32_t targetBone = -1;
  TEVector3 targetOffset{0.0f, 0.0f, 0.0f};
  float targetVelocity = 1.0f;
  uint8_t refusalLogged = 0;  // a misplaced item is logged once, then fails quietly
};

// The bone matrix of an image: its transform for a negative bone or an
// image without bones; a character's bone with its translation scaled by the
// image's scale. 0, or -1 when the image cannot give the bone.
int32_t ComputeImageBoneMatrix(TKZImage* image, TEMatrix4x4* out, int32_t bone);
// The image kinds with bones answer through this (filled at start-up):
// 0 done, -1 failure, 1 no bones here (the transform is taken).
extern int32_t (*g_imageBoneMatrixOf)(TKZImage* image, int32_t bone, TEMatrix4x4* out);

class TMultimediaFXItemScaled : public TMultimediaFXItem {
  TE_CLASS_INFO(TMultimediaFXItemScaled, TMultimediaFXItem, 0x46076e)

 public:
  static constexpr int32_t kAllTypes = 4095;

  TMultimediaFXItemScaled() = default;
  TMultimediaFXItemScaled(const TMultimediaFXItemScaled& other);

  // After the effect item's: 70 and 71 the repeat delays, 72 the required
  // type, 73 and 74 the amount range, 75 a byte (1).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetKindName() const override { return "Forge Item-specific FX"; }
  bool GetForgeRequirement(int32_t* type, float* minimum, float* maximum) const override;

  // The owner multimedia's amounts become the pending ones first.
  int32_t Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t forced) override;
  int32_t Update(TMultimediaE* multimedia, TMultimediaLiveRecord* record) override;
  // The pending amounts become the current ones first.
  int32_t ImageStart(TMultimediaI* image, TMultimediaImageRecord* record) override;
  int32_t ImageUpdate(TMultimediaI* image, TMultimediaImageRecord* record) override;
  // Spawns only while the type's amount lies in the range (the type's
  // amount counts only when it is the largest or the second largest), at
  // a delay from the max toward the min delay as the amount grows.
  int64_t SpawnAlongPath(TMultimediaI* image, TEVector3 current, const TEVector3& previous, int64_t now,
                         int64_t lastSpawn, float delay) override;
  // The amount H the type plays by, and whether it plays at all.
  bool AmountOf(const float amounts[4], float* amount) const;

  // Amounts in the order of types 1, 2, 8, 4.
  void StorePending(const float amounts[4]);
  void TakePending();

  float pendingAmounts[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float currentAmounts[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  uint8_t changed = 0;
  TECriticalSection lock;  // the pending amounts and the changed byte
  float minRepeatDelay = 0.0f;
  float maxRepeatDelay = 0.0f;
  int32_t requiredType = kAllTypes;
  float minAmount = 0.0f;
  float maxAmount = 1.0f;
  uint8_t unusedByte = 1;
};

// --- Trail items --------------------------------------------------------------------

// What a trail's two sides share: the bones and the weapon vector the blade
// is built from, and how late its start came. The simulation side takes it
// at the start and lets go at the stop, the image side holds it from its
// start to its stop; the count is atomic as both threads change it.
struct TMultimediaTrailState {
  std::atomic<int32_t> count{0};
  int32_t topBone = -1;
  TEVector3 weapon{0.0f, 0.0f, 0.0f};
  int32_t bottomBone = -1;
  int64_t lateOffset = 0;
};

// The states of every trail: at most 512, taken by index (the index travels
// as the start's image argument). Simulation thread for taking; a state is
// taken again only once both sides let it go.
class TMultimediaTrailStatePool {
 public:
  static constexpr int32_t kCapacity = 512;
  // The first free state, cleared, with count 1; -1 when all are in use.
  static int32_t Take();
  static TMultimediaTrailState* At(int32_t index);
  // Lowers the count; the last side to let go leaves the state free.
  static void Release(int32_t index);
  // Closing the world: states no side holds are cleared; a state the image
  // side still holds is left to it.
  static void CloseWorld();
  static int32_t InUse();
};

// Draws a sword trail between a bottom and a top point of the owner (along
// its weapon, or between two bones), filling in blades from the animation
// so that fast swings stay smooth.
class TMultimediaTrailItem : public TMultimediaItemR {
  TE_CLASS_INFO(TMultimediaTrailItem, TMultimediaItemR, 0x460779)

 public:
  static constexpr int32_t kWeaponMode = 0;
  // Fill-in blades between two frames, at most (pack data and long pauses
  // may ask for any number).
  static constexpr int32_t kMaxFillBlades = 64;

  struct Blade {
    TEVector3 bottom{0.0f, 0.0f, 0.0f};
    TEVector3 top{0.0f, 0.0f, 0.0f};
  };

  // After the base's: 10 effect link, 11 bottom bone, 12 trail mode, 13 top
  // bone, 14 top offset, 15 weapon bottom (0), 16 weapon top (1), 17 fade out.
  void SerializeFields(TEStorageStream* stream) override;
  // Weapon top within [bottom, 1], weapon bottom within [0, top], fade out
  // at least 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void SetOwner(TEObject* context, TMultimediaR* list) override;
  void ReleaseLinks() override { effect.effect.Detach(); }
  const char* GetItemName() const override;
  const char* GetKindName() const override { return "Trail"; }

  int32_t Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t forced) override;
  int32_t Stop(TMultimediaE* multimedia, TMultimediaLiveRecord* record) override;
  int32_t ImageStart(TMultimediaI* image, TMultimediaImageRecord* record) override;
  int32_t ImageUpdate(TMultimediaI* image, TMultimediaImageRecord* record) override;
  int32_t ImageStop(TMultimediaI* image, TMultimediaImageRecord* record) override;

  // The blade offset microseconds before now (0: now); false when the image
  // cannot give its bones then.
  bool ComputeBlade(TKZImage* image, const TMultimediaTrailState& state, int64_t offset, Blade* out) const;
  // The fill-in blades between two: ceil of the largest of 5 x (1 - the
  // turn's cosine) and 5 x each end's move, within 0 to kMaxFillBlades.
  static int32_t FillCount(const Blade& from, const Blade& to);
  // n blades over the span before now, each with the life left of it.
  void FillBlades(TKZImage* image, const TMultimediaTrailState& state, TFXEffect* effect, int32_t n,
                  int64_t span) const;

  // What the game fills at start-up: the weapon vector of an owner (false:
  // (0, 0, 0)); a character image's bone matrix an offset before now
  // (-1 when it has none then).
  static bool (*weaponVectorOf)(TKZEntity* owner, TEVector3* out);
  static int32_t (*imageBoneMatrixAt)(TKZImage* image, int32_t bone, int64_t offset, TEMatrix4x4* out);

  TKZFXLink effect;
  TKZBoneSelection bottomBone;
  int32_t trailMode = kWeaponMode;
  TKZBoneSelection topBone;
  TEVector3 topOffset{0.0f, 0.0f, 0.0f};
  float weaponBottom = 0.0f;
  float weaponTop = 1.0f;
  float fadeOut = 0.0f;
};
