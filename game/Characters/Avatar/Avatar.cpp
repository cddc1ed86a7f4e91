// The avatar entity: look, respawn and death rules, and the values its player
// drives. The player answers through the TGroupE questions (it sits above
// this library).
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <vector>

#include "base/Storage/EStorageKeep.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/Text/EString.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Avatar/AvatarImage.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Core/CharacterFootprint.h"
#include "game/Characters/Core/CharacterItems.h"
#include "game/Characters/Resources/Deformations.h"
#include "game/Characters/Animation/LookAtTargets.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Entity/Scene/AmbientEffectRequest.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/MinimapMarker.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/Multiplayer/MapList.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Core/KZCore.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Network/KZNetTickQueue.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldClock.h"

namespace {

// Infinity serves as the mark because it equals itself, so a plain comparison finds it, and
// because SetCorruptionOverride holds real overrides to [-1, 1], so none can be mistaken for it.
constexpr float kNoOverride = std::numeric_limits<float>::infinity();
constexpr uint32_t kStatePlayerControlled = 0x80;
constexpr uint32_t kStateHazardFlag = 0x100;
constexpr uint32_t kStateClone = 0x2000000;
constexpr uint32_t kEntityFlagScripted = 0x10000;
constexpr const char* kDeadMode = "VORTHANEDEAD";
constexpr uint32_t kSendActionClassId = 0x4644c9;  // TCSendAE

// The position in this table is the banner index that BannerIndexFromName returns and RefreshLook
// uses to pick a colour, so reordering the names changes the colours.
const char* const kBannerNames[7] = {"Banner 01 broken", "Banner 02 R 01", "Banner 03 R 02", "Banner 04 R 03",
                                     "Banner 05 V 01",   "Banner 06 V 02", "Banner 07 V 03"};

// Folds ASCII letters only. The final comparison is true only when both texts end together, so a
// name that is just the start of the other does not match. Neither pointer may be null.
bool SameTextIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const unsigned char x = static_cast<unsigned char>(*a);
    const unsigned char y = static_cast<unsigned char>(*b);
    if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
  }
  return *a == *b;
}

// Null both for an avatar without a group and for one whose group is not a player's. Callers take
// null as "no player drives this avatar" and fall back.
TGroupE* PlayerOf(TAvatarE* avatar) {
  TGroupE* group = avatar->GetGroup();
  return group && group->IsPlayerGroup() ? group : nullptr;
}

TAvatarR* AvatarResourceOf(const TAvatarE* avatar) {
  // Every look refresh asks: a resource of exactly the avatar class is
  // recognised from its type info, others through the kind checks.
  TKZEntityResource* bound = avatar->resource;
  // The null test must come first: typeid on a dereferenced null pointer throws std::bad_typeid.
  if (bound && typeid(*bound) == typeid(TAvatarR)) return static_cast<TAvatarR*>(bound);
  TCharacterR* resource = avatar->GetCharacterResource();
  return resource && resource->IsKindOf(TAvatarR::kClassId) ? static_cast<TAvatarR*>(resource) : nullptr;
}

// Walks from the resource to its manager to the system pack and gives null as soon as one link is
// missing, so each caller needs a default of its own.
TGameplayRS* GameplayOf(const TAvatarE* avatar) {
  TCharacterR* resource = avatar->GetCharacterResource();
  auto* manager = resource ? dynamic_cast<TResourceManager*>(resource->GetResourceManager()) : nullptr;
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  return pack ? &pack->GetGameplaySettings() : nullptr;
}

// The running match's type (0 to 4; values outside become 2, no map 0).
int32_t CurrentMatchType() {
  const MapListEntry* map = GetMatchRecord().map;
  if (!map) return 0;
  return map->gameMode >= 0 && map->gameMode <= 4 ? map->gameMode : kGameModePlunder;
}

// Searched from the end, so of two modes with the same name the later one wins. Unlike the banner
// names, case counts here.
TCBehaviorMode* FindModeByName(TCharacterE* character, const char* name) {
  TCharacterR* resource = character->GetCharacterResource();
  if (!resource) return nullptr;
  const TCBehaviorModeList& modes = resource->behaviorResources.modes;
  for (int32_t i = modes.GetCount() - 1; i >= 0; --i) {
    TEObject* item = modes.GetItem(i);
    if (!item || !item->IsKindOf(TCBehaviorMode::kClassId)) continue;
    auto* mode = static_cast<TCBehaviorMode*>(item);
    if (std::strcmp(mode->name.CStr(), name) == 0) return mode;
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The session timer as of the tick.

float SessionTimerOfTick() {
  TKZNetTickQueue* queue = GetNetworkControlThread().GetTickQueue();
  return queue ? queue->GetTickSessionTimer() : 0.0f;
}

// 8 stands for "no banner". The seven names give 0 to 6: "BANNER 02 r 01" gives 1, while an empty
// or unknown name gives 8.
int32_t BannerIndexFromName(const char* name) {
  if (!name || !*name) return 8;
  for (int32_t i = 0; i < 7; ++i)
    if (SameTextIgnoringCase(name, kBannerNames[i])) return i;
  return 8;
}

// 259 gold gives 25, 9 gives 0, and a negative amount gives 0 as well.
int64_t PlunderShare(int32_t gold) { return gold > 0 ? gold / 10 : 0; }

// ---------------------------------------------------------------------------
// Record.

TAvatarE::TAvatarE() : corruptionOverride(kNoOverride) {
  look.Reset();
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  playerColor = PackAvatarColor(white);
}

// Only lets go of the references. Multimedia that is still playing is stopped in Deactivate,
// through SetCorruptionMultimedia.
TAvatarE::~TAvatarE() {
  corruptionMultimedia.ReleaseRef();
  look.Reset();
}

void TAvatarE::CreateView(TERef& out) { out.Adopt(new TAvatarV); }

// The assignment takes a reference of its own, so the one that came with new is released, leaving
// `out` as the holder. CreateView needs no such release because Adopt takes over the first
// reference.
HRESULT TAvatarR::CreateEntity(TERef& out) {
  auto* avatar = new TAvatarE;
  out = avatar;
  avatar->Release();
  return 0;
}

static_assert(kKeepsOwnOccupancy<TAvatarE>);
// True for exactly this class. An object of a derived class answers false, even though it inherits
// the method.
bool TAvatarE::KeepsOwnOccupancyTest() const { return typeid(*this) == typeid(TAvatarE); }

void TAvatarE::SerializeFields(TEStorageStream* stream) {
  TCharacterE::SerializeFields(stream);
  stream->SerializeEnum(&armorSetIndex, 4, 500);
  // A stored 0 is read as set 1. The change is made on reading only, so writing never alters the
  // live index.
  if (IsReadingStorage(stream) && armorSetIndex == 0) armorSetIndex = 1;
}

// After the base handling, a message with this code whose sender is a character makes the player
// remember that sender as an attacker. Other codes and other senders go no further here.
void TAvatarE::Notify(TENotifyMessage* message) {
  TCharacterE::Notify(message);
  if (!message || message->code != 0x7000d) return;
  auto* sender = dynamic_cast<TKZEntity*>(message->sender);
  if (!sender || !sender->IsCharacter()) return;
  if (TGroupE* player = PlayerOf(this)) player->RememberAttacker(sender);
}

// ---------------------------------------------------------------------------
// Update.

void TAvatarE::Update(int64_t time, int64_t elapsed) {
  TCharacterE::Update(time, elapsed);
  // ResurrectAt sets this to 1, so the highlight goes out about a second after the respawn.
  if (respawnFadeTime > 0.0f) {
    // `elapsed` is in microseconds: 16000 takes 0.016 seconds off.
    respawnFadeTime -= static_cast<float>(static_cast<double>(elapsed) * 0.000001);
    if (respawnFadeTime <= 0.0f) {
      // Set to exactly 0 so the outer test fails from the next update on and the highlight is sent
      // once per respawn.
      respawnFadeTime = 0.0f;
      struct {
        float fade = 1.0f;
        uint32_t colour = 0x00FFFFFFu;
      } highlight;
      SendImageCommand(kCommandRespawnHighlight, &highlight, static_cast<int32_t>(sizeof highlight));
    }
  }
  UpdateInvulnerability(elapsed);
  RefreshLook();
  UpdateAvatarLookAt(this);
}

void TAvatarE::UpdateInvulnerability(int64_t elapsed) {
  UpdateInvulnerabilityAt(elapsed, IsNetworkGame(), SessionTimerOfTick());
}

void TAvatarE::UpdateInvulnerabilityAt(int64_t elapsed, bool multiplayer, float sessionTimer) {
  // One count is held while the session timer holds the avatar, and given
  // back once it rises: never one more each update.
  const bool held = multiplayer && sessionTimer < kSessionTimerHold;
  if (held) {
    // The flag remembers that this avatar has added its count. Without it each held update would
    // add another, and the single decrement below could not undo them.
    if (!holdsSessionInvulnerability) {
      holdsSessionInvulnerability = 1;
      ++lifeTracker.protectionCount;
    }
    // Leaving here also stops the respawn countdown below, so time spent in the hold does not use
    // up the respawn invulnerability.
    return;
  }
  if (holdsSessionInvulnerability) {
    holdsSessionInvulnerability = 0;
    if (lifeTracker.protectionCount > 0) --lifeTracker.protectionCount;
  }
  // With no time running, the tracker's flag is left alone, so a value set elsewhere is not
  // cleared by every update.
  if (invulnerabilityTime <= 0) return;
  // With 20000 left and 33000 elapsed the time becomes -13000, the flag drops in this same update,
  // and the next update leaves at the test above.
  invulnerabilityTime -= elapsed;
  lifeTracker.invulnerable = invulnerabilityTime > 0 ? 1 : 0;
}

void TAvatarE::StartRespawnInvulnerability() {
  const TAvatarR* resource = AvatarResourceOf(this);
  const float seconds = resource ? resource->respawnInvulnerability : 0.0f;
  // No time (0, below 0 or not a number) is no invulnerability: the flag
  // would never be counted down.
  invulnerabilityTime = seconds > 0.0f ? MicrosecondsFromSeconds(seconds) : 0;
  // Tested again after the conversion, because a tiny positive number of seconds can still come
  // out as 0 microseconds.
  if (invulnerabilityTime > 0) lifeTracker.invulnerable = 1;
}

namespace {

// The look of the avatar from its resource (found once by the caller).
int32_t ComputeLookFrom(TAvatarE* avatar, TAvatarR* resource, float corruption, uint32_t color) {
  // Held to [0, 1], NaN to 0.
  const float clamped = corruption >= 0.0f ? (corruption <= 1.0f ? corruption : 1.0f) : 0.0f;
  float channels[4];
  UnpackAvatarColor(color, channels);
  // Cleared before the computation, so a failure leaves the look marked as not valid. The
  // corruption multimedia is changed only on success.
  avatar->lookValid = 0;
  const int32_t result = ComputeAvatarLook(resource, &avatar->look, clamped, avatar->GetArmorKind(), channels);
  if (result >= 0) {
    avatar->SetCorruptionMultimedia(avatar->look.levelMultimedia.Get());
    avatar->lookValid = 1;
  }
  return result;
}

}  // namespace

int32_t TAvatarE::ComputeLook(float corruption, uint32_t color) {
  return ComputeLookFrom(this, AvatarResourceOf(this), corruption, color);
}

// Network games use the player colour and no corruption, so corruption never shows in a match.
// Otherwise the banner gives the colour and GetCorruption the level.
void TAvatarE::RefreshLook() {
  TAvatarR* resource = AvatarResourceOf(this);
  int32_t result;
  if (IsNetworkGame()) {
    result = ComputeLookFrom(this, resource, 0.0f, playerColor);
  } else {
    const int32_t index = GetBannerIndex();
    uint32_t color = 0;
    // The range test keeps the "no banner" index and a missing resource away from the table. The
    // colour then stays 0.
    if (resource && index >= 0 && index < TAvatarBannerColorsResource::kColors)
      color = resource->bannerColors.colors[index];
    // The top byte is forced to 0xFF whatever the table holds: 0x00336699 becomes 0xFF336699.
    result = ComputeLookFrom(this, resource, GetCorruption(), color | 0xFF000000u);
  }
  if (result < 0) return;
  // SetCorruptionMultimedia starts an item only when it changes. This asks for it at each
  // successful refresh, also when it is the same as before.
  if (auto* items = corruptionMultimedia.As<TMultimediaR>()) multimedia.Start(items, this, 0);
}

// An entity flagged as a copy keeps the appearance it has; the base settings are not applied to
// it.
void TAvatarE::ApplyAppearanceSettings() {
  if (flags & kFlagCopy) return;
  TCharacterE::ApplyAppearanceSettings();
}

// The same item returns early, so playing multimedia is not cut and restarted on each refresh.
// Null stops the current item and starts nothing.
void TAvatarE::SetCorruptionMultimedia(TEObject* item) {
  if (corruptionMultimedia.Get() == item) return;
  // Stopped before the assignment below, which lets go of the reference and may free the old item.
  if (auto* current = corruptionMultimedia.As<TMultimediaR>()) multimedia.Stop(current, 0);
  corruptionMultimedia = item;
  if (auto* next = corruptionMultimedia.As<TMultimediaR>()) multimedia.Start(next, this, 0);
}

// ---------------------------------------------------------------------------
// Activation.

void TAvatarE::Activate(TKZWorld* world) {
  TCharacterE::Activate(world);
  waterReflect = 1;
  const TGameplayRS* gameplay = GameplayOf(this);
  // Without gameplay settings the time is 0, which SetHealthTimer turns into no drain.
  SetHealthTimer(gameplay ? gameplay->healthTimerTime : 0.0f);
  // The avatar's minimap marker is shown whatever its resource says.
  SetMinimapMarker("Avatar");
  if (auto* marker = minimapMarker.As<TMinimapMarkerE>()) {
    marker->visible = 1;
    marker->QueueEntityView();
  }
  stateFlags &= ~kStateHazardFlag;
  // In a match the avatar carries its resource's balance effect.
  if (TAvatarR* resource = IsNetworkGame() ? AvatarResourceOf(this) : nullptr) {
    // The list is built for this call only and points at a member of the resource.
    const std::vector<TEObject*> mods = {&resource->multiplayerMods};
    effects.AddEffectsFromResources(&mods, nullptr);
  }
}

void TAvatarE::Deactivate() {
  // Goes through the setter so that playing multimedia is stopped and not merely released, and
  // does so before the base class deactivates the character.
  SetCorruptionMultimedia(nullptr);
  lookValid = 0;
  look.Reset();
  TCharacterE::Deactivate();
}

// A timer is a negative regeneration rate: 50 seconds gives -2, 200 seconds gives -0.5. A time of
// 0, below 0 or not a number gives 0, which also keeps the division away from zero.
void TAvatarE::SetHealthTimer(float seconds) {
  lifeTracker.SetRegenerationRate(seconds > 0.0f ? -100.0f / seconds : 0.0f);
}

// ---------------------------------------------------------------------------
// Player-driven values.

void TAvatarE::SetArmorSetIndex(int32_t index) {
  // An unchanged index queues nothing. A new one is stored even without a view, and only the view
  // update is left out.
  if (index == armorSetIndex) return;
  armorSetIndex = index;
  if (view) QueueViewUpdate(this);
}

float TAvatarE::GetCorruption() {
  // An override wins over the player's value and may be negative; ComputeLookFrom later raises
  // that to 0. The player's percentage is scaled, so 35 becomes 0.35.
  if (corruptionOverride != kNoOverride) return corruptionOverride;
  TGroupE* player = PlayerOf(this);
  return player ? player->GetCorruptionPercent() * 0.01f : 0.0f;
}

void TAvatarE::SetCorruptionOverride(float value) {
  // Infinity has to be caught before the clamp, which would turn "no override" into a full
  // override of 1.
  if (value == kNoOverride) {
    corruptionOverride = kNoOverride;
    return;
  }
  // 2.5 becomes 1 and -3 becomes -1. Not-a-number becomes -1, since fmax returns its other
  // argument.
  corruptionOverride = std::fmin(std::fmax(value, -1.0f), 1.0f);
}

// Goes from the player's banner id to the buyable's name and from there to the index. A missing
// link at any step gives 8.
int32_t TAvatarE::GetBannerIndex() {
  TGroupE* player = PlayerOf(this);
  if (!player) return 8;
  const int32_t id = player->GetBannerId();
  if (id <= 0) return 8;
  const TGameplayRS* gameplay = GameplayOf(this);
  const TESettings* buyable = gameplay ? gameplay->buyables.FindById(id) : nullptr;
  return buyable ? BannerIndexFromName(buyable->GetName()) : 8;
}

// The bonus counts only on top of a player's mana. Without a player the maximum is 0, whatever the
// bonus.
float TAvatarE::GetAvatarMaxMana() {
  TGroupE* player = PlayerOf(this);
  return player ? player->GetPlayerMaxMana() + manaBonus : 0.0f;
}

bool TAvatarE::IsCastingSpell(int32_t spellId) {
  TGroupE* player = PlayerOf(this);
  return player && player->IsCastingSpell(spellId);
}

bool TAvatarE::IsSkillEnabled(const char* name, int32_t level) {
  // Tested before the player, so the unlock also works for an avatar that nobody drives.
  if (debugSkillUnlock) return true;
  TGroupE* player = PlayerOf(this);
  return player && player->IsAvatarSkillEnabled(name, level);
}

// CurrentMatchType answers 0 when there is no map, so a network game without one counts as versus.
// Types 1 and 4 do not.
bool TAvatarE::IsVersusMatch() const {
  if (!IsNetworkGame()) return false;
  const int32_t type = CurrentMatchType();
  return type == 0 || type == 2 || type == 3;
}

// Tries the session's player name, then the worn appearance's name, then the base class. The
// session name needs a network game with its setup done and an index inside the list; otherwise
// the next source is tried.
const char* TAvatarE::GetScreenName() {
  TGroupE* player = PlayerOf(this);
  if (player && IsNetworkGame() && GetSetupDoneFlag()) {
    const TEStringList& names = SessionPlayerNames();
    const int32_t index = player->GetPlayerIndex();
    if (const TEString* name = index >= 0 && index < names.GetCount() ? names.GetItem(index) : nullptr)
      return name->CStr();
  }
  const auto* worn = appearance.As<TCAppearance>();
  if (worn && !worn->GetScreenName().IsEmpty()) return worn->GetScreenName().CStr();
  return TCharacterE::GetScreenName();
}

// Only the weapon and the helmet are copied over, not the shield or the armour. An item that
// cannot be cloned or added is left out, and the clone still succeeds.
HRESULT TAvatarE::CloneDetached(TERef& out) {
  const HRESULT result = TKZEntity::CloneDetached(out);
  if (Failed(result)) return result;
  auto* clone = out.As<TAvatarE>();
  if (!clone) return result;
  // Marked as a clone before its behaviours and items are set up.
  clone->stateFlags |= kStateClone;
  clone->behaviorManager.RebuildCandidates();
  clone->SetArmorSetIndex(armorSetIndex);
  for (const int32_t slot : {TCItems::kSlotWeapon, TCItems::kSlotHelmet}) {
    TKZEntity* worn = items.GetEquipped(slot);
    TERef copy;
    if (!worn || Failed(worn->CloneDetached(copy)) || !copy) continue;
    const int32_t index = clone->items.AddItem(copy.As<TKZEntity>());
    if (index >= 0) clone->items.EquipItemInSlot(index, slot);
  }
  return result;
}

TREModelResource* TAvatarE::GetModelResource() {
  TCharacterR* own = GetCharacterResource();
  return own ? own->GetBodyModel() : nullptr;
}

void TAvatarE::GetMultiplayerDefenses(TDefenseValues* values) {
  if (!values) return;
  if (IsNetworkGame()) {
    TCharacterE::GetMultiplayerDefenses(values);
    return;
  }
  float maximum = 0.0f;
  // Outside network games only the maximum life is written, and only when the player supplies one.
  // The other values stay as the caller left them.
  if (TGroupE* player = PlayerOf(this); player && player->GetPlayerMaxHitPoints(&maximum)) values->maximumLife = maximum;
}

// Only the avatar that its player names as its own tells the nodes. Another avatar in the group
// leaves an ordinary footprint.
void TAvatarE::LeaveFootprint() {
  TGroupE* player = PlayerOf(this);
  if (!player || player->GetPlayerAvatar() != this) {
    TCharacterE::LeaveFootprint();
    return;
  }
  LeaveFootprintTellingNodes(kMessageFootprint);
}

int32_t TAvatarE::QueryComponentInteraction(const TaskRequest& request, TaskDetail* out) {
  TGroupE* player = PlayerOf(this);
  if (!player) return TCharacterE::QueryComponentInteraction(request, out);
  auto* asking = request.group && request.group->IsKindOf(TGroupE::kClassId) ? static_cast<TGroupE*>(request.group)
                                                                             : nullptr;
  TSideE* askingSide = asking ? asking->GetSide() : nullptr;
  const int32_t askingSideId = askingSide ? askingSide->id : 0;
  // An asker without a side is passed as null, not as side 0, so the check can tell the two apart.
  if (!IsLockoutGroupAllowed(askingSide ? &askingSideId : nullptr, this)) return -1;
  TSideE* playerSide = player->GetSide();
  // With a player, the task is refused when the avatar has no side or shares the asker's. Friendly
  // sides are refused next. An asker without a side skips the friendliness test and goes on to the
  // base rules.
  if (!playerSide || askingSide == playerSide) return -1;
  if (askingSide && askingSide->relations.GetRelation(playerSide->id) == TSideRelationList::kFriendly) return -1;
  return TCharacterE::QueryComponentInteraction(request, out);
}

void TAvatarE::OnHelmetKindChanged(int32_t kind) {
  if (TGroupE* player = PlayerOf(this)) player->StoreHelmetKind(kind);
}

// ---------------------------------------------------------------------------
// Death and resurrection.

void TAvatarE::DieFromDamage(TKZEntity* killer, const TCHitRecord* record, const TCHitRecord* extra) {
  TCharacterE::DieFromDamage(killer, record, extra);
  auto* source = dynamic_cast<TLocalEntity*>(killer);
  auto* owner = source ? dynamic_cast<TGroupE*>(source->GetOwningPlayer()) : nullptr;
  if (!owner || !owner->IsPlayerGroup()) return;
  TCharacterE* other = owner->GetPlayerAvatar();
  // The kill counts for the player who owns the killer, provided that player's avatar is another
  // one than this and still alive. Dying by one's own hand therefore scores nothing.
  if (other && other != this && !other->IsDead()) owner->CountAvatarKill();
}

void TAvatarE::Die(TKZEntity* killer, int32_t deathKind, bool gibbed, bool extraFlag, const TCHitRecord* record) {
  (void)extraFlag;
  // A second call on a dead avatar ends here, so gold, minions and the player's notice are handled
  // once per death.
  if ((flags & kEntityFlagScripted) || (stateFlags & kStateDead)) return;
  // Holds the avatar until the end of the method, so that nothing called below can free it while
  // its members are still in use.
  TERef keep(this);
  // The base receives the versus answer in place of the caller's extra flag, which is ignored.
  TCharacterE::Die(killer, deathKind, gibbed, IsVersusMatch(), record);

  TGroupE* player = PlayerOf(this);
  const bool multiplayer = IsNetworkGame();
  if (player) {
    for (int32_t i = 0; i < player->members.members.GetCount(); ++i) {
      auto* member = dynamic_cast<TCharacterE*>(player->members.members.GetItem(i));
      if (!member || member == this || (member->stateFlags & kStatePlayerControlled)) continue;
      // In a death match, minions on guard outlive their master. In other modes they go with the
      // rest.
      if (multiplayer && CurrentMatchType() == kGameModeDeathMatch && IsGuarding(member)) continue;
      // The mode is optional: a minion whose resource lacks it keeps its own mode but still gets
      // the self-destruct effect.
      if (TCBehaviorMode* mode = FindModeByName(member, kDeadMode)) member->behaviorManager.mode = mode;
      // The minions go off gibbed, one or two ticks after their master's
      // death, without harming what stands around them.
      TCSelfDestructSetup setup;
      setup.radius = 0.0f;
      setup.minimumCount = 1;
      setup.gibbed = 1;
      TERef made;
      made.Adopt(new TCSelfDestructEffect);
      made.As<TCSelfDestructEffect>()->SetupSelfDestruct(setup);
      member->effects.AddEffect(made.As<TCEffect>());
    }
  }

  if (!multiplayer) {
    // Outside matches the avatar's player is the world's one player.
    if (player) player->SendImageCommand(kCommandAvatarDied, nullptr, 0);
  } else {
    DropPlunderGold();
  }
  PostDeathAmbientEffect(gibbed);

  if (player) {
    auto* by = dynamic_cast<TCharacterE*>(killer);
    TGroupE* killerGroup = by ? by->GetGroup() : nullptr;
    // False for a killer that is not a character, for one outside a player's group, and for the
    // avatar itself or a member of its own group.
    const bool byAnotherPlayer = killerGroup && killerGroup->IsPlayerGroup() && killerGroup != player;
    player->OnAvatarKilled(byAnotherPlayer);
  }
}

bool BuildDeathAmbientEffect(const char* basePath, bool gibbed, TAmbientEffectRequest* out) {
  return TAmbientEffectRequest::EffectScript(basePath, "VorthaneDeath_", gibbed ? "Gibbed" : "Normal", ".xml", out);
}

bool TAvatarE::PostDeathAmbientEffect(bool gibbed) {
  const TKZCore* core = GetCore();
  TAmbientEffectRequest request;
  // A path that does not fit is never cut (it would name another file).
  if (!BuildDeathAmbientEffect(core ? core->GetBasePath().CStr() : "", gibbed, &request)) {
    DebugWrite(2, "Avatar death effect not posted: the script path does not fit");
    return false;
  }
  return SendAmbientEffect(this, request);
}

void TAvatarE::DropPlunderGold() {
  if (CurrentMatchType() != kGameModePlunder) return;
  TGroupE* player = PlayerOf(this);
  if (!player) return;
  const int32_t gold = player->GetGold();
  if (gold <= 0) return;
  const int32_t share = static_cast<int32_t>(PlunderShare(gold));
  // The player keeps the rest: of 250 gold, 25 drops and 225 stays. From 1 to 9 gold the share is
  // 0, so nothing is taken, yet the drop is still asked for with 0.
  player->SetGold(gold - share);
  DropPlunderItem(this, share);
}

// The fraction is ignored; ResurrectAt uses a fixed one. The timer is the tick's, so the stations
// of a match decide alike.
int32_t TAvatarE::Resurrect(TKZEntity* source, const TKZNode& node, float fraction) {
  (void)fraction;
  return ResurrectAt(source, node, SessionTimerOfTick());
}

int32_t TAvatarE::ResurrectAt(TKZEntity* source, const TKZNode& node, float sessionTimer) {
  (void)node;
  // Held back without an error: the result is 0 although the avatar is still dead, so 0 alone does
  // not tell a caller that it has risen.
  if (IsNetworkGame() && sessionTimer < kSessionTimerHold) return 0;
  TGroupE* player = PlayerOf(this);
  if (!player) return -1;
  // Comes before the base resurrection, and a refusal stops everything while the avatar is still
  // untouched.
  const int32_t prepared = player->PrepareRespawn(this);
  if (prepared < 0) return prepared;
  // The avatar's own node is used, read after the preparation, and not the node passed in.
  const int32_t result = TCharacterE::Resurrect(source, GetNode(), kResurrectFraction);
  if (result < 0) return result;
  posture = 0;
  // The old tracks go before the pose is rebuilt, so the forced update does not take them in.
  mixer.ResetTracks();
  UpdatePose(true);
  const float zeros[3] = {0.0f, 0.0f, 0.0f};
  SendImageCommand(kCommandObserverAlpha, zeros, static_cast<int32_t>(sizeof zeros));
  FadeImageOpacity(0.5f, 1.0f, -1.0f, -1.0f);
  respawnFadeTime = 1.0f;
  RefreshAvatarItems(this);
  // Restoring also sets life and mana from the stored data. The two fills below must follow it, or
  // the avatar would rise with the stored amounts.
  if (TAvatarData* data = player->GetAvatarData()) RestoreAvatar(data, this);
  // Read once the items are back on, so that the maximum reflects what is worn now.
  const float maxMana = GetAvatarMaxMana();
  mana = maxMana > 0.0f ? maxMana : 0.0f;
  // Heals by what is missing: with 40 of 120 life that is 80.
  lifeTracker.Heal(this, lifeTracker.maximumLife - lifeTracker.life);
  player->OnAvatarRespawned();
  QueueInterruptAction();
  StartRespawnInvulnerability();
  return 0;
}

// ---------------------------------------------------------------------------
// Look-at.

int32_t SetLookAtDeformation(TCharacterE* character, TLookAtConfiguration* configuration) {
  if (!character) return -1;
  TLookAtDeformation* current = TLookAtDeformation::FindOn(character);
  // The avatar asks for this on each update, so the same configuration must leave the running
  // deformation alone and not start it afresh.
  if (current && configuration && current->GetLookAtConfiguration() == configuration) return 0;
  RemoveLookAtDeformation(character);
  if (!configuration) return 0;
  TERef made;
  made.Adopt(new TLookAtDeformation);
  auto* deformation = made.As<TLookAtDeformation>();
  // Configured before it joins the mixer and is activated, so neither meets it empty.
  deformation->SetConfiguration(configuration);
  character->mixer.AddDeformation(deformation);
  deformation->Activate(character);
  return 0;
}

void RemoveLookAtDeformation(TCharacterE* character) {
  TLookAtDeformation* current = TLookAtDeformation::FindOn(character);
  if (!current) return;
  // Keeps the deformation alive through both calls, since leaving the mixer may drop its last
  // other reference.
  TERef keep(current);
  current->Deactivate();
  character->mixer.RemoveDeformation(current);
}

void UpdateAvatarLookAt(TAvatarE* avatar) {
  // A running behaviour may have set a look-at of its own, so this leaves whatever is there
  // untouched.
  if (!avatar || avatar->behaviorManager.GetRunning()) return;
  const TActionEntity* action = avatar->actionControl.GetCurrentAction();
  const TCMotionState& motion = avatar->motion;
  // Steps left on the track or a final facing still to be reached both count as moving. A facing
  // of all zeros means none is wanted.
  const bool moving = avatar->moveTrack.Count() > 0 || motion.finalFacing.x != 0.0f || motion.finalFacing.y != 0.0f ||
                      motion.finalFacing.z != 0.0f;
  const TKZWorld* world = avatar->GetEntityWorld();
  const bool halted = world && world->GetRunState() != 0;
  if (moving || halted || (action && action->IsKindOf(kSendActionClassId))) {
    RemoveLookAtDeformation(avatar);
    return;
  }
  TAvatarR* resource = AvatarResourceOf(avatar);
  TDeformationConfiguration* chosen =
      resource ? (avatar->hostileNearby ? resource->lookAtCombat : resource->lookAtIdle).GetConfiguration() : nullptr;
  // The cast is valid only after this kind check. A configuration of another kind, or none at all,
  // removes the look-at.
  if (chosen && chosen->IsKindOf(TLookAtConfiguration::kClassId))
    SetLookAtDeformation(avatar, static_cast<TLookAtConfiguration*>(chosen));
  else
    RemoveLookAtDeformation(avatar);
}
