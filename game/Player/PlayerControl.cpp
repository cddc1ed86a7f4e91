#include "game/Player/PlayerControl.h"

#include <atomic>
#include <cmath>

#include "base/Storage/EObjectCopy.h"
#include "base/System/EHooks.h"
#include "game/Commands/ClientCommands.h"
#include "game/Player/Player.h"
#include "base/System/EDebug.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

namespace {

CutSceneInputSink g_cutSceneInputSink = nullptr;
std::atomic<bool> g_consoleScriptsAllowed{false};

bool IsFinite(const TEVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsMinionKind(int32_t kind) { return kind == 1 || kind == 2 || kind == 4 || kind == 8 || kind == 0xFFFF; }

}  // namespace

void SetCutSceneInputSink(CutSceneInputSink sink) { g_cutSceneInputSink = sink; }

void SetConsoleScriptsAllowed(bool allowed) { g_consoleScriptsAllowed.store(allowed, std::memory_order_release); }
bool AreConsoleScriptsAllowed() { return g_consoleScriptsAllowed.load(std::memory_order_acquire); }
VT_HOOK("SetCutSceneInputSink", g_cutSceneInputSink != nullptr)

bool IsUsableFrustum(const TREFrustumRecord& record) {
  if (!IsFinite(record.position) || !IsFinite(record.forward) || !IsFinite(record.up) || !IsFinite(record.right))
    return false;
  if (!std::isfinite(record.fieldOfView) || !std::isfinite(record.aspect) || !std::isfinite(record.nearDistance) ||
      !std::isfinite(record.farDistance))
    return false;
  return record.fieldOfView > 0.0f && record.fieldOfView < kPi && record.aspect > 0.0f && record.nearDistance > 0.0f &&
         record.farDistance > record.nearDistance;
}

void TPlayerControl::ExecuteCommands(TKZClientCommandList* commands) {
  executed_.clear();
  if (!commands) return;
  for (int32_t i = 0; i < commands->GetCount(); ++i) {
    TEObject* item = commands->GetItem(i);
    if (!item || !item->IsKindOf(TKZClientCommand::kClassId)) continue;
    auto* command = static_cast<TKZClientCommand*>(item);
    if (!(command->flags & kCommandTaken)) continue;
    TERef* kept = nullptr;
    for (TERef& state : inputState_)
      if (static_cast<TKZClientCommand*>(state.Get())->typeId == command->typeId) kept = &state;
    if (kept && !command->HasChangedFrom(static_cast<TKZClientCommand*>(kept->Get()))) continue;
    TERef copy;
    if (Failed(CloneObject(command, copy)) || !copy.As<TKZClientCommand>()) continue;
    if (kept)
      *kept = copy;
    else
      inputState_.push_back(copy);
  }
  TKZPlayerControl::ExecuteCommands(commands);
}

TKZClientCommand* TPlayerControl::GetInputState(int32_t typeId) const {
  for (const TERef& state : inputState_) {
    auto* command = static_cast<TKZClientCommand*>(state.Get());
    if (command->typeId == typeId) return command;
  }
  return nullptr;
}

bool TPlayerControl::IsAvatarDead() const {
  TCharacterE* avatar = player ? player->GetAvatar() : nullptr;
  return avatar && avatar->IsDead();
}

void TPlayerControl::StoreFrustum(const TREFrustumRecord& record) {
  if (!IsUsableFrustum(record)) return;
  frustum_ = record;
  FrustumRecordRebuild(&frustum_);
}

void TPlayerControl::RunConsoleText(const TEString& text) {
  if (text.Length() == 0) return;
  if (!AreConsoleScriptsAllowed()) {
    DebugWrite(kDebugProgress, "Console script refused: the setting \"QACheats\" is off.");
    return;
  }
  if (IsNetworkedOrSetUp()) {
    DebugWrite(kDebugProgress, "Console script refused: not in a network match.");
    return;
  }
  TKZScriptManager* manager = GetWorld() ? GetWorld()->GetScriptManager() : nullptr;
  if (manager) manager->ExecuteScriptText(nullptr, text.CStr(), nullptr, nullptr);
}

void TPlayerControl::Record(TKZClientCommand* command, int32_t a, int32_t b, int32_t c) {
  TExecutedCommand entry;
  entry.typeId = command->typeId;
  entry.values[0] = a;
  entry.values[1] = b;
  entry.values[2] = c;
  entry.command = command;
  executed_.push_back(entry);
}

bool TPlayerControl::ExecuteCommand(TKZClientCommand* command) {
  if (!command) return false;
  if (TKZPlayerControl::HandleEntityEventCommand(command)) return true;
  auto* game = command->IsKindOf(TClientCommand::kClassId) ? static_cast<TClientCommand*>(command) : nullptr;
  if (!game) {
    // The engine's game-end command runs also while the avatar is dead.
    if (command->typeId == 40962) Record(command);
    return command->typeId == 40962;
  }
  if (IsAvatarDead() && !game->RunsWhileDead()) return true;

  switch (command->typeId) {
    case 11:
      if (command->IsKindOf(TFrustumCommand::kClassId)) StoreFrustum(static_cast<TFrustumCommand*>(command)->frustum);
      return true;
    case 22:
    case 57: {
      if (!frustum_.valid || !command->IsKindOf(TFrustumUpdateCommand::kClassId)) return true;
      TCameraFrame frame;
      frame.fieldOfView = frustum_.fieldOfView;
      static_cast<TFrustumUpdateCommand*>(command)->FillCameraFrame(&frame);
      TREFrustumRecord record = frustum_;
      record.position = frame.position;
      record.forward = frame.direction;
      record.right = frame.right;
      record.up = frame.up;
      record.fieldOfView = frame.fieldOfView;
      StoreFrustum(record);
      return true;
    }
    case 15: {
      if (!command->IsKindOf(TLockTargetCommand::kClassId)) return true;
      const int32_t action = static_cast<TLockTargetCommand*>(command)->mode;
      if (action >= 0 && action <= 3) Record(command, action);
      return true;
    }
    case 20: {
      if (!command->IsKindOf(TMinionSelectCommand::kClassId)) return true;
      const int32_t* values = static_cast<TMinionSelectCommand*>(command)->values;
      if (IsMinionKind(values[1]) && values[2] >= 0 && values[2] <= 2) Record(command, values[0], values[1], values[2]);
      return true;
    }
    case 17:
      if (command->IsKindOf(TConsoleCommand::kClassId))
        RunConsoleText(static_cast<TConsoleCommand*>(command)->commandLine);
      Record(command);
      return true;
    case 50:
      // The client's new view distance: how far its player view shows.
      if (player && command->IsKindOf(TChangeViewRadiusCommand::kClassId))
        player->SetViewRadius(static_cast<TChangeViewRadiusCommand*>(command)->radius);
      Record(command);
      return true;
    case 26: {
      if (!command->IsKindOf(TCutSceneCommand::kClassId)) return true;
      const int32_t* values = static_cast<TCutSceneCommand*>(command)->values;
      const int32_t code = values[1] >= 0 && values[1] <= kCutSceneEventNone ? values[1] : kCutSceneEventNone;
      Record(command, values[0], code);
      if (g_cutSceneInputSink && GetWorld()) g_cutSceneInputSink(GetWorld(), values[0], code);
      return true;
    }
    default:
      Record(command);
      return true;
  }
}
