// The character's view and image, and the default character classes: the
// plain character classes under their own class ids.
#pragma once
#include <cstdint>

#include "game/Characters/Character.h"
#include "game/Entity/LocalImage.h"

class TKZScriptManager;

// The character's state as the render side takes it.
class TCharacterV : public TLocalView {
  TE_CLASS_INFO(TCharacterV, TLocalView, 0x464018)

 public:
  // viewFlags bits.
  static constexpr uint8_t kViewMoving = 0x01;
  static constexpr uint8_t kViewDead = 0x04;
  static constexpr uint8_t kViewWhite = 0x20;
  static constexpr uint8_t kViewRed = 0x40;
  static constexpr uint8_t kViewDrawn = 0x80;

  // A new TCharacterI.
  void CreateImage(TERef& out) override;
  // The snapshot of the character after its update (simulation thread).
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  // The snapshot into the character's image (main thread).
  void ApplyToImage(int32_t update, TKZImage* image) override;
  // 0 here; the avatar's view answers its own variant.
  virtual int32_t GetAppearanceVariant() { return 0; }

  int32_t drawDistanceClass = 0;
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  int32_t appearanceId = -1;
  float scale = 1.0f;
  uint8_t viewFlags = kViewRed | kViewDrawn;
  uint8_t moving = 0;
  int32_t groupId = -1;
  float mana = 0.0f;
  float health = 0.0f;
  float maxHealth = 0.0f;
  uint8_t relation = 0;  // 1 friendly, 0 neutral, 2 hostile
  uint8_t waterReflect = 0;
  uint8_t disableShadow = 0;
  uint8_t highBiasShadow = 0;
  int32_t mounted = -1;
  int64_t snapshotTime = -1;  // the character's world time at the copy
};

class TCharacterI : public TLocalImage {
  TE_CLASS_INFO(TCharacterI, TLocalImage, 0x464017)

 public:
  // 8292 sets the three observer opacities at once; 8206 starts a fade to
  // its three values. A record shorter than its command needs is ignored;
  // other commands go to the local image.
  void HandleCommand(int32_t command, const void* data, int32_t length) override;
  // Takes a snapshot: the last transform becomes the previous one.
  void TakeSnapshot(const TCharacterV& view);
  // Where between the last two snapshots the time lies (0 at the previous,
  // 1 at the last); -1 until two snapshots exist or when they share a time.
  float GetInterpolationFactor(int64_t time) const;
  // The position at the time between the last two snapshots; false (out
  // untouched) until two snapshots exist.
  bool GetInterpolatedPosition(int64_t time, TEVector3* out) const;

  float scale = 1.0f;
  uint8_t moving = 0;
  int32_t groupId = -1;
  int64_t previousSnapshotTime = -1;
  int64_t lastSnapshotTime = -1;
  Transform previousTransform{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  float mana = 0.0f;
  float health = 0.0f;
  float maxHealth = 0.0f;
  int32_t appearanceId = -1;
  int32_t appearanceVariant = 0;
  uint8_t viewFlags = 0;
  uint8_t relation = 0;
  int32_t mounted = -1;
  // Observer opacities (friendly, neutral, hostile): current and the fade's
  // targets and duration.
  float observerAlpha[3] = {1.0f, 1.0f, 1.0f};
  float observerTarget[3] = {1.0f, 1.0f, 1.0f};
  int64_t observerFadeDuration = 0;
};

class TDefaultCE : public TCharacterE {
  TE_CLASS_INFO(TDefaultCE, TCharacterE, 0x464000)

 public:
  // A new TDefaultCV.
  void CreateView(TERef& out) override;
};

class TDefaultCI : public TCharacterI {
  TE_CLASS_INFO(TDefaultCI, TCharacterI, 0x464001)
};

class TDefaultCV : public TCharacterV {
  TE_CLASS_INFO(TDefaultCV, TCharacterV, 0x464002)

 public:
  // A new TDefaultCI.
  void CreateImage(TERef& out) override;
};

// Makes plain TCharacterE entities (the base's CreateEntity).
class TDefaultCR : public TCharacterR {
  TE_CLASS_INFO(TDefaultCR, TCharacterR, 0x464003)

 public:
  const char* GetTypeTag() override { return "Default"; }
};

// Notes a raised event id in the script manager's list of raised events.
void AppendEventId(TKZScriptManager* manager, int32_t id);

void RegisterDefaultCharacterClasses();
