// Helpers the game entity tests share.
#pragma once
#include "base/Object/EObject.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/MinimapMarker.h"

// A counted reference that takes over a new object's first reference.
inline TERef Adopted(TEObject* object) {
  TERef ref;
  ref.Adopt(object);
  return ref;
}

// The entity classes that the program registers with the game's own class
// table (an upper folder): the attach points and trackers with their volumes,
// the entity filter, the life tracker and the minimap marker's resource.
// Tests and fuzz targets that run without that table register them here.
inline void RegisterEntityTableClasses() {
  RegisterObjectClass<TLifeTrackerR>();
  RegisterObjectClass<TLifeTrackerSC>();
  RegisterObjectClass<TLifeTrackerE>();
  RegisterObjectClass<TEntityFilter>();
  RegisterObjectClass<TAttachPoint>();
  RegisterObjectClass<TAttachPointList>();
  RegisterObjectClass<TATRAttachPointProp>();
  RegisterObjectClass<TATRAttachPointPropList>();
  RegisterObjectClass<TATRAttachVolumeAllowFilter>();
  RegisterObjectClass<TAttachTrackerR>();
  RegisterObjectClass<TAttachTrackerParentE>();
  RegisterObjectClass<TAttachTrackerChildE>();
  RegisterObjectClass<TAttachTrackerParentESC>();
  RegisterObjectClass<TATVCapsuleVolumeR>();
  RegisterObjectClass<TATVolumeDefinitionR>();
  RegisterObjectClass<TATVHookUpR>();
  RegisterObjectClass<TAttachTrackerVolumeR>();
  RegisterObjectClass<TAttachTrackerVolumeListR>();
  RegisterObjectClass<TAttachTrackerVolumesInfoR>();
  RegisterObjectClass<TMinimapMarkerR>();
  RegisterObjectClass<TMinimapMarkerLink>();
  RegisterObjectClass<TMinimapMarkerV>();
  RegisterObjectClass<TMinimapMarkerER>();
  RegisterObjectClass<TMarkerData>();
  RegisterObjectClass<TMarkerDataList>();
  RegisterObjectClass<TLifeTrackerRSC>();
}
