/*
 * Takes a potion from its stored fields to the moment a player uses it up. While the potion lies
 * placed, each entity update rebuilds the list of player ids whose avatar cannot use it. The view
 * copies that list and reduces it to one flag for the local player, and the image picks its
 * opacity by the flag. The same test, CanReceivePotion, gates the interaction query. ReceivePotion
 * does not run it, so refusing a player is up to the caller. Player lookups go through service
 * pointers that may be null, and each is checked before use.
 */
#include "game/Items/Potions.h"

#include <algorithm>
#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Scene/AmbientEffectRequest.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Items/ItemReceivers.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Entity/KZImage.h"
#include "kz/World/KZWorldClock.h"

namespace {

constexpr uint32_t kPotionsPropertyTypeEffectList = 0x46b00b;

// Null for a missing entity, an unbound one or one bound to another kind of resource, so callers
// need a single null check.
TPotionIR* PotionResource(TKZEntity* potion) {
  return potion && potion->resource && potion->resource->IsKindOf(TPotionIR::kClassId)
             ? static_cast<TPotionIR*>(potion->resource)
             : nullptr;
}

// Health and mana by the player's difficulty.
void ChooseValues(const TPotionIR& res, TKZEntity* player, float* health, float* mana) {
  // Any difficulty but 1 takes the normal values. The two sets do not fall back on each other:
  // with health 20 and hard health 0, the potion heals nothing at difficulty 1.
  const bool hard = DifficultyOfPlayer(player) == 1;
  *health = hard ? res.healthValueHard : res.healthValue;
  *mana = hard ? res.manaValueHard : res.manaValue;
}

}  // namespace

// --- Resource ------------------------------------------------------------------------------

void TPotionIR::SerializeFields(TEStorageStream* stream) {
  TItemR::SerializeFields(stream);
  // The last argument is the stored field id; changing or reusing one would make saved resources
  // read into the wrong field.
  stream->SerializeFloatDefault(heightAboveGround, 0.5f, 70);
  stream->SerializeByteDefault(floatAnimation, 0, 71);
  stream->SerializeFloatDefault(manaValue, 0.0f, 72);
  stream->SerializeFloatDefault(healthValue, 0.0f, 73);
  stream->SerializeEmbedded(&effects, this, 74);
  stream->SerializeFloatDefault(manaValueHard, 0.0f, 75);
  stream->SerializeFloatDefault(healthValueHard, 0.0f, 76);
}

void TPotionIR::SetHeightAboveGround(float value) {
  // A NaN fails the >= test and becomes 0 like a negative value; 12.5 becomes 10.
  heightAboveGround = value >= 0.0f ? std::min(value, kMaxHeight) : 0.0f;
}

void TPotionIR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // Answered by hand because a set has to pass through the clamp; the properties below are bound
  // straight to their fields.
  if (answer.Declare("Height above Ground (0.0-10.0m)", "", kPropertyTypeFloat)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(heightAboveGround));
    else
      SetHeightAboveGround(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  }
  answer.Bool("Float Animation", "", &floatAnimation);
  answer.Member("Character Buffs/Effects", "", kPotionsPropertyTypeEffectList, &effects);
  answer.Float("Health Value", "", &healthValue);
  answer.Float("Mana Value", "", &manaValue);
  answer.Float("Health Value (Hard)", "(Hard difficulty)", &healthValueHard);
  answer.Float("Mana Value (Hard)", "(Hard difficulty)", &manaValueHard);
}

HRESULT TPotionIR::CreateEntity(TERef& out) { return CreateItemObject<TPotionIE>(out); }

// --- Entity ------------------------------------------------------------------------------

void TPotionIE::Activate(TKZWorld* world) {
  TItemE::Activate(world);
  ScheduleNow();
}

void TPotionIE::Update(int64_t time, int64_t elapsed) {
  TItemE::Update(time, elapsed);
  // Comes before the state test, so a potion that is not placed keeps updating and refills its
  // list once it lies down again.
  ScheduleNow();
  if (state != kItemPlaced) return;
  // Rebuilt from nothing each time, so a player who has lost life since the last update drops off
  // the list. If a service is missing the list stays empty, which the view takes as "everyone
  // may".
  cannotReceive.clear();
  const TItemPlayerServices& services = GetItemPlayerServices();
  TKZWorld* world = GetEntityWorld();
  if (services.worldPlayer && services.avatarOf && services.playerIdOf) {
    for (int32_t i = 0;; ++i) {
      TKZEntity* player = services.worldPlayer(world, i);
      // The first null ends the walk, so the world's players must be numbered from 0 without gaps.
      if (!player) break;
      if (!CanReceivePotion(this, services.avatarOf(player))) cannotReceive.push_back(services.playerIdOf(player));
    }
  }
  QueueViewUpdate(this);
}

int32_t TPotionIE::QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) {
  TLocalEntity* asking = query ? query->asking : nullptr;
  if (!IsLockoutAllowedForWorld(asking, this)) return -1;
  const TItemPlayerServices& services = GetItemPlayerServices();
  TKZEntity* player = PlayerOfCharacter(asking);
  TKZEntity* avatar = player && services.avatarOf ? services.avatarOf(player) : nullptr;
  // The player's avatar is tested here, not the character that asks.
  if (!avatar || !avatar->IsKindOf(TAvatarE::kClassId) || !CanReceivePotion(this, avatar)) return -1;
  return TItemE::QueryComponentInteraction(query, out);
}

// --- View and image ----------------------------------------------------------------------

void TPotionIV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TItemV::CopyFromEntity(refresh, entity);
  if (!entity || !entity->IsKindOf(TPotionIE::kClassId)) return;
  auto* potion = static_cast<TPotionIE*>(entity);
  TPotionIR* res = PotionResource(entity);
  if (potion->state == kItemPlaced && res) {
    // Added on top of the position, so the base call above must have set it afresh; otherwise the
    // potion would climb with each refresh.
    position.y += res->heightAboveGround;
    if (res->floatAnimation) {
      // The cut to 32 bits restarts the phase every 2^32 microseconds, about 71.6 minutes. At 1.57
      // s the sine is 1 and the potion floats 0.05 higher.
      const double seconds = static_cast<uint32_t>(entity->GetEntityWorldTime()) * 0.000001;
      position.y += static_cast<float>(std::sin(seconds) * 0.05);
    }
  }
  cannotReceive = potion->cannotReceive;
}

void TPotionIV::ApplyToImage(int32_t update, TKZImage* image) {
  TItemV::ApplyToImage(update, image);
  if (!image || !image->IsKindOf(TPotionII::kClassId) || !image->manager) return;
  const TItemPlayerServices& services = GetItemPlayerServices();
  const int32_t local = services.localPlayerId ? services.localPlayerId() : -1;
  static_cast<TPotionII*>(image)->localPlayerCanReceive =
      std::find(cannotReceive.begin(), cannotReceive.end(), local) == cannotReceive.end() ? 1 : 0;
}

// The 0.5 replaces the item's opacity and does not scale it. A new image starts with the flag at
// 0, so it is half transparent until the first transfer.
float TPotionII::GetOpacity() { return localPlayerCanReceive ? TItemI::GetOpacity() : 0.5f; }

// --- Receiving ------------------------------------------------------------------------------

bool CanReceivePotion(TItemE* potion, TKZEntity* avatar) {
  TPotionIR* res = PotionResource(potion);
  if (!res || !avatar) return false;
  float health = 0.0f;
  float mana = 0.0f;
  ChooseValues(*res, PlayerOfCharacter(avatar), &health, &mana);
  // Each amount above 0 adds a condition and both must hold: a potion of 50 health and 20 mana is
  // refused at 10 of 100 life if mana is full.
  bool result = true;
  if (health > 0.0f) {
    TLifeTrackerE* life = avatar->IsKindOf(TLocalEntity::kClassId)
                              ? static_cast<TLocalEntity*>(avatar)->GetOwnLifeTracker()
                              : nullptr;
    result = life && life->maximumLife > life->life;
  }
  if (mana > 0.0f && avatar->IsKindOf(TCharacterE::kClassId)) {
    auto* character = static_cast<TCharacterE*>(avatar);
    if (!(character->GetMaxMana() > character->GetMana())) return false;
  }
  return result;
}

int32_t ReceivePotion(TItemE* potion, TKZEntity* character) {
  TKZEntity* player = PlayerOfCharacter(character);
  if (!potion || !player || !potion->IsKindOf(TPotionIE::kClassId)) return -1;
  auto* entity = static_cast<TPotionIE*>(potion);
  if (entity->received) return -1;
  const TItemPlayerServices& services = GetItemPlayerServices();
  TKZEntity* controlled = services.controlledCharacterOf ? services.controlledCharacterOf(player) : nullptr;
  TPotionIR* res = PotionResource(potion);
  // A potion nobody can take stays where it lies, to be taken later.
  if (!controlled || !res) return -1;
  // Set before anything is given, so a second call gets -1 and cannot pay out twice.
  entity->received = 1;
  TKZEntity* avatar = services.avatarOf ? services.avatarOf(player) : nullptr;

  float health = 0.0f;
  float mana = 0.0f;
  ChooseValues(*res, player, &health, &mana);
  if (health > 0.0f && controlled->IsKindOf(TLocalEntity::kClassId)) {
    if (TLifeTrackerE* life = static_cast<TLocalEntity*>(controlled)->GetOwnLifeTracker())
      life->SetLife(std::min(life->life + health, life->maximumLife));
  }
  TCharacterE* target =
      controlled->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(controlled) : nullptr;
  if (mana > 0.0f && target) {
    const float current =
        avatar && avatar->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(avatar)->mana : target->mana;
    target->SetMana(current + mana);
  }

  // A resource named "Small" asks for "Pickup_Small.xml". A path that fails is only logged; the
  // player still gets the potion's effects.
  if (!res->GetName().IsEmpty()) {
    TAmbientEffectRequest request;
    if (TAmbientEffectRequest::EffectScript(TKZResourcePack::GameFolder().GetCharacters(), "Pickup_",
                                            res->GetName().GetCharacters(), ".xml", &request))
      SendAmbientEffect(potion, request);
    else
      DebugPrintf("Potion \"%s\": the ambient effect path does not fit or leaves its folder; no event sent.\n",
                  kDebugError, res->GetName().GetCharacters());
  }

  if (target) target->effects.AddEffectsFromResources(&res->effects, avatar);
  return 0;
}
