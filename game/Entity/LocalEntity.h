// The game's local entity: the base of every placed, simulated game thing
// (characters, items, objects, blocks, projectiles). It adds to the engine's
// local entity an enabled state, a timed fade-out followed by removal, the
// player-visibility test mode, the visibility range, the component queries
// (interaction, status bar, life tracker) and the hooks its subclasses fill;
// plus its resource base and the game component bases.
//
// Everything here runs on the simulation thread.
#pragma once
#include <cstdint>

#include "kz/Entity/KZEntityComponent.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZLocalEntity.h"

class TLifeTrackerE;
class TLocalEntity;
class TPerceptionSet;

// The resource of a game local entity, so far the values the entity reads.
class TLocalEntityResource : public TKZLocalEntityResource {
  TE_CLASS_INFO(TLocalEntityResource, TKZLocalEntityResource, 0x463035)

 public:
  TLocalEntityResource() = default;

  int32_t playerVisibility = 1;          // "Player Visibility Test Participation": 1 derive, 2, 3
  int32_t significance = 0;              // "Significance"
  uint8_t alwaysShowIcon = 0;            // "Always show icon"
  uint8_t blockMassiveProjectiles = 0;   // "Block Massive Projectiles"
};

// What the entity hands to a player's status list.
struct StatusBarRecord {
  int32_t entityId = -1;
  int32_t zero = 0;
  int32_t style = 0;
  int32_t minusOne = -1;
  int32_t value = 0;
  int32_t settingsWord[2] = {};
  float lifeFraction = 0.0f;
  TEVector3 barOffset = {0.0f, 0.0f, 0.0f};
};

// A component with its interaction record; release drops both.
struct InteractionMatch {
  TERef component;
  void* record = nullptr;
  void Release() {
    component.ReleaseRef();
    record = nullptr;
  }
};

// Game components: the ones the game entity asks in chain order.
class TLocalEntityComponentE : public TKZLocalEntityComponentE {
  TE_CLASS_INFO(TLocalEntityComponentE, TKZLocalEntityComponentE, 0x4600F2)

 public:
  TLocalEntityComponentE() = default;

  // 0 or more when the component offers an interaction for the query; -1 here.
  virtual int32_t QueryInteraction(TEObject* query, InteractionMatch* out);
  // Non-zero when the component decides the status bar; 0 here.
  virtual int32_t GetStatusBarInfo(StatusBarRecord* record, TEObject* player);
};

class TLocalEntityComponentR : public TKZLocalEntityComponentR {
  TE_CLASS_INFO(TLocalEntityComponentR, TKZLocalEntityComponentR, 0x4600F3)

 public:
  TLocalEntityComponentR() = default;

  // Whether the component may sit in the given component list; true here.
  virtual bool AcceptsComponentList(TEObject* list);
};

// The component that carries an entity's life tracker.
class TLifeTrackerCE : public TLocalEntityComponentE {
  TE_CLASS_INFO(TLifeTrackerCE, TLocalEntityComponentE, 0x4600F0)

 public:
  TLifeTrackerCE();
  ~TLifeTrackerCE() override;

  TLifeTrackerE* tracker = nullptr;  // owned
};

// The ground reference of SignedAngleToPoint.
struct AngleReference {
  TEVector3 origin = {0.0f, 0.0f, 0.0f};
  float directionX = 0.0f;
  float directionZ = 1.0f;
  TEVector3 sideNormal = {1.0f, 0.0f, 0.0f};
};

struct SinglePointList {
  int32_t count = 0;
  TEVector3 point = {0.0f, 0.0f, 0.0f};
};

class TLocalEntity : public TKZLocalEntity {
  TE_CLASS_INFO(TLocalEntity, TKZLocalEntity, 0x463033)

 public:
  // Messages the entity answers.
  static constexpr int32_t kMessageEnable = 0x7000B;
  static constexpr int32_t kMessageDisable = 0x7000C;
  static constexpr int32_t kMessageLifeCheck = 0x70012;
  static constexpr int32_t kMessageNoLifeTracker = 0x7000E;
  static constexpr int32_t kMessageSetDisplayBit = 0x7009E;
  static constexpr int32_t kMessageClearDisplayBit = 0x7009F;
  // Image command of the fade-out: {delay, duration} in microseconds.
  static constexpr int32_t kImageFadeOut = 8252;
  static constexpr int32_t kVisibilityRangeUnset = 127;

  TLocalEntity() = default;

  uint32_t GetResourceClassId() override { return kAnyResourceClass; }
  // The local entity's fields, then 26 the player visibility override and
  // 27 the visibility range.
  void SerializeFields(TEStorageStream* stream) override;
  void Notify(TENotifyMessage* message) override;
  void Update(int64_t time, int64_t elapsed) override;
  void MarkInitialised() override;
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // A TLocalView.
  void CreateView(TERef& out) override;
  int32_t GetSizeClass() override;

  // Runs the enabled / disabled hook when the state changes.
  void SetEnabled(bool enabled);
  // Fade start = now + delay, removal = fade start + duration; posts the
  // fade-out to the image and queues the view.
  void StartFadeOut(float delaySeconds, float durationSeconds);
  // Stores the range (127 = unset) and queues the view.
  void SetVisibilityRange(int32_t value);
  // The entity's own perception, posted once when its significance is above
  // 0, and its withdrawal; a custom perception set by game code (kind 0
  // withdraws the held one). They go to the world's perception set.
  void PostEntityPerception();
  void WithdrawEntityPerception();
  void SetCustomPerception(int32_t kind, float durationSeconds, float radius, const TEVector3& offset);
  bool IsDead();
  bool HasLifeLeft();

  // --- Game operations (the subclasses replace the hooks) ---
  virtual TLifeTrackerE* GetLifeTracker();
  virtual TLifeTrackerE* GetOwnLifeTracker();
  virtual int32_t QueryComponentInteraction(TEObject* query, InteractionMatch* out);
  virtual int32_t GetStatusBarInfo(StatusBarRecord* record, TEObject* player);
  virtual bool ShowsStatusBar() { return true; }
  virtual int32_t GetPlayerVisibilityMode();
  virtual void OnEnabled() { enabled = 1; }
  virtual void OnDisabled() { enabled = 0; }
  virtual int32_t GetSignificance(int32_t* out);
  virtual bool CanJump() { return false; }
  virtual bool CanLongJump() { return false; }
  virtual bool CanMoveOnWalls() { return false; }
  virtual TEObject* GetOwningPlayer() { return nullptr; }
  virtual TEObject* GetHostilityTracker() { return nullptr; }
  virtual TEObject* GetMultimedia() { return nullptr; }
  virtual TEObject* GetAttachTrackerParent() { return nullptr; }
  virtual TEObject* GetAttachTrackerChild() { return nullptr; }
  virtual bool IsEntityActive() { return IsActive(); }
  // The perception set of the entity's world.
  virtual TPerceptionSet* GetPerceptionSet();

  TLocalEntityResource* GetLocalResource() const;

  // --- Data (declared order) ---
  int32_t playerVisibilityOverride = 0;  // saved field 26
  int64_t fadeStartTime = -1;
  int64_t removalTime = -1;              // at or below 0: none
  int32_t visibilityRange = kVisibilityRangeUnset;  // saved field 27
  TERef entityPerception;  // TEntityPerception
  TERef customPerception;  // TCustomPerception
  uint8_t enabled = 1;
  int32_t snapState = 0;
};

// The signed ground angle from the reference direction to the point,
// negative on the side normal's negative side.
float SignedAngleToPoint(const AngleReference& reference, const TEVector3& point);
// False when the list already holds its one point.
bool AppendSinglePoint(SinglePointList* list, const TEVector3& point);

void RegisterLocalEntityClasses();  // local entities and world objects
void RegisterComponentClasses();  // the game components
