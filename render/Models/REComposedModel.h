// Two ways of combining models. A model modelled on another model's
// skeleton (armour over a character) is drawn with that skeleton's pose
// through a frame-set mapping: entry i of the map is the skeleton's matrix
// index that drives the attached model's matrix index i (BuildMappedPose in
// render/Models/REModelResource.h turns the skeleton's pose into the attached
// model's). TREModel is the interface of a drawn model made of several model
// resources, TREComposedModel its one implementation.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "render/Device/REBoxTests.h"
#include "render/Models/REModelFrameSet.h"

class TREModelResource;

class TREModel : public TEObject {
  TE_CLASS_INFO(TREModel, TEObject, 0x410082)

 public:
  // One identity matrix in the list.
  TREModel();

  // Each answers 0 or null here.
  virtual TREModelResource* GetItemResource(int32_t index) const;
  virtual const TEMatrix4x4* GetItemPlacement(int32_t index) const;
  virtual int32_t GetItemCount() const;
  virtual const TREOrientedBox* GetBounds() const;
  virtual const TREModelFrameSet* GetFrameSet() const;

  float scale = 1.0f;
  TEMatrixList4x4 matrices;
};

// One model resource placed inside a composed model.
class TREComposedModelItem : public TEObject {
 public:
  TERef model;
  TEMatrix4x4 placement = IdentityMatrix();
};

class TREComposedModelItemList : public TEObjectList {
  TE_CLASS_INFO(TREComposedModelItemList, TEObjectList, 0x41009e)

 public:
  // The item at the index, null outside the list or for another object.
  TREComposedModelItem* GetModelItem(int32_t index) const;
};

class TREComposedModel : public TREModel {
  TE_CLASS_INFO(TREComposedModel, TREModel, 0x41009f)

 public:
  TREModelResource* GetItemResource(int32_t index) const override;
  const TEMatrix4x4* GetItemPlacement(int32_t index) const override;
  int32_t GetItemCount() const override { return items.GetCount(); }
  const TREOrientedBox* GetBounds() const override { return &box; }
  const TREModelFrameSet* GetFrameSet() const override { return &frameSet; }

  TREComposedModelItemList items;
  TREModelFrameSet frameSet;
  TREOrientedBox box{};
  int32_t value = 0;
};

// Fills the map from the attached frame set's matrix indices to the
// skeleton's, by frame name (case ignored, the skeleton's last match): -1
// where the skeleton lacks the frame. 0; -1 with an empty map when a frame
// set is missing; -1, logged and the map kept as far as it got, when two
// frames of one matrix index find different skeleton matrices.
int32_t EConstructModelFrameSetMapping(TEIntList* map, const TREModelFrameSet* skeleton,
                                       const TREModelFrameSet* attached);

void RegisterComposedModelClasses();
