// Perceptions: how entities notice one another. A posted perception reaches
// every listener within its radius at once, stays active (following its
// source) until its source goes or its time runs out, and then every
// listener is told it was withdrawn. Each answers an intensity between 0
// and 1 from its source's significance. Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"

class TKZEntity;
class TKZWorld;
class TLocalEntity;

// Intensity by significance or perception level 0-5.
float PerceptionIntensity(int32_t level);
// x + (1 - x) × T[level], x = T[significance]; a level of 0 gives 0.
float CombinePerceptionIntensity(int32_t significance, int32_t level);

class TPerception : public TEObject {
  TE_CLASS_INFO(TPerception, TEObject, 0x46C01A)

 public:
  TPerception() = default;
  ~TPerception() override { ReleaseSource(); }

  // From the source; infinite without one.
  virtual void UpdatePosition();
  // True without a source entity; else refreshes the position.
  virtual bool IsExpired(int64_t now);
  virtual void Refresh() { UpdatePosition(); }
  virtual void ReleaseSource() { source.ReleaseRef(); }
  virtual void GetIntensity(float* out) = 0;
  virtual TKZEntity* GetSourceEntity();

  float radius = 20.0f;
  int64_t postTime = 0;
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TERef source;
};

// A local entity's own presence.
class TEntityPerception : public TPerception {
  TE_CLASS_INFO(TEntityPerception, TPerception, 0x46C01C)

 public:
  TEntityPerception() = default;
  // The entity's perception point, else its world position.
  void UpdatePosition() override;
  void GetIntensity(float* out) override;
};

// A perception of a leveled event of an entity (a running action, an
// animation state or a spell): the source is the event's object, the entity
// the one behind it; its intensity combines the entity's significance with
// the level.
class TLeveledPerception : public TPerception {
 public:
  void GetIntensity(float* out) override;
  void ReleaseSource() override {
    TPerception::ReleaseSource();
    entity.ReleaseRef();
  }
  // The entity behind the source.
  TKZEntity* GetSourceEntity() override;

  int32_t level = 0;
  TERef entity;  // TKZEntity: the action's character, the state's entity, the spell's caster
};

class TActionPerception : public TLeveledPerception {
  TE_CLASS_INFO(TActionPerception, TPerception, 0x46C01D)

 public:
  TActionPerception() = default;
  // As the entity perception, for the action's character.
  void UpdatePosition() override;
};

class TStatePerception : public TLeveledPerception {
  TE_CLASS_INFO(TStatePerception, TPerception, 0x46C01F)

 public:
  TStatePerception() { radius = 30.0f; }
};

class TSpellPerception : public TLeveledPerception {
  TE_CLASS_INFO(TSpellPerception, TPerception, 0x46C023)

 public:
  static constexpr int32_t kCasterBone = 23;
  TSpellPerception() { radius = 30.0f; }
  // Bone 23 of the caster, else its world position.
  void UpdatePosition() override;
};

class TCustomPerception : public TPerception {
  TE_CLASS_INFO(TCustomPerception, TPerception, 0x46C01E)

 public:
  TCustomPerception() = default;
  void UpdatePosition() override;
  // Also expired once a non-negative duration has passed.
  bool IsExpired(int64_t now) override;
  void GetIntensity(float* out) override;

  int32_t kind = 0;
  TEVector3 offset = {0.0f, 0.0f, 0.0f};  // from the entity; the world point of a free one
  int64_t duration = -1;                  // microseconds; -1 unlimited
  // A perception of a point with no entity (a level script's look-at): it
  // stays without a source until its duration has passed.
  uint8_t freeStanding = 0;
};

// A custom perception's duration from seconds: -1 (unlimited) when
// negative, 0 for NaN, saturated at the largest count.
int64_t CustomPerceptionDuration(float seconds);

// Anything that notices perceptions: offered each perception that reaches
// it and told when one goes away.
class TPerceptor : public TEObject {
  TE_CLASS_INFO(TPerceptor, TEObject, 0x46C020)

 public:
  virtual void Perceive(TPerception* perception) = 0;
  virtual void PerceptionWithdrawn(TPerception* perception) = 0;
  virtual void GetListenerPosition(TEVector3* out) = 0;
};

// Counted perceptions of the map.
class TPerceptionList : public TEObjectList {
  TE_CLASS_INFO(TPerceptionList, TEObjectList, 0x46C01B)
};

// Counted perceptors (TPerceptor).
class TPerceptorList : public TEObjectList {
  TE_CLASS_INFO(TPerceptorList, TEObjectList, 0x46C021)
};

// The world's perceptions and perceptors. Local entities post here; the
// world updates it each tick and empties it when it deactivates.
class TPerceptionManager : public TEObject {
  TE_CLASS_INFO(TPerceptionManager, TEObject, 0x46C022)

 public:
  TPerceptionManager() = default;
  ~TPerceptionManager() override;

  // The manager of a world, registered by the game world; null when none.
  static TPerceptionManager* ForWorld(const TKZWorld* world);
  // Sets the back-pointer (not counted) and registers the manager as the
  // world's; null unregisters.
  void SetWorld(TKZWorld* world);
  TKZWorld* GetWorld() const { return world_; }

  // The world's time; `currentTime` without a world.
  int64_t Now() const;
  // Post time from the clock, source (counted), radius, position; offered
  // to the perceptors in reach and added to the list. Null for a null
  // perception.
  TPerception* Post(TPerception* perception, TEObject* sourceObject, float radius);
  void Deliver(TPerception* perception);
  // The postings of the events of an entity. An action perception (radius
  // 20) needs a level other than 0; a state perception (radius 30) a state
  // index 0-7 and a level; a spell perception (radius 30) a level. Each
  // answers the new perception, which the caller keeps with a reference of
  // its own, or null.
  TPerception* PostActionPerception(TEObject* action, TKZEntity* character, int32_t level);
  TPerception* PostStatePerception(TEObject* state, TKZEntity* entity, int32_t stateIndex, int32_t level);
  TPerception* PostSpellPerception(TEObject* spell, TKZEntity* caster, int32_t level);
  // A free custom perception of that kind at the point (no entity), posted
  // with the radius; the list holds it until its duration has passed.
  TCustomPerception* AddLookAtPerception(int32_t kind, float durationSeconds, float radius, const TEVector3& point);
  // Out of the list, every perceptor told, its source released.
  void Withdraw(TPerception* perception);
  // Tells every perceptor that the perception was withdrawn.
  void NotifyPerceptionWithdrawn(TPerception* perception);
  // Updates every perception with the tick; one that has ended leaves the
  // list (the rest keep their order) and every perceptor is told it was
  // withdrawn. Each is held while it is updated.
  void Update(int64_t tick);
  // The first index from `start` whose perception reaches the point; the
  // count when none.
  int32_t FindNextPerceptionInRange(int32_t start, const TEVector3& point) const;
  // Empties both lists (count and capacity 0).
  void Clear();

  void AddPerceptor(TPerceptor* perceptor) { perceptors.Add(perceptor); }
  void RemovePerceptor(TPerceptor* perceptor) { perceptors.Remove(perceptor); }

  int64_t currentTime = 0;  // the clock without a world
  TPerceptionList perceptions;
  TPerceptorList perceptors;

 private:
  TKZWorld* world_ = nullptr;  // not counted
};
