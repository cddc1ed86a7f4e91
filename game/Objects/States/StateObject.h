// State objects: custom objects that are always in one of eight numbered
// states (0 to 7) or in none. Each state may show its own model, play an
// activation animation once when entered and run level scripts when it
// starts, when it stops and when its activation has finished. Levels,
// components and behaviours change the state by message 0x70005 or
// SetState; triggers, damage objects and damage-dealer objects are state
// objects.
//
// Simulation thread only, except the image (render side).
#pragma once
#include <cstdint>

#include "game/Entity/Values/AnimationState.h"
#include "game/Objects/CustomObject.h"
#include "game/Objects/MouseTrap.h"
#include "game/Objects/OwnedFactories.h"

class TStateOE;

// The state object's preview data; no fields.
class TStateORPD : public TCustomORPD {
  TE_CLASS_INFO(TStateORPD, TCustomORPD, 0x46300f)
};

class TStateOR : public TCustomOR {
  TE_CLASS_INFO(TStateOR, TCustomOR, 0x46300d)

 public:
  static constexpr int32_t kStateCount = TAnimationStateR::kStateCount;

  TStateOR();

  // The custom object's fields, then 70 state animations, 71 mouse trap,
  // 72-79 the state records and 80 the LOD cross-fade.
  void SerializeFields(TEStorageStream* stream) override;
  // The custom object's properties, then "State Animations", "State #0" ..
  // "State #7" (each its record).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The custom object's, then each state record's.
  void Notify(TENotifyMessage* message) override;
  // The custom object's, then the state animations' and the mouse trap's.
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  HRESULT CreateEntity(TERef& out) override;
  void CreatePreviewData(TERef& out) override;
  // A fresh attributes record into the slot (subclasses give their own).
  virtual void CreateAttributes(TERef& slot) { CreateSOAttributesR(slot); }
  // The state's record, null outside 0..7.
  TSOAttributesR* GetStateRecord(int32_t index) const;

  TAnimationStateR stateAnimations;
  TCMouseTrapR mouseTrap;
  TERef stateRecords[kStateCount];  // TSOAttributesR, never null
};

// The object's animation state: states without overrides show the object's
// own models.
class TSOEAnimationState : public TAnimationStateE {
 public:
  TREModelResource* GetDefaultModel() override;
  TREModelResource* GetDefaultLowDetailModel() override;

  TStateOE* object = nullptr;  // not counted
};

// The object's multimedia.
class TStateOEMultimedia : public TMultimediaE {
  TE_CLASS_INFO(TStateOEMultimedia, TMultimediaE, 0x46076f)

 public:
  // The bone of the name in the object's current state model (else its
  // model); -1 for a null name, without an owner or model, or when absent.
  int32_t GetBoneIndex(const char* boneName) override;
};

class TStateOE : public TCustomOE {
  TE_CLASS_INFO(TStateOE, TCustomOE, 0x46300a)

 public:
  static constexpr int32_t kStateCount = TAnimationStateR::kStateCount;
  static constexpr int32_t kMessageSetState = 0x70005;
  static constexpr int32_t kMessageGetState = 0x70006;
  static constexpr int32_t kMessageStateChanged = 0x70098;
  static constexpr int64_t kNoActivationEnd = -1;  // all bits set

  TStateOE();
  ~TStateOE() override;

  // The custom object's fields, then the eight state records under 50-57;
  // not read for a damage-dealer object of data version 0, whose old data
  // used those ids.
  void SerializeFields(TEStorageStream* stream) override;
  // "State #0" .. "State #7".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The custom object's handling, then 0x70005 sets the state of word 2
  // (playing the activation when word 3 is not 0) and 0x70006 writes the
  // state into word 2.
  void Notify(TENotifyMessage* message) override;
  void CreateView(TERef& out) override;
  uint32_t GetResourceClassId() override;
  // The custom object's binding; then the animation state plays the
  // resource's states.
  HRESULT BindResource(TKZEntityResource* newResource) override;
  void UnbindResource() override;
  void Update(int64_t time, int64_t elapsed) override;
  // Registers the state records' script controls, activates the animation
  // state, then the custom object's activation.
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // The first start enters the resource's default state with its
  // activation, without scripts.
  void MarkInitialised() override;
  // The current state's significance override when it has one.
  int32_t GetSignificance(int32_t* out) override;
  void RefreshVisualState() override { RefreshModel(); }
  // The footprint follows the current state's model.
  void RefreshModel() override;
  // The current state's model (its override, else the resource's).
  virtual TREModelResource* GetStateModel();
  virtual void RefreshIfModelChanged();
  // A fresh attributes record into the slot (subclasses give their own).
  virtual void CreateAttributes(TERef& slot) { CreateSOAttributesE(slot); }
  // 0; damage-dealer objects answer the version of their data.
  virtual int32_t GetDataVersion() { return 0; }

  // Changes the state (-1 for none): see StateObject.cpp. Ignored while the
  // object is inactive or leaving the world, and for an index the animation
  // state refuses.
  void SetState(int32_t index, bool playActivation);
  // Runs the pending activation end when its time has come: true when none
  // is pending afterwards.
  bool CheckActivationDone();
  int32_t GetStateIndex() const { return animationState.currentIndex < -1 ? -1 : animationState.currentIndex; }
  TSOAttributesE* GetStateRecord(int32_t index) const;
  TStateOR* GetStateResource() const;

  TSOEAnimationState animationState;
  TERef stateRecords[kStateCount];  // TSOAttributesE, never null
  int64_t pendingActivationEnd = kNoActivationEnd;
  TREModelResource* appliedModel = nullptr;  // not counted
  TStateOEMultimedia stateMultimedia;

 private:
  enum class StateEvent { kStart, kStop, kAniActivated };
  void FireStateEvent(StateEvent event, int32_t index);
  void NotifyStateChanged();
};

class TStateOV : public TCustomOV {
  TE_CLASS_INFO(TStateOV, TCustomOV, 0x46300c)

 public:
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  TAnimationStateV animationState;
};

class TStateOI : public TCustomOI {
  TE_CLASS_INFO(TStateOI, TCustomOI, 0x46300b)

 public:
  ~TStateOI() override;
  void EnterScene(TKZScene* scene) override;
  void LeaveScene() override;
  // Draws the current state's model in place of the resource's.
  TREModelResource* GetDrawnModel(TCustomOR* custom) override;
  // The state model held in use while in a scene.
  void UseStateModel(TREModelResource* model);
  // The current state's model is the image's collision and pick mesh, of
  // level 0 only (picks and sphere queries of the scene test it).
  int32_t GetCollisionMeshCount() override { return animationState.model ? 1 : 0; }
  TREModelResource* GetCollisionMesh(int32_t level) override { return level == 0 ? animationState.model : nullptr; }
  TREModelResource* GetPickMesh(int32_t level) override { return level == 0 ? animationState.model : nullptr; }

  TAnimationStateI animationState;
  TERef usedStateModel[2];
};

void RegisterStateObjectClasses();
