/*
 * Runs flags that belong to one player and can be tied to a guard task. The entity reports its
 * status to its owner and offers the guard interaction to that owner alone, while the task is
 * unfinished and has a priority. Its opacity, owner id and wobble pass through the view to the
 * image, which draws the flag only where the local player is the owner. Player and task facts come
 * from a table of service functions, each tested before use because it may not be installed.
 */
#include "game/Items/Flags.h"

#include <algorithm>
#include <cstring>

#include "base/Math/ERandom.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/View/CharacterImage.h"
#include "game/Items/ItemReceivers.h"
#include "kz/Entity/KZImage.h"
#include "render/Models/REModelResource.h"
#include "kz/World/KZWorldClock.h"

namespace {

int32_t PlayerId(TKZEntity* player) {
  const TItemPlayerServices& services = GetItemPlayerServices();
  // The value -1 stands for no player as well as for no service.
  return player && services.playerIdOf ? services.playerIdOf(player) : -1;
}

}  // namespace

// --- Resource ------------------------------------------------------------------------------

HRESULT TFlagIR::ResolveLinks() {
  const HRESULT result = TItemR::ResolveLinks();
  // Runs even when the base call failed, so the matrix always matches the model at hand, or is
  // reset when there is none.
  ComputeHookup(TItemR::GetModel());
  return result;
}

void TFlagIR::ComputeHookup(const TREModelResource* found) {
  // Reset first, so that a model without a "hookup" frame does not keep the matrix of an earlier
  // one. The rigid inverse is right only for a frame made of rotation and translation, without
  // scale.
  hookup = TEMatrix4x4{};
  const int32_t frame = found ? found->frameSet.FindFrame("hookup") : -1;
  if (frame >= 0) MatrixInverseRigid(found->frameSet.GetFrame(frame).local, &hookup);
}

HRESULT TFlagIR::CreateEntity(TERef& out) { return CreateItemObject<TFlagIE>(out); }

// --- Entity --------------------------------------------------------------------------------

TFlagIE::TFlagIE() { flags |= kEntityFlagRegionChecked; }

void TFlagIE::Pause() {
  TItemE::Pause();
  QueueViewUpdate(this);
  if (state == kItemPlaced) Suspend();
}

void TFlagIE::Update(int64_t time, int64_t elapsed) {
  TItemE::Update(time, elapsed);
  // An exact test: a flag at 0.99 is still partly transparent and reports nothing.
  if (opacity != 1.0f) return;
  const TItemPlayerServices& services = GetItemPlayerServices();
  TKZEntity* player = owner.As<TKZEntity>();
  TPlayerStatusList* list = player && services.statusListOf ? services.statusListOf(player) : nullptr;
  if (!list) return;
  ReportStatusToPlayer(list, 2, 0);
  ++statusReports;
}

int32_t TFlagIE::GetCenterLocation(TKZMoveDestination* out) { return TKZLocalEntity::GetCenterLocation(out); }

int32_t TFlagIE::QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) {
  // Mode 0 skips the current-flag test. The record is handed out only on success and points at a
  // member that the next query may overwrite.
  const int32_t result = QueryFlagInteraction(query ? query->asking : nullptr, 0, &interaction);
  if (out && result == 0) out->record = &interaction;
  return result;
}

// Returns 0 only if every test passes. The output is filled before the priority is known, so a
// caller must go by the result and not by the record's contents.
int32_t TFlagIE::QueryFlagInteraction(TLocalEntity* asking, int32_t mode, TItemInteraction* out) {
  if (!IsLockoutAllowedForWorld(asking, this)) return -1;
  const TItemPlayerServices& services = GetItemPlayerServices();
  if ((mode == 1 || mode == 2) && services.isCurrentFlag && asking && !services.isCurrentFlag(asking, this))
    return -1;
  // Refuses a missing asker explicitly; otherwise null would equal the empty owner of an unowned
  // flag.
  if (!asking || asking != owner.Get()) return -1;
  TEObject* guard = task.Get();
  if (!guard || (services.isTaskFinished && services.isTaskFinished(guard))) return -1;
  TItemR* res = GetItemResource();
  if (out) {
    out->kind = kInteractionGuard;
    out->prioritySet = res ? res->task.priorityLink.GetSet() : nullptr;
    out->spawnRadius = res ? res->task.spawnRadius : 0.0f;
    out->sweepEnabled = res ? res->task.sweepEnabled : 0;
  }
  int32_t priority = 0;
  GetTaskPriority(&priority);
  return priority != 0 ? 0 : -1;
}

int32_t TFlagIE::GetTaskPriority(int32_t* out) {
  TEObject* guard = task.Get();
  const TItemPlayerServices& services = GetItemPlayerServices();
  // With a task but no priority service the answer is 1, which keeps the interaction available;
  // without a task it is 0 and the call fails.
  if (out) *out = guard ? (services.taskPriority ? services.taskPriority(guard) : 1) : 0;
  return guard ? 0 : -1;
}

// --- View and image ----------------------------------------------------------------------

void TFlagIV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TItemV::CopyFromEntity(refresh, entity);
  // Set before the kind check, so it holds for any entity.
  visible = 1;
  if (!entity || !entity->IsKindOf(TFlagIE::kClassId)) return;
  auto* flag = static_cast<TFlagIE*>(entity);
  opacity = flag->opacity;
  ownerId = PlayerId(flag->owner.As<TKZEntity>());
  wobble = flag->wobble;
}

void TFlagIV::ApplyToImage(int32_t update, TKZImage* image) {
  TItemV::ApplyToImage(update, image);
  if (!image || !image->IsKindOf(TFlagII::kClassId)) return;
  auto* flag = static_cast<TFlagII*>(image);
  flag->opacity = opacity;
  flag->ownerId = ownerId;
  flag->wobble = wobble;
}

void TFlagII::UpdateFrame(const TKZImageFrameRecord& frame) {
  TItemI::UpdateFrame(frame);
  // Works on a copy, so the random shift starts from the true position each frame and never adds
  // up.
  TEVector3 position = transform.position;
  if (wobble) {
    // The program-wide generator: the simulation's own never moves.
    position.x += GlobalRandomUnit() * 0.1f - kWobble;
    position.z += GlobalRandomUnit() * 0.1f - kWobble;
  }
  MatrixFromQuaternionTranslation(transform.rotation, position, &worldMatrix);
}

void TFlagII::Render(void* argument) {
  const TItemPlayerServices& services = GetItemPlayerServices();
  const int32_t local = services.localPlayerId ? services.localPlayerId() : -1;
  // Both sides fall back to -1, so an unowned flag is drawn where no local player is known.
  if (local != ownerId) return;
  TItemI::Render(argument);
}

float TFlagII::GetOpacity() {
  float carrierAlpha = 1.0f;
  TKZImage* carrierImage = GetCarrierImage();
  if (carrierImage && carrierImage->IsKindOf(TCharacterI::kClassId)) {
    float colour[4];
    static_cast<TCharacterI*>(carrierImage)->GetDrawColor(colour);
    carrierAlpha = colour[3];
  }
  float m = std::min(carrierAlpha, opacity);
  const TItemPlayerServices& services = GetItemPlayerServices();
  const bool multiplayer = services.isMultiplayer && services.isMultiplayer();
  // Outside multiplayer an equipped flag never fades below the resource's minimum: carrier alpha
  // 0.1 and opacity 0.8 give 0.1, which a minimum of 0.4 raises to 0.4. That minimum must not
  // exceed 1.0, as std::clamp requires ordered bounds.
  if (!multiplayer && state == kItemEquipped) {
    TItemR* res = GetItemResource();
    const float minimum = res ? res->minTransparency : 0.0f;
    m = std::clamp(m, minimum, 1.0f);
  }
  return m;
}
