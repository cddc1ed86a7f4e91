// PX objects: placed world objects that are simply one dynamic rigid body (a
// crate, a barrel) tumbling under the physics world, the entity following
// its actor every tick. The shapes come from named groups of an OBJ
// collision file or, without groups, from one box around the model.
//
// Entity and view run on the simulation thread, the image on the render
// side. Without a physics world (a networked match) no actor is made and
// the object stays where it was placed.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"
#include "game/Objects/ObjectBase.h"
#include "render/Models/REModelLinks.h"

class TKZWorld;
class TPXCActor;

class TPXObjectR : public TObjectR {
  TE_CLASS_INFO(TPXObjectR, TObjectR, 0x46BA12)

 public:
  // The object's fields, then 30 model, 31 OBJ file name, 32 OBJ groups.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetTypeTag() override { return "PX Object"; }
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  HRESULT CreateEntity(TERef& out) override;

  TREModelLink modelLink;
  TEString objFileName;
  TEStringList objGroups;
  // A model-box object without a model is reported once, not every time
  // one of its objects is placed.
  bool reportedNoModel = false;
};

class TPXObjectE : public TObjectE {
  TE_CLASS_INFO(TPXObjectE, TObjectE, 0x46BA10)

 public:
  static constexpr float kDensity = 200.0f;

  void CreateView(TERef& out) override;
  // Follows the actor's pose when it has one; every tick.
  void Update(int64_t time, int64_t elapsed) override;
  // Creates the actor asleep at the object's pose.
  void Activate(TKZWorld* world) override;
  // Forgets the actor without releasing it (the physics world keeps the
  // body until it shuts down, no longer naming this object), then the
  // object's deactivation.
  void Deactivate() override;

  // The actor in the world's physics world, made once: null without a
  // physics world, when an OBJ group fails (nothing is kept then) or, for
  // the model-box form, without a model.
  TPXCActor* CreateActor(TKZWorld* world);
  TPXObjectR* GetPXResource();
  TPXCActor* GetActor() const { return actor_; }

 private:
  TPXCActor* actor_ = nullptr;
};

class TPXObjectV : public TObjectV {
  TE_CLASS_INFO(TPXObjectV, TObjectV, 0x46BA13)

 public:
  void CreateImage(TERef& out) override;
};

class TPXObjectI : public TObjectI {
  TE_CLASS_INFO(TPXObjectI, TObjectI, 0x46BA11)

 public:
  // A fixed culling radius: the body may tumble anywhere near its centre.
  static constexpr float kCullRadius = 30.0f;

  // Remembers the resource; the bounding sphere keeps its centre and takes
  // the fixed radius.
  void SetResource(TKZEntityResource* resource) override;
  // The resource's model at the world matrix (nothing without one).
  void Render(void* argument) override;
  // The local image's; a changed transform rebuilds the world matrix.
  void SetTransform(const Transform& transform) override;

  TEMatrix4x4 worldMatrix;
};

void RegisterPXObjectClasses();
