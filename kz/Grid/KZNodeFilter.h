// Node filters of the node queries: a begin and an end call around each
// query, a per-node refusal, and for walk planes which kinds of field are
// searched and which moving walk planes are left out.
#pragma once
#include <cstdint>
#include <memory>

#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "kz/Grid/KZNodeManager.h"

class TKZGenericNodeFilter : public TEObject {
  TE_CLASS_INFO(TKZGenericNodeFilter, TEObject, 0x4000100)

 public:
  // A negative result aborts the query.
  virtual int32_t BeginSearch() {
    searching = 1;
    return 0;
  }
  // A negative result becomes the query's result when the query succeeded.
  virtual int32_t EndSearch() {
    searching = 0;
    return 0;
  }
  virtual bool AcceptNode(const TKZNode& node) {
    (void)node;
    return true;
  }

  uint8_t searching = 0;
};

class TKZWalkPlaneNodeFilter : public TKZGenericNodeFilter {
  TE_CLASS_INFO(TKZWalkPlaneNodeFilter, TKZGenericNodeFilter, 0x400010C)

 public:
  static constexpr int32_t kSetLayers = 256;  // layers 128..383 in the set

  // True for a walk-plane layer the queries leave out.
  virtual bool RejectLayer(int32_t layer) const;
  // Copies the list (null clears it) and rebuilds the set; -1 at the first
  // layer below 128, which stops the set there.
  int32_t SetExcludedLayers(const TEIntList* layers);
  void ClearExcludedLayers();
  const TEIntList* GetExcludedLayers() const { return excluded_.get(); }

  uint8_t allowTerrain = 1;
  uint8_t allowBlockFields = 1;
  uint8_t allowWalkPlanes = 1;

 private:
  std::unique_ptr<TEIntList> excluded_;
  std::unique_ptr<uint32_t[]> set_;  // kSetLayers bits
};
