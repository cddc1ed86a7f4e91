// The web-cocooned behaviour: while a web holds the character, a cocoon
// object is spawned around it and plays its wrap, hold and release states in
// step with the web's hold time, and the character keeps a looping state
// animation. The cocoon goes when the character is free. A living character
// cannot be talked out of it.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/ObjectLinks.h"

class TCWebbedDE;
class TWebCocoonOE;

// 70 "Web Cocoon Object", 71 "Web Cocoon Scale Modifier (>= 0.0)" (a write
// of 0 or less stores 0).
class TWebCocoonedBR : public TCBehaviorResource {
  TE_CLASS_INFO(TWebCocoonedBR, TCBehaviorResource, 0x464161)

 public:
  TWebCocoonedBR() = default;
  TWebCocoonedBR(const TWebCocoonedBR&) = delete;
  TWebCocoonedBR& operator=(const TWebCocoonedBR&) = delete;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  bool SupportsStumbleInterrupt() override { return false; }
  int32_t GetCandidateKind() override { return kCandidateAlways; }
  const char* GetDisplayName() override { return "Web Cocooned"; }
  // The base's, then the link against the character resource's table.
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;

  TWebCocoonOLinkR cocoonObject;
  float scaleModifier = 1.0f;
};

class TWebCocoonedB : public TCBehavior {
  TE_CLASS_INFO(TWebCocoonedB, TCBehavior, 0x464162)

 public:
  static constexpr int32_t kPriority = 96;
  // cocoonState values.
  static constexpr int32_t kNone = -1;
  static constexpr int32_t kWrapping = 0;
  static constexpr int32_t kHolding = 1;
  static constexpr int32_t kReleasing = 2;
  static constexpr int32_t kEnded = 3;
  // The looping animation's situation flags.
  static constexpr int32_t kLoopAnimation = 0x20000000;
  // SpawnCocoon's failures besides the placement's.
  static constexpr int32_t kNoCocoonObject = -1;
  static constexpr int32_t kNoCocoonEntity = -2;

  TWebCocoonedB() = default;
  TWebCocoonedB(const TWebCocoonedB&) = delete;
  TWebCocoonedB& operator=(const TWebCocoonedB&) = delete;
  ~TWebCocoonedB() override;

  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  bool CanStart() override { return true; }
  bool AllowsStumbleInterrupt() override { return false; }
  // Alive and held by a web.
  bool IsApplicable() override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  // Only a dead character's: it ends the behaviour.
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  void SetCocoonState(int32_t state);
  // 0; -1 without a resolved cocoon object, -2 when it makes no entity, or
  // the placement's error (no cocoon is left then).
  int32_t SpawnCocoon();
  void RemoveCocoon();

  int32_t cocoonState = kNone;
  int32_t actionId = -1;
  TERef cocoon;  // TWebCocoonOE
  int64_t cocoonTimer = 0;

 private:
  const TWebCocoonedBR* Own() const;
  TWebCocoonOE* Cocoon() const;
  // The web effect holding the character, or null.
  TCWebbedDE* HoldingWeb() const;
  bool MustRelease() const;
  void StartLoop();
  void RestartLoopIfNone();
  void InterruptLoop();
  void EndCocoon();
};
