#include "kz/World/KZLayerState.h"

#include "kz/Core/KZPropertyList.h"

TKZLayerStateManager::TKZLayerStateManager() { TECreateObject<TKZPropertyList>(states_); }

TKZPropertyList* TKZLayerStateManager::GetStates() const { return states_.As<TKZPropertyList>(); }

void TKZLayerStateManager::SetLayerState(const char* name, int32_t state) { GetStates()->SetInt(name, state); }

int32_t TKZLayerStateManager::GetLayerState(const char* name) { return GetStates()->GetInt(name, -1); }

int32_t TKZLayerStateManager::ResolveLayerState(const char* name, int32_t defaultState) {
  const int32_t state = GetLayerState(name);
  return state == -1 ? defaultState : state;
}

void TKZLayerStateManager::Reset() { GetStates()->Clear(); }

void RegisterLayerStateClasses() { RegisterObjectClass<TKZLayerStateManager>(); }
