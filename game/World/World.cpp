#include "game/World/World.h"

#include "effects/MultimediaFX.h"
#include "effects/MultimediaBeam.h"
#include "effects/MultimediaFeedback.h"
#include "game/Physics/FragmentList.h"
#include "game/Physics/ParticleExplosion.h"
#include "game/Physics/PhysicsComponents.h"
#include "game/Physics/SimPhysicsParticle.h"
#include "game/World/MultimediaFeedbackServices.h"

#include "game/Objects/Props/FlamePillar.h"
#include "game/Objects/Props/Flammable.h"
#include "game/Objects/ObjectServices.h"
#include "game/World/WorldMinimap.h"

#include "game/Characters/Movement/FootprintSessionController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/Grid/GoalData.h"
#include "game/Grid/GoalSearch.h"
#include "game/Settings/System/PhysicsSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "game/Grid/MoveFinder.h"
#include "game/Settings/Maps/Map.h"
#include "game/Actions/Creatures/ChampionActions.h"
#include "game/Behaviors/Core/BehaviorPlayerServices.h"
#include "game/Behaviors/Core/BehaviorWorldServices.h"
#include "game/Actions/Strikes/OneShotActions.h"
#include "game/Actions/Postures/ThrowActions.h"
#include "game/Actions/Charges/WhirlwindActions.h"
#include "game/World/AreaDamage.h"
#include "game/Entity/Values/AreaQueries.h"
#include "game/Settings/Multiplayer/MapList.h"
#include "game/Settings/Maps/Sides.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Machines/Ship.h"
#include "game/Objects/States/DamageDealer.h"
#include "game/Player/Player.h"
#include "game/World/EffectTargets.h"
#include "game/Player/PlayerMessages.h"
#include "game/Player/PlayerSpawning.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/World/WorldNodes.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Network/KZNetworkThread.h"
#include "sound/Multimedia.h"

namespace {

// The gravity of every physics world.
constexpr float kGravity = -9.8f;
// The terrain's physics tiles: 64-cell squares over the first 512 by 512
// cells, whatever the height field's own size.
constexpr int32_t kTileSize = 64;
constexpr int32_t kTiledCells = 512;

}  // namespace

bool TSimJointBreakReporter::OnJointBreak(TPXCJoint* joint, const TEVector3& globalAnchor, float) {
  return HandleFragmentLinkBreak(joint, globalAnchor);
}

TWorld::TWorld()
    : footprints_(std::make_unique<TCFootPrintSessionControler>()),
      goalData_(std::make_unique<TGoalData>()),
      moveLinks_(std::make_unique<TMoveLinks>()) {
  presencePoses.Reset();
  // The footprint sessions and the move finder work on the node manager's
  // move system.
  footprints_->Init(this, GetNodeManagerObject().GetMoveSystem());
  SetFootprintController(footprints_.get());
  TERef finder;
  CreateMoveFinder(&GetNodeManagerObject(), finder);
  SetMoveFinder(finder.Get());
  TKZEntitySelectionList& list = GetEntityManager().GetSelections();
  for (int32_t i = 0; i < 12; ++i) list.Add(SelectionsInOrder(i));
  cutScenes.SetWorld(this);
  gameProperties.Clear();
  perceptionManager.SetWorld(this);
}

TWorld::~TWorld() {
  // An active world deactivates while the game's members are still there:
  // its physics world goes back to the SDK and its entities leave the world
  // while the selections and the perception manager can still see them.
  if (IsActive()) {
    OnDeactivate();
    ClearFlags(kFlagActive | kFlagActivating | kFlagDeactivating);
  }
  movers.Clear();
  // The player order of removal differs from the order of joining; every
  // selection leaves before the members go.
  static const int32_t kRemovalOrder[12] = {3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11};
  TKZEntitySelectionList& list = GetEntityManager().GetSelections();
  for (int32_t index : kRemovalOrder) list.Remove(SelectionsInOrder(index));
  if (physicsWorld_) {
    if (PXCSystem::OwnsWorld(physicsWorld_)) PXCSystem::ReleaseWorld(physicsWorld_);
    physicsWorld_ = nullptr;
  }
  perceptionManager.SetWorld(nullptr);
  SetFootprintController(nullptr);
  // The trails' shared states: those an image still holds are left to it.
  TMultimediaTrailStatePool::CloseWorld();
  ReleaseMultimediaDeformations();
  ReleaseMultimediaBeamTargets();
}

TKZEntitySelection* TWorld::SelectionsInOrder(int32_t index) {
  TKZEntitySelection* const order[12] = {&sides,          &groups,      &characters,  &players,
                                         &gates,          &physicsObjects, &gnomeHoles, &rallyPoints,
                                         &ships,          &magnetMarkers, &commitGates, &redWheelAxles};
  return order[index];
}

TPlayerE* TWorld::GetPlayer(int32_t index) const {
  TKZEntity* entity = players.GetEntity(index);
  return entity && entity->IsKindOf(TPlayerE::kClassId) ? static_cast<TPlayerE*>(entity) : nullptr;
}

TPlayerTower* TWorld::GetFirstPlayerTower() const {
  if (firstPlayerTower_) return firstPlayerTower_;
  TPlayerE* first = GetPlayer(0);
  return first ? &first->GetTower() : nullptr;
}

int32_t TWorld::GetLocalPlayerNumber() { return IsNetworkGame() ? GetNetworkLocalClientId() : 0; }

// ---------------------------------------------------------------------------
// Engine world slots.

int64_t TWorld::GetMaxTickDuration() {
  return cutScenes.state == TCutSceneManager::kPlaying ? -1 : TKZWorld::GetMaxTickDuration();
}

HRESULT TWorld::CreateScriptManager(TERef& out) {
  TECreateObject<TWorldScriptManager>(out);
  return out ? S_OK : E_FAIL;
}

void TWorld::BeginTick() {
  TMultimediaE::BeginTickBudget();
  for (int32_t i = 0; i < players.GetCount(); ++i)
    if (TPlayerE* player = GetPlayer(i)) ApplyPlayerViewRanges(player);
}

void TWorld::ApplyPlayerViewRanges(TPlayerE* player) {
  // The map's activation hands over the world's four default ranges; the
  // game's map keeps no per-player start records, so they stand.
  float ranges[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (const TKZMap* map = GetMap())
    for (int32_t i = 0; i < 4; ++i) ranges[i] = map->activation[i];
  player->SetViewRanges(ranges);
}

void TWorld::SimulateTick(int64_t newTime) {
  const int64_t step = newTime - GetCurrentTime();
  if (physicsWorld_) {
    // The tick's own time, never the clock: the same ticks step the same.
    physicsWorld_->Step(step);
    // The first player keeps the time the physics took (its stamp).
    if (TPlayerE* first = GetPlayer(0))
      first->physicsStepStamp = static_cast<uint64_t>(physicsWorld_->GetLastSimulateTime());
  }
  // The end song, once, on the first tick past the delay (world time: the
  // simulation reads no clock of its own).
  if (endMusicStart > 0 && !endMusicStarted && newTime - endMusicStart > kEndMusicDelay) {
    TSEStreamPlayInfo stream;
    TEString file("Resources\\Songs\\");
    file.Append(GetEndMusicName());
    stream.SetName(file.CStr());
    stream.songFlag = 1;
    stream.channel = TSEStreamPlayInfo::kMusic;
    stream.positional = 1;   // the stream's positional flag
    PostFadeMusicVolume(1.0f, 0.001f);
    PostPlayStream(stream);
    endMusicStarted = 1;
  }
  dialogueTiming.Advance(step);
  const float seconds = static_cast<float>(static_cast<double>(step) * 0.000001);
  for (int32_t i = 0; i < ships.GetCount(); ++i) {
    TKZEntity* ship = ships.GetEntity(i);
    if (ship && ship->IsKindOf(TShipOE::kClassId)) static_cast<TShipOE*>(ship)->UpdateShip(seconds);
  }
  // Groups are updated here, not by the scheduler: a scheduled entity also
  // ticks its member list, and the members tick on their own.
  for (int32_t i = 0; i < groups.GetCount(); ++i) {
    TKZEntity* group = groups.GetEntity(i);
    if (!group || !group->IsActive() || !group->IsKindOf(TGroupE::kClassId)) continue;
    // A player's tick runs its group's and then its own.
    if (group->IsKindOf(TPlayerE::kClassId))
      static_cast<TPlayerE*>(group)->Update(newTime, step);
    else
      static_cast<TGroupE*>(group)->UpdateGroup(step);
  }
  speech.Update(newTime);
  // The players' own speech times its lines on the same ticks.
  for (int32_t i = 0; i < players.GetCount(); ++i)
    if (TPlayerE* player = GetPlayer(i)) player->speech.Update(newTime);
  perceptionManager.Update(newTime);
  // The script-driven movers take the tick's own step.
  movers.Update(step);
  // The wall bits of the moving goal edges; the threshold is read once.
  if (!wallThresholdRead_) {
    wallThresholdRead_ = 1;
    wallThreshold_ = __builtin_huge_valf();
    auto* manager = dynamic_cast<TResourceManager*>(GetResourceManager());
    if (TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr)
      wallThreshold_ = pack->GetCharacterSettings().wallSine;
  }
  if (TKZGoalGraphManager* goals = GetGoalGraphManager())
    if (wallThreshold_ <= 1.0f) UpdateWallEdges(&goals->GetGoalGraph(), this, wallThreshold_);
  TKZWorld::SimulateTick(newTime);
  cutScenes.Update(newTime);
  if (pendingCutScene && cutScenes.state == TCutSceneManager::kIdle) {
    cutScenes.StartCutScene(1);
    pendingCutScene = nullptr;
  }
  ResumeAfterFreeze();
  presencePoses.Flush(GetCore());
  pendingPhysicsEvents.clear();
  pendingPhysicsWords[0] = pendingPhysicsWords[1] = 0;
}

void TWorld::ExecuteServerCommand(TKZServerCommand*) {}

int32_t TWorld::AttachMap(const TKZWorldAttachRecord& record) {
  if (record.map) {
    TKZMap* map = record.map;
    const TGameSettings& settings = GetGameSettings();
    float lower = settings.lowerBound < 0.0f ? 0.0f : settings.lowerBound;
    if (map->float39 < lower) lower = map->float39 - 0.5f;
    map->float38 = lower;
    float upper = settings.upperBound;
    if (settings.upperBound < 0.0f || !(settings.upperBound > lower)) upper = lower + 0.5f;
    map->float39 = upper;
  }
  const int32_t result = TKZWorld::AttachMap(record);
  perceptionManager.SetWorld(this);
  return result < 0 ? result : 0;
}

int32_t TWorld::SetOptions(TKZStartSimulationTCD* command) {
  TKZWorld::SetOptions(command);
  for (int32_t i = 0; i < players.GetCount(); ++i)
    if (TPlayerE* player = GetPlayer(i)) player->TakeOptions(command);
  TKZMap* map = GetMap();
  TKZScriptManager* manager = GetScriptManager();
  if (map && manager && map->IsKindOf(TMap::kClassId)) {
    TKZScriptOrigin origin;
    origin.kind = TKZScriptOrigin::kGame;
    origin.name = TMap::kBeginTitleWindow;
    manager->ExecuteScript(nullptr, &static_cast<TMap*>(map)->playStartScript, nullptr, nullptr, &origin);
  }
  return 0;
}

int32_t TWorld::StartPlayers() {
  // Each tower reads the campaign's settings (cheat scripts, corruption
  // ranges) through the world it plays in.
  // Outside a match each takes the campaign record's tower as it enters the
  // map (a match's towers stay the map's own: every station the same).
  TGame* game = IsNetworkGame() ? nullptr : GetCurrentCampaignGame();
  for (int32_t i = 0; i < players.GetCount(); ++i)
    if (TPlayerE* player = GetPlayer(i)) {
      player->GetTower().world = this;
      if (game) HandGameToPlayer(*game, player->GetTower(), location, nullptr);
      // The avatar enters at the player's entry point, its members around
      // it, and the player's image learns where its camera starts.
      player_spawning::SpawnPlayer(*player, 0);
      if (game) {
        // The avatar's maximum follows the tower's; its life the record's
        // (none stored: full).
        if (TCharacterE* avatar = player->GetAvatar()) {
          avatar->UpdateLifeAndDefenses();
          const float stored = game->avatarData.hitPoints;
          const float maximum = avatar->lifeTracker.maximumLife;
          avatar->lifeTracker.life = stored > 0.0f ? std::min(stored, maximum) : maximum;
        }
      }
      player->Start();
      player_messages::PostEntryCamera(*player);
    }
  return 0;
}

void TWorld::PostPhysicsMessage(int32_t number) {
  if (TKZCore* core = GetCore()) core->PostViewMessage(number, nullptr, 0);
}

void TWorld::PostPhysicsBatch() {
  // The message owns the buffer from here; one the core refuses goes now.
  std::unique_ptr<TPXCNewActorCloneBuffer> batch = std::move(physicsBatch_);
  TKZCore* core = GetCore();
  TPXCNewActorCloneBuffer* handed = batch.get();
  if (core && Succeeded(core->PostViewMessage(kMessagePhysicsBatch, &handed, static_cast<int32_t>(sizeof handed))))
    batch.release();
}

void TWorld::CreatePhysicsWorld() {
  physicsWorld_ = PXCSystem::CreateWorld();
  if (!physicsWorld_) return;
  PhysicsWorldDesc desc;
  desc.gravity = {0.0f, kGravity, 0.0f};
  if (Failed(physicsWorld_->Init(desc))) {
    PXCSystem::ReleaseWorld(physicsWorld_);
    physicsWorld_ = nullptr;
    return;
  }
  physicsWorld_->SetJointBreakReporter(&jointBreakReporter);
  DefineFragmentCollisionGroups(physicsWorld_);
  DefinePhysicsMaterials(physicsWorld_, FindPhysicsMaterialLibrary(GetResourceManager()));
  physicsWorld_->RegisterActorGroupCollisionInterest(1, 2, 2);
  physicsWorld_->RegisterActorGroupCollisionInterest(1, 3, 2);
  physicsWorld_->RegisterActorGroupCollisionInterest(4, 3, 2);
  physicsBatch_ = CreateNewActorCloneBuffer();
  CreateTerrainPhysics();
  // Seen by the two-process match, which must never print it.
  DebugChannelWrite(kPhysicsInfoChannel, "Game world physics created\n");
}

void TWorld::CreateTerrainPhysics() {
  const TKZTerrainData* field = GetTerrainObject().GetData();
  if (!field || field->GetWidth() == 0 || field->GetDepth() == 0) return;
  // Cell (x, z) of the terrain is sample (minor x, major z); a tile takes
  // one sample more than its cells, so that neighbours meet.
  TXHeightMap map;
  map.cells = field->GetCells();
  map.stride = field->GetWidth();
  map.minorExtent = field->GetWidth();
  map.majorExtent = field->GetDepth();
  for (int32_t z = 0; z < kTiledCells; z += kTileSize) {
    for (int32_t x = 0; x < kTiledCells; x += kTileSize) {
      TPXCActor* actor = physicsWorld_->CreateActor();
      if (!actor) return;
      actor->AddHeightFieldShape(map, z, x, z + kTileSize + 1, x + kTileSize + 1, "HeightField");
      PhysicsPose pose;
      pose.position = {static_cast<float>(x), 0.0f, static_cast<float>(z)};
      actor->SetInitialPose(pose);
      actor->SetName("HeightField");
      actor->SetActorGroup(1);
      actor->SetShapeGroup(2);
      actor->SetEntity(this);
      physicsBatch_->AddActor(actor);
    }
  }
}

void TWorld::CreateGoalGraphManager() {
  TERef made;
  if (Failed(CreateObjectByClassId(TGoalGraphManager::kClassId, made)) &&
      Failed(CreateObjectByClassId(TKZGoalGraphManager::kClassId, made)))
    return;
  SetGoalGraphManager(made);
  if (TKZGoalGraphManager* goals = GetGoalGraphManager())
    goals->Start(GetMap() ? &GetMap()->GetGoalGraph() : nullptr, this, MakeWorldBuildHooks(this));
}

int32_t TWorld::OnActivate() {
  if (!IsMultiplayer()) CreatePhysicsWorld();
  PostPhysicsMessage(kMessagePhysicsCreate);
  TKZWorld::OnActivate();
  // The goal searches' records from the map's meta graph, after the goal
  // graph the manager built.
  if (TKZMap* map = GetMap()) {
    TKZGoalGraphManager* goals = GetGoalGraphManager();
    SetupGoalMetaData(&map->GetGoalGraph(), goalData_.get(), this, goals ? &goals->GetGoalGraph() : nullptr);
    BuildMoveLinks(moveLinks_.get(), &map->GetGoalGraph(), &GetNodeManagerObject());
  }
  transitionStarted = 0;
  announcementSwitch = 0;
  speech.Activate(this);
  if (physicsBatch_) PostPhysicsBatch();
  dialogueTiming.world = this;
  return 0;
}

int32_t TWorld::OnDeactivate() {
  goalData_->Clear();
  moveLinks_->Clear();
  TKZWorld::OnDeactivate();
  speech.Stop();
  SpeechWord() = -1;
  dialogueTiming.Reset();
  pendingPhysicsEvents.clear();
  pendingPhysicsWords[0] = pendingPhysicsWords[1] = 0;
  if (physicsWorld_) {
    if (PXCSystem::OwnsWorld(physicsWorld_)) PXCSystem::ReleaseWorld(physicsWorld_);
    physicsWorld_ = nullptr;
  }
  PostPhysicsMessage(kMessagePhysicsRelease);
  physicsCounter = 0;
  physicsBatch_.reset();
  endMusicStart = 0;
  endMusicStarted = 0;
  perceptionManager.Clear();
  movers.Clear();
  return 0;
}

// ---------------------------------------------------------------------------
// Services.

void TWorld::SetLocationData(const TLocationData& from) {
  location.kind = from.kind;
  location.domain = from.domain;
  location.map = from.map;
  location.name = from.name;
  location.index = from.index;
  locationKind = from.kind;
  for (int32_t i = 0; i < players.GetCount(); ++i)
    if (TPlayerE* player = GetPlayer(i)) player->TakeStartRecord(&location);
}

void TWorld::RequestCutScene(const TCutSceneRequest& request) {
  if (pendingCutScene || !request.alias) return;
  TKZEntity* entity = FindEntityByAlias(&GetEntityManager().GetAliasTable(), request.alias);
  if (!entity) return;
  if (cutScenes.state != TCutSceneManager::kIdle) cutScenes.StopCutScene(false);
  pendingCutScene = entity;
  cutScenes.request.entity = entity;
  // The scene's start entries come with the cut-scene entity; until then
  // every track starts at its first entry.
  cutScenes.request.startEntry = 0;
  cutScenes.request.flag = 1;
  cutScenes.request.startValue = request.trackIndex == -1 ? -1 : request.startValue;
}

int32_t TWorld::StartMapTransition(const TGameTransitionInfo& transition) {
  if (transitionStarted) return 0;
  if (location.kind == 4 && transition.location.kind != 4) GetPropertyList().SetInt("SelectedDungeonEnemy", -1);
  TKZMap* map = GetMap();
  TKZScriptManager* manager = GetScriptManager();
  if (map && manager && map->IsKindOf(TMap::kClassId)) {
    TKZScriptOrigin origin;
    origin.kind = TKZScriptOrigin::kGame;
    origin.name = "[Map Transition]";
    manager->ExecuteScript(nullptr, &static_cast<TMap*>(map)->transitionScript, nullptr, nullptr, &origin);
  }
  TERef copy;
  TECreateObject<TGameTransitionInfo>(copy);
  auto* info = copy.As<TGameTransitionInfo>();
  if (!info) return -1;
  info->SetLocation(transition.location);
  info->flag = transition.flag;
  if (transitionDeferred) {
    storedTransition = copy;
    return 0;
  }
  if (TKZCore* core = GetCore()) {
    TERef message(new TKZCoreMessage(kMessageTransition, 0, 0, info));
    message.Get()->Release();
    core->PostMessageToMainThread(message.As<TKZCoreMessage>());
  }
  transitionStarted = 1;
  return 0;
}

void TWorld::PostStoredTransition() {
  if (TKZCore* core = GetCore()) {
    TERef message(new TKZCoreMessage(kMessageTransition, 0, 0, storedTransition.Get()));
    message.Get()->Release();
    core->PostMessageToMainThread(message.As<TKZCoreMessage>());
  }
  transitionDeferred = 0;
  transitionStarted = 1;
}

void TWorld::PostCoreNotice(int32_t code) {
  if (code < 0x10006 || code > 0x10008) return;
  if (TKZCore* core = GetCore()) core->PostStatus(code);
}

void TWorld::PostViewCommand() { PostSceneMessage(kViewCommand, nullptr, 0); }

void TWorld::StartEndMusic() {
  if (endMusicStart != 0) return;
  // Time 0 is a real moment of the world; the start is kept as at least 1 so
  // that 0 keeps meaning "none".
  endMusicStart = GetCurrentTime() > 0 ? GetCurrentTime() : 1;
  PostFadeMusicVolume(0.0f, 1.0f);
}

TEString TWorld::GetEndMusicName() {
  const TGameSettings& settings = GetGameSettings();
  const TKZMap* map = GetMap();
  const int32_t kind = map && map->IsKindOf(TMap::kClassId) ? static_cast<const TMap*>(map)->gameKind : 0;
  bool victory = false;
  if (kind == 1 || kind == 4) {
    victory = MatchWon();
  } else if (kind == 2 || kind == 3) {
    if (GetSetupDoneFlag()) {
      victory = true;
    } else {
      const int32_t local = GetLocalPlayerNumber();
      TPlayerE* best = nullptr;
      for (int32_t i = 0; i < players.GetCount(); ++i) {
        TPlayerE* player = GetPlayer(i);
        if (!player) continue;
        if (!best || player->score > best->score || (player->score == best->score && player->playerNumber == local))
          best = player;
      }
      victory = best && best->playerNumber == local;
    }
  }
  return victory ? settings.victorySong : settings.defeatSong;
}

TEntityReference TWorld::SpawnCharacterFromRequest(const TSpawnRequest& request) {
  TEntityReference answer;
  if (!request.resource || !request.appearance || !request.parent) return answer;
  TERef spawned;
  if (request.resource->SpawnWithAppearance(request.appearance, spawned) < 0) return answer;
  auto* character = spawned.As<TCharacterE>();
  if (!character) return answer;
  // A group takes it as a member, which ticks on its own; any other parent
  // owns it.
  auto* group = request.parent->IsKindOf(TGroupE::kClassId) ? static_cast<TGroupE*>(request.parent) : nullptr;
  if (group)
    group->AddMember(character);
  else if (TKZEntityMemberList* members = request.parent->GetMemberList())
    AddEntityMember(members, character);
  character->SetWorldTransform(request.transform, true);
  character->SetNode(request.node);
  if (GetEntityManager().GetRoot().AddEntity(character) != 0) {
    if (group) group->RemoveMember(character);
    if (character->memberOwner) RemoveEntityMember(character, character->memberOwner);
    return answer;
  }
  answer.status = 0;
  if (character->alias) {
    answer.text = character->alias;
  } else {
    char text[16];
    std::snprintf(text, sizeof(text), "#%x", static_cast<unsigned>(character->id));
    answer.text = text;
  }
  return answer;
}

void TWorld::SetSideRelation(TSideE* a, TSideE* b, uint8_t relation) {
  if (!a || !b || a == b || a->id == b->id) return;
  const auto change = [relation](TSideE* side, int32_t otherId) {
    const uint8_t old = side->relations.GetRelation(otherId);
    if (old == relation) return;
    side->relations.SetRelation(otherId, relation);
    side->NotifyRelationChanged(otherId, old, relation);
  };
  change(a, b->id);
  change(b, a->id);
}

void TWorld::RemovePlayersFrom(int32_t first) {
  TKZEntityManagerRoot& root = GetEntityManager().GetRoot();
  for (int32_t i = players.GetCount() - 1; i >= 0; --i) {
    TPlayerE* player = GetPlayer(i);
    if (!player || player->playerNumber < first) continue;
    TERef held(player);
    TKZEntityList& members = player->members.members;
    for (int32_t m = members.GetCount() - 1; m >= 0; --m)
      if (TKZEntity* member = members.GetEntity(m)) root.RemoveEntity(member);
    root.RemoveEntity(player);
  }
}

void TWorld::AppendListItems(const TEList& source, TEList& target) {
  for (int32_t i = 0; i < source.GetCount(); ++i) target.Add(source.GetAt(i));
}

void TWorld::AddDebugNodeMark(const TKZNode& node, uint32_t colour) {
  if (TPlayerE* first = GetPlayer(0)) first->AddDebugNodeMark(node, colour);
}

void TWorld::StartCutScenePreview(const char* alias, int32_t startIndex, int32_t value) {
  if (previewedCutScene_ || !alias) return;
  TKZEntity* entity = FindEntityByAlias(&GetEntityManager().GetAliasTable(), alias);
  if (!entity) return;
  previewedCutScene_ = entity;
  previewStartIndex_ = startIndex;
  previewValue_ = startIndex == -1 ? -1 : value;
}

bool TWorld::StopCutScenePreview() {
  if (!previewedCutScene_) return false;
  previewedCutScene_.ReleaseRef();
  previewStartIndex_ = previewValue_ = -1;
  return true;
}

TKZEntity* TWorld::GetPreviewedCutScene() const { return static_cast<TKZEntity*>(previewedCutScene_.Get()); }

TPlayerTableEntry* TWorld::FindEntryByOwnerId(int32_t playerId) const {
  for (int32_t i = playerTable.GetCount() - 1; i >= 0; --i) {
    auto* entry = static_cast<TPlayerTableEntry*>(playerTable.GetItem(i));
    if (entry && entry->playerId == playerId) return entry;
  }
  return nullptr;
}

namespace {

// The game's announcement set class (its class table entry).
constexpr uint32_t kGameAnnouncementSetClassId = 0x460134;

TKZEntity* FindByAlias(TWorld* world, const char* alias, uint32_t classId) {
  if (!world || !alias) return nullptr;
  TKZEntity* entity = FindEntityByAlias(&world->GetEntityManager().GetAliasTable(), alias);
  return entity && entity->IsKindOf(classId) ? entity : nullptr;
}

}  // namespace

int32_t ResetLinesCountAnnouncementSet(TWorld* world, const char* setAlias) {
  auto* set = static_cast<TKZAnnouncementSetE*>(FindByAlias(world, setAlias, kGameAnnouncementSetClassId));
  if (!set) return -1;
  set->linesPlayed = 0;
  return 0;
}

int32_t AssignAnnouncementSet(TWorld* world, const char* characterAlias, const char* setAlias) {
  auto* character = static_cast<TCharacterE*>(FindByAlias(world, characterAlias, TCharacterE::kClassId));
  TKZEntity* set = FindByAlias(world, setAlias, kGameAnnouncementSetClassId);
  if (!character || !set) return -1;
  auto* link = new TKZAnnouncementSetLinkE;
  if (!link) return -1;
  link->SetTarget(set);
  character->announcementSets.Add(link);
  link->Release();
  return 0;
}

namespace {

// A new map's first player: a player entity of the side.
int32_t MakeMapPlayer(TSideE* side, const char*, TERef& out) {
  TECreateObject<TPlayerE>(out);
  auto* player = out.As<TPlayerE>();
  if (!player) return -1;
  player->SetSide(side);
  return 0;
}

// The map's minion permissions, cap and starting minions for every player's
// tower.
void ApplyMapTowerSettings(TMap* map, TKZWorld* world) {
  if (!map || !world || !world->IsKindOf(TWorld::kClassId)) return;
  TMapTowerSettings settings;
  settings.redAllowed = map->redMinionsAllowed;
  settings.greenAllowed = map->greenMinionsAllowed;
  settings.blueAllowed = map->blueMinionsAllowed;
  settings.maxMinions = map->minionCap;
  for (int32_t i = 0; i < 4; ++i) settings.grants[i] = map->startingMinions[i];
  auto* game = static_cast<TWorld*>(world);
  for (int32_t i = 0; i < game->players.GetCount(); ++i)
    if (TPlayerE* player = game->GetPlayer(i)) player->GetTower().ApplyMapTowerSettings(settings);
}

TPlayerTower* PlayerTowerAt(TKZWorld* world, int32_t index) {
  if (!world || !world->IsKindOf(TWorld::kClassId)) return nullptr;
  TPlayerE* player = static_cast<TWorld*>(world)->GetPlayer(index);
  return player ? &player->GetTower() : nullptr;
}

// The movers' view of the game world's goal data and movement links.
TWorldGoalRecords GoalRecordsOf(TKZWorld* world) {
  if (!world || !world->IsKindOf(TWorld::kClassId)) return {};
  auto* own = static_cast<TWorld*>(world);
  return {&own->GetMoveLinks(), &own->GetGoalData()};
}

}  // namespace

namespace {

// The player controls' cut-scene input goes to the game world's cut-scene
// manager.
void TakeCutSceneInput(TKZWorld* world, int32_t source, int32_t code) {
  if (world && world->IsKindOf(TWorld::kClassId))
    static_cast<TWorld*>(world)->cutScenes.HandleInput(source, code);
}

// Whether the character a player controls stands on an active forced slide.
bool StandsOnActiveForcedSlide(TCharacterE* character) {
  return character && IsOnActiveForcedSlide(character->GetNode(), dynamic_cast<TWorld*>(character->GetEntityWorld()));
}

// A player's map transition and quest choice.
void StartPlayersMapTransition(TKZWorld* world, const TGameTransitionInfo& transition) {
  if (world && world->IsKindOf(TWorld::kClassId)) static_cast<TWorld*>(world)->StartMapTransition(transition);
}

void StopQuestMarkers(TKZWorld* world) {
  if (!world || !world->IsKindOf(TWorld::kClassId)) return;
  auto* own = static_cast<TWorld*>(world);
  own->collectingQuestMarkers = false;
  own->questMarkers.SetCount(0);
}

TWorld* GameWorldOf(TKZWorld* world) {
  return world && world->IsKindOf(TWorld::kClassId) ? static_cast<TWorld*>(world) : nullptr;
}

// The entries players spawn at: the world's gates, in their order.
int32_t WorldEntryCount(TKZWorld* world) {
  TWorld* own = GameWorldOf(world);
  return own ? own->gates.GetCount() : 0;
}

TKZEntity* WorldEntryAt(TKZWorld* world, int32_t index) {
  TWorld* own = GameWorldOf(world);
  return own ? own->gates.GetEntity(index) : nullptr;
}

TKZEntity* WorldSpawnGate(TKZWorld* world, TPlayerE* player) { return ChooseRespawnGate(GameWorldOf(world), player); }

// Every station of a match holds each of its players.
int32_t WorldMatchPlayerCount(TKZWorld* world) {
  TWorld* own = GameWorldOf(world);
  return own ? own->GetPlayerCount() : 0;
}

void WorldNotifyPlayerCount(TKZWorld* world, int32_t count) {
  if (TWorld* own = GameWorldOf(world)) own->matchPlayerCount = count;
}

TSharedReserveRecord* WorldSharedReserve(TKZWorld* world) {
  TWorld* own = GameWorldOf(world);
  return own ? own->sharedReserve : nullptr;
}

}  // namespace

void InstallGameMapServices() {
  SetCutSceneInputSink(&TakeCutSceneInput);
  TPlayerWorldCalls playerCalls;
  playerCalls.startMapTransition = &StartPlayersMapTransition;
  playerCalls.stopQuestMarkers = &StopQuestMarkers;
  playerCalls.entryCount = &WorldEntryCount;
  playerCalls.entryAt = &WorldEntryAt;
  playerCalls.chooseSpawnGate = &WorldSpawnGate;
  playerCalls.matchPlayerCount = &WorldMatchPlayerCount;
  playerCalls.notifyPlayerCount = &WorldNotifyPlayerCount;
  playerCalls.sharedReserve = &WorldSharedReserve;
  SetPlayerWorldCalls(playerCalls);
  SetPlayerForcedSlideQuery(&StandsOnActiveForcedSlide);
  SetWorldGoalRecordsLookup(&GoalRecordsOf);
  TMap::SetPlayerFactory(&MakeMapPlayer);
  TMap::SetTowerSettingsHook(&ApplyMapTowerSettings);
  SetPlayerTowerLookup(&PlayerTowerAt);
  InstallWorldMinimapHooks();
}

namespace {

// What the characters' per-tick step asks for their visibility state.
bool AnyPlayerSeesCharacter(TCharacterE* character) {
  return IsVisibleToAnyPlayer(character, dynamic_cast<TWorld*>(character->GetEntityWorld()));
}

// The first player's character, toward which characters keep their
// hostility for the view.
TCharacterE* FirstPlayerCharacter(TKZWorld* world) {
  auto* own = dynamic_cast<TWorld*>(world);
  TPlayerE* player = own && own->GetPlayerCount() > 0 ? own->GetPlayer(0) : nullptr;
  return player ? player->GetMainCharacter() : nullptr;
}

// The distance from the point to the nearest character a player of the
// world controls (its main character); negative when none has one.
float NearestPlayerCharacterDistance(TKZWorld* world, const TEVector3& point) {
  auto* own = dynamic_cast<TWorld*>(world);
  float nearest = -1.0f;
  for (int32_t i = 0; own && i < own->GetPlayerCount(); ++i) {
    TPlayerE* player = own->GetPlayer(i);
    const TCharacterE* character = player ? player->GetMainCharacter() : nullptr;
    if (!character) continue;
    const TEVector3& at = character->worldTransform.position;
    const float dx = at.x - point.x, dy = at.y - point.y, dz = at.z - point.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (nearest < 0.0f || distance < nearest) nearest = distance;
  }
  return nearest;
}

int32_t WorldPlayerCount(TKZWorld* world) {
  auto* own = dynamic_cast<TWorld*>(world);
  return own ? own->GetPlayerCount() : 0;
}

TCharacterE* WorldPlayerCharacter(TKZWorld* world, int32_t index) {
  auto* own = dynamic_cast<TWorld*>(world);
  if (!own || index < 0 || index >= own->GetPlayerCount()) return nullptr;
  TPlayerE* player = own->GetPlayer(index);
  return player ? player->GetMainCharacter() : nullptr;
}

// Whether the world's speech request under way is the character's: the
// simulation's own request, not the local playback.
bool IsSpeechOf(TCharacterE* speaker) {
  auto* world = dynamic_cast<TWorld*>(speaker->GetEntityWorld());
  return world && world->speech.GetCurrentSpeech() >= 0 && world->speech.current.character == speaker;
}

// The area damage of an exploding character.
int32_t DealCharacterAreaDamage(TKZWorld* world, const TRESphere* sphere, TDamageEvent* event) {
  return DealAreaDamage(dynamic_cast<TWorld*>(world), sphere, event);
}

// The area damage of a thrown body's landing: the body is the source, its
// normalised velocity the direction.
int32_t DealThrownAreaDamage(TKZWorld* world, const TEVector3& centre, float radius, TKZEntity* source,
                             const TDamageValues& damage, const TEVector3& direction) {
  const TRESphere sphere{centre, radius};
  TDamageEvent event;
  event.source = source;
  event.hitPoint = centre;
  event.hitDirection = direction;
  event.damage = damage;
  return DealAreaDamage(dynamic_cast<TWorld*>(world), &sphere, &event);
}

// A character dying near a player character silences the world's current
// speech.
void StopSpeechNearDeath(TCharacterE* dead) {
  auto* world = dynamic_cast<TWorld*>(dead->GetEntityWorld());
  if (!world) return;
  const TEVector3 at = dead->GetWorldTransform().position;
  if (!FindNearestPlayerCharacter(&at, world)) return;
  world->speech.StopSpeech(world->speech.GetCurrentSpeech());
}

// A stun silences the world's current speech when the stunned character
// is its speaker.
void StopStunnedSpeech(TCharacterE* speaker) {
  auto* world = dynamic_cast<TWorld*>(speaker->GetEntityWorld());
  if (!world) return;
  TSpeechManager& speech = world->speech;
  if (speech.GetCurrentSpeech() >= 0 && speech.current.character == speaker) speech.StopSpeech(speech.GetCurrentSpeech());
}

// The world's AI switch the characters' behaviour step consults.
bool WorldAiEnabled(TKZWorld* world) {
  auto* game = dynamic_cast<TWorld*>(world);
  return !game || game->aiEnabled != 0;
}

// A map transition started or deferred holds the world still: trigger
// actions wait for it to pass.
bool WorldInTransition(TKZWorld* world) {
  auto* game = dynamic_cast<TWorld*>(world);
  return game && (game->transitionStarted || game->transitionDeferred);
}

// A minion leaving through a gate goes into its player's tower.
void StoreTeleportedMinion(TCharacterE* minion) {
  if (!minion->IsKindOf(TMinionE::kClassId)) return;
  TEObject* owner = minion->GetOwningPlayer();
  if (owner && owner->IsKindOf(TPlayerE::kClassId)) static_cast<TPlayerE*>(owner)->GetTower().StoreMinion(minion);
}

// A minion going into the tower through a gate: its own player's tower, in
// the survival modes (1 and 4) the world's first player's.
void StoreMinionInTower(TMinionE* minion) {
  TKZWorld* entered = minion->GetEntityWorld();
  auto* world = entered && entered->IsKindOf(TWorld::kClassId) ? static_cast<TWorld*>(entered) : nullptr;
  const TKZMap* map = world ? world->GetMap() : nullptr;
  const int32_t kind = map && map->IsKindOf(TMap::kClassId) ? static_cast<const TMap*>(map)->gameKind : 0;
  TPlayerTower* tower = nullptr;
  if (world && (kind == 1 || kind == 4)) {
    tower = world->GetFirstPlayerTower();
  } else {
    TEObject* owner = minion->GetOwningPlayer();
    if (owner && owner->IsKindOf(TPlayerE::kClassId)) tower = &static_cast<TPlayerE*>(owner)->GetTower();
  }
  if (tower) tower->StoreMinion(minion);
}

}  // namespace

void InstallWorldServices() {
  // Debris and breakable pieces live in the game world's physics world.
  SetGamePhysicsWorldSource([](TKZWorld* world) -> TPXCWorld* {
    auto* game = dynamic_cast<TWorld*>(world);
    return game ? game->GetPhysicsWorld() : nullptr;
  });
  // Moving physics presences queue their poses in the world's tick batch.
  SetPresencePoseBatchSource([](TKZWorld* world) -> PresencePoseBatch* {
    auto* game = dynamic_cast<TWorld*>(world);
    return game ? &game->presencePoses : nullptr;
  });
  // The multimedia explosion items post their debris as the physics side does.
  g_postParticleExplosion = [](TKZWorld* world, const TEVector3& position, const TEQuaternion& rotation,
                               TEObject* info, float scale) {
    if (!info || !info->IsKindOf(TPhysicsParticleExplosionInfo::kClassId)) return -1;
    PhysicsPose pose;
    pose.position = position;
    pose.rotation = rotation;
    return PostParticleExplosion(world, nullptr, pose, static_cast<TPhysicsParticleExplosionInfo*>(info), scale);
  };
  InstallMultimediaFeedbackServices();
  // Components below the world collect what is inside their volumes.
  TEntityAreaQueries areaQueries;
  areaQueries.inSphere = [](TKZWorld* world, const TEVector3& centre, float radius, TEntityFilter* filter,
                            TKZEntity* excluded, TEObjectList* list) {
    const TRESphere sphere = {centre, radius};
    return CollectEntitiesInSphere(list, &sphere, dynamic_cast<TWorld*>(world), filter, excluded);
  };
  areaQueries.inCapsule = [](TKZWorld* world, const TEVector3& start, const TEVector3& segment, float radius,
                             TEntityFilter* filter, TKZEntity* excluded, TEObjectList* list) {
    const TQueryCapsule capsule = {start, segment, radius};
    return CollectEntitiesInCapsule(dynamic_cast<TWorld*>(world), &capsule, filter, list, excluded);
  };
  SetEntityAreaQueries(areaQueries);
  TCDeadAE::SetSpeechStop(&StopSpeechNearDeath);
  SetEffectSpeechStopper(&StopStunnedSpeech);
  TCTeleportOutAE::SetMinionStore(&StoreTeleportedMinion);
  SetMinionTowerStore(&StoreMinionInTower);
  TCTriggerAE::SetWorldBlockTest(&WorldInTransition);
  // The characters' states join the out-of-sync check of an online match.
  SetNetStateRecorder(&RecordNetworkedEntityState);
  // So do the map's globals.
  SetNetValueRecorder(&RecordNetworkedValueState);
  TCharacterE::SetVisibilityTest(&AnyPlayerSeesCharacter);
  TCharacterE::SetAiSwitchTest(&WorldAiEnabled);
  TCharacterE::SetFirstPlayerCharacterLookup(&FirstPlayerCharacter);
  // Effect and beam items aim at characters, spell targets and players.
  InstallEffectTargets();
  // A stroll's destination keeps its distance from the players' characters.
  TBehaviorPlayerCharacters playerCharacters;
  playerCharacters.nearestDistance = &NearestPlayerCharacterDistance;
  playerCharacters.playerCount = &WorldPlayerCount;
  playerCharacters.playerCharacter = &WorldPlayerCharacter;
  playerCharacters.player = [](TKZWorld* world, int32_t index) -> TKZEntity* {
    auto* own = dynamic_cast<TWorld*>(world);
    return own && index >= 0 && index < own->GetPlayerCount() ? own->GetPlayer(index) : nullptr;
  };
  SetBehaviorPlayerCharacters(playerCharacters);
  // The flight, speech and death behaviours' players and speech.
  TBehaviorWorldServices behaviorWorld;
  behaviorWorld.playerCount = &WorldPlayerCount;
  behaviorWorld.playerAvatar = &WorldPlayerCharacter;
  behaviorWorld.isSpeaking = &IsSpeechOf;
  behaviorWorld.stopSpeechOf = &StopStunnedSpeech;
  behaviorWorld.speechActive = [](TKZWorld* world) {
    auto* own = dynamic_cast<TWorld*>(world);
    return own && own->speech.GetCurrentSpeech() >= 0 && !own->speech.HasEndFlag();
  };
  behaviorWorld.worldSpeech = [](TKZWorld* world) -> TSpeechService* {
    auto* own = dynamic_cast<TWorld*>(world);
    return own ? &own->speech : nullptr;
  };
  behaviorWorld.gnomeHoleCount = [](TKZWorld* world) {
    auto* own = dynamic_cast<TWorld*>(world);
    return own ? own->gnomeHoles.GetCount() : 0;
  };
  behaviorWorld.gnomeHole = [](TKZWorld* world, int32_t index) -> TKZEntity* {
    auto* own = dynamic_cast<TWorld*>(world);
    return own && index >= 0 && index < own->gnomeHoles.GetCount() ? own->gnomeHoles.GetEntity(index) : nullptr;
  };
  behaviorWorld.globalSubduedCarrying = [](TKZWorld* world) {
    auto* own = dynamic_cast<TWorld*>(world);
    return own && own->globalSubduedCarrying != 0;
  };
  behaviorWorld.setGlobalSubduedCarrying = [](TKZWorld* world, bool allowed) {
    if (auto* own = dynamic_cast<TWorld*>(world)) own->globalSubduedCarrying = allowed ? 1 : 0;
  };
  SetBehaviorWorldServices(behaviorWorld);
  // Visibility triggers test each player's frustum from its last frustum
  // command, alike on every station.
  TObjectServices objects = GetObjectServices();
  objects.playerCount = &WorldPlayerCount;
  objects.player = playerCharacters.player;
  objects.playerFrustum = [](TKZWorld* world, int32_t index) -> const TREFrustumRecord* {
    auto* own = dynamic_cast<TWorld*>(world);
    TPlayerE* player = own && index >= 0 && index < own->GetPlayerCount() ? own->GetPlayer(index) : nullptr;
    return player && player->control.HasFrustum() ? &player->control.GetFrustum() : nullptr;
  };
  objects.cutSceneIdle = [](TKZWorld* world) {
    auto* own = dynamic_cast<TWorld*>(world);
    return !own || own->cutScenes.state == TCutSceneManager::kIdle;
  };
  SetObjectServices(objects);
  TCharacterE::SetAreaDamageDealer(&DealCharacterAreaDamage);
  TCThrownAE::SetAreaDamageDealer(&DealThrownAreaDamage);
  TCWhirlwindMoveAE::SetAreaDamageDealer(&DealCharacterAreaDamage);
  TCChampionShockwaveAE::SetAreaDamageDealer(&DealCharacterAreaDamage);
  TDamageDealerOE::SetNodeDamageDealer([](const TKZNodeList& nodes, TKZWorld* world, TDamageEvent* event) {
    auto* own = dynamic_cast<TWorld*>(world);
    return own ? DealAreaDamageOnNodes(nodes, own, event) : 0;
  });
  SetSuctionDataQuery([](TKZEntity* entity, TSuctionData* out) -> int32_t {
    if (!entity || !out || !entity->IsKindOf(TCharacterE::kClassId)) return -1;
    TCSuctionMotion motion;
    static_cast<TCharacterE*>(entity)->SetUpSuctionMotion(&motion);
    out->hookUp = motion.hookUp;
    out->acceleration = motion.acceleration;
    out->initialSpeed = motion.initialSpeed;
    out->maxSpeed = motion.maxSpeed;
    out->factors[0] = motion.further[0];
    out->factors[1] = motion.further[1];
    return 0;
  });
  TFlammableObjectE::SetBurningCounter([](TKZWorld* world) -> int32_t* {
    auto* own = dynamic_cast<TWorld*>(world);
    return own ? &own->burningObjects : nullptr;
  });
  TFlammableObjectE::SetNodeDamageDealer([](const TKZNodeList& nodes, TKZWorld* world, TDamageEvent* event) {
    auto* own = dynamic_cast<TWorld*>(world);
    return own ? DealAreaDamageOnNodes(nodes, own, event) : 0;
  });
  TFlammableObjectE::SetHazardAvoidance([](TKZEntity* entity) {
    return entity && entity->IsKindOf(TCharacterE::kClassId) &&
           (static_cast<TCharacterE*>(entity)->stateFlags & TCharacterE::kStateAvoidHazards) != 0;
  });
  TFlamePillarOE::SetBurningQuery([](TKZEntity* entity) {
    return entity && entity->IsKindOf(TCharacterE::kClassId) && static_cast<TCharacterE*>(entity)->IsBurning();
  });
  TFlammableObjectE::SetRedMinionQuery([](TKZEntity* entity) {
    return entity && entity->IsKindOf(TMinionE::kClassId) &&
           static_cast<TMinionE*>(entity)->GetMinionKind() == TMinionE::kRed;
  });
  TDamageDealerOE::SetHazardAvoidance([](TKZEntity* entity) {
    return entity && entity->IsKindOf(TCharacterE::kClassId) &&
           (static_cast<TCharacterE*>(entity)->stateFlags & TCharacterE::kStateAvoidHazards) != 0;
  });
  InstallGameMapServices();
}

void RegisterWorldClasses() {
  RegisterObjectClass<TWorld>();
  RegisterObjectClass<TWorldScriptManager>();
  RegisterSelectionClasses();
  InstallWorldServices();
}

int32_t TWorld::GetSpellUpgradeCost(int32_t, int32_t level) {
  auto* manager = dynamic_cast<TResourceManager*>(GetResourceManager());
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  TEObject* spells = pack ? pack->GetSpellSettingsLibrary() : nullptr;
  if (!spells || !spells->IsKindOf(TPlayerSpellSettingsLibrary::kClassId) || level == INT32_MAX) return 0;
  return static_cast<TPlayerSpellSettingsLibrary*>(spells)->GetUpgradeCost(level + 1);
}
