// The multimedia beam item: one effect (a lightning-style beam) stretched
// from a source bone of the owner to each of its targets. The simulation
// side keeps the target list and sends the target points to the image every
// update; the image side keeps one effect per target, started, kept or
// removed as the targets come and go. Everything here is presentation.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "kz/Effects/KZEffectLinks.h"
#include "kz/World/KZHookUp.h"
#include "sound/Multimedia.h"

class TKZEntity;

class TMultimediaBeamItem : public TMultimediaItemR {
  TE_CLASS_INFO(TMultimediaBeamItem, TMultimediaItemR, 0x460774)

 public:
  // Target modes.
  static constexpr int32_t kTargetOwner = 0;
  static constexpr int32_t kTargetWorldPoint = 1;
  static constexpr int32_t kTargetCurrent = 2;
  static constexpr int32_t kTargetSpell = 3;
  static constexpr int32_t kTargetInteraction = 4;
  static constexpr int32_t kTargetOwnCharacter = 5;
  static constexpr int32_t kTargetPoint = 9;

  // A target: an entity (counted; null for a world point) and the offset
  // from it where the beam ends.
  // The index it travels under to the image stays while the target stays,
  // so that its beam does too.
  struct Target {
    TERef entity;
    TEVector3 offset{0.0f, 0.0f, 0.0f};
    int32_t index = 0;
  };
  // The image side's effect for one target index.
  struct BeamEntry {
    int32_t index = 0;
    int32_t effect = -1;  // the effect's id in the image's group
    TEVector3 direction{0.0f, 0.0f, 0.0f};
  };

  TMultimediaBeamItem() = default;
  TMultimediaBeamItem(const TMultimediaBeamItem& other);

  // After the base's: 10 effect link, 11 source bone, 12 target mode, 13
  // target offset, 14 target bone (-1), 15 target offset random, 16 source
  // orientation mode, 18 nearest point, 19 collision line check.
  void SerializeFields(TEStorageStream* stream) override;
  // A target offset random set below 0 becomes 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void SetOwner(TEObject* context, TMultimediaR* list) override;
  void ReleaseLinks() override { effect.effect.Detach(); }
  const char* GetItemName() const override;
  const char* GetKindName() const override { return "Beam"; }

  // Simulation side: a start needs a target (mode 6 and 7 never have one);
  // every update collects the targets again and sends their points, a wall
  // on the line from the source shortening the beam when the line check is
  // on.
  int32_t Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t forced) override;
  int32_t Update(TMultimediaE* multimedia, TMultimediaLiveRecord* record) override;
  int32_t Stop(TMultimediaE* multimedia, TMultimediaLiveRecord* record) override;
  // Image side: one effect per target index of the latest targets.
  int32_t ImageStart(TMultimediaI* image, TMultimediaImageRecord* record) override;
  int32_t ImageUpdate(TMultimediaI* image, TMultimediaImageRecord* record) override;
  int32_t ImageStop(TMultimediaI* image, TMultimediaImageRecord* record) override;

  // Brings the list up to date for the target mode; false when the beam
  // has no target. Entries with a zero offset get the target offset (and
  // the random part) afresh.
  bool CollectTargets(TKZEntity* owner, std::vector<Target>* list) const;
  // Where the beam leaves the owner on the simulation side.
  TEVector3 SourceOf(TKZEntity* owner, int32_t sourceBoneIndex) const;
  // The point a target entry strikes as seen from the source.
  TEVector3 PointOf(const Target& target, const TEVector3& source) const;

  // The target lists of live records (slot B) and the beam entries of image
  // records (the handle), by index + 1; 0 holds none.
  static std::vector<Target>* TargetsOf(const TMultimediaLiveRecord& record);
  static std::vector<BeamEntry>* EntriesOf(const TMultimediaImageRecord& record);

  // What the game fills at start-up: the point a target mode 9 owner
  // reports (false: none).
  static bool (*targetPointOf)(TKZEntity* owner, TEVector3* out);

  TKZFXLink effect;  // the beam effect; its offset is the source offset
  TKZBoneSelection sourceBone;
  int32_t sourceOrientation = 0;
  int32_t targetMode = kTargetOwner;
  int32_t targetBone = -1;
  TEVector3 targetOffset{0.0f, 0.0f, 0.0f};
  float targetOffsetRandom = 0.0f;
  uint8_t nearestPoint = 0;
  uint8_t collisionLineCheck = 0;
  uint8_t refusalLogged = 0;  // a misplaced item is logged once, then fails quietly
};

// Lets go of every beam's target list, with the entity references it holds:
// a record that a stop-all drops never stops its item, and its list would
// keep its targets past the world. Called when the world closes.
void ReleaseMultimediaBeamTargets();
