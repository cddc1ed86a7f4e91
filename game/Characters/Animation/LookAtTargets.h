// The look-at deformation: every character decides by itself what to look
// at. It listens to the world's perceptions through a perceptor, scores them
// with its look-at configuration (each setting varied per character), keeps
// a target until it bores the character or a better one turns up, and points
// its bone chain at it with the base deformation's turning.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Characters/Animation/CharacterDeformation.h"
#include "game/Entity/Core/Perception.h"

class TGroupE;
class TLookAtConfiguration;
class TLookAtDeformation;

// Registration with the world's perception manager on behalf of one look-at
// deformation.
class TLookAtPerceptor : public TPerceptor {
  TE_CLASS_INFO(TLookAtPerceptor, TPerceptor, 0x464331)

 public:
  // The offer of a perception.
  void Perceive(TPerception* perception) override;
  // The perception went away: dropped as target and from the memory.
  void PerceptionWithdrawn(TPerception* perception) override;
  // The deformation's eye position.
  void GetListenerPosition(TEVector3* out) override;

  TPerceptionManager* manager = nullptr;   // not counted
  TLookAtDeformation* deformation = nullptr;  // not counted; cleared when it goes
};

// What the look-at choice asks of later subsystems; each answer is installed
// by the subsystem that has it. Without one, the default is stated beside it.
struct TLookAtServices {
  // The horizontal camera direction of the group when it is a player; false
  // for any other group. None: false.
  bool (*cameraDirection)(TGroupE* group, TEVector3* out) = nullptr;
  // Whether a custom object carries a damage dealer. None: false.
  bool (*carriesDamageDealer)(TKZEntity* object) = nullptr;
};
void SetLookAtServices(const TLookAtServices& services);

class TLookAtDeformation : public TDeformation {
  TE_CLASS_INFO(TLookAtDeformation, TDeformation, 0x46414f)

 public:
  // The individual settings, in the configuration's order.
  enum Setting : int32_t {
    kReaction = 0,
    kCool,
    kAttention,
    kConcentration,
    kMemory,
    kAwareness,
    kInconsistency,
    kSettingCount
  };
  struct Remembered {
    TERef perception;  // TPerception
    int64_t time = 0;
  };

  TLookAtDeformation() = default;
  ~TLookAtDeformation() override;

  // Keeps the configuration and draws the individual settings: each lies
  // between value / "Variation" and value × "Variation".
  void SetConfiguration(TLookAtConfiguration* lookAt);
  TLookAtConfiguration* GetLookAtConfiguration() const;

  // The base activation; registers a perceptor with the world's perception
  // manager and draws the first re-evaluation within one decision period.
  void Activate(TCharacterE* newCharacter) override;
  // The same with the given manager (none: no perceptor).
  void ActivateWith(TCharacterE* newCharacter, TPerceptionManager* perceptionManager);
  // Perceptor gone, memory emptied, target released, then the base's.
  void Deactivate() override;
  // Re-evaluation, time on target and pointing while active, then the
  // base update.
  void Update(const TCMixerUpdate& update, int64_t elapsed) override;

  // Whether the perception lies within the bone chain's reach widened by
  // the "Field of View" on every side.
  bool InView(TPerception* perception);
  // 0 for the character's own perception; else its significance changed by
  // the type, relation and script modifiers, the inconsistency draw and the
  // distance.
  float ScorePerception(TPerception* perception);
  // What a new target must beat: the current score (the individual Cool
  // without one) raised by the individual Attention.
  float GetThreshold() const;
  // The offer of a perception by the perception manager.
  void Offer(TPerception* perception);
  // A perception that went away.
  void OnPerceptionRemoved(TPerception* perception);
  void ChooseTarget(TPerception* target, float score);
  void Reevaluate(int64_t elapsed);
  bool GroupQuotaAllows();
  void SearchTarget();
  void Point();
  TPerception* GetLookTarget() const { return lookTarget.As<TPerception>(); }
  bool IsRemembered(const TPerception* perception) const;

  // The look-at deformation in the character's mixer, or null.
  static TLookAtDeformation* FindOn(TCharacterE* character);

  TERef lookTarget;  // TPerception
  float lookScore = 0.0f;
  int64_t timeOnTarget = 0;
  int64_t currentTime = 0;
  int64_t decisionCountdown = 0;
  float decisionPeriod = 0.5f;
  int64_t searchCountdown = 0;
  uint8_t followingForced = 0;
  std::vector<Remembered> memory;
  TERef perceptor;  // TLookAtPerceptor
  float individual[kSettingCount] = {};

 private:
  void ReleasePerceptor();
};

// The modifier rule of the look-at scores: m >= 0 moves s towards 1 by the
// share m, m < 0 scales s by 1 + m.
float ApplyLookAtModifier(float score, float modifier);
// Seconds as microseconds, saturated at the ends of the 64-bit range (a
// value that is no number counts as the largest time).
int64_t SaturatedMicroseconds(double seconds);
