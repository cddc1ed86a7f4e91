#include "game/App/Engine/InteractionServices.h"

#include "game/Components/InteractionResource.h"
#include "game/Objects/States/StateObject.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "kz/Core/KZCore.h"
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
  if (const TAnimationStateData* data = stateIndex >= 0 ? state->stateAnimations.GetState(stateIndex) : nullptr)
    if (TREModelResource* model = data->GetModelOverride()) return model;
  return ResourceModel(state->modelLink);
}

}  // namespace

void InstallInteractionResourceSources() {
  TInteractionResourceSources sources;
  sources.interactionTypes = &GameInteractionTypes;
  sources.typeIndex = &TypeIndex;
  sources.typeTriggerMode = &TypeTriggerMode;
  sources.stateModel = &StateObjectModel;
  SetInteractionResourceSources(sources);
}
