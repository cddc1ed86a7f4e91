/*
 * Turns a player's client commands into changes of movement, spells, focus, minion orders, tower
 * state and camera. ExecuteCommands merges the incoming list into a kept input state with one
 * entry per command type, then passes the entries to ExecuteCommand, which chooses a handler by
 * control mode and type and notes most handled commands in executed_. Attach binds world, avatar
 * and settings, and Update does nothing until it has done so with a world that is not passive;
 * Detach takes the bindings down again. Work on a character goes through GetActingCharacter, so a
 * possessed character stands in for the avatar.
 */
#include "game/Player/PlayerControl.h"
#include "game/Player/PlayerRoster.h"
#include "game/Player/PlayerTaskKinds.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "base/Storage/EObjectCopy.h"
#include "base/System/EHooks.h"
#include "base/System/EDebug.h"
#include "game/Behaviors/Reactions/SlideBehavior.h"
#include "game/Behaviors/Tasks/SteerShipBehavior.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Commands/ClientCommands.h"
#include "game/Player/Player.h"
#include "game/Settings/Campaign/CampaignWorld.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/System/ControlSettings.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

namespace {

// Null until a sink is set; command 26 then records its event and calls nobody.
CutSceneInputSink g_cutSceneInputSink = nullptr;
// The callbacks in this record are optional: the quest and map transition commands test the
// pointer before they call it.
TPlayerWorldCalls g_worldCalls;
// Starts out false, so cheats and console scripts are refused until someone allows them. The store
// releases and the load acquires, which lets one thread set the flag while another reads it.
std::atomic<bool> g_consoleScriptsAllowed{false};

bool IsFinite(const TEVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Accepts one single kind or 0xFFFF. A mix of kinds such as 3 (1 and 2 together) is refused.
bool IsMinionKind(int32_t kind) { return kind == 1 || kind == 2 || kind == 4 || kind == 8 || kind == 0xFFFF; }

// The slide the character runs (or is held by); a move steers it instead of
// moving the character, which would end the slide.
TSlideB* PlayerControlSlideOf(TCharacterE* character) {
  // A forced behaviour goes before the running one. If the first forced behaviour is not a slide
  // the answer is null, even when the running behaviour is one.
  if (!character) return nullptr;
  TCBehaviorManager& manager = character->behaviorManager;
  TEObject* held = manager.forced.GetCount() > 0 ? manager.forced.GetItem(0) : manager.GetRunning();
  return held && held->IsKindOf(TSlideB::kClassId) ? static_cast<TSlideB*>(held) : nullptr;
}

// Keeps NaN and infinity from a client's move command out of the slide's steering by turning them
// into 0.
float PlayerControlFinite(float value) { return std::isfinite(value) ? value : 0.0f; }

}  // namespace

void SetCutSceneInputSink(CutSceneInputSink sink) { g_cutSceneInputSink = sink; }

void SetConsoleScriptsAllowed(bool allowed) { g_consoleScriptsAllowed.store(allowed, std::memory_order_release); }
bool AreConsoleScriptsAllowed() { return g_consoleScriptsAllowed.load(std::memory_order_acquire); }
VT_HOOK("SetCutSceneInputSink", g_cutSceneInputSink != nullptr)
void SetPlayerWorldCalls(const TPlayerWorldCalls& calls) { g_worldCalls = calls; }
const TPlayerWorldCalls& GetPlayerWorldCalls() { return g_worldCalls; }
VT_HOOK("SetPlayerWorldCalls", IsSetRecord(g_worldCalls))

bool SecondsToMicroseconds(float seconds, int64_t* out) {
  // NaN has to be refused up front: it fails both comparisons below and would reach the integer
  // cast, which is undefined for it. The output stays untouched on false.
  if (!out || std::isnan(seconds)) return false;
  // The product is taken in double and clamped to the range of int64_t. 1.5 gives 1500000, -2
  // gives 0 and infinity gives INT64_MAX. The limit 9.2e18 lies just under 2^63 (about 9.223e18),
  // so the cast below it cannot overflow.
  const double micro = static_cast<double>(seconds) * 1000000.0;
  if (micro <= 0.0)
    *out = 0;
  else if (micro >= 9.2e18)
    *out = INT64_MAX;
  else
    *out = static_cast<int64_t>(micro);
  return true;
}

// Tests numbers only: it does not look at the record's valid flag, nor check that the axes are
// unit length or at right angles.
bool IsUsableFrustum(const TREFrustumRecord& record) {
  if (!IsFinite(record.position) || !IsFinite(record.forward) || !IsFinite(record.up) || !IsFinite(record.right))
    return false;
  if (!std::isfinite(record.fieldOfView) || !std::isfinite(record.aspect) || !std::isfinite(record.nearDistance) ||
      !std::isfinite(record.farDistance))
    return false;
  // The field of view is in radians and must lie strictly between 0 and pi. The far distance must
  // exceed the near one, so 1 and 100 pass while 1 and 1 are refused.
  return record.fieldOfView > 0.0f && record.fieldOfView < kPi && record.aspect > 0.0f && record.nearDistance > 0.0f &&
         record.farDistance > record.nearDistance;
}

// Works in three steps: merge the taken commands into inputState_, run the kept entries, then give
// the original list to the base class. A null list ends the call after executed_ has been emptied.
void TPlayerControl::ExecuteCommands(TKZClientCommandList* commands) {
  // Cleared before the null test, so executed_ never shows the commands of an earlier pass.
  executed_.clear();
  if (!commands) return;
  for (int32_t i = 0; i < commands->GetCount(); ++i) {
    TEObject* item = commands->GetItem(i);
    if (!item || !item->IsKindOf(TKZClientCommand::kClassId)) continue;
    auto* command = static_cast<TKZClientCommand*>(item);
    if (!(command->flags & kCommandTaken)) continue;
    TERef* kept = nullptr;
    // The cast and the dereference rely on each entry holding a TKZClientCommand, which the check
    // on the copy below guarantees before anything is stored. The pointer into the vector is used
    // up before push_back could move the entries.
    for (TERef& state : inputState_)
      if (static_cast<TKZClientCommand*>(state.Get())->typeId == command->typeId) kept = &state;
    // A repeat that brings no change keeps the stored copy and saves a clone.
    if (kept && !command->HasChangedFrom(static_cast<TKZClientCommand*>(kept->Get()))) continue;
    TERef copy;
    // The state stores a clone, so it does not depend on the object in the list. If cloning fails,
    // the older entry of that type stays in force.
    if (Failed(CloneObject(command, copy)) || !copy.As<TKZClientCommand>()) continue;
    if (kept)
      *kept = copy;
    else
      inputState_.push_back(copy);
  }
  // A command may change the list (Detach empties it): each pass holds the
  // state it runs.
  for (size_t i = 0; i < inputState_.size(); ++i) {
    TERef state = inputState_[i];
    ExecuteCommand(state.As<TKZClientCommand>());
  }
  TKZPlayerControl::ExecuteCommands(commands);
  // The locked target's status bar, when its kind shows one.
  auto* target = focusTarget.As<TKZEntity>();
  if (focusLocked && player && target && target->IsKindOf(TLocalEntity::kClassId)) {
    auto* local = static_cast<TLocalEntity*>(target);
    const TLocalEntityResource* own = local->GetLocalResource();
    if (own && own->GetStatusBarSettings()) local->ReportStatusToPlayer(&player->taskIcons, 1, 0);
  }
}

// The result is borrowed: it lasts until a newer command of the same type replaces the entry or
// Detach clears the list. Null means that no command of this type has been kept.
TKZClientCommand* TPlayerControl::GetInputState(int32_t typeId) const {
  for (const TERef& state : inputState_) {
    auto* command = static_cast<TKZClientCommand*>(state.Get());
    if (command->typeId == typeId) return command;
  }
  return nullptr;
}

// Having no acting character counts as not dead, so commands still get through without one.
bool TPlayerControl::IsAvatarDead() const {
  TCharacterE* acting = GetActingCharacter();
  return acting && acting->IsDead();
}

// Takes the record over only when IsUsableFrustum accepts it. On false the previous frustum and
// camera heading remain as they were.
bool TPlayerControl::StoreFrustum(const TREFrustumRecord& record) {
  if (!IsUsableFrustum(record)) return false;
  frustum_ = record;
  FrustumRecordRebuild(&frustum_);
  // The camera heading: the view's horizontal forward, (0, 0) looking
  // straight down or up.
  const float dx = frustum_.forward.x;
  const float dz = frustum_.forward.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // Dividing by the horizontal length drops the pitch. A forward of (0.3, -0.866, 0.4) has length
  // 0.5 in x and z and gives the heading (0.6, 0.8). The zero test avoids a division by zero.
  cameraHeading = length > 0.0f ? TEVector2{dx / length, dz / length} : TEVector2{0.0f, 0.0f};
  return true;
}

void TPlayerControl::TakeViewFrustum(const TREFrustumRecord& record) {
  if (!StoreFrustum(record)) return;
  // The view's own camera: its axes steer the control directions and the
  // avatar's look.
  camera.valid = true;
  // Read from frustum_, not from the record, so the axes are those left after the rebuild.
  camera.forward = frustum_.forward;
  camera.up = frustum_.up;
}

// Looks along +z with a field of view of 60 degrees and an aspect of 4:3. It goes through
// StoreFrustum alone, so the camera's valid flag and axes, which belong to a real view, are left
// as they are.
void TPlayerControl::SetDefaultFrustum(const TEVector3& position) {
  TREFrustumRecord record;
  record.position = position;
  record.forward = {0.0f, 0.0f, 1.0f};
  record.up = {0.0f, 1.0f, 0.0f};
  record.right = {1.0f, 0.0f, 0.0f};
  record.fieldOfView = 1.0471976f;
  record.aspect = 1.3333334f;
  record.nearDistance = 1.0f;
  record.farDistance = 100.0f;
  record.valid = true;
  StoreFrustum(record);
}

// The type only picks the word for the message; the decision is the same for every type. Both
// conditions must hold: the setting is on and the game is not networked.
bool TPlayerControl::CheatsAllowed(int32_t typeId) const {
  const char* what = typeId == 17 ? "Console script" : "Cheat";
  if (!AreConsoleScriptsAllowed()) {
    DebugPrintf("%s refused: the setting \"QACheats\" is off.", kDebugWarning, what);
    return false;
  }
  // One station's cheat would change its own simulation alone.
  if (IsNetworkGame() || IsNetworkedOrSetUp()) {
    DebugPrintf("%s refused: not in a network match.", kDebugWarning, what);
    return false;
  }
  return true;
}

void TPlayerControl::RunConsoleText(const TEString& text) {
  // Empty text is tested first, so it logs no refusal.
  if (text.Length() == 0 || !CheatsAllowed(17)) return;
  TKZScriptManager* manager = GetWorld() ? GetWorld()->GetScriptManager() : nullptr;
  if (manager) manager->ExecuteScriptText(nullptr, text.CStr(), nullptr, nullptr);
}

// Adds an entry to executed_, which lasts until the next ExecuteCommands call clears it. The three
// values carry what a handler wants to report, such as the checked lock mode or cut scene code.
void TPlayerControl::Record(TKZClientCommand* command, int32_t a, int32_t b, int32_t c) {
  TExecutedCommand entry;
  entry.typeId = command->typeId;
  entry.values[0] = a;
  entry.values[1] = b;
  entry.values[2] = c;
  entry.command = command;
  executed_.push_back(entry);
}

// True means that the command was consumed, not that it had an effect: one dropped because the
// avatar is dead also returns true. Entity events of the base class come first, ahead of the dead
// test and the control mode.
bool TPlayerControl::ExecuteCommand(TKZClientCommand* command) {
  if (!command) return false;
  if (TKZPlayerControl::HandleEntityEventCommand(command)) return true;
  auto* game = command->IsKindOf(TClientCommand::kClassId) ? static_cast<TClientCommand*>(command) : nullptr;
  if (!game) {
    // The engine's game-end command runs also while the avatar is dead,
    // and only in normal control.
    if (command->typeId != 40962 || controlMode != kModeNormal) return false;
    Record(command);
    return true;
  }
  // The test uses the acting character, so a dead possessed character blocks commands too, until
  // Update ends the possession.
  if (IsAvatarDead() && !game->RunsWhileDead()) return true;

  const int32_t type = command->typeId;
  switch (controlMode) {
    case kModeNormal:
      switch (type) {
        case 1:
          if (command->IsKindOf(TMoveCommand::kClassId)) {
            const auto* move = static_cast<TMoveCommand*>(command);
            if (TSlideB* slide = PlayerControlSlideOf(GetActingCharacter()))
              slide->Steer(PlayerControlFinite(move->direction.x), PlayerControlFinite(move->direction.y),
                           PlayerControlFinite(move->strength));
            else if (MoveDrivesActingCharacter())
              ExecuteMove(move->direction.x, move->direction.y, move->strength);
          }
          Record(command);
          return true;
        case 49:
          // Only after a skill, until the skill is cancelled.
          if (haloAllowed) {
            // Command 3 sets haloAllowed and command 18 clears it. Outside that span the command
            // is consumed without being recorded.
            spellManager.StartHalo();
            Record(command);
          }
          return true;
        case 56:
          if (player) roster::EndSweep(*player);
          sweepHoldStart = 0;
          if (player) player->SendImageCommand(0x200A, nullptr, 0);
          Record(command);
          return true;
        case 137:
          ExecuteSpinAttack();
          Record(command);
          return true;
        default:
          break;
      }
      // The order matters for type 13, which both handlers know: here the minion handler takes it
      // and spawns the flag, so the common handler does not see it.
      return HandleMinionCommand(command) || ExecuteCommonCommand(command);
    case kModeAiming:
      switch (type) {
        case 11:
        case 22:
        case 57:
          // While aiming, camera commands count as activity. In the other modes the common handler
          // takes them and leaves idleTime alone.
          idleTime = 0;
          return ExecuteCommonCommand(command);
        case 138:
          idleTime = 0;
          if (command->IsKindOf(TAimCommand::kClassId)) {
            const auto* aim = static_cast<TAimCommand*>(command);
            ExecuteAim(aim->aim.x, aim->aim.y, aim->strength, aim->value);
          }
          Record(command);
          return true;
        case 139:
          idleTime = 0;
          // The manager is told whether the target kind is 2; without a running spell the
          // selection is only recorded.
          if (spellManager.GetSpell() && command->IsKindOf(TAimSelectCommand::kClassId))
            spellManager.AimSelect(static_cast<TAimSelectCommand*>(command)->targetKind == 2);
          Record(command);
          return true;
        default:
          break;
      }
      return HandleMinionCommand(command) || ExecuteCommonCommand(command);
    case kModeMachine:
      switch (type) {
        case 40:
        case 41:
        case 42:
        case 43:
        case 44:
        case 45:
        case 53:
          // These types reach the machine in this mode alone. In the others no handler here knows
          // them, and ExecuteCommand returns false.
          ExecuteMachineCommand(command);
          Record(command);
          return true;
        default:
          // No minion commands, actions or skills while a machine is
          // controlled.
          return ExecuteCommonCommand(command);
      }
    default:
      return ExecuteCommonCommand(command);
  }
}

// Shared by normal control and aiming. False means the type is not one of these, and the caller
// then tries ExecuteCommonCommand.
bool TPlayerControl::HandleMinionCommand(TKZClientCommand* command) {
  if (!command) return false;
  switch (command->typeId) {
    case 3: {
      TCharacterE* acting = GetActingCharacter();
      // Only when a new action may start now.
      if (!acting || !CanStartAction()) {
        Record(command);
        return true;
      }
      idleTime = 0;
      haloAllowed = 1;
      // No casting at the tower and its special maps (location kinds 1, 5
      // and 6), the same kinds that forbid minion selection.
      TKZWorld* world = GetWorld();
      // Without a world there is no location kind to forbid casting, so the button is pressed then
      // as well. In a special location the press is still recorded and haloAllowed stays set.
      if (!world || !TLocationData::IsSpecialLocationKind(world->GetLocationKind())) spellManager.PressButton();
      Record(command, 1);
      return true;
    }
    case 18:
      idleTime = 0;
      haloAllowed = 0;
      if (GetActingCharacter()) spellManager.ReleaseButton();
      Record(command);
      return true;
    case 2:
      idleTime = 0;
      if (command->IsKindOf(TActionCommand::kClassId)) {
        const auto* action = static_cast<TActionCommand*>(command);
        ExecuteAction(action->valueA, action->valueB, action->option != 0);
      }
      Record(command);
      return true;
    case 13:
      // The flag button.
      idleTime = 0;
      SpawnGuardFlag(player);
      Record(command);
      return true;
    case 4:
    case 5:
    case 6:
    case 27:
      // Taken by the spells while the button is held or a spell runs.
      if (spellManager.TryMinionSpell()) {
        idleTime = 0;
        Record(command);
        return true;
      }
      // Types 4, 5 and 6 have no further work here and are only recorded when no spell took them.
      if (command->typeId == 27) BeginSend();
      idleTime = 0;
      Record(command);
      return true;
    case 28:
    case 29:
    case 30:
      idleTime = 0;
      // Type 28 closes the send that 27 opened; 29 and 30 open and close the call back in the same
      // way.
      if (command->typeId == 28) EndSend();
      if (command->typeId == 29) BeginCallBack();
      if (command->typeId == 30) EndCallBack();
      Record(command);
      return true;
    default:
      return false;
  }
}

// Makes no permission check of its own; the caller must ask CheatsAllowed first. Without gameplay
// settings the cheat manager gets a null script list.
void TPlayerControl::ExecuteQACheat(TKZClientCommand* command) {
  if (!player || !command->IsKindOf(TQACheatCommand::kClassId)) return;
  const TQACheatData& data = static_cast<TQACheatCommand*>(command)->cheatData;
  ICampaignWorld* world = player->GetTower().world;
  const TGameplayRS* settings = world ? world->GetGameplaySettings() : nullptr;
  player->cheatManager.Execute(data.code, data.value, settings ? &settings->cheatScripts : nullptr);
}

// Does only the tower's part: the caller resets idleTime where needed and records the command. A
// command whose class does not fit its type is skipped without a message.
void TPlayerControl::ExecuteTowerCommand(TKZClientCommand* command) {
  if (!player) return;
  TPlayerTower& tower = player->GetTower();
  switch (command->typeId) {
    case 7:
      if (command->IsKindOf(TItemRackCommand::kClassId)) {
        const auto* rack = static_cast<TItemRackCommand*>(command);
        // Operations other than 1 and 2 do not reach the tower.
        if (rack->operation == 1 || rack->operation == 2) tower.ExecuteItemCommand(rack->operation, rack->item);
      }
      break;
    case 25:
      if (command->IsKindOf(TSelectDungeonEnemyTypeCommand::kClassId)) {
        const auto* choice = static_cast<TSelectDungeonEnemyTypeCommand*>(command);
        // The property is written before the tower is told, so whatever the tower runs in response
        // already finds the new choice in the world.
        if (TKZWorld* world = GetWorld()) world->GetPropertyList().SetInt("SelectedDungeonEnemy", choice->enemy);
        tower.ExecuteDungeonEnemyCommand(choice->kind, choice->enemy);
      }
      break;
    case 33:
      if (command->IsKindOf(TBuyableCommand::kClassId)) {
        // A purchase the tower cannot pay for, or of a buyable no longer on
        // offer, is dropped on every station alike.
        const auto* buy = static_cast<TBuyableCommand*>(command);
        // Only operation 1 has to pass the CanBuyBuyable test; other operations go straight to the
        // tower.
        if (buy->operation != 1 || tower.CanBuyBuyable(buy->item)) tower.BuyBuyable(buy->operation, buy->item);
      }
      break;
    case 47:
      // The tower checks the index and the price again: a stale or short
      // choice revives nothing, on every station alike.
      if (command->IsKindOf(TGraveyardCommand::kClassId))
        tower.ReviveDeadMinion(static_cast<TGraveyardCommand*>(command)->entry);
      break;
    case 51:
      if (command->IsKindOf(TSpellUpgradeCommand::kClassId))
        tower.UpgradeSpell(static_cast<TSpellUpgradeCommand*>(command)->spell);
      break;
    case 54:
      if (command->IsKindOf(TSelectQuestCommand::kClassId)) {
        // Runs before the new quest is set, so markers shown for the former quest are not mixed
        // with those of the new one.
        if (g_worldCalls.stopQuestMarkers && GetWorld()) g_worldCalls.stopQuestMarkers(GetWorld());
        tower.SetActiveQuest(static_cast<TSelectQuestCommand*>(command)->quest);
      }
      break;
    case 58:
      // The tower window's event reaches the object it serves in this tick.
      if (command->IsKindOf(TTowerEventCommand::kClassId)) {
        const auto* event = static_cast<TTowerEventCommand*>(command);
        TKZWorld* world = GetWorld();
        // The entity may have gone since the window sent its event; an id that finds nothing, or
        // something other than a TLocalEntity, drops the event.
        TKZEntity* entity = world ? world->GetEntityManager().FindEntityById(event->entity) : nullptr;
        if (entity && entity->IsKindOf(TLocalEntity::kClassId))
          static_cast<TLocalEntity*>(entity)->HandleTowerEvent(event->event, event->data);
      }
      break;
    case 55:
      if (command->IsKindOf(TSelectMistressCommand::kClassId)) {
        // The section object lives to the end of this block, so the assignment falls within its
        // lifetime.
        TPlayerTower::WriteSection section(tower);
        tower.tower.selectedMistress = static_cast<TSelectMistressCommand*>(command)->choice;
      }
      break;
    default:
      break;
  }
}

// The last handler in each control mode. It returns true for a type it knows even when the command
// was refused or had the wrong class, and false only for an unknown type.
bool TPlayerControl::ExecuteCommonCommand(TKZClientCommand* command) {
  const int32_t type = command->typeId;
  switch (type) {
    case 9:
      if (CheatsAllowed(type)) Record(command);
      return true;
    case 37:
      if (CheatsAllowed(type)) {
        ExecuteQACheat(command);
        Record(command);
      }
      return true;
    case 17:
      // RunConsoleText asks CheatsAllowed itself, so the check is not repeated here.
      if (command->IsKindOf(TConsoleCommand::kClassId))
        RunConsoleText(static_cast<TConsoleCommand*>(command)->commandLine);
      Record(command);
      return true;
    case 11:
      if (command->IsKindOf(TFrustumCommand::kClassId)) TakeViewFrustum(static_cast<TFrustumCommand*>(command)->frustum);
      return true;
    case 22:
    case 57: {
      // An update carries only part of a frustum and needs a valid one to build on, from command
      // 11 or SetDefaultFrustum.
      if (!frustum_.valid || !command->IsKindOf(TFrustumUpdateCommand::kClassId)) return true;
      TCameraFrame frame;
      // Set beforehand, so an update that leaves the field of view alone keeps the current one.
      frame.fieldOfView = frustum_.fieldOfView;
      static_cast<TFrustumUpdateCommand*>(command)->FillCameraFrame(&frame);
      // Starting from a copy carries over the aspect and the near and far distances, which the
      // camera frame does not replace here.
      TREFrustumRecord record = frustum_;
      record.position = frame.position;
      record.forward = frame.direction;
      record.right = frame.right;
      record.up = frame.up;
      record.fieldOfView = frame.fieldOfView;
      TakeViewFrustum(record);
      return true;
    }
    case 15: {
      idleTime = 0;
      if (!command->IsKindOf(TLockTargetCommand::kClassId)) return true;
      const int32_t action = static_cast<TLockTargetCommand*>(command)->mode;
      // Modes 0 to 3 are accepted. Any other is consumed unrecorded, though idleTime has already
      // been reset.
      if (action < 0 || action > 3) return true;
      Record(command, action);
      HandleLockCommand(action);
      return true;
    }
    case 20: {
      idleTime = 0;
      if (!command->IsKindOf(TMinionSelectCommand::kClassId)) return true;
      const int32_t* values = static_cast<TMinionSelectCommand*>(command)->values;
      // The second value must be a minion kind and the third 0, 1 or 2. A selection that fails is
      // neither recorded nor carried out.
      if (IsMinionKind(values[1]) && values[2] >= 0 && values[2] <= 2) {
        Record(command, values[0], values[1], values[2]);
        ExecuteMinionSelect(values[0], values[1], values[2]);
      }
      return true;
    }
    case 50:
      // The client's new view distance: how far its player view shows.
      if (player && command->IsKindOf(TChangeViewRadiusCommand::kClassId))
        player->SetViewRadius(static_cast<TChangeViewRadiusCommand*>(command)->radius);
      Record(command);
      return true;
    case 26: {
      if (!command->IsKindOf(TCutSceneCommand::kClassId)) return true;
      const int32_t* values = static_cast<TCutSceneCommand*>(command)->values;
      // A code out of range is not dropped but replaced by kCutSceneEventNone, so the sink still
      // hears from this client. A code of -1, for example, arrives there as kCutSceneEventNone.
      const int32_t code = values[1] >= 0 && values[1] <= kCutSceneEventNone ? values[1] : kCutSceneEventNone;
      Record(command, values[0], code);
      if (g_cutSceneInputSink && GetWorld()) g_cutSceneInputSink(GetWorld(), values[0], code);
      return true;
    }
    case 31:
      idleTime = 0;
      if (command->IsKindOf(TInputDeviceTypeCommand::kClassId))
        inputDeviceType = static_cast<TInputDeviceTypeCommand*>(command)->deviceType;
      Record(command);
      return true;
    case 32:
      idleTime = 0;
      if (command->IsKindOf(TEnableTriggerStrafeCommand::kClassId))
        triggerStrafeEnabled = static_cast<TEnableTriggerStrafeCommand*>(command)->enabled;
      Record(command);
      return true;
    case 7:
    case 33:
    case 54:
    case 55:
    case 58:
      idleTime = 0;
      ExecuteTowerCommand(command);
      Record(command);
      return true;
    case 25:
    case 51:
      ExecuteTowerCommand(command);
      Record(command);
      return true;
    // Taken; carried out by the parts of the game they reach.
    case 16:
      // The sweep stick held away from rest counts as activity; its state
      // runs every tick, at rest too.
      if (command->IsKindOf(TSweepCommand::kClassId)) {
        const auto* sweep = static_cast<TSweepCommand*>(command);
        if (sweep->x != 0.0f || sweep->y != 0.0f) idleTime = 0;
        ExecuteSweep(sweep->x, sweep->y);
      }
      Record(command);
      return true;
    case 20 + 3:  // camera sequence complete: what waited for it runs
      idleTime = 0;
      if (player) player->RunPendingActions();
      Record(command);
      return true;
    case 47:
      idleTime = 0;
      ExecuteTowerCommand(command);
      Record(command);
      return true;
    case 8:
    // Type 13 gets here only in modes that skip HandleMinionCommand, such as machine control. It
    // is then recorded and spawns no flag.
    case 13:
    case 19:
    case 48:
    case 52:
      idleTime = 0;
      Record(command);
      return true;
    case 46:
      if (command->IsKindOf(TMapTransitionCommand::kClassId) && g_worldCalls.startMapTransition && GetWorld())
        g_worldCalls.startMapTransition(GetWorld(), static_cast<TMapTransitionCommand*>(command)->transition);
      Record(command);
      return true;
    case 34:
    // Unlike the group with types 8 and 19, these do not count as activity: idleTime keeps
    // running.
    case 38:
    case 39:
      Record(command);
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Life cycle.

TPlayerControl::~TPlayerControl() {
  // The callback was registered with this object as its context, so it has to go before the object
  // does, or the character would call into freed memory.
  if (TCharacterE* holder = GetActingCharacter()) holder->RemoveActionCallback(&OnCharacterEvent, this);
}

// The possessed character goes before the avatar. The result may be null, and callers test for
// that.
TCharacterE* TPlayerControl::GetActingCharacter() const {
  if (auto* possessed = possessedCharacter.As<TCharacterE>()) return possessed;
  return avatar_;
}

// Returns 0 on success. On -1, for lack of a character or an output, nothing is written.
int32_t TPlayerControl::GetFocusPosition(TEVector3* position) {
  TCharacterE* acting = GetActingCharacter();
  if (!acting || !position) return -1;
  *position = acting->worldTransform.position;
  return 0;
}

void TPlayerControl::OnCharacterEvent(void* context, TCharacterE* character, const TCActionEvent& event) {
  (void)character;
  auto* control = static_cast<TPlayerControl*>(context);
  // Only the end of the idle action that was started moves the state from 1 to 2. The sequence
  // number keeps the end of some other action from being taken for it.
  if (control->idleState == 1 && event.sequenceNumber == control->idleActionId &&
      (event.kind == TCActionEvent::kEnded || event.kind == TCActionEvent::kSucceeded))
    control->idleState = 2;
}

void TPlayerControl::SetAvatar(TCharacterE* character) {
  // Leaving early for the same character also keeps the callback from being added to it again.
  if (character == avatar_) return;
  // Another group's character is no avatar of this player's.
  if (character && player && character->group.Get() && character->group.Get() != player) return;
  // During a possession the callback sits on the possessed character, so only the avatar pointer
  // changes and the callback stays put.
  if (!possessedCharacter.Get()) {
    if (avatar_) avatar_->RemoveActionCallback(&OnCharacterEvent, this);
    if (character) character->AddActionCallback(&OnCharacterEvent, this);
  }
  avatar_ = character;
}

// A null world is allowed: the control then stays inactive, and the spell manager is bound without
// a settings library.
void TPlayerControl::Attach(TKZWorld* world) {
  SetWorld(world);
  idleTime = 0;
  if (player) SetAvatar(player->GetLeader());
  // In a passive world the control is attached but inactive, so Update returns at once.
  active_ = world && !(world->GetFlags() & TKZWorld::kFlagPassive);
  auto* resources = world ? dynamic_cast<TResourceManager*>(world->GetResourceManager()) : nullptr;
  TSystemResourcePack* pack = resources ? resources->GetSystemPack() : nullptr;
  if (active_) controlSettings = pack ? &pack->GetControlSettings() : nullptr;
  spellManager.Bind(this, pack ? pack->GetSpellSettingsLibrary() : nullptr);
}

void TPlayerControl::Detach() {
  ClearWorld();
  // The machine belongs to the old world: machine control ends with it.
  if (controlMode == kModeMachine) controlMode = kModeNormal;
  machine.ReleaseRef();
  controlSettings = nullptr;
  active_ = false;
  ReleaseFocus();
  focusHistory.SetCount(0);
  focusHistoryStamp = 0;
  // Reset runs while the manager is still bound to this control and its settings; the unbinding
  // comes after it.
  spellManager.Reset();
  spellManager.Bind(nullptr, nullptr);
  // The callback sits on the acting character: the possessed one while
  // there is one, else the avatar.
  if (TCharacterE* holder = GetActingCharacter()) holder->RemoveActionCallback(&OnCharacterEvent, this);
  // Cleared only after the callback has been removed: GetActingCharacter reads both this pointer
  // and possessedCharacter, and clearing them first would leave the callback behind on the
  // character.
  avatar_ = nullptr;
  inputState_.clear();
  inputState_.shrink_to_fit();
  possessedCharacter.ReleaseRef();
  possessedGroup.ReleaseRef();
}

void TPlayerControl::Update(int64_t now, int64_t elapsed) {
  if (!active_) return;
  // A possessed character that died hands the control back to the avatar.
  if (auto* possessed = possessedCharacter.As<TCharacterE>(); possessed && possessed->IsDead()) EndPossession();
  // The sum stops at INT64_MAX instead of overflowing. With idleTime at INT64_MAX - 5 and 10
  // elapsed, the test 10 > 5 holds and the maximum is stored.
  idleTime = elapsed > 0 && idleTime > INT64_MAX - elapsed ? INT64_MAX : idleTime + elapsed;
  // Fetched after the check for a dead possessed character, so the pick-ups of this tick go to
  // whoever is in control now.
  if (TCharacterE* acting = GetActingCharacter()) acting->CollectPickUps();
  RefreshReferenceDirection();
  UpdateScriptedMovement();
  UpdateIdleAnimations(elapsed);
  UpdateLockValidity();
  UpdateAutomaticFocus();
  UpdateMinionSteps(now);
  UpdateFocusHistory(now);
  UpdateFocusTargetPosition();
  UpdateSendFacing(elapsed);
  UpdatePendingRelease(now);
  UpdateSlidesAndFalls();
  UpdateMinimapReveal();
  // Comes last, so spells work with the movement, lock and focus that the steps above have settled
  // for this tick.
  spellManager.Update(now, elapsed);
}




