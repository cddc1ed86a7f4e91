// What a formation does each tick: nine modules run in a fixed order and
// the first that takes control fixes the command (a kind naming the
// movement state, and a target transform and node). Along the way they pick
// the shape, keep the automatic charge target, raise contact and path
// events and watch for broken morale. Orders (move to, patrol, follow,
// follow and charge) come from level scripts; the resource gives the
// settings on activation. Not saved.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Object/EObject.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Grid/KZNodeManager.h"

class TFormationController;
class TFormationE;
class TFormationR;
class TKZLocalEntity;

// Command kinds.
constexpr int32_t kFormationCommandIdle = 0;
constexpr int32_t kFormationCommandHold = 1;
constexpr int32_t kFormationCommandTurnAndMove = 2;
constexpr int32_t kFormationCommandTurnAndCharge = 3;
constexpr int32_t kFormationCommandCharge = 4;
constexpr int32_t kFormationCommandTeleport = 6;
constexpr int32_t kFormationCommandChargeTeleport = 7;
constexpr int32_t kFormationCommandStandAndFight = 8;

// Order modes.
constexpr int32_t kFormationOrderNone = 0;
constexpr int32_t kFormationOrderPatrol = 1;
constexpr int32_t kFormationOrderMoveTo = 2;
constexpr int32_t kFormationOrderFollowAndCharge = 3;
constexpr int32_t kFormationOrderFollow = 4;

// The shape code of a shape (1 square, 2 circle, 3 wedge), and its turtle
// code; 0 for others.
int32_t FormationShapeCode(int32_t shape);
int32_t FormationTurtleCode(int32_t shape);

class TFormationControllerModule {
 public:
  explicit TFormationControllerModule(TFormationController* owner) : controller(owner) {}
  virtual ~TFormationControllerModule() = default;
  // True when the module took control this tick.
  virtual bool Run(int64_t now) = 0;

  TFormationController* controller;
};

class TFormationBrokenModule : public TFormationControllerModule {
 public:
  using TFormationControllerModule::TFormationControllerModule;
  static constexpr float kReformedFraction = 0.85f;
  bool Run(int64_t now) override;
  int64_t brokenTime = -1;
};

class TFormationFindEnemiesModule : public TFormationControllerModule {
 public:
  using TFormationControllerModule::TFormationControllerModule;
  static constexpr int64_t kScanInterval = 150000;
  bool Run(int64_t now) override;
  // The auto target kept or replaced by the best-scored reachable enemy.
  void FindBestTarget();
  // Contact: whether the group's alerts hold an enemy.
  void CheckContact();
  void SetContact(bool value);
  uint8_t contact = 0;
  int64_t lastScanTime = 0;
};

class TFormationStopAndFightModule : public TFormationControllerModule {
 public:
  using TFormationControllerModule::TFormationControllerModule;
  bool Run(int64_t now) override;
};

class TFormationTurtlingModule : public TFormationControllerModule {
 public:
  using TFormationControllerModule::TFormationControllerModule;
  bool Run(int64_t now) override;
};

class TFormationChargeModule : public TFormationControllerModule {
 public:
  using TFormationControllerModule::TFormationControllerModule;
  bool Run(int64_t now) override;
  void ChargeAt(TKZEntity* target);
};

class TFormationMoveToModule : public TFormationControllerModule {
 public:
  using TFormationControllerModule::TFormationControllerModule;
  bool Run(int64_t now) override;
};

class TFormationFollowModule : public TFormationControllerModule {
 public:
  using TFormationControllerModule::TFormationControllerModule;
  bool Run(int64_t now) override;
};

class TFormationPatrolModule : public TFormationControllerModule {
 public:
  using TFormationControllerModule::TFormationControllerModule;
  bool Run(int64_t now) override;
};

class TFormationIdleModule : public TFormationControllerModule {
 public:
  using TFormationControllerModule::TFormationControllerModule;
  bool Run(int64_t now) override;
};

class TFormationController : public TEObject {
  TE_CLASS_INFO(TFormationController, TEObject, 0x46BC32)

 public:
  static constexpr int32_t kModuleCount = 9;

  TFormationController();
  ~TFormationController() override;
  TFormationController(const TFormationController&) = delete;
  TFormationController& operator=(const TFormationController&) = delete;

  // The reset values; both entity references let go.
  void Reset();
  // Charge mode, shape, turtling mode, auto charge, follow distance and
  // charge range from the resource; the stop-and-fight proportion from the
  // formation's own value, clamped to 0..1.
  void Configure(const TFormationR* resource, float formationProportion);
  // The requested shape code from the shape, then the modules in order
  // until one takes control.
  void Tick(int64_t now);
  void SetOrderTarget(TKZEntity* entity) { orderTarget = entity; }
  void ClearOrder();
  // A missing transform gives the origin and the identity, a missing node
  // (-1, -1, -1).
  void SetCommand(const TKZTransform* transform, const TKZNode* node, int32_t kind);
  // The command at the entity's transform and node.
  void CommandAt(TKZEntity* target, int32_t kind);

  // Services of the modules.
  TKZEntity* GetOrderTarget() const { return orderTarget.As<TKZEntity>(); }
  TKZEntity* GetAutoTarget() const { return autoTarget.As<TKZEntity>(); }
  // The candidate can be walked to from the formation (ending within 0.5 m),
  // and with the safe area lies inside it.
  bool IsReachable(TKZEntity* candidate, bool withSafeArea);
  // Squared distance from the formation to the entity (three dimensions).
  float DistanceSquaredTo(TKZEntity* entity) const;
  TFormationControllerModule* GetModule(int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(modules.size()) ? modules[static_cast<size_t>(index)].get()
                                                                       : nullptr;
  }

  TFormationE* owner = nullptr;
  TKZTransform commandTransform = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  TKZNode commandNode = {-1, -1, -1};
  TERef autoTarget;
  int32_t commandKind = kFormationCommandIdle;
  int32_t orderMode = kFormationOrderNone;
  TERef orderTarget;
  int32_t chargeMode = 0;
  int32_t turtlingMode = 1;
  int32_t shape = 1;
  int32_t requestedShapeCode = 1;
  uint8_t autoCharge = 1;
  float followDistance = 8.0f;
  float chargeRange = 8.0f;
  float stopAndFightProportion = 0.5f;
  std::vector<std::unique_ptr<TFormationControllerModule>> modules;
};

// True for a living entity: a character that is not dead, or any other
// entity still active in a world.
bool FormationTargetAlive(TKZEntity* entity);
