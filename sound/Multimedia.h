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

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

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
  // The link an image plays for the surface index a start carried.
  virtual TKZSFXLink* GetPlayLink(int32_t surfaceIndex);

  // Whether a repeating sound played at lastPlayUs is due again at nowUs
  // after repeatSeconds. Full 64-bit times: a comparison of their low 32
  // bits would stall the repeats for a while every 71.6 minutes.
  static bool RepeatIsDue(int64_t lastPlayUs, float repeatSeconds, int64_t nowUs);

  uint8_t enabled = 1;
  TKZSFXLink sound;
  uint8_t loopSample = 0;
};

class TMultimediaFaceExpressionItem : public TMultimediaItemR {
  TE_CLASS_INFO(TMultimediaFaceExpressionItem, TMultimediaItemR, 0x46075b)
};
class TMultimediaFXItem : public TMultimediaItemR {
  TE_CLASS_INFO(TMultimediaFXItem, TMultimediaItemR, 0x460756)
};
class TMultimediaParticlePhysicsExplosionItem : public TMultimediaItemR {
  TE_CLASS_INFO(TMultimediaParticlePhysicsExplosionItem, TMultimediaItemR, 0x46083b)
};
class TMultimediaFXItemScaled : public TMultimediaFXItem {
  TE_CLASS_INFO(TMultimediaFXItemScaled, TMultimediaFXItem, 0x46076e)
};
class TMultimediaShakeItem : public TMultimediaItemR {
  TE_CLASS_INFO(TMultimediaShakeItem, TMultimediaItemR, 0x46075e)
};
class TMultimediaEnvironmentItem : public TMultimediaItemR {
  TE_CLASS_INFO(TMultimediaEnvironmentItem, TMultimediaItemR, 0x460773)

 public:
  // Environment fades run in seconds from the start.
  TMultimediaEnvironmentItem() { timingMode = kTimingTimed; }
};
class TMultimediaBeamItem : public TMultimediaItemR {
  TE_CLASS_INFO(TMultimediaBeamItem, TMultimediaItemR, 0x460774)
};
class TMultimediaTrailItem : public TMultimediaItemR {
  TE_CLASS_INFO(TMultimediaTrailItem, TMultimediaItemR, 0x460779)
};
class TMultimediaRumbleItem : public TMultimediaItemR {
  TE_CLASS_INFO(TMultimediaRumbleItem, TMultimediaItemR, 0x46077a)
};
class TMultimediaDeformationItem : public TMultimediaItemR {
  TE_CLASS_INFO(TMultimediaDeformationItem, TMultimediaItemR, 0x46077b)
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
  // The condition link of the surface; null outside 0 to 18.
  TKZSFXLink* GetPlayLink(int32_t surfaceIndex) override;

  TKZSFXLink conditions[kConditionLinks];
  // The surface found at the last start, for owners that report none. The
  // index a start found travels with its record, so characters of one kind
  // on different ground keep their own sounds.
  int32_t surfaceIndex = 0;
};

// The surface type of an entity material kind (1-7), 0 for any other.
int32_t SurfaceTypeOfMaterial(int32_t materialKind);

// The live multimedia object of an entity: its items (sounds and effects
// that play on events), each with a repeat timer and an active bit. What the
// entity model asks of it so far: resetting the items when the entity loses
// its view.
class TMultimediaE : public TEObject {
  TE_CLASS_INFO(TMultimediaE, TEObject, 0x460751)

 public:
  struct Item {
    int64_t repeatTimer = -1;
    float repeatSeconds = -1.0f;
    uint8_t active = 0;
  };

  // One record per item of an added resource. The playback behind a record
  // is not part of this build yet: a record counts how often it ran.
  struct ItemRecord {
    const TMultimediaR* resource = nullptr;  // not counted
    int32_t index = 0;                       // the item's place in the resource
    int32_t key = 0;                         // issued by the object, from 1
    int64_t addedAt = 0;                     // the object's clock when added
    int32_t updates = 0;                     // UpdateItems and UpdateProgressItems runs
  };

  TMultimediaE() = default;

  // What an entity's update reads first: the clock and the item lists (the
  // owner's per-tick pass touches little else).
  int64_t itemClock = 0;
  std::vector<ItemRecord> itemLists[2];  // continuous, fired

  // Every item's repeat timers back to -1, active bits cleared.
  void ResetItems();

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

  std::vector<Item> items;
  uint8_t active = 0;

  // --- The item lists of an entity's multimedia resources ---------------------
  // Image command that tells the owner's image its items are gone.
  static constexpr int32_t kImageCommandStopAll = 8220;

  // The resource's items join the continuous list (restarted when already
  // there), the owner is kept and scheduled; -1 without a resource.
  int32_t AddItems(const TMultimediaR* resource, TKZEntity* owner, int32_t flag);
  // The resource's items leave both lists (no item is persistent yet, so
  // force changes nothing); -1 without a resource.
  int32_t RemoveItems(const TMultimediaR* resource, int32_t force);
  // Fires each of the resource's items once, unless its skip chance says
  // skip; the count fired.
  int32_t FireItems(const TMultimediaR* resource);
  // Fires the items whose trigger value is the value or 0 (items carry no
  // trigger value yet: 0, so every item) by their skip chance; the count
  // fired.
  int32_t FireMatchingItems(const TMultimediaR* resource, int32_t value, int32_t zero);
  // Runs the continuous items of the resource.
  void UpdateItems(const TMultimediaR* resource);
  // Runs the continuous items of each resource given (null: none) in one
  // pass over the list; the resources are distinct. Inline: an entity's
  // update calls it every tick.
  void UpdateItemsOf(const TMultimediaR* first, const TMultimediaR* second, const TMultimediaR* third) {
    for (ItemRecord& record : itemLists[0]) {
      const TMultimediaR* resource = record.resource;
      if (resource && (resource == first || resource == second || resource == third)) ++record.updates;
    }
  }
  // Runs the resource's items bound to a progress (milliseconds of a total).
  void UpdateProgressItems(const TMultimediaR* resource, int64_t elapsedMs, int64_t totalMs, int32_t zero);
  // Tells the resource's items how far through their time they are
  // (microseconds of a total); kept for the playback.
  void SetItemsProgress(const TMultimediaR* resource, int64_t elapsedUs, int64_t totalUs, int32_t zero);
  // The world position the resource's items play at, for the owner's image.
  void PostItemPosition(const TMultimediaR* resource, TEObject* multimedia, float x, float y, float z);
  // The object's clock moves on by the elapsed microseconds.
  void Advance(int64_t elapsed) { itemClock += elapsed; }
  // Every item goes; the owner's image is told when there were any.
  void Clear();
  // At least one record in either list.
  bool HasItems() const { return !itemLists[0].empty() || !itemLists[1].empty(); }
  // The records of the resource in the continuous list.
  int32_t CountItemsOf(const TMultimediaR* resource) const;

  TKZEntity* itemOwner = nullptr;  // not counted
  int32_t runningItems = 0;
  int32_t lastKey = 0;
  int32_t firedCount = 0;
  int32_t progressCount = 0;
  int64_t lastProgress[2] = {0, 0};  // elapsed and total ms handed last
  int64_t lastProgressUs[2] = {0, 0};  // elapsed and total microseconds handed last
  float lastPosition[3] = {0.0f, 0.0f, 0.0f};  // the position posted last
  int32_t positionCount = 0;
};

// The multimedia component of a character: the item lists it plays for a
// source, each with the last progress it was handed, and its own clock. The
// playback behind it (sounds, effects, marks) is not part of this build yet;
// the component keeps which lists play and how far. With recordCalls set the
// running actions' calls are noted in the call log (off by default: a
// character calls it every tick).
class TCMultimediaE : public TMultimediaE {
  TE_CLASS_INFO(TCMultimediaE, TMultimediaE, 0x460752)

 public:
  static constexpr uint8_t kFlagBit0 = 0x1;
  static constexpr uint8_t kFlagBit1 = 0x2;

  struct Playing {
    const TMultimediaR* items = nullptr;
    TEObject* source = nullptr;  // not counted
    int64_t numerator = 0;      // the last progress handed to the items
    int64_t denominator = 0;
    int32_t condition = 0;
    int32_t progressCount = 0;  // how often a progress was handed
  };

  TCMultimediaE() = default;

  // The list plays for the source (a list already playing keeps its entry);
  // -1 for no list.
  int32_t StartItems(const TMultimediaR* items, TEObject* source, int32_t options);
  // The list stops; -1 for no list or one that does not play.
  int32_t StopItems(const TMultimediaR* items, int32_t options);
  void StopAll() { playing.clear(); }
  void AdvanceClock(int64_t elapsed) { clock += elapsed; }
  // The playing list's progress (time over duration) with a condition id;
  // -1 when the list does not play.
  int32_t SetProgress(const TMultimediaR* items, int64_t numerator, int64_t denominator, int32_t condition);
  const Playing* FindPlaying(const TMultimediaR* items) const;
  bool IsPlaying(const TMultimediaR* items) const { return FindPlaying(items) != nullptr; }

  // The running actions' operations: start and stop a list, hand it the
  // animation's position over its length (its triggers), advance its timed
  // items.
  void StartMultimedia(TMultimediaR* list, TEObject* owner, int32_t argument) {
    Note("Start");
    StartItems(list, owner, argument);
  }
  void StopMultimedia(TMultimediaR* list, int32_t argument) {
    Note("Stop");
    StopItems(list, argument);
  }
  void UpdateAnimationTriggers(TMultimediaR* list, int64_t position, int64_t length, int32_t argument) {
    Note("Triggers");
    SetProgress(list, position, length, argument);
  }
  void UpdateTimedItems(TMultimediaR* list) {
    (void)list;
    Note("Timed");
  }
  // The list's items that wait for a condition, tested at now.
  void UpdateConditionalItems(TMultimediaR* list, int64_t now) {
    (void)list;
    conditionsTestedAt = now;
    Note("Conditional");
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
  int32_t TriggerEvent(const TMultimediaR* items, int32_t eventId, const float* at) {
    if (!items) return -1;
    Event event;
    event.id = eventId;
    event.items = items;
    if (at) {
      event.placed = 1;
      for (int32_t i = 0; i < 3; ++i) event.at[i] = at[i];
    }
    // The last events only: nothing drains the record until the playback
    // arrives.
    if (events.size() >= kKeptEvents) events.erase(events.begin());
    events.push_back(event);
    return 0;
  }
  static constexpr size_t kKeptEvents = 32;
  std::vector<Event> events;

  std::vector<Playing> playing;
  TEObject* owners[2] = {nullptr, nullptr};  // not counted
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
};

// The image's multimedia player. Made empty (no items, no arrays, no scene,
// index -1); entering a scene stores the image, the scene and the index.
class TMultimediaI : public TEObject {
  TE_CLASS_INFO(TMultimediaI, TEObject, 0x46075a)

 public:
  static constexpr int32_t kItemSlots = 5;
  static constexpr int32_t kItemRecordSize = 40;
  static constexpr int32_t kArrayRecordSize = 16;

  struct ItemEntry {
    uint8_t records[kItemSlots][kItemRecordSize] = {};
    uint8_t active[kItemSlots] = {};
  };
  struct ArrayRecord {
    int32_t words[4] = {};
  };

  void EnterScene(void* image, TKZScene* scene, int32_t index);
  void Start(const void* startRecord);
  void Stop(const void* stopRecord);
  // Stops everything and leaves the scene.
  void StopAll();
  void Advance(const int32_t frameTimes[2]);
  // The item record goes into the key's entry (created when missing), slot
  // marked active; the slot lies in 0..4.
  void SetItem(int32_t key, int32_t slot, const void* record);
  // Marks the slot inactive when the key has an entry.
  void ClearItem(int32_t key, int32_t slot);
  // Replaces the array under the key.
  void SetArray(int32_t key, const ArrayRecord* records, int32_t count);
  bool HasRunningEntries() const { return running > 0; }

  std::map<int32_t, ItemEntry> items;
  std::map<int32_t, std::vector<ArrayRecord>> arrays;
  void* image = nullptr;  // not owned
  TKZScene* scene = nullptr;
  int32_t sceneIndex = -1;
  int32_t running = 0;
  std::vector<std::string> calls;  // "EnterScene", "Start", "Stop", "StopAll", "Advance"
};

// The multimedia objects an area skill action holds while it runs.
class TMediaOEList : public TEObjectList {
  TE_CLASS_INFO(TMediaOEList, TEObjectList, 0x46076b)
};

// Registers the player and the list above with the class registry.
void RegisterMultimediaClasses();
