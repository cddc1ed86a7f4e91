// The multimedia player that game images embed: start, stop and advance
// records from the image commands, a keyed table of item records (five
// 40-byte records per key, each with an active flag) and a keyed table of
// arrays of 16-byte records. The sound and effect playback behind it is not
// part of this build yet: the player keeps what it is given and notes each
// call in its call log.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "kz/Effects/KZEffectLinks.h"

class TKZEntity;
class TKZScene;

// Editor type of a multimedia list property.
constexpr uint32_t kPropertyTypeMultimedia = 0x460753;

class TMultimediaR;
class TMultimediaE;
class TMultimediaI;
struct TMultimediaLiveRecord;
struct TMultimediaImageRecord;

// Receives the item kinds an editor menu offers: the kind word and the
// class that makes it.
class TMultimediaKindMenu {
 public:
  virtual void AddKind(const char* kindWord, uint32_t classId) = 0;

 protected:
  ~TMultimediaKindMenu() = default;
};

// Editor type of the timing-mode enumeration.
constexpr uint32_t kPropertyTypeTimingMode = 0x46075d;
// Family of item kinds reserved for characters (no class is registered in it).
constexpr uint32_t kCharacterMultimediaItemFamily = 0x460764;

// One item of a multimedia list: when it plays (timed, by the owner's
// progress or on a trigger), its chance to be skipped and the value its
// conditions compare. The kinds add what they play. Items are shared and
// read-only while a game runs.
class TMultimediaItemR : public TEObject {
  TE_CLASS_INFO(TMultimediaItemR, TEObject, 0x460754)

 public:
  static constexpr int32_t kTimingTimed = 0;
  static constexpr int32_t kTimingProgress = 1;
  static constexpr int32_t kTimingTriggered = 2;

  TMultimediaItemR();
  TMultimediaItemR(const TMultimediaItemR& other);
  TMultimediaItemR& operator=(const TMultimediaItemR& other) = default;
  ~TMultimediaItemR() override;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // What a kind plays. Simulation side: a record starts (below 0: refused,
  // tried again), updates and stops. Image side: the image record starts
  // (0 running, -1 finished, other: tried again next frame), updates once a
  // frame and stops. The base plays nothing.
  virtual int32_t Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t forced);
  virtual int32_t Update(TMultimediaE* multimedia, TMultimediaLiveRecord* record);
  virtual int32_t Stop(TMultimediaE* multimedia, TMultimediaLiveRecord* record);
  virtual int32_t ImageStart(TMultimediaI* image, TMultimediaImageRecord* record);
  virtual int32_t ImageUpdate(TMultimediaI* image, TMultimediaImageRecord* record);
  virtual int32_t ImageStop(TMultimediaI* image, TMultimediaImageRecord* record);

  // Stores the list that holds the item; kinds resolve their links here.
  virtual void SetOwner(TEObject* context, TMultimediaR* list);
  virtual void ReleaseLinks() {}
  virtual TMultimediaR* GetOwnerList() const { return ownerList; }
  virtual void SetStartTime(float v) { startTime = v; }
  virtual void SetStopTime(float v) { stopTime = v; }
  virtual float GetStartTime() const { return startTime; }
  virtual float GetStopTime() const { return stopTime; }
  virtual void SetStartVariation(float v) { startVariation = v; }
  virtual void SetStopVariation(float v) { stopVariation = v; }
  virtual float GetStartVariation() const { return startVariation; }
  virtual float GetStopVariation() const { return stopVariation; }
  // The kind word, " : " and the item's name.
  TEString GetDisplayName() const;
  virtual const char* GetItemName() const { return "Failure"; }
  // The word of the editor's kind menu; empty: not offered.
  virtual const char* GetKindName() const { return ""; }
  // A forge item's scaled effect: the minion type it plays for (1, 2, 4 or
  // 8; 4095 for all) and the amount range it plays within, both inclusive.
  // False for every other kind.
  virtual bool GetForgeRequirement(int32_t* type, float* minimum, float* maximum) const {
    (void)type, (void)minimum, (void)maximum;
    return false;
  }

  int32_t triggerId = -1;
  float conditionValue = 0.0f;
  TEString text;
  int32_t timingMode = kTimingProgress;
  float startTime = 0.0f;
  float stopTime = 0.0f;
  float repeatDelay = 0.0f;
  float startVariation = 0.0f;
  float stopVariation = 0.0f;
  float repeatVariation = 0.0f;
  float skipChance = 0.0f;
  TMultimediaR* ownerList = nullptr;  // not owned, not archived
};

class TMultimediaItemResourceList : public TEObjectList {
  TE_CLASS_INFO(TMultimediaItemResourceList, TEObjectList, 0x460755)
};

// A multimedia list as its owner resource embeds it. Flags bit 0 offers the
// items' timing settings in the editor.
class TMultimediaR : public TMultimediaItemResourceList {
  TE_CLASS_INFO(TMultimediaR, TMultimediaItemResourceList, 0x460750)

 public:
  static constexpr uint32_t kFlagTimingSettings = 0x1;

  // Stores the owner and the context and hands the context on to every item.
  virtual void ResolveLinks(TEObject* owner, TEObject* context);
  virtual void ReleaseLinks();
  // Creates an item of the class and makes it an item of this list's owner.
  virtual HRESULT CreateItem(uint32_t classId, TERef& out);
  // The item kinds an editor may add, in registry order.
  virtual void ListItemKinds(TMultimediaKindMenu* menu) const;
  TMultimediaItemR* ItemAt(int32_t index) const;

  TEObject* resolutionContext = nullptr;  // not owned
  TEObject* ownerResource = nullptr;      // not owned
  uint32_t flags = 7;

 protected:
  // Lists the kinds derived from the class id; `characterFamily` picks those
  // inside the characters' family instead of those outside it.
  static void ListKindsOf(TMultimediaKindMenu* menu, bool characterFamily);
};

// Plays the events of one sound: once, repeated at the repeat delay, or as a
// loop that follows the owner.
class TMultimediaSFXSetItem : public TMultimediaItemR {
  TE_CLASS_INFO(TMultimediaSFXSetItem, TMultimediaItemR, 0x460758)

 public:
  // 40 sound link (embedded), 41 loop sample, 42 enabled (default 1).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetItemName() const override;
  const char* GetKindName() const override { return "SFX Set"; }
  // Stores the list and attaches the sound link (by its resource id) for
  // the list's owner resource when the context is a resource manager.
  void SetOwner(TEObject* context, TMultimediaR* list) override;
  void ReleaseLinks() override;
  // The links the item attaches and releases.
  virtual int32_t GetLinkCount() const { return 1; }
  virtual TKZSFXLink* GetLinkAt(int32_t index) { return index == 0 ? &sound : nullptr; }
  // The link an image plays for the surface index a start carried.
  virtual TKZSFXLink* GetPlayLink(int32_t surfaceIndex);
  // Sends the start to the owner's image (refused above the tick's budget,
  // forced or not); nothing when disabled.
  int32_t Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t forced) override;
  int32_t Stop(TMultimediaE* multimedia, TMultimediaLiveRecord* record) override;
  // Plays at the image; a loop plays once however often it starts.
  int32_t ImageStart(TMultimediaI* image, TMultimediaImageRecord* record) override;
  // A loop follows the image once it moved past 0.2 m; a one-shot repeats
  // by its drawn delay.
  int32_t ImageUpdate(TMultimediaI* image, TMultimediaImageRecord* record) override;
  // A loop stops; one-shots are left to end.
  int32_t ImageStop(TMultimediaI* image, TMultimediaImageRecord* record) override;
  // The image argument a start carries (the footstep's surface).
  virtual int32_t StartArgument(TMultimediaE* multimedia);

  // Whether a repeating sound played at lastPlayUs is due again at nowUs
  // after repeatSeconds. Full 64-bit times: a comparison of their low 32
  // bits would stall the repeats for a while every 71.6 minutes.
  static bool RepeatIsDue(int64_t lastPlayUs, float repeatSeconds, int64_t nowUs);

  uint8_t enabled = 1;
  TKZSFXLink sound;
  uint8_t loopSample = 0;
};

class TCMultimediaR : public TMultimediaR {
  TE_CLASS_INFO(TCMultimediaR, TMultimediaR, 0x460763)

 public:
  // As the list's kinds, then those reserved for characters.
  void ListItemKinds(TMultimediaKindMenu* menu) const override;
};
// Plays one of 19 sounds by the surface the owning character stands on.
class TMultimediaSFXFootstepItem : public TMultimediaSFXSetItem {
  TE_CLASS_INFO(TMultimediaSFXFootstepItem, TMultimediaSFXSetItem, 0x460772)

 public:
  static constexpr int32_t kConditionLinks = 19;
  static constexpr int32_t kSurfaceWater = 5;
  // The sound item's fields, then the condition links 00-09 under 60-69 and
  // 10-18 under 71-79.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetKindName() const override { return "Footstep SFX"; }
  // The sound link, then the 19 condition links.
  int32_t GetLinkCount() const override { return 1 + kConditionLinks; }
  TKZSFXLink* GetLinkAt(int32_t index) override {
    return index == 0 ? &sound : (index > 0 && index <= kConditionLinks ? &conditions[index - 1] : nullptr);
  }
  // The condition link of the surface; null outside 0 to 18.
  TKZSFXLink* GetPlayLink(int32_t surfaceIndex) override;
  // The surface the owner stands on, when it is a character that finds one
  // (kept as the last found); else the last found.
  int32_t StartArgument(TMultimediaE* multimedia) override;
  // The surface type a character owner stands on; false for other owners
  // and when none is found. Filled at start-up by the characters.
  static bool (*surfaceTypeOf)(TKZEntity* owner, int32_t* type);

  TKZSFXLink conditions[kConditionLinks];
  // The surface found at the last start, for owners that report none. The
  // index a start found travels with its record, so characters of one kind
  // on different ground keep their own sounds.
  int32_t surfaceIndex = 0;
};

// The surface type of an entity material kind (1-7), 0 for any other.
int32_t SurfaceTypeOfMaterial(int32_t materialKind);

// --- The live side ---------------------------------------------------------------

class TMultimediaE;
class TMultimediaI;
class TKZImage;

// One started item of a list (simulation thread), stored by value.
struct TMultimediaLiveRecord {
  static constexpr uint8_t kHandled = 0x1;
  static constexpr uint8_t kEnded = 0x2;        // a timed stop happened
  static constexpr uint8_t kPersistent = 0x4;   // only a forced stop removes it
  static constexpr uint8_t kStartFailed = 0x8;  // the next start is forced

  int32_t triggerId = 0;
  uint32_t key = 0;  // key prefix in the top 2 bits, counter in the low 30
  const TMultimediaR* list = nullptr;
  TMultimediaItemR* item = nullptr;
  float lastProgress = -1.0f;
  int64_t startTime = -1;  // microseconds of the multimedia's total time; -1 not set
  float lastElapsed = 0.0f;
  int64_t lateOffset = 0;  // microseconds since the start point was crossed
  uint8_t flags = 0;
  int32_t slotA = 0;  // owned by the item kind
  int32_t slotB = 0;
  float startPoint = 0.0f;
  float stopPoint = 0.0f;
  int64_t startWorldTime = 0;
  int32_t drives = 0;  // how often the owner drove it by time or progress
};

// The payload of the start and stop image messages. In-process only, so
// the pointers keep their native size.
struct TMultimediaStartPayload {
  const TMultimediaR* list = nullptr;
  TMultimediaItemR* item = nullptr;
  uint32_t key = 0;
  int32_t imageArgument = -1;  // a bone or surface index, -1 for none
  int32_t zero[2] = {0, 0};
  int64_t startWorldTime = 0;
};

// One item playing on an image (main thread).
struct TMultimediaImageRecord {
  static constexpr int32_t kNew = 0;
  static constexpr int32_t kStopRequested = 1;
  static constexpr int32_t kRunning = 2;
  static constexpr int32_t kFinished = 3;

  int32_t state = kNew;
  uint32_t key = 0;
  int32_t imageArgument = -1;
  int32_t handle = 0;  // owned by the item kind (a sound handle, an effect id)
  const TMultimediaR* list = nullptr;
  TMultimediaItemR* item = nullptr;
  int64_t currentTime = -1;
  int64_t startTime = -1;
  int64_t kindTime = -1;  // owned by the item kind: last play or spawn time
  float kindFloats[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // last position, next repeat delay
  uint8_t kindByte = 0;
};

// The 40-byte position record of image messages 0x2019 and 0x201A.
struct TMultimediaPositionRecord {
  static constexpr int32_t kAnyTrigger = 14;
  static constexpr int32_t kAnyCondition = -1;

  uint8_t valid = 0;
  uint8_t pad0[3] = {0, 0, 0};
  uint32_t key = 0;  // MultimediaListKey of the list the position is for
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  uint32_t reserved = 0;
  uint8_t mode = 0;  // 1: effect items add the position as an offset
  uint8_t pad1[3] = {0, 0, 0};
  int32_t slot = 1;
  int32_t triggerFilter = kAnyTrigger;
  int32_t conditionFilter = kAnyCondition;
};
static_assert(sizeof(TMultimediaPositionRecord) == 40, "position record layout");

// The 32-bit key under which positions of a list travel.
uint32_t MultimediaListKey(const TMultimediaR* list);

// The item data of message 0x2073: the latest targets of an item.
struct TMultimediaTargetRecord {
  struct Entry {
    int32_t index = 0;  // 1-based
    float point[3] = {0.0f, 0.0f, 0.0f};
  };
  static constexpr int32_t kHeaderSize = 16;  // item pointer, capacity, count
  static constexpr int32_t kEntrySize = 16;
  const TMultimediaItemR* item = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
  std::vector<Entry> entries;
};
// The bytes of message 0x2073: the header (item pointer, capacity, count)
// and 16 bytes per entry, room for at least one entry.
std::vector<uint8_t> PackTargetRecord(const TMultimediaTargetRecord& record);
// Reads them back; false when the count does not fit the block.
bool UnpackTargetRecord(const void* data, int32_t length, TMultimediaTargetRecord* out);

// Whether the pointer names a multimedia item that exists now. The image
// side checks the items that reach it through its command ring.
bool IsLiveMultimediaItem(const TMultimediaItemR* item);

// The live multimedia of an entity (simulation thread): one live record per
// item of each started list, driven by time, by the progress of the owner's
// action or by triggers; the item kinds turn a record's start, update and
// stop into messages for the owner's image.
class TMultimediaE : public TEObject {
  TE_CLASS_INFO(TMultimediaE, TEObject, 0x460751)

 public:
  static constexpr int32_t kImageStart = 0x2011;
  static constexpr int32_t kImageStop = 0x2012;
  static constexpr int32_t kImagePosition = 0x2019;
  static constexpr int32_t kImageClearPosition = 0x201A;
  static constexpr int32_t kImageStopAll = 0x201C;
  static constexpr int32_t kImageTargets = 0x2073;
  static constexpr uint32_t kKeyCounterMask = 0x3fffffff;

  TMultimediaE() = default;

  // 0 drop, 1 keep among the triggered records, 2 AddConditionRecord.
  virtual int32_t ClassifyTriggered(const TMultimediaLiveRecord& record);
  virtual void AddConditionRecord(const TMultimediaLiveRecord& record);
  virtual void ClearConditionGroups() {}
  virtual void StopConditionRecords(const TMultimediaR* list, int32_t force);
  virtual int32_t GetBoneIndex(const char* boneName);
  // One live record per item of the list; a list already started resets
  // its first record unless `persistent` is set.
  virtual void Start(const TMultimediaR* list, TKZEntity* owner, int32_t persistent);
  // Every record goes without its item being called; the image is told.
  virtual void StopAll();
  // The list's records stop and go (persistent ones only when forced).
  virtual void Stop(const TMultimediaR* list, int32_t force);
  virtual void Deactivate();
  virtual void Activate() { active = 1; }
  // Starts every record of the list (forced), by its skip chance.
  virtual void Fire(const TMultimediaR* list);
  // Starts (forced) the list's main records whose condition value is a or b.
  virtual void FireByConditionValue(const TMultimediaR* list, float a, float b);
  virtual void AddTime(int64_t delta);
  // Drives the list's progress items by the owner's action (position over
  // duration in one unit); condition ids above 0 gate them.
  virtual void DriveByProgress(const TMultimediaR* list, int64_t position, int64_t duration, int32_t condition);
  // Drives the list's timed items by the total time.
  virtual void DriveByTime(const TMultimediaR* list);
  virtual bool TestCondition(int32_t condition, const TMultimediaLiveRecord& record);
  virtual void AdvanceTriggered(const TMultimediaR* list, int64_t delta);
  virtual TKZEntity* GetOwner() const { return owner; }
  // A forge item's minion amounts in the order of types 1, 2, 8 and 4;
  // false for every other multimedia.
  virtual bool GetForgeAmounts(float out[4]) const {
    (void)out;
    return false;
  }

  // Sends a position for the items of the list whose key is given (slot 1,
  // every trigger and condition) to the owner's image.
  static void PostItemPosition(uint32_t key, TMultimediaE* multimedia, float x, float y, float z);
  static void PostItemPositionFiltered(uint32_t key, TMultimediaE* multimedia, float x, float y, float z,
                                       int32_t triggerFilter, int32_t conditionFilter);
  // The same with the list named by its address.
  static void PostItemPosition(const TMultimediaR* list, TMultimediaE* multimedia, float x, float y, float z) {
    PostItemPosition(MultimediaListKey(list), multimedia, x, y, z);
  }

  // The continuous items of up to three lists (null: none) in one call.
  void DriveByTimeOf(const TMultimediaR* first, const TMultimediaR* second, const TMultimediaR* third) {
    if (first) DriveByTime(first);
    if (second) DriveByTime(second);
    if (third) DriveByTime(third);
  }
  // Whether the owner has an image that messages reach.
  bool OwnerHasImage() const;
  bool OwnerTakesMessages() const;
  int32_t SendToImage(int32_t code, const void* payload, int32_t size) const;
  // The start or stop payload of a record.
  static TMultimediaStartPayload PayloadOf(const TMultimediaLiveRecord& record, int32_t imageArgument);

  bool HasItems() const { return !mainRecords.empty() || !triggeredRecords.empty(); }
  // The main records of the list.
  int32_t CountItemsOf(const TMultimediaR* list) const;
  bool IsPlaying(const TMultimediaR* list) const;

  // --- Per-tick budget and presentation draws ---------------------------------
  // Image messages that all item kinds may send in one simulation tick; a
  // start is refused once the count is above it. The world clears the count
  // at the start of every tick. Simulation thread only.
  static constexpr int32_t kImageMessageBudget = 512;
  static int32_t imageMessagesThisTick;
  static void BeginTickBudget() { imageMessagesThisTick = 0; }
  static bool IsOverBudget() { return imageMessagesThisTick > kImageMessageBudget; }
  static void CountImageMessage() { ++imageMessagesThisTick; }
  // Multimedia is presentation: what a station sees decides which records
  // run, so its draws come from a generator of its own and never from the
  // simulation's.
  static uint32_t presentationRandomState;
  static float DrawPresentationUnit();
  // The skip-chance rule for a draw r in [0, 1): n = truncate(r x 100 +
  // 0.49999) must reach truncate(chance x 100); a chance of 0 always starts.
  static bool SkipChanceAllowsStart(float skipChance, float r);

  int64_t totalTime = 0;
  std::vector<TMultimediaLiveRecord> mainRecords;
  std::vector<TMultimediaLiveRecord> triggeredRecords;
  uint8_t active = 0;
  TKZEntity* owner = nullptr;  // not owned
  uint8_t keyPrefix = 0;       // 2 bits
  uint32_t keyCounter = 0;     // low 30 bits
  uint32_t lastKey = 0;
  int32_t firedCount = 0;    // records Fire started
  int32_t fireRequests = 0;  // calls of Fire and FireByConditionValue
  // What the owner handed last: the progress (position, duration) and the
  // posted position with the count of posts.
  int64_t lastProgressUs[2] = {0, 0};
  float lastPosition[3] = {0.0f, 0.0f, 0.0f};
  int32_t positionCount = 0;

 protected:
  uint32_t NextKey();
  TMultimediaLiveRecord MakeRecord(const TMultimediaR* list, TMultimediaItemR* item, int32_t persistent);
  // Resets a timed record so that it starts again from the beginning.
  static void ResetRecord(TMultimediaLiveRecord& record);
  void StopIn(std::vector<TMultimediaLiveRecord>& records, const TMultimediaR* list, int32_t force, bool* erased);
  static bool SkipSaysStart(const TMultimediaItemR* item);
};

// The multimedia component of a character: the item lists it plays for a
// source, each with the last progress it was handed, on top of the live
// records. With recordCalls set the running actions' calls are noted in the
// call log (off by default: a character calls it every tick).
class TCMultimediaE : public TMultimediaE {
  TE_CLASS_INFO(TCMultimediaE, TMultimediaE, 0x460752)

 public:
  static constexpr uint8_t kFlagBit0 = 0x1;
  static constexpr uint8_t kFlagBit1 = 0x2;

  struct Playing {
    const TMultimediaR* items = nullptr;
    TEObject* source = nullptr;  // not counted
    int64_t numerator = 0;       // the last progress handed to the items
    int64_t denominator = 0;
    int32_t condition = 0;
    int32_t progressCount = 0;  // how often a progress was handed
  };

  TCMultimediaE() { keyCounter = lastKey = 0x10000000; }

  // The records of one state condition, started while it holds.
  struct ConditionGroup {
    uint8_t changed = 1;
    uint8_t lastValue = 0;
    int16_t startedCount = 0;
    int32_t conditionId = 0;
    std::vector<TMultimediaLiveRecord> records;
  };
  // Which set a trigger id lies in: 2 a state condition, 1 a value
  // condition, 0 neither (dropped).
  static int32_t ConditionSetOf(int32_t id);
  // The owner's answer to a state or value condition; filled at start-up
  // by the owner kinds. False when it cannot answer.
  static bool (*stateConditionOf)(TKZEntity* owner, int32_t id, bool* value);
  static bool (*valueConditionOf)(TKZEntity* owner, int32_t id, float value, bool* result);
  // The bone of the name in the owner character's skeleton: -2 without a
  // skeleton, -1 when absent. Filled at start-up by the characters.
  static int32_t (*boneIndexOf)(TKZEntity* owner, const char* boneName);
  // -1 for a null name or without an owner (or its answer), else boneIndexOf's.
  int32_t GetBoneIndex(const char* boneName) override;

  int32_t ClassifyTriggered(const TMultimediaLiveRecord& record) override { return ConditionSetOf(record.triggerId); }
  void AddConditionRecord(const TMultimediaLiveRecord& record) override;
  void ClearConditionGroups() override;
  void StopConditionRecords(const TMultimediaR* list, int32_t force) override;
  void Deactivate() override;
  void Activate() override;
  bool TestCondition(int32_t condition, const TMultimediaLiveRecord& record) override {
    return TestValueCondition(condition, record) || TestStateCondition(condition);
  }
  virtual void RefreshConditions();
  virtual bool TestValueCondition(int32_t id, const TMultimediaLiveRecord& record);
  virtual bool TestStateCondition(int32_t id);

  void Start(const TMultimediaR* list, TKZEntity* owner, int32_t persistent) override;
  void Stop(const TMultimediaR* list, int32_t force) override;
  void StopAll() override;
  void AddTime(int64_t delta) override;
  void DriveByProgress(const TMultimediaR* list, int64_t position, int64_t duration, int32_t condition) override;
  // Advances the condition time and drives the groups and value records.
  void AdvanceTriggered(const TMultimediaR* list, int64_t delta) override;
  // Whether the list was started and not stopped (an empty one too).
  bool IsPlaying(const TMultimediaR* list) const { return FindPlaying(list) != nullptr; }
  const Playing* FindPlaying(const TMultimediaR* items) const;

  // The running actions' operations: start and stop a list, hand it the
  // animation's position over its length (its triggers), advance its timed
  // items.
  void StartMultimedia(TMultimediaR* list, TEObject* owner, int32_t argument);
  void StopMultimedia(TMultimediaR* list, int32_t argument) {
    Note("Stop");
    Stop(list, argument);
  }
  void UpdateAnimationTriggers(TMultimediaR* list, int64_t position, int64_t length, int32_t argument) {
    Note("Triggers");
    DriveByProgress(list, position, length, argument);
  }
  void DriveByTime(const TMultimediaR* list) override {
    Note("Timed");
    TMultimediaE::DriveByTime(list);
  }

  // An event raised on a list (13 an explosion, 40 an impact, 42 a gib):
  // kept in order with its place when one is given, for the playback to
  // answer. -1 for no list.
  struct Event {
    int32_t id = 0;
    const TMultimediaR* items = nullptr;
    uint8_t placed = 0;
    float at[3] = {0.0f, 0.0f, 0.0f};
  };
  // Fires the records on the event (of the list; every list for null):
  // triggered records first, then the groups' records; a running one
  // restarts. With a point, event 40 posts it for the list's items on 40.
  // -1 for no list.
  int32_t TriggerEvent(const TMultimediaR* items, int32_t eventId, const float* at);
  static constexpr size_t kKeptEvents = 32;
  std::vector<Event> events;

  int64_t conditionTime = 0;
  std::vector<ConditionGroup> groups;
  std::vector<Playing> playing;
  TKZEntity* owners[2] = {nullptr, nullptr};  // not counted
  uint8_t flagByte = 0;
  int64_t clock = 0;
  int64_t conditionsTestedAt = -1;  // the last conditional pass's now
  int32_t startCount = 0;  // lists started and stopped, for the callers' checks
  int32_t stopCount = 0;
  bool recordCalls = false;
  std::vector<std::string> calls;  // "Start", "Stop", "Triggers", "Timed", "Conditional"

 private:
  void Note(const char* call) {
    if (recordCalls) calls.push_back(call);
  }
  void DriveConditional(TMultimediaLiveRecord& record, bool value, ConditionGroup* group);
  void FireOnEvent(TMultimediaLiveRecord& record, const TMultimediaR* source, int32_t eventId);
};

// What sound items play through on the image side; the effects layer fills
// it at start-up (it plays sound events in a scene).
struct TMultimediaSoundPlayer {
  // The play handle, 0 when nothing played.
  int32_t (*play)(TKZSFXLink* link, TKZScene* scene, const TEVector3& at, bool loop, int32_t ownerId) = nullptr;
  void (*stop)(TKZScene* scene, int32_t handle) = nullptr;
  void (*move)(TKZScene* scene, int32_t handle, const TEVector3& at) = nullptr;
};
void SetMultimediaSoundPlayer(const TMultimediaSoundPlayer& player);
const TMultimediaSoundPlayer& GetMultimediaSoundPlayer();

// The image side of multimedia (main thread): one image record per started
// item, the position entries of the lists and the latest targets of items.
class TMultimediaI : public TEObject {
  TE_CLASS_INFO(TMultimediaI, TEObject, 0x46075a)

 public:
  static constexpr int32_t kPositionSlots = 5;
  static constexpr int32_t kPositionRecordSize = 40;

  struct PositionEntry {
    uint32_t key = 0;
    TMultimediaPositionRecord records[kPositionSlots];
  };

  TMultimediaI() = default;
  TMultimediaI(const TMultimediaI&) = delete;
  TMultimediaI& operator=(const TMultimediaI&) = delete;

  virtual void SetOwner(TKZImage* ownerImage, TKZScene* ownerScene, int32_t groupKey);
  virtual void AddRecord(const TMultimediaStartPayload& payload);
  virtual void StopRecord(const TMultimediaStartPayload& payload);
  virtual void StopAll();
  // Drives the image records once a frame; -1 changes nothing.
  virtual void Update(int64_t now);

  // Message 0x2019: the record goes into its list's entry (made with five
  // default records when missing); a slot outside 0 to 4 is ignored.
  void StorePosition(const TMultimediaPositionRecord& record);
  // Message 0x201A: clears the slot's valid byte when the entry exists.
  void ClearPosition(const TMultimediaPositionRecord& record);
  // Message 0x2073: the item's targets replace those it had.
  void StoreTargets(TMultimediaTargetRecord record);
  const PositionEntry* FindPositions(uint32_t key) const;
  const TMultimediaTargetRecord* FindTargets(const TMultimediaItemR* item) const;
  bool HasRunningEntries() const { return !records.empty(); }

  TKZImage* image = nullptr;  // not owned
  TKZScene* scene = nullptr;  // not owned
  std::vector<TMultimediaImageRecord> records;
  std::vector<PositionEntry> positions;
  std::map<const TMultimediaItemR*, TMultimediaTargetRecord> itemData;
  int32_t effectGroupKey = -1;
  // Where the owner image stands (it updates this before each Update).
  TEVector3 imagePosition = {0.0f, 0.0f, 0.0f};
  // The image side's own draws (repeat delays): the simulation's
  // presentation generator belongs to the other thread.
  uint32_t randomState = 4661;
};

// The multimedia objects an area skill action holds while it runs.
class TMediaOEList : public TEObjectList {
  TE_CLASS_INFO(TMediaOEList, TEObjectList, 0x46076b)
};

// Registers the player and the list above with the class registry.
void RegisterMultimediaClasses();
