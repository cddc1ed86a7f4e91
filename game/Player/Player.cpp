#include "game/Player/Player.h"

#include <cmath>

#include "game/Behaviors/BehaviorPlayerServices.h"
#include "game/Characters/Animation/LookAtTargets.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Settings/Records/Statistics.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Entity/KZViewManager.h"
#include "kz/World/KZWorld.h"

TPlayerE::TPlayerE() {
  tower.owner = this;
  control.player = this;
  TECreateObject<TKZClientControlObject>(clientControl);
  if (auto* object = clientControl.As<TKZClientControlObject>()) object->playerControl = &control;
}

TPlayerE::~TPlayerE() {
  if (auto* object = clientControl.As<TKZClientControlObject>()) object->playerControl = nullptr;
}

void TPlayerE::Activate(TKZWorld* world) {
  TGroupE::Activate(world);
  if (!world) return;
  control.SetWorld(world);
  auto* object = clientControl.As<TKZClientControlObject>();
  if (!object) return;
  object->clientId = playerNumber;
  world->GetClientControlObjects().AddUnique(object);
}

void TPlayerE::Deactivate() {
  if (TKZWorld* world = control.GetWorld()) world->GetClientControlObjects().Remove(clientControl.Get());
  control.ClearWorld();
  TGroupE::Deactivate();
}

TKZLocalEntity* TPlayerE::GetViewEntity() const {
  if (auto* current = viewEntity.As<TKZLocalEntity>()) return current;
  return defaultViewEntity.As<TKZLocalEntity>();
}

void TPlayerE::SetViewRanges(const float ranges[4]) {
  for (int32_t i = 0; i < 4; ++i) viewRanges[i] = ranges[i];
}

float TPlayerE::GetViewRange(int32_t sizeClass) const {
  return sizeClass >= 0 && sizeClass < 4 ? viewRanges[sizeClass] : -1.0f;
}

int32_t TPlayerE::SetViewRadius(float radius) {
  TKZWorld* world = control.GetWorld();
  TKZSimulationViewManager* views = world ? world->GetSimulationViews() : nullptr;
  TKZSharedViewManager* shared = views ? views->GetShared() : nullptr;
  auto* object = clientControl.As<TKZClientControlObject>();
  if (!shared || !object) return -1;
  const float radii[4] = {radius, radius, radius, radius};
  return shared->SetPlayerViewRadii(object->clientId, radii);
}

bool& MatchWon() {
  static bool won = false;
  return won;
}

void RegisterPlayerClasses() { RegisterObjectClass<TPlayerE>(); }

bool PlayerCameraDirection(TGroupE* group, TEVector3* out) {
  // The pointed bones feed the eye point and the hook-ups the simulation
  // reads, and a camera is known only to its own station: in a network game
  // no look-at follows a camera, so every station poses alike.
  if (IsNetworkGame()) return false;
  if (!group || !group->IsKindOf(TPlayerE::kClassId)) return false;
  const TPlayerControl::CameraState& camera = static_cast<TPlayerE*>(group)->control.camera;
  const float x = camera.forward.x;
  const float z = camera.forward.z;
  // A direction target of zero length (or no number) would turn the bones
  // towards nothing.
  if (!camera.valid || !std::isfinite(x) || !std::isfinite(z) || (x == 0.0f && z == 0.0f)) return false;
  *out = {x, 0.0f, z};
  return true;
}

void InstallPlayerCharacterServices() {
  TLookAtServices lookAt;
  lookAt.cameraDirection = &PlayerCameraDirection;
  SetLookAtServices(lookAt);
  TBehaviorPlayerServices behaviors;
  behaviors.playerAvatar = [](TKZEntity* player) -> TCharacterE* {
    return player && player->IsKindOf(TPlayerE::kClassId) ? static_cast<TPlayerE*>(player)->GetAvatar() : nullptr;
  };
  SetBehaviorPlayerServices(behaviors);
}

// ---------------------------------------------------------------------------
// The avatar's questions.

float TPlayerE::GetCorruptionPercent() {
  ICampaignWorld* world = tower.world;
  const TGameplayRS* settings = world ? world->GetGameplaySettings() : nullptr;
  tower.GetLock().BeginRead();
  const float percent = tower.tower.CorruptionPercent(settings);
  tower.EndRead();
  return percent;
}

int32_t TPlayerE::GetGold() {
  tower.GetLock().BeginRead();
  const int32_t gold = tower.tower.gold;
  tower.EndRead();
  return gold;
}

float TPlayerE::GetPlayerMaxMana() {
  tower.GetLock().BeginRead();
  const float mana = tower.tower.maxMana;
  tower.EndRead();
  return mana;
}

bool TPlayerE::GetPlayerMaxHitPoints(float* out) {
  if (!out) return false;
  tower.GetLock().BeginRead();
  *out = tower.tower.maxHitPoints;
  tower.EndRead();
  return true;
}

bool TPlayerE::IsAvatarSkillEnabled(const char* name, int32_t level) {
  tower.GetLock().BeginRead();
  const bool enabled = tower.tower.enabledSkills.Find(name, level) != nullptr;
  tower.EndRead();
  return enabled;
}

void TPlayerE::OnAvatarKilled(bool byAnotherPlayer) {
  tower.OnAvatarDied(byAnotherPlayer);
}

void TPlayerE::OnMemberEvent(TCharacterE* member, const TCActionEvent& event) {
  if (event.kind != TCActionEvent::kStopRequest || !member || !member->IsKindOf(TMinionE::kClassId)) return;
  const int32_t colour = MinionColourIndex(static_cast<TMinionE*>(member)->GetMinionKind());
  if (colour < 0) return;
  TPlayerTower::WriteSection section(tower);
  int32_t& counter = tower.tower.statistics.savedCounters41[colour];
  counter = SaturatedAdd(counter, 1);
}
