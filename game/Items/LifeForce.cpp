/*
 * Gives life force orbs and treasure their editable resources, their entities and what happens
 * when a player picks them up. ReceiveLifeForce turns an orb into one or two minion records in a
 * tower, while OnTreasureReceive credits gold, gems and crystals. Both set the entity's received
 * flag before giving anything, so an item pays out once. Players, sounds and scripts are reached
 * through the callbacks of GetItemPlayerServices, each tested before use because it may be unset.
 */
#include "game/Characters/Skills/Effects.h"
#include "game/Items/LifeForce.h"

#include <algorithm>
#include <cmath>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Scene/AmbientEffectRequest.h"
#include "game/Entity/Values/WornItems.h"
#include "game/Items/Armour.h"
#include "game/Items/ItemReceivers.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZWorldClock.h"

namespace {

constexpr uint32_t kPropertyTypeMinionType = 0x46600b;
constexpr uint32_t kPropertyTypeScript = 0x466008;
constexpr uint32_t kLifeForcePropertyTypeEmbedded = 0x400203;

// The survival game types, in which every minion goes to the first player.
bool IsSurvivalGame() {
  const TItemPlayerServices& services = GetItemPlayerServices();
  // Without the callback the type counts as 0, which is not a survival type, so minions stay with
  // the collecting player.
  const int32_t type = services.multiplayerGameType ? services.multiplayerGameType() : 0;
  return type == 1 || type == 4;
}

TKZEntity* WorldPlayer(TKZWorld* world, int32_t index) {
  const TItemPlayerServices& services = GetItemPlayerServices();
  return services.worldPlayer ? services.worldPlayer(world, index) : nullptr;
}

void RunScripts(TKZEntity* player, int32_t triggerSet, const TKZScriptData* script, const char* event,
                TKZEntity* item) {
  const TItemPlayerServices& services = GetItemPlayerServices();
  // The player's trigger set runs before the item's own global script, and either one is skipped
  // alone when its callback is unset.
  if (services.runTriggerSet) services.runTriggerSet(player, triggerSet);
  if (services.runGlobalScript) services.runGlobalScript(player, script, event, item);
}

void PlaySound(TKZEntity* player, const char* name) {
  const TItemPlayerServices& services = GetItemPlayerServices();
  if (services.playSound) services.playSound(player, name);
}

float BonusLifeForceChance(TKZEntity* character) {
  TKZEntity* helmet = GetWornItem(character, kEquipSlotHelmet);
  // No helmet, or one whose resource is of another class, gives a chance of 0, so no bonus is
  // rolled.
  if (!helmet || !helmet->resource || !helmet->resource->IsKindOf(THelmetIR::kClassId)) return 0.0f;
  return static_cast<THelmetIR*>(helmet->resource)->GetBonusLifeForceChance();
}

// Makes, sets up and adds the colour's absorbing effect; false for a type
// that is no colour.
template <class Effect>
void AddAbsorbingEffect(TCharacterE* character) {
  TERef ref;
  if (CreateItemObject<Effect>(ref) < 0) return;
  auto* effect = ref.As<Effect>();
  TCEffectSetup setup;
  setup.count = 2;
  effect->Setup(setup);
  character->effects.AddEffect(effect);
}

// The result says whether the type is a colour, not whether an effect was added: an entity that is
// no character still gives true.
bool GiveAbsorbingEffect(TKZEntity* entity, int32_t minionType) {
  if (!LifeForceColourWord(minionType)) return false;
  if (!entity || !entity->IsKindOf(TCharacterE::kClassId)) return true;
  auto* character = static_cast<TCharacterE*>(entity);
  switch (minionType) {
    case TMinionData::kBrown: AddAbsorbingEffect<TCAbsorbingBrownEffect>(character); break;
    case TMinionData::kRed: AddAbsorbingEffect<TCAbsorbingRedEffect>(character); break;
    case TMinionData::kGreen: AddAbsorbingEffect<TCAbsorbingGreenEffect>(character); break;
    // Only blue can arrive here, since the colour test at the top has turned away types outside
    // the four.
    default: AddAbsorbingEffect<TCAbsorbingBlueEffect>(character); break;
  }
  return true;
}

}  // namespace

// --- Resources --------------------------------------------------------------------------

void TLifeForceIR::SerializeFields(TEStorageStream* stream) {
  TItemR::SerializeFields(stream);
  stream->SerializeEnum(&minionType, 4, 37);
  stream->SerializeFloatDefault(heightAboveGround, 0.5f, 38);
  stream->SerializeEmbedded(&onReceive, this, 39);
}

void TLifeForceIR::SetHeightAboveGround(float value) {
  // NaN stores 0 rather than passing the clamp.
  heightAboveGround = value >= 0.0f ? std::min(value, kMaxHeight) : 0.0f;
}

void TLifeForceIR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Minion Type", "", kPropertyTypeMinionType, &minionType);
  // Handled by hand instead of through Member so that a written value passes the setter's clamp;
  // entering -1 stores 0.
  if (answer.Declare("Height above Ground (0.0-10.0m)", "", kPropertyTypeFloat)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(heightAboveGround));
    else
      SetHeightAboveGround(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  }
  answer.Member("Global Script OnReceive", "Gets called by the game when a player picks up the lifeforce.",
                kPropertyTypeScript, &onReceive);
}

HRESULT TLifeForceIR::CreateEntity(TERef& out) { return CreateItemObject<TLifeForceIE>(out); }

void TTreasureIR::SerializeFields(TEStorageStream* stream) {
  TItemR::SerializeFields(stream);
  stream->SerializeEmbedded(&treasureEffect, this, 40);
  // The three minimums are saved together as one field of three integers, so their order (small,
  // medium, large) is part of the stored layout.
  stream->SerializeBytes(goldMin, sizeof goldMin, 41, "iii");
  stream->SerializeInt(largeGoldMax, 42);
  stream->SerializeEmbedded(&onReceive, this, 43);
}

void TTreasureIR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Treasure FX", "", kLifeForcePropertyTypeEmbedded, &treasureEffect);
  static const char* const kNames[4] = {"Small Gold Value Min (>=0)", "Medium Gold Value Min (>=0)",
                                        "Large Gold Value Min (>=0)", "Large Gold Value Max (>=0)"};
  // Runs parallel to kNames: entry i of one must belong to entry i of the other.
  int32_t* fields[4] = {&goldMin[0], &goldMin[1], &goldMin[2], &largeGoldMax};
  for (int32_t i = 0; i < 4; ++i) {
    if (!answer.Declare(kNames[i], "", kPropertyTypeInt)) continue;
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromInt(*fields[i]));
    else
      *fields[i] = std::max(0, IntFromPropertyWord(answer.Word()));
    answer.Answered();
  }
  answer.Member("Global Script OnReceive", "Gets called by the game when a player picks up the treasure.",
                kPropertyTypeScript, &onReceive);
}

HRESULT TTreasureIR::ResolveLinks() {
  const HRESULT result = TItemR::ResolveLinks();
  // Looked at after the base has resolved the links. A target that is not an effect resource is
  // dropped, so the treasure keeps either an effect or nothing; the base's result is returned
  // either way.
  TEResource* target = treasureEffect.effect.GetResource();
  if (target && !target->IsKindOf(kEffectResourceClassId)) treasureEffect.effect.Clear();
  return result;
}

HRESULT TTreasureIR::CreateEntity(TERef& out) { return CreateItemObject<TTreasureIE>(out); }

// --- Entity and view ------------------------------------------------------------------------

void TLifeForceIE::Activate(TKZWorld* world) {
  TItemE::Activate(world);
  // Starts the chain of updates that Update keeps going by scheduling itself again each time.
  ScheduleNow();
}

void TLifeForceIE::Update(int64_t time, int64_t elapsed) {
  TItemE::Update(time, elapsed);
  ScheduleNow();
  // The bobbing height is worked out from the clock during the view copy, so the view has to be
  // refreshed even when the entity itself has not changed.
  QueueViewUpdate(this);
}

void TLifeForceIV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TItemV::CopyFromEntity(refresh, entity);
  // Only a Placed orb floats; in other states the position copied by the base stands.
  if (!entity || !entity->IsKindOf(TItemE::kClassId) || static_cast<TItemE*>(entity)->state != kItemPlaced) return;
  auto* res = entity->resource && entity->resource->IsKindOf(TLifeForceIR::kClassId)
                  ? static_cast<TLifeForceIR*>(entity->resource)
                  : nullptr;
  // The clock is in microseconds and its low 32 bits are used, which wrap after about 4295
  // seconds. At 1570796 the sine is about 1, so an orb with height 0.5 is shown 0.55 above its
  // entity; one full bob takes about 6.28 seconds.
  const double seconds = static_cast<uint32_t>(entity->GetEntityWorldTime()) * 0.000001;
  // Only the view moves, not the entity. The base has just reset position from the world
  // transform, so the offset does not build up from copy to copy.
  position.y += static_cast<float>(std::sin(seconds) * 0.05) + (res ? res->heightAboveGround : 0.0f);
}

// --- Receiving ------------------------------------------------------------------------------

const char* LifeForceColourWord(int32_t minionType) {
  // Also serves as the test for a valid colour: callers take null to mean that the type is none of
  // the four.
  switch (minionType) {
    case TMinionData::kBrown: return "BROWN";
    case TMinionData::kRed: return "RED";
    case TMinionData::kGreen: return "GREEN";
    case TMinionData::kBlue: return "BLUE";
    default: return nullptr;
  }
}

// Returns 0 when the orb was taken and -1 when it was not. The bonus roll decides on one or two
// records, each is made and added in turn, and the pickup effect follows once at the end, however
// many were added.
int32_t ReceiveLifeForce(TItemE* item, TKZEntity* character) {
  if (!item || !item->IsKindOf(TLifeForceIE::kClassId)) return -1;
  auto* lifeForce = static_cast<TLifeForceIE*>(item);
  if (lifeForce->received) return -1;
  // Set before anything is given, so a second call, even one from a script run further down, gets
  // -1.
  lifeForce->received = 1;
  auto* res = item->resource && item->resource->IsKindOf(TLifeForceIR::kClassId)
                  ? static_cast<TLifeForceIR*>(item->resource)
                  : nullptr;
  TKZEntity* player = PlayerOfCharacter(character);
  TPlayerTower* tower = TowerOfPlayer(player);
  if (!res || !tower) return -1;

  int32_t count = 1;
  const float chance = BonusLifeForceChance(character);
  // With a chance of 0.25, a draw below 0.25 gives two minions. A chance of 0 draws no random
  // number.
  if (chance > 0.0f && RandomUnit() < chance) count = 2;

  const int32_t type = res->minionType;
  int32_t added = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t slot = tower->TakeSlotNumber(type);
    TERef record;
    // A failure ends the loop but keeps what was already added: if only the second record fails,
    // the orb still counts as taken.
    if (!LifeForceColourWord(type) || !tower->world || tower->world->CreateMinionRecord(type, slot, record) < 0 ||
        !record.As<TMinionData>())
      break;
    // Done only once a record exists, so an orb that yields nothing keeps its state. On the second
    // pass the state is already Carried and is not set again.
    if (item->state != kItemCarried) item->SetState(kItemCarried);
    TPlayerTower* receiving = tower;
    // The record was made through the collector's tower, but in survival games it is added to the
    // first player's. If that player has no tower, it stays with the collector.
    if (IsSurvivalGame()) {
      TKZWorld* world = character->GetEntityWorld();
      TPlayerTower* first = TowerOfPlayer(WorldPlayer(world, 0));
      if (first) receiving = first;
      // The second player's tower gets no record here, only an image command carrying the 4-byte
      // minion type.
      if (TPlayerTower* second = TowerOfPlayer(WorldPlayer(world, 1)); second && second->world)
        second->world->SendPlayerImageCommand(TPlayerTower::kImageMinionAdded, &type, 4);
    }
    receiving->AddMinionRecord(record.As<TMinionData>());
    receiving->CountNewMinion(type);
    ++added;
    // Runs for each added minion, so a bonus orb fires the scripts twice, each time after the
    // tower holds the new record.
    RunScripts(player, 0, &res->onReceive, "OnLifeForceReceive", item);
  }
  // The tower changed once a minion was added: the orb is taken.
  if (added == 0) return -1;

  if (GiveAbsorbingEffect(character, type)) {
    TAmbientEffectRequest request;
    // For a red orb the name is built as LifeForcePickup_RED.xml. If the path does not fit, only
    // the effect is lost; the minions are already in the tower and the result stays 0.
    if (TAmbientEffectRequest::EffectScript(TKZResourcePack::GameFolder().GetCharacters(), "LifeForcePickup_",
                                            LifeForceColourWord(type), ".xml", &request))
      SendAmbientEffect(character, request);
    else
      DebugPrintf("Life force: the ambient effect path does not fit; no event sent.\n", kDebugError);
  }
  return 0;
}

int32_t OnTreasureReceive(TKZEntity* player, TItemE* treasure) {
  if (!treasure || !treasure->IsKindOf(TTreasureIE::kClassId)) return -1;
  auto* entity = static_cast<TTreasureIE*>(treasure);
  if (entity->received) return -1;
  // As with life force, set before the payout and the scripts, so a repeated call cannot credit
  // the treasure twice.
  entity->received = 1;
  if (TPlayerTower* tower = TowerOfPlayer(player)) {
    // Each amount is credited and heard on its own: a treasure with 50 gold and no gems or
    // crystals plays just the gold sound.
    if (entity->gold > 0) {
      tower->AddTowerGold(entity->gold);
      PlaySound(player, "Add Gold to Tower SFX");
    }
    if (entity->fairyGems > 0) {
      tower->AddTowerFairyGems(entity->fairyGems);
      PlaySound(player, "Add FairyGem to Tower SFX");
    }
    if (entity->darkCrystals > 0) {
      tower->AddTowerDarkCrystals(entity->darkCrystals);
      PlaySound(player, "Add DarkCrystal to Tower SFX");
    }
  }
  auto* res = treasure->resource && treasure->resource->IsKindOf(TTreasureIR::kClassId)
                  ? static_cast<TTreasureIR*>(treasure->resource)
                  : nullptr;
  // Runs after the amounts are credited, so scripts see the new totals. Treasure uses trigger set
  // 1 where life force uses 0, and a resource of another class passes a null script while the
  // trigger set still runs.
  RunScripts(player, 1, res ? &res->onReceive : nullptr, "OnTreasureReceive", treasure);
  return 0;
}
