// Flags: the marker a player's guard task plants where its minions guard.
// Only the owning player sees it; the owner's status list shows it while it
// is fully opaque; it answers the owner's query with the guard interaction.
// While the guard is active with minions it wobbles on screen, drawn from
// the program-wide generator so the simulation's draws never move.
//
// Entities run on the simulation thread; the image on the render side.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "game/Items/Item.h"
#include "game/Items/ItemView.h"

class TFlagIR : public TItemR {
  TE_CLASS_INFO(TFlagIR, TItemR, 0x462048)

 public:
  // The item's; the hookup matrix is zero, or the rigid inverse of the
  // model's "hookup" frame (name compared without case) when it has one.
  HRESULT ResolveLinks() override;
  // The hookup matrix from the model (zero without model or frame).
  void ComputeHookup(const TREModelResource* model);
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return "Flag"; }
  int32_t GetDefaultSignificance() const override { return 0; }

  TEMatrix4x4 hookup{};
};

class TFlagII : public TItemI {
  TE_CLASS_INFO(TFlagII, TItemI, 0x462049)

 public:
  static constexpr float kWobble = 0.05f;

  // The item image's frame; then the world matrix from the pose, and while
  // the wobble is set, x and z moved by up to 0.05 m each.
  void UpdateFrame(const TKZImageFrameRecord& frame) override;
  // Drawn only for the local player when it owns the flag.
  void Render(void* argument) override;
  // The lower of the carrier's transparency and the flag's opacity; the
  // item's minimum-transparency rule outside multiplayer games.
  float GetOpacity() override;
  float GetFlagOpacity() const { return opacity; }

  float opacity = 1.0f;
  int32_t ownerId = -1;
  uint8_t wobble = 0;
};

class TFlagIV : public TItemV {
  TE_CLASS_INFO(TFlagIV, TItemV, 0x46204a)

 public:
  void CreateImage(TERef& out) override { CreateItemObject<TFlagII>(out); }
  // The item view's copy, always visible (for its owner), then opacity,
  // owner and wobble.
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  float opacity = 1.0f;
  int32_t ownerId = -1;
  uint8_t wobble = 0;
};

class TFlagIE : public TItemE {
  TE_CLASS_INFO(TFlagIE, TItemE, 0x462047)

 public:
  static constexpr int32_t kInteractionGuard = 2;
  static constexpr uint32_t kEntityFlagRegionChecked = 0x20000;

  TFlagIE();
  uint32_t GetResourceClassId() override { return TFlagIR::kClassId; }
  void CreateView(TERef& out) override { CreateItemObject<TFlagIV>(out); }
  // The entity's pause, the view queued; a Placed flag is also suspended.
  void Pause() override;
  // The item's; fully opaque (exactly 1.0), its status goes to its owner.
  void Update(int64_t time, int64_t elapsed) override;
  int32_t GetCenterLocation(TKZMoveDestination* out) override;
  // QueryFlagInteraction in mode 0.
  int32_t QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) override;
  // Refused (-1) by the lock-out test; in modes 1 and 2 when the asking
  // player's current flag is another; when the asker is not the owner;
  // without a task or with a finished one. Otherwise kind 2 with the task
  // settings; 0 when the task priority is not 0, else -1.
  int32_t QueryFlagInteraction(TLocalEntity* asking, int32_t mode, TItemInteraction* out);
  // The guard task's priority value; 0 (-1 without a task).
  int32_t GetTaskPriority(int32_t* out);

  float opacity = 1.0f;
  TERef owner;  // the owning player, or none
  TERef task;   // the guard task, or none
  uint8_t wobble = 0;
  int32_t statusReports = 0;
  // Where the carrier's bow bone holds the flag (applied before the bone).
  TEMatrix4x4 carryingOffset = IdentityMatrix();
};
