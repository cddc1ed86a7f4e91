// The world's layer states: named integers that the map's layers read to
// choose their state and that level scripts set and read. A name never set,
// or set to -1, leaves a layer at its own default state.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

class TKZPropertyList;
class TKZWorld;

class TKZLayerStateManager : public TEObject {
  TE_CLASS_INFO(TKZLayerStateManager, TEObject, 0x4000101)

 public:
  // Creates the empty state table.
  TKZLayerStateManager();
  ~TKZLayerStateManager() override = default;
  TKZLayerStateManager(const TKZLayerStateManager&) = delete;
  TKZLayerStateManager& operator=(const TKZLayerStateManager&) = delete;

  // "SetLayerState": stores the state under the name (added when missing).
  void SetLayerState(const char* name, int32_t state);
  // "GetLayerState": the state under the name; a name not present is added
  // with -1 and answers -1.
  int32_t GetLayerState(const char* name);
  // What a layer asks with its generated state name: the stored state, or
  // the layer's own default when the name holds -1 or was never set.
  int32_t ResolveLayerState(const char* name, int32_t defaultState);
  // Empties the table (the world detaches its progression events).
  void Reset();

  TKZPropertyList* GetStates() const;
  void SetWorld(TKZWorld* world) { world_ = world; }
  TKZWorld* GetWorld() const { return world_; }
  void SetOpen(bool open) { open_ = open ? 1 : 0; }
  bool IsOpen() const { return open_ != 0; }

 private:
  TERef states_;               // TKZPropertyList
  TKZWorld* world_ = nullptr;  // not counted
  uint8_t open_ = 0;
};

void RegisterLayerStateClasses();
