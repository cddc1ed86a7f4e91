// Camera resources that levels place in a map as entities: camera sequences
// (timed moves between camera settings) and camera rails (camera settings a
// rail camera follows), their items, the links from items to camera settings
// and the library resource that carries a camera profile.
//
// The cameras that play sequences and follow rails, and the camera settings
// and profiles themselves, are so far only what these records need of them:
// their class identities.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "game/Settings/CameraProfiles.h"
#include "game/Settings/MapResources.h"
#include "kz/Core/KZResourceLink.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZResource.h"

class TKZEntityManager;

// Editor type of a link to a camera setting.
constexpr uint32_t kPropertyTypeCameraSettingLink = 0x40000a8;
constexpr uint32_t kPropertyTypeCameraScripts = 0x400a006;

// A camera position placed in the map.
class TCameraSetting : public TKZEntity {
  TE_CLASS_INFO(TCameraSetting, TKZEntity, 0x460073)
};

// An entity link that accepts camera settings only.
class TCameraSettingLink : public TKZELink {
  TE_CLASS_INFO(TCameraSettingLink, TKZELink, 0x460089)

 public:
  const uint32_t* GetClassFilter() override;
};

// --- Items ----------------------------------------------------------------------

// The run-time item a sequence camera plays (not registered: abstract).
class TCamSequenceItemI : public TEObject {
  TE_CLASS_INFO(TCamSequenceItemI, TEObject, 0x460736)
};

// One item of a camera map resource.
class TCameraItemMR : public TEObject {
  TE_CLASS_INFO(TCameraItemMR, TEObject, 0x460730)

 public:
  // Creates the item's run-time object by class id into `out`; E_FAIL (the
  // reference untouched) when that class is not registered, as for the base
  // and the rail item.
  virtual HRESULT CreateRunItem(TERef& out);
  // Resolves the item's links against the entity manager; nothing here.
  virtual void ResolveLinks(TKZEntityManager* context);
  // Lets the linked entities go; nothing here.
  virtual void ReleaseLinks();
  virtual const char* GetDisplayName() const { return "SeqItem"; }

 protected:
  virtual uint32_t GetRunItemClassId() const { return TCamSequenceItemI::kClassId; }
};

// A typed owning list of camera items (embedded in the map resources).
class TCamSeqItemMRList : public TEObjectList {
  TE_CLASS_INFO(TCamSeqItemMRList, TEObjectList, 0x460734)

 public:
  TCameraItemMR* GetCameraItem(int32_t index) const;
};

// One move of a sequence: 50 begin and 51 end positions, 52 duration, 53 and
// 54 ease in and out, 55 start from the original position, 56 snap back to
// it.
class TSimpleCameraMoveMR : public TCameraItemMR {
  TE_CLASS_INFO(TSimpleCameraMoveMR, TCameraItemMR, 0x460735)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Simple Move"; }

  TCameraSettingLink begin;
  TCameraSettingLink end;
  float duration = 3.0f;
  float easeIn = 0.1f;
  float easeOut = 0.1f;
  bool useOriginalPosition = false;
  bool snapBack = false;

 protected:
  uint32_t GetRunItemClassId() const override;
};

// The run-time form of a simple move.
class TSimpleCameraMoveI : public TCamSequenceItemI {
  TE_CLASS_INFO(TSimpleCameraMoveI, TCamSequenceItemI, 0x460737)

 public:
  TSimpleCameraMoveI();
  // Keeps the item it plays.
  virtual void SetItem(TCameraItemMR* item);

  uint8_t flag = 0;
  TERef item;
  TERef second;
  // The first component is +infinity while there is no position yet.
  TEVector3 positions[3];
};

// One position of a rail: 50 the camera setting.
class TCameraRailItemMR : public TCameraItemMR {
  TE_CLASS_INFO(TCameraRailItemMR, TCameraItemMR, 0x46073c)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void ResolveLinks(TKZEntityManager* context) override;
  // Lets the camera setting go; the setting's id is kept.
  void ReleaseLinks() override;
  const char* GetDisplayName() const override { return "Rail Position"; }

  TCameraSettingLink* GetLink() { return &camPosition; }
  // The linked camera setting while it is registered with a manager; null
  // otherwise.
  TKZEntity* GetCameraSetting();

  TCameraSettingLink camPosition;

 protected:
  uint32_t GetRunItemClassId() const override { return 0x46073d; }
};

// --- Map resources --------------------------------------------------------------

// The entity base of rails and sequences: 20 its items.
class TCameraMapResource : public TKZEntity {
  TE_CLASS_INFO(TCameraMapResource, TKZEntity, 0x46073a)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  // Refreshes what the resource derived from its items; nothing here.
  virtual void Refresh() {}
  virtual const char* GetTypeWord() const { return ""; }
  // A new item of the resource's item class into `out`; E_FAIL (the
  // reference untouched) when it cannot be made.
  virtual HRESULT CreateItem(TERef& out);

  TCamSeqItemMRList items;

 protected:
  virtual uint32_t GetItemClassId() const { return TCameraItemMR::kClassId; }
};

// The control through which a sequence raises its script events.
class TCameraSequenceMRSC : public TKZScriptControl {
  TE_CLASS_INFO(TCameraSequenceMRSC, TKZScriptControl, 0x46073e)
};

// A sequence of simple moves: 21 the setting the camera follows, 30 keep the
// camera at the end, 31 the script control.
class TCameraSequenceMR : public TCameraMapResource {
  TE_CLASS_INFO(TCameraSequenceMR, TCameraMapResource, 0x460731)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetTypeWord() const override { return "Sequence"; }
  TEObject* GetScriptControl() override { return &scriptControl; }

  TCameraSettingLink followCamPosition;
  bool keepCameraSticked = false;
  // Declared last so that it goes first.
  TCameraSequenceMRSC scriptControl;

 protected:
  uint32_t GetItemClassId() const override;
};

// A rail of camera positions: 50 and 51 the distance limits (-1 none).
class TCameraRailMR : public TCameraMapResource {
  TE_CLASS_INFO(TCameraRailMR, TCameraMapResource, 0x46073b)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetTypeWord() const override { return "Camera Rail"; }

  float distanceMin = -1.0f;
  float distanceMax = -1.0f;

 protected:
  uint32_t GetItemClassId() const override { return TCameraRailItemMR::kClassId; }
};

// --- Profiles -------------------------------------------------------------------

// A library resource carrying one camera profile: the resource's fields,
// then 50 the profile.
class TCameraProfileResource : public TKZResource {
  TE_CLASS_INFO(TCameraProfileResource, TKZResource, 0x460121)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TCameraProfile profile;
};

// A link to a camera profile resource; it offers the profile resources of its
// resource manager as candidates. Always embedded in its owner, never made by
// class id (the id names the resource manager's profile list in the
// registry).
class TCameraProfileResourceLink : public TKZResourceLink {
  TE_CLASS_INFO(TCameraProfileResourceLink, TKZResourceLink, 0x460122)

 public:
  uint32_t GetTargetClassId() override { return TCameraProfileResource::kClassId; }
  bool AcceptsResource(TEResource* resource) override;
  // Every profile resource of the game's resource manager; the count (0 and
  // nothing without one).
  int32_t CollectCandidates(TEResourceList* list) override;
  // The profile of the resolved resource; null when the link does not
  // resolve.
  TCameraProfile* GetProfile();
};
