// Camera resources that levels place in a map as entities: camera sequences
// (timed moves between camera settings) and camera rails (camera settings a
// rail camera follows), their items, the links from items to camera settings
// and the library resource that carries a camera profile.
//
// Items resolve their links to the placed camera settings when their map
// resource is activated with the map and let them go when it is
// deactivated; the cameras (ScriptedCameras.h) only read them.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "game/Entity/Values/SceneLinks.h"
#include "game/Settings/Records/CameraProfiles.h"
#include "game/Settings/Maps/MapResources.h"
#include "kz/Core/KZResourceLink.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZResource.h"
#include "render/Models/REPose.h"

class TKZEntityManager;
class TKZWorld;

// Editor type of a link to a camera setting.
constexpr uint32_t kPropertyTypeCameraSettingLink = 0x40000a8;
constexpr uint32_t kPropertyTypeCameraScripts = 0x400a006;

// A camera pose placed in the map: 20 position, 21 view direction, 22 up.
class TCameraSetting : public TKZEntity {
  TE_CLASS_INFO(TCameraSetting, TKZEntity, 0x460073)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // Valid while registered with an entity manager (flag bit 0).
  bool IsValid() const { return (flags & kFlagOwned) != 0; }
  // The position and the rotation of (up x direction, up, direction).
  void GetPose(TREPositionRotation* out) const;

  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEVector3 direction = {0.0f, 0.0f, 0.0f};
  TEVector3 up = {0.0f, 0.0f, 0.0f};
};

// An entity link that accepts camera settings only.
class TCameraSettingLink : public TKZELink {
  TE_CLASS_INFO(TCameraSettingLink, TKZELink, 0x460089)

 public:
  const uint32_t* GetClassFilter() override;
  // The linked setting while the link is resolved and the setting valid.
  TCameraSetting* GetSetting() const;
  // Lets the setting go; its id is kept.
  void Release();
};

// --- Items ----------------------------------------------------------------------

class TCameraSequenceI;
class TCameraItemMR;

// The run-time item a sequence camera plays (not registered: abstract).
class TCamSequenceItemI : public TEObject {
  TE_CLASS_INFO(TCamSequenceItemI, TEObject, 0x460736)

 public:
  // Keeps the item it plays.
  virtual void SetResource(TCameraItemMR* item);
  // Keeps the player it plays for.
  virtual void Start(TCameraSequenceI* player);
  // One step at `now`, the item having started at `itemStart` (microseconds).
  virtual void Update(int64_t now, int64_t itemStart);

  uint8_t done = 0;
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
  // The item's first and second camera setting links; none here.
  virtual TCameraSettingLink* GetFirstLink() { return nullptr; }
  virtual TCameraSettingLink* GetSecondLink() { return nullptr; }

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
// 54 ease in and out (each kept in [0, 1], also when read), 55 start from the
// original position, 56 snap back to it.
class TSimpleCameraMoveMR : public TCameraItemMR {
  TE_CLASS_INFO(TSimpleCameraMoveMR, TCameraItemMR, 0x460735)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Simple Move"; }
  void ResolveLinks(TKZEntityManager* context) override;
  void ReleaseLinks() override;
  TCameraSettingLink* GetFirstLink() override { return &begin; }
  TCameraSettingLink* GetSecondLink() override { return &end; }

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

// The run-time form of a simple move: flies the player's camera from the
// begin pose to the end pose over the duration along the ease curve.
class TSimpleCameraMoveI : public TCamSequenceItemI {
  TE_CLASS_INFO(TSimpleCameraMoveI, TCamSequenceItemI, 0x460737)

 public:
  TSimpleCameraMoveI();
  void SetResource(TCameraItemMR* item) override;
  // Keeps the player and copies its start pose.
  void Start(TCameraSequenceI* player) override;
  void Update(int64_t now, int64_t itemStart) override;

  TERef item;                          // TSimpleCameraMoveMR
  TCameraSequenceI* player = nullptr;  // not counted
  // +infinity while there is no pose yet.
  TEVector3 startPosition;
  TEVector3 startDirection;
  TEVector3 startUp;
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
  TCameraSettingLink* GetFirstLink() override { return &camPosition; }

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
  // The entity's activation; the world is kept and every item resolves its
  // links against the entity's manager (the world's without one).
  void Activate(TKZWorld* world) override;
  // Every item lets its links go and the world is forgotten, then the
  // entity's deactivation.
  void Deactivate() override;
  TKZWorld* GetActivatedWorld() const { return activatedWorld_; }

  // Refreshes what the resource derived from its items; nothing here.
  virtual void Refresh() {}
  virtual const char* GetTypeWord() const { return ""; }
  // A new item of the resource's item class into `out`; E_FAIL (the
  // reference untouched) when it cannot be made.
  virtual HRESULT CreateItem(TERef& out);

  TCamSeqItemMRList items;

 protected:
  virtual uint32_t GetItemClassId() const { return TCameraItemMR::kClassId; }
  TKZEntityManager* LinkContext(TKZWorld* world) const;

 private:
  TKZWorld* activatedWorld_ = nullptr;  // not counted
};

// The control through which a sequence raises its script events: 30
// "OnStart", 31 "OnFinish".
class TCameraSequenceMRSC : public TKZScriptControl {
  TE_CLASS_INFO(TCameraSequenceMRSC, TKZScriptControl, 0x46073e)

 public:
  TCameraSequenceMRSC();
  ~TCameraSequenceMRSC() override;
  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override;

  TKZScriptTrigger onStart;
  TKZScriptTrigger onFinish;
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
  // Also resolves the follow-camera link and registers the script control
  // with the world's script manager.
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // Raises "OnStart" (the start-camera-sequence script command does so
  // before the player image starts the sequence).
  void RaiseOnStart();
  // The follow-camera setting while resolved and valid.
  TCameraSetting* GetFollowSetting() const { return followCamPosition.GetSetting(); }

  TCameraSettingLink followCamPosition;
  bool keepCameraSticked = false;
  // Declared last so that it goes first.
  TCameraSequenceMRSC scriptControl;

 protected:
  uint32_t GetItemClassId() const override;
};

class TRailCamera;

// A rail of camera positions: 50 and 51 the distance limits (-1 none).
class TCameraRailMR : public TCameraMapResource {
  TE_CLASS_INFO(TCameraRailMR, TCameraMapResource, 0x46073b)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetTypeWord() const override { return "Camera Rail"; }
  // Rebuilds the points of the rail camera following the rail.
  void Refresh() override;

  float distanceMin = -1.0f;
  float distanceMax = -1.0f;
  // The rail camera following this rail (it holds the rail counted, sets
  // and clears this itself).
  TRailCamera* follower = nullptr;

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
