// The minimap's simulation side: a map's minimap descriptions (TMinimapR),
// one player's exploration of each (TMinimap, a 128 x 128 bit mask of 4 x 4 m
// cells over the 512 m ground plane), the form exploration is kept in between
// visits (TMinimapData), and the player's manager entity with its view.
//
// Simulation thread only, except TMinimapManagerV::ApplyToImage (main thread,
// through the entity model's view refresh).
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZView.h"
#include "render/Resources/REResourceLink.h"

class TKZImage;
class TKZMap;
class TKZWorld;
class TMinimapManagerE;
class TMinimapRList;

constexpr int32_t kMinimapCells = 128;           // cells per side
constexpr int32_t kMinimapMaskBytes = 2048;      // 128 x 128 bits
constexpr int32_t kMinimapCounterLimit = 1000000;  // the change counter runs 0..999,999
constexpr const char* kAutomaticMinimapName = "__AUTOMAP__";

struct TMinimapCell {
  int32_t x = 0;
  int32_t z = 0;
  bool operator==(const TMinimapCell& other) const { return x == other.x && z == other.z; }
};

// The 128 x 128 explored bits: cell (X, Z) is bit (X + 128 Z) mod 8 of byte
// (X + 128 Z) / 8.
struct TMinimapMask {
  uint8_t bytes[kMinimapMaskBytes] = {};
  bool IsExplored(int32_t x, int32_t z) const;
  // False for a cell outside 0..127 or one already set.
  bool Explore(int32_t x, int32_t z);
  int32_t CountExplored() const;
};

// Writes the mask as a length-carrying block; a reader refuses a block of
// another length (the mask is then left unexplored, with one warning) and
// answers false for it.
bool SerializeMinimapMask(TEStorageStream* stream, TMinimapMask& mask, int32_t id, const char* owner);

// One minimap of a map, edited with the map. 100 name, 101 texture link,
// 102 offset, 103 size, 105 default (104 is not used).
class TMinimapR : public TEObject {
  TE_CLASS_INFO(TMinimapR, TEObject, 0x46BC05)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // "Name", "Map Texture", "Map Offset", "Map Size", "Default".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Clears the default of every minimap of the owner list, then stores the
  // value (0 or 1) here: at most one minimap of a map is the default.
  void SetDefault(bool value);

  TMinimapRList* ownerList = nullptr;  // not counted; set by the list
  TKZMap* ownerMap = nullptr;          // not counted; set while the map holds its links
  TEString name;
  TRETextureLink mapTexture;
  int32_t mapOffset[2] = {0, 0};
  int32_t mapSize[2] = {0, 0};
  uint8_t isDefault = 0;
};

// The map's minimap descriptions. Activation with the map points each item at
// the map and attaches its texture link; deactivation detaches them.
class TMinimapRList : public TEObjectList {
  TE_CLASS_INFO(TMinimapRList, TEObjectList, 0x46bc06)

 public:
  void SerializeItems(TEStorageStream* stream) override;
  void ActivateResources(TKZMap* map, TKZWorld* world);
  void DeactivateResources();
  bool IsActive() const { return map_ != nullptr; }
  int32_t GetActivationCount() const { return activations_; }
  TMinimapR* GetMinimap(int32_t index) const;
  // First item of the name (any case), or null.
  TMinimapR* FindByName(const char* name) const;
  // Items take this list as their owner (after reading, adding by hand).
  void AdoptItems();

 private:
  TKZMap* map_ = nullptr;      // not counted
  TKZWorld* world_ = nullptr;  // not counted
  int32_t activations_ = 0;
};

// The exploration record of one minimap between visits: 100 name, 101 mask,
// 102 and 103 the map's two campaign keys, 104 current.
class TMinimapData : public TEObject {
  TE_CLASS_INFO(TMinimapData, TEObject, 0x46bc08)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  int32_t domain = 0;  // map key 1
  int32_t map = 0;     // map key 2
  TEString name;
  TMinimapMask mask;
  uint8_t current = 0;
};

class TMinimapDataList : public TEObjectList {
  TE_CLASS_INFO(TMinimapDataList, TEObjectList, 0x46bc09)
};

// One player's exploration of one minimap: 100 name, 101 mask.
class TMinimap : public TEObject {
  TE_CLASS_INFO(TMinimap, TEObject, 0x46BC03)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // Marks the disc's cells explored (midpoint circle, eight stretched
  // segments per step); each newly set cell joins the new-cell list.
  void RevealCircle(float x, float z, float radius);
  // The map keys, name, mask and whether the owner shows this one now.
  void CopyToData(TMinimapData* data, int32_t domain, int32_t map) const;
  void ForgetDescription();

  TMinimapManagerE* owner = nullptr;  // not counted
  TEString name;
  TMinimapR* description = nullptr;   // the map's; not counted
  TRETextureLink* mapTexture = nullptr;  // the description's; not counted
  TMinimapMask mask;
  std::vector<TMinimapCell> newCells;  // not saved
};

class TMinimapList : public TEObjectList {
  TE_CLASS_INFO(TMinimapList, TEObjectList, 0x46BC04)

 public:
  // Only minimaps are read back.
  void SerializeItems(TEStorageStream* stream) override;
  TMinimap* GetMinimap(int32_t index) const;
  // First item of the name (any case), -1 when none.
  int32_t FindByName(const char* name) const;
};

// The player's minimap manager, embedded in the player entity. Saved: the
// entity's fields, then the list under 100.
class TMinimapManagerE : public TKZEntity {
  TE_CLASS_INFO(TMinimapManagerE, TKZEntity, 0x46BBF0)

 public:
  TMinimapManagerE();
  ~TMinimapManagerE() override;

  void SerializeFields(TEStorageStream* stream) override;
  void CreateView(TERef& out) override;
  uint32_t GetPresenceFlags() override { return kPresenceView; }
  // Copies the player's selected quest, queues the view, runs again next
  // tick.
  void Update(int64_t time, int64_t elapsed) override;

  // Appends one minimap per data item, with its name and mask.
  void RestoreMinimaps(const TEObjectList& data);
  // Rebuilds the list against the map's descriptions (masks kept by name,
  // any case), or the one automatic minimap for a map without any.
  void BindToMap(int32_t playerIndex, TKZWorld* world, const TMinimapRList* descriptions,
                 bool unrestrictedView = false);
  void ReleaseMinimaps();
  // The first minimap of the name (any case) becomes current; false, nothing
  // changed, when none has it.
  bool SelectMinimap(const char* name);
  void ClearSelection();
  // Explores around the position on the current minimap; the view is queued
  // in every case.
  void RevealAround(float x, float z, float radius);
  // Each minimap as data with the map's keys; data of the same keys and name
  // (any case) already in the list is replaced.
  void WriteData(TEObjectList* out, int32_t domain, int32_t map) const;

  TMinimap* GetCurrent() const { return minimaps.GetMinimap(currentIndex); }
  void BumpCounter() { changeCounter = (changeCounter + 1) % kMinimapCounterLimit; }
  void QueueView() { QueueEntityView(); }

  int32_t playerIndex = -1;
  TKZWorld* world = nullptr;  // not counted
  TMinimapList minimaps;
  int32_t currentIndex = -1;
  int32_t changeCounter = 0;
  int32_t selectedQuest = 0;
  uint8_t automatic = 0;
  TKZEntity* ownerPlayer = nullptr;  // the player embedding it; not counted
  // The player's selected quest, asked at each update (set by the player).
  int32_t (*selectedQuestSource)(const TMinimapManagerE* manager) = nullptr;
};

// What crosses from the manager to its image at each view refresh.
struct TMinimapSnapshot {
  int32_t playerIndex = -1;
  int32_t currentIndex = -1;
  int32_t changeCounter = 0;
  int32_t selectedQuest = 0;
  uint8_t automatic = 0;
  int32_t mapOffset[2] = {0, 0};
  int32_t mapSize[2] = {0, 0};
  TMinimapMask mask;
  uint8_t maskCopied = 0;
  std::vector<TMinimapCell> newCells;
};

// The minimap image's side of the view refresh (the image lives with the
// in-game windows). mapTexture is the linked texture resource's first
// texture, or null.
class IMinimapImage {
 public:
  virtual ~IMinimapImage() = default;
  virtual void TakeMinimapSnapshot(const TMinimapSnapshot& snapshot, TEObject* mapTexture) = 0;
};

class TMinimapManagerV : public TKZView {
  TE_CLASS_INFO(TMinimapManagerV, TKZView, 0x46BBF2)

 public:
  static constexpr uint32_t kImageClassId = 0x46BBF1;  // TMinimapManagerI

  // A TMinimapManagerI through the class registry.
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  TMinimapSnapshot snapshot;
  TERef mapTextureResource;  // the current minimap's linked texture resource
};

// --- The level-script commands' operations ----------------------------------
// Who the commands act on: the world's player manager by player index and by
// player entity name. Filled at start-up by the player entity's classes.
struct TMinimapHooks {
  TMinimapManagerE* (*playerManager)(TKZWorld* world, int32_t playerIndex) = nullptr;
  TMinimapManagerE* (*namedPlayerManager)(TKZWorld* world, const char* playerName) = nullptr;
  // The position of a local entity of the name; false when none.
  bool (*entityPosition)(TKZWorld* world, const char* entityName, float* x, float* z) = nullptr;
};
void SetMinimapHooks(const TMinimapHooks& hooks);
const TMinimapHooks& GetMinimapHooks();

// "ChangeMinimap": empty or missing name clears, else selects (an unknown
// name keeps the selection). "RemoveMinimap": clears. Both on player 0.
void ScriptChangeMinimap(TKZWorld* world, const char* name);
void ScriptRemoveMinimap(TKZWorld* world);
// "RevealMinimapAround": when both the entity and the player exist.
void ScriptRevealMinimapAround(TKZWorld* world, const char* entityName, const char* playerName, float radius);

void RegisterMinimapClasses();
