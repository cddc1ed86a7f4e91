// Tower objects: the usable furnishings of the dark lord's tower (forge,
// item racks, minion pits). A character of the player uses one through the
// use task (interaction kind 3); using it plays its camera sequence first
// when it has one, then opens it: the player's image opens the matching
// tower window (image command 8197) and "OnOpen" fires. With an
// auto-activation radius the object also reacts to the player's avatar
// entering and leaving a sphere around it. The windows report the player's
// choices back through HandleTowerEvent (run from a client command in the
// simulation tick), which writes them into the player's tower state under
// its lock and fires the object's events.
//
// Simulation thread only, except the image (render side).
#pragma once
#include <cstdint>

#include "base/Text/ELocalizedString.h"
#include "game/Entity/Values/SceneLinks.h"
#include "game/Objects/CustomObject.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Entity/KZRegion.h"
#include "kz/Script/KZScriptControl.h"
#include "render/Models/REModelLinks.h"

class TEIntList;
class TTowerOE;

// The object's seven triggers, saved under 30 "OnClose", 31 "OnOpen", 32
// "OnAutoActivate", 33 "OnAutoDeactivate", 34 "OnSelect", 35 "OnUse", 36
// "OnUseFailure"; listed in the order OnOpen, OnClose, OnAutoActivate,
// OnAutoDeactivate, OnSelect, OnUse, OnUseFailure.
class TTowerOSC : public TKZScriptControl {
  TE_CLASS_INFO(TTowerOSC, TKZScriptControl, 0x465048)

 public:
  TTowerOSC();
  ~TTowerOSC() override;
  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override;

  TKZScriptTrigger onOpen;
  TKZScriptTrigger onClose;
  TKZScriptTrigger onAutoActivate;
  TKZScriptTrigger onAutoDeactivate;
  TKZScriptTrigger onSelect;
  TKZScriptTrigger onUse;
  TKZScriptTrigger onUseFailure;
};

class TTowerOR : public TCustomOR {
  TE_CLASS_INFO(TTowerOR, TCustomOR, 0x464631)

 public:
  TTowerOR();

  // The custom object's fields, then 70 kind, 71 description, 75 its
  // localised form, 72 bonus value, 73 task, 74 auto-activation radius, 76
  // idle animation, 77 randomise its start. A negative radius reads as 0.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The custom object's; the task's priority set; the localised
  // description translated; the idle animation (whose failure is answered).
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  const char* GetTypeTag() override { return "Tower Object"; }
  HRESULT CreateEntity(TERef& out) override;
  TTaskResource* GetTaskResource() { return &task; }
  // Kinds 22 to 25 never stay open.
  bool Latches() const { return kind < 22 || kind > 25; }

  int32_t kind = 0;
  TEString description;
  TELocalizedString localizedDescription;
  int32_t bonusValue = 0;
  TTaskResource task;
  float autoActivationRadius = 0.0f;  // metres
  TREAnimationLink idleAnimation;
  uint8_t randomizeAnimationStart = 1;
};

// The auto-activation sphere; reports its base's identity.
class TTowerRegion : public TKZESphereRegion {
 public:
  void OnEnter(TKZEntity* entity) override;
  void OnLeave(TKZEntity* entity) override;

  TTowerOE* tower = nullptr;  // not counted: the object holds the region
};

// The use task's offer to an asking character.
struct TTowerTaskOffer {
  int32_t kind = 0;
  TTargetPrioritySet* prioritySet = nullptr;
  float radius = 0.0f;
  uint8_t sweep = 0;
};

// Image command 8197's record: the object's entity id, its resource and
// whether it opens after a camera sequence.
struct TTowerOpenRecord {
  int32_t entityId = -1;
  TEResource* resource = nullptr;
  uint8_t followUp = 0;
};
// Image command 8225's record: the camera sequence to play, and two flags.
struct TTowerSequenceRecord {
  TKZEntity* sequence = nullptr;
  uint8_t first = 1;
  uint8_t second = 1;
};

class TTowerOE : public TCustomOE {
  TE_CLASS_INFO(TTowerOE, TCustomOE, 0x464634)

 public:
  static constexpr int32_t kTaskKind = 3;
  static constexpr int32_t kPendingActionOpen = 23;
  static constexpr int32_t kImageOpen = 8197;
  static constexpr int32_t kImagePlaySequence = 8225;
  // HandleTowerEvent's types.
  static constexpr int32_t kEventClosed = 0;
  static constexpr int32_t kEventLocation = 1;
  static constexpr int32_t kEventChoice = 2;
  static constexpr int32_t kEventSelection = 3;
  static constexpr int32_t kEventUse = 4;
  static constexpr int32_t kEventFailure = 5;
  static constexpr int32_t kEventReset = 8;

  TTowerOE();
  ~TTowerOE() override;

  // The custom object's fields, then 60 the camera-sequence link and 61
  // the script control.
  void SerializeFields(TEStorageStream* stream) override;
  // "Activation camera sequence" and "Script Triggers" (get only).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateView(TERef& out) override;
  uint32_t GetResourceClassId() override { return TTowerOR::kClassId; }
  // The script control joins the world's scripts, the link is resolved and
  // the region placed (radius above 0).
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // The region follows the object.
  void OnTransformChanged() override;
  TEObject* GetScriptControl() override { return &towerControl; }
  // A character's use task opens the object.
  int32_t ActivateBy(TKZEntity* character) override { return OnUsed(character); }
  int32_t HandleTowerEvent(int32_t type, const int32_t* data) override;
  // Kind 3 while enabled; -1 otherwise or when the lock-out refuses.
  int32_t ListInteractions(TEIntList* list) override;
  int32_t QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) override;
  int32_t GetCenterLocation(LocationRecord* out) override;

  // The acting character's use: the camera sequence first when the link
  // still has a registered target, else opens (nothing when open). 0.
  int32_t OnUsed(TKZEntity* actor);
  // Opens for the player (followUp: after a camera sequence): nothing when
  // already open; else latches (except kinds 22 to 25), clears the tower
  // state's selection of the kind, posts image command 8197 to the player
  // and fires "OnOpen". True.
  bool OpenForPlayer(TKZEntity* player, bool followUp = true);
  // The use task's value: 0.
  int32_t QueryTaskValue(TKZEntity* actor, int32_t* out);
  void FireAutoActivate();
  void FireAutoDeactivate();
  // The region's entering and leaving entity.
  void OnRegionEnter(TKZEntity* entity);
  void OnRegionLeave(TKZEntity* entity);
  TTowerOR* GetTowerResource() const;
  // The player the window events serve: the one whose avatar or character
  // used the object last, else the world's first.
  TKZEntity* ServedPlayer();

  TTowerOSC towerControl;
  TTowerRegion region;
  TCameraSequenceELink cameraSequence;
  uint8_t open = 0;
  TTowerTaskOffer taskOffer;  // the record of the last interaction answer
  TERef lastPlayer;           // TKZEntity, the player served last

 private:
  void Fire(TKZScriptTrigger& trigger);
  void PlaceRegion();
};

class TTowerOV : public TCustomOV {
  TE_CLASS_INFO(TTowerOV, TCustomOV, 0x464633)

 public:
  void CreateImage(TERef& out) override;
};

// The image with its idle animation: entering a scene it starts the
// resource's idle animation, from a random point (a draw from the render
// thread's generator) with "Randomize Animation Start".
class TTowerOI : public TCustomOI {
  TE_CLASS_INFO(TTowerOI, TCustomOI, 0x464632)

 public:
  void EnterScene(TKZScene* scene) override;
  void LeaveScene() override;

  TEResource* idleAnimation = nullptr;  // not counted; the resource's link holds it
  float idleStart = 0.0f;               // fraction of the animation
};

void RegisterTowerObjectClasses();
void RegisterTowerObjectSupportClasses();
