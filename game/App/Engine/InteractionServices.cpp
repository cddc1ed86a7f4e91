/*
 * Connects the interaction components with the behaviours, characters and state objects above
 * them, through two tables of function pointers that InstallInteractionResourceSources fills and
 * hands over. The functions in the tables take general engine types, check the class id and only
 * then cast, so a null or foreign object ends in null, 0, -1, false or no action. The three text
 * functions for the scripts go through RunningInteraction to the component that the character's
 * running behaviour holds.
 */
#include "game/App/Engine/InteractionServices.h"

#include <memory>

#include "game/Actions/Items/InteractionActions.h"
#include "game/Behaviors/Tasks/InteractionBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Components/InteractionComponent.h"
#include "game/Components/InteractionResource.h"
#include "game/Objects/States/StateObject.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "kz/Core/KZCore.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/World/KZResourceManager.h"
#include "render/Models/REModelResource.h"

namespace {

TESettingsList* GameInteractionTypes() {
  TKZCore* core = GetCore();
  return FindInteractionTypeList(core ? core->GetResourceManager() : nullptr);
}

TREModelResource* ResourceModel(TREModelLink& link) {
  TEResource* target = link.GetResource();
  return target && target->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(target) : nullptr;
}

// A null or foreign type reads as 0, so the caller cannot tell it from a type whose index is 0.
int32_t TypeIndex(const TESettings* type) {
  return type && type->IsKindOf(TInteractionType::kClassId) ? static_cast<const TInteractionType*>(type)->index : 0;
}

int32_t TypeTriggerMode(const TESettings* type) {
  return type && type->IsKindOf(TInteractionType::kClassId) ? static_cast<const TInteractionType*>(type)->triggerMode
                                                             : 0;
}

// A state object's model override for the state, else its own model; the
// own model for a negative index.
TREModelResource* StateObjectModel(TKZEntityResource* owner, int32_t stateIndex) {
  if (!owner || !owner->IsKindOf(TStateOR::kClassId)) return nullptr;
  auto* state = static_cast<TStateOR*>(owner);
  // No state data, or data without an override, falls through to the object's own model, which is
  // null in turn when the link's target is no TREModelResource.
  if (const TAnimationStateData* data = stateIndex >= 0 ? state->stateAnimations.GetState(stateIndex) : nullptr)
    if (TREModelResource* model = data->GetModelOverride()) return model;
  return ResourceModel(state->modelLink);
}

TInteractionB* AsInteraction(TEObject* behavior) {
  return behavior && behavior->IsKindOf(TInteractionB::kClassId) ? static_cast<TInteractionB*>(behavior) : nullptr;
}

TKZLocalEntity* PartnerCharacter(TEObject* behavior) {
  TInteractionB* interaction = AsInteraction(behavior);
  return interaction ? interaction->character : nullptr;
}

void InterruptPartner(TEObject* behavior) {
  if (TInteractionB* interaction = AsInteraction(behavior)) interaction->Interrupt();
}

void BindPartner(TEObject* behavior, TCharacterInteractionCE* component) {
  if (TInteractionB* interaction = AsInteraction(behavior)) interaction->BindSession(component);
}

void UnbindPartner(TEObject* behavior) {
  if (TInteractionB* interaction = AsInteraction(behavior)) interaction->UnbindSession();
}

// A character walks to the bait through its movement controller, made
// the first time it is needed.
void PrepareUser(TKZLocalEntity* user) {
  if (!user || !user->IsKindOf(TCharacterE::kClassId)) return;
  auto* character = static_cast<TCharacterE*>(user);
  // An existing controller is kept; assigning a new one would destroy it while the character may
  // be moving by it.
  if (character->movementController) return;
  // The character owns the controller before it is activated, so the bare pointer passed on
  // outlives this function.
  character->movementController = std::make_unique<TMovementController>();
  ActivateMovementController(character, character->movementController.get());
}

// The character's interaction action of the type for the phase.
int32_t StartInteractionAnimation(TLocalEntity* user, int32_t typeId, int32_t phase, int32_t durationMode,
                                  int64_t amount, int64_t* length) {
  // Cleared before the first check, so a return of -1 leaves a length of 0.
  if (length) *length = 0;
  if (!user || !user->IsKindOf(TCharacterE::kClassId)) return -1;
  TCInteractionOutput output;
  TCInteractionSetup setup;
  setup.request.interactionType = typeId;
  setup.request.state = phase;
  setup.request.durationMode = durationMode;
  // Mode 0 reads the amount as a number of loops, held in 32 bits, so 3000000000 is capped to
  // 2147483647. Any other mode reads it as a duration.
  if (durationMode == 0)
    setup.request.loopCount = amount > INT32_MAX ? INT32_MAX : static_cast<int32_t>(amount);
  else
    setup.request.duration = amount;
  // The started action reports back through this pointer. The output is a local, so the pointer is
  // good only until this function returns.
  setup.output = &output;
  const int32_t id = static_cast<TCharacterE*>(user)->StartInteraction(
      nullptr, nullptr, typeId, MakeActionRequest(kActionRequestInteractionSetup, setup));
  // The duration is read only after a successful start, marked by an id of 0 or more.
  if (id >= 0 && length) *length = output.stateDuration;
  return id;
}

bool OwnerStateIndex(TKZEntity* owner, int32_t* index) {
  // On false the caller's index keeps its old value.
  if (!owner || !index || !owner->IsKindOf(TStateOE::kClassId)) return false;
  *index = static_cast<TStateOE*>(owner)->GetStateIndex();
  return true;
}

// The component the character's running interaction behaviour holds.
TLiveCharacterInteractionCE* RunningInteraction(TKZEntity* character) {
  if (!character || !character->IsKindOf(TCharacterE::kClassId)) return nullptr;
  TInteractionB* behavior = AsInteraction(static_cast<TCharacterE*>(character)->behaviorManager.GetRunning());
  TEObject* component = behavior ? behavior->engagedComponent.Get() : nullptr;
  // The behaviour may hold no component or one of another class; the cast turns both into null,
  // which the text functions answer with an empty string.
  return dynamic_cast<TLiveCharacterInteractionCE*>(component);
}

}  // namespace

std::string InteractionAliasOf(TKZEntity* character) {
  TLiveCharacterInteractionCE* component = RunningInteraction(character);
  TKZEntity* owner = component ? component->entity : nullptr;
  // The text is copied at once, as the characters may belong to a temporary that ends with this
  // statement.
  return owner ? std::string(AliasOrIdText(owner).CStr()) : std::string();
}

std::string InteractionComponentNameOf(TKZEntity* character) {
  TLiveCharacterInteractionCE* component = RunningInteraction(character);
  const char* name = component ? component->GetResourceName() : nullptr;
  // A std::string must not be built from a null pointer, so a missing name becomes empty text.
  return name ? name : "";
}

std::string InteractionTypeNameOf(TKZEntity* character) {
  TLiveCharacterInteractionCE* component = RunningInteraction(character);
  // Component, resource and type can each be missing, and each step passes the null on.
  const TCharacterInteractionCR* r = component ? component->GetInteractionResource() : nullptr;
  const TESettings* type = r ? r->GetInteractionType() : nullptr;
  return type ? type->GetName() : "";
}

void InstallInteractionResourceSources() {
  TInteractionSessionServices sessions;
  sessions.partnerCharacter = &PartnerCharacter;
  sessions.interrupt = &InterruptPartner;
  sessions.bind = &BindPartner;
  sessions.unbind = &UnbindPartner;
  sessions.prepareUser = &PrepareUser;
  sessions.startAnimation = &StartInteractionAnimation;
  sessions.ownerStateIndex = &OwnerStateIndex;
  SetInteractionSessionServices(sessions);
  TInteractionResourceSources sources;
  sources.interactionTypes = &GameInteractionTypes;
  sources.typeIndex = &TypeIndex;
  sources.typeTriggerMode = &TypeTriggerMode;
  sources.stateModel = &StateObjectModel;
  SetInteractionResourceSources(sources);
}
