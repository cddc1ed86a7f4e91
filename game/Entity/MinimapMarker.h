// Minimap markers as the game's entities use them: a marker resource (its
// second name is the name game code asks for) and the marker entity that
// shows one entity on the minimap. The minimap itself draws them with the
// in-game windows; this is what an entity creates, binds and removes.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "kz/Core/KZResourceLink.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityResource.h"

class TEResourceList;

class TMinimapMarkerR : public TKZEntityResource {
  TE_CLASS_INFO(TMinimapMarkerR, TKZEntityResource, 0x46BC13)

 public:
  TMinimapMarkerR() = default;

  uint8_t visible = 1;  // the marker's visibility byte
};

class TMinimapMarkerE : public TKZEntity {
  TE_CLASS_INFO(TMinimapMarkerE, TKZEntity, 0x46BC10)

 public:
  TMinimapMarkerE() = default;

  // Keeps the marker resource (not counted) and takes its visibility.
  HRESULT BindResource(TKZEntityResource* newResource) override;

  TKZEntity* target = nullptr;  // the entity it shows; not counted
  uint8_t visible = 1;
};

// A resource's link to its minimap marker resource. The game's marker
// resources are its candidates: attaching takes the one of the link's id,
// else of its name.
class TMinimapMarkerLink : public TKZResourceLink {
  TE_CLASS_INFO(TMinimapMarkerLink, TKZResourceLink, 0x46BC16)

 public:
  TMinimapMarkerLink() = default;
  uint32_t GetTargetClassId() override { return TMinimapMarkerR::kClassId; }
  // Sets the owner and finds the marker among the candidates (none when
  // they do not hold it).
  void AttachToCandidates(TEObject* owner, const TEResourceList* candidates);
  HRESULT Detach() override;
  TEResource* GetMarker() const { return static_cast<TEResource*>(marker_.Get()); }
  // The marker a resource shows, set directly (editors, tests).
  void SetMarker(TEResource* marker) { marker_ = marker; }

 private:
  TERef marker_;
};

// The minimap data of one marker: two coordinates and an index (-1 none).
class TMarkerData : public TEObject {
  TE_CLASS_INFO(TMarkerData, TEObject, 0x463129)

 public:
  // 20 x and 21 y (default 0), 22 index (default -1).
  void SerializeFields(TEStorageStream* stream) override;

  float x = 0.0f;
  float y = 0.0f;
  int32_t index = -1;
};

// A list of TMarkerData.
class TMarkerDataList : public TEObjectList {
  TE_CLASS_INFO(TMarkerDataList, TEObjectList, 0x46312a)
};

// The game's minimap marker resources, looked up by their second name; set
// by the game's resource manager (null: no markers).
void SetMinimapMarkerResources(const TEResourceList* list);
const TEResourceList* GetMinimapMarkerResources();

// The marker entity; its resource and link are registered with the game's
// own classes.
void RegisterMinimapMarkerClasses();
