// Minimap markers: the icon that follows an entity on the minimap. The marker
// resource holds its look and rules; an entity that shows a marker owns a
// marker entity that tracks the entity's position and heading on the
// simulation thread and posts them through its view to the marker image,
// which the minimap displays draw (game/Menus). A placed entity may override
// the marker its resource names; marker data places a marker by position
// alone, for windows that show places rather than live entities.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "base/Object/ESettings.h"
#include "kz/Core/KZResourceLink.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZView.h"
#include "render/Resources/REResourceLink.h"

class TEResourceList;
class TRETextureResource;

// Starting value of the tracked position and rotation: the first update
// always differs from it.
constexpr float kMarkerUnset = -999999.0f;

class TMinimapMarkerR : public TKZEntityResource {
  TE_CLASS_INFO(TMinimapMarkerR, TKZEntityResource, 0x46BC13)

 public:
  TMinimapMarkerR();

  // The entity resource's fields, then 101 fixed image, 103 rotation
  // (radians), 104 scale, 105 rotate with entity, 106 fixed orientation, 107
  // pulse image, 108 visible, 109 sticky, 110 quest, 111 above fog.
  void SerializeFields(TEStorageStream* stream) override;
  // "Rotation" reads whole degrees (truncated) and writes degrees.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The base's, then both texture links to the resource's library and the
  // quest link to the game's quest list.
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  HRESULT CreateEntity(TERef& out) override;

  // The icon's and the pulse's textures; null when they do not resolve.
  TRETextureResource* GetFixedImage();
  TRETextureResource* GetPulseImage();

  TRETextureLink fixedImage;
  float rotation = 0.0f;  // radians
  float scale = 1.0f;
  uint8_t rotateWithEntity = 1;
  uint8_t fixedOrientation = 0;
  TRETextureLink pulseImage;
  uint8_t visible = 1;
  uint8_t sticky = 0;
  TESettingsLink quest;  // the quest that must be selected to see the marker
  uint8_t aboveFog = 0;
};

class TMinimapMarkerE : public TKZEntity {
  TE_CLASS_INFO(TMinimapMarkerE, TKZEntity, 0x46BC10)

 public:
  TMinimapMarkerE() = default;
  // Its owner releases it as soon as it leaves the manager, which may keep
  // its view live until the world closes: the view forgets it.
  ~TMinimapMarkerE() override;

  // Keeps the marker resource (not counted) and takes its visibility.
  HRESULT BindResource(TKZEntityResource* newResource) override;
  uint32_t GetPresenceFlags() override { return kPresenceView; }
  void CreateView(TERef& out) override;
  // Track; a change queues the view. Runs every tick.
  void Update(int64_t time, int64_t elapsed) override;
  // Follows the entity's position (and heading, when the resource rotates
  // with the entity): whether position or rotation changed.
  bool Track();
  void Activate(TKZWorld* world) override;
  // Forgets the followed entity, then the base's.
  void Deactivate() override;

  // The marker resource, or null.
  TMinimapMarkerR* GetMarkerResource() const;

  TKZEntity* target = nullptr;  // the entity it shows; not counted
  uint8_t visible = 1;
  float x = kMarkerUnset;
  float z = kMarkerUnset;
  float rotation = kMarkerUnset;  // radians
  TESettingsLink quest;           // its own quest; without a target the resource's
};

// The marker's snapshot for its image.
class TMinimapMarkerV : public TKZView {
  TE_CLASS_INFO(TMinimapMarkerV, TKZView, 0x46BC12)

 public:
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  float x = 0.0f;
  float z = 0.0f;
  float rotation = 0.0f;
  uint8_t visible = 1;
  TESettings* questTarget = nullptr;  // not counted
  int32_t questId = -1;
};

// The render-side marker the displays draw. Its class lives with the
// displays; the view makes it through the class table by id.
constexpr uint32_t kMinimapMarkerImageClassId = 0x46BC11;

// What every marker image carries, written by its view.
struct TMinimapMarkerState {
  float x = 0.0f;
  float z = 0.0f;
  float rotation = 0.0f;
  uint8_t visible = 1;
  TESettingsLink quest;  // target and id of the marker's quest
};

// The state of a marker image, or null when the image is none. The image
// class installs the access when it registers.
using TMinimapMarkerStateAccess = TMinimapMarkerState* (*)(TKZImage* image);
void SetMinimapMarkerStateAccess(TMinimapMarkerStateAccess access);
TMinimapMarkerState* GetMinimapMarkerState(TKZImage* image);

// A resource's link to its minimap marker resource. The game's marker
// resources are its candidates: attaching takes the one of the link's id,
// else of its name.
class TMinimapMarkerLink : public TKZResourceLink {
  TE_CLASS_INFO(TMinimapMarkerLink, TKZResourceLink, 0x46BC16)

 public:
  TMinimapMarkerLink() = default;
  uint32_t GetTargetClassId() override { return TMinimapMarkerR::kClassId; }
  bool AcceptsResource(TEResource* resource) override {
    return resource && resource->IsKindOf(TMinimapMarkerR::kClassId);
  }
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

// Per-entity override of the marker a placed entity's resource names.
class TMinimapMarkerER : public TEObject {
  TE_CLASS_INFO(TMinimapMarkerER, TEObject, 0x46BC14)

 public:
  // Codes of the link's notices that refresh the entity's marker.
  static constexpr int32_t kLinkChanged = 0x10001;
  static constexpr int32_t kLinkCleared = 0x20001;
  // "Override Visible": 0 the marker's own setting, 1 shown, 2 hidden.
  static constexpr int32_t kUseMarker = 0;
  static constexpr int32_t kShown = 1;
  static constexpr int32_t kHidden = 2;

  TMinimapMarkerER();
  // 108 override marker (embedded), 109 override visible (4 bytes, 0).
  void SerializeFields(TEStorageStream* stream) override;
  // A set of either property refreshes the entity's marker.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void Notify(TENotifyMessage* message) override;
  // The entity's marker rebuilt; nothing without an entity.
  void RefreshEntity();
  // The visibility a marker of `ownVisible` takes under the override.
  uint8_t ApplyVisible(uint8_t ownVisible) const;

  TEObject* entity = nullptr;  // the TLocalEntity it belongs to; not counted
  TMinimapMarkerLink overrideMarker;
  int32_t overrideVisible = kUseMarker;
};

// A marker by position: world x and z and the id of its marker resource
// (-1 none).
class TMarkerData : public TEObject {
  TE_CLASS_INFO(TMarkerData, TEObject, 0x463129)

 public:
  // 20 x and 21 z (default 0), 22 marker resource id (default -1).
  void SerializeFields(TEStorageStream* stream) override;

  float x = 0.0f;
  float z = 0.0f;
  int32_t markerId = -1;
};

// A list of TMarkerData.
class TMarkerDataList : public TEObjectList {
  TE_CLASS_INFO(TMarkerDataList, TEObjectList, 0x46312a)

 public:
  TMarkerData* GetMarker(int32_t index) const { return static_cast<TMarkerData*>(GetItem(index)); }
};

// The game's minimap marker resources, looked up by their second name; set
// by the game's resource manager (null: no markers).
void SetMinimapMarkerResources(const TEResourceList* list);
const TEResourceList* GetMinimapMarkerResources();
// The last marker resource of the list with the resource id, or null.
TMinimapMarkerR* FindMinimapMarkerById(const TEResourceList* list, int32_t id);

// The quest list a marker resource's quest link resolves against (the game's
// settings); installed by the game's resource manager.
using TMinimapQuestListFinder = TESettingsList* (*)(TEResource* marker);
void SetMinimapQuestListFinder(TMinimapQuestListFinder finder);

// Editor degrees to stored radians and back (the read truncates).
float MarkerDegreesToRadians(int32_t degrees);
int32_t MarkerRadiansToDegrees(float radians);

// The marker entity; its resource, view, link, override and data are
// registered with the game's own classes.
void RegisterMinimapMarkerClasses();
