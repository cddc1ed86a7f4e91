// What a sent minion asks of its player: the target along the send, whether
// a target is still one for it, the hand-over to the player's task, the
// control settings, the missile's blast and the spell bracket its impact
// shows.
#include <cmath>

#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerTaskTargets.h"
#include "game/Settings/Maps/Sides.h"

namespace task_targets {

void InstallPlayerSendTargetCalls() {
  TMinionSendTargetCalls calls;
  calls.findTarget = [](TMinionE* minion, const TEVector3& origin, float directionX, float directionZ, bool missile,
                        TMoveTarget* out) {
    (void)origin;
    const float length = std::sqrt(directionX * directionX + directionZ * directionZ);
    if (!minion || !out || !(length > 0.0f)) return -1;
    ViewRequest request;
    request.direction = {directionX / length, directionZ / length};
    request.minion = minion;
    request.attackOnly = missile;
    return PickTaskTargetInView(request, out);
  };
  calls.isUsable = [](TMinionE* minion, const TMoveTarget& target) {
    return minion && IsTaskTargetFor(target, minion) > 0;
  };
  calls.assign = [](TMinionE* minion, const TMoveTarget& target, int32_t interaction, uint8_t flag) {
    TPlayerE* player = PlayerOf(minion);
    return player ? player->taskManager.AssignMinion(target, interaction, minion, flag) : -1;
  };
  calls.controlSettings = [](TMinionE* minion) -> const TControlRS* {
    TPlayerE* player = PlayerOf(minion);
    return player ? player->control.controlSettings : nullptr;
  };
  calls.blast = [](TMinionE* minion, float radius, const TDamageValues& damage) {
    if (!minion || !(radius > 0.0f)) return;
    TKZWorld* world = minion->GetEntityWorld();
    if (!world) return;
    TRESphere sphere;
    sphere.centre = minion->GetWorldTransform().position;
    sphere.radius = radius;
    TDamageEvent event;
    event.source = minion;
    event.hitPoint = sphere.centre;
    event.damage = damage;
    TPlayerE* player = PlayerOf(minion);
    TSideE* side = minion->GetSide();
    if (!side && player) side = player->GetSide();
    event.attackingSide = side;
    (void)TCharacterE::DealAreaDamage(world, sphere, &event);
  };
  // The bracket is the one the player's spell settings are chosen by: the
  // avatar's tyranny class.
  calls.spellBracket = [](TMinionE* minion) {
    TPlayerE* player = PlayerOf(minion);
    return player ? player->control.spellManager.GetTyrannyClass() : 0;
  };
  SetMinionSendTargetCalls(calls);
}

}  // namespace task_targets
