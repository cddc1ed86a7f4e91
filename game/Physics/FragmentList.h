// Fragment lists: how an object breaks into pieces, and the collapse that
// turns the pieces into simulated physics particles at the owner's pose,
// joins touching linked pieces with fixed joints and, after the link break
// time, lets those joints break under force.
//
// Simulation thread only; a networked match has no physics world, so a
// collapse there makes no pieces and draws nothing from the generator.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Physics/BreakableParticle.h"
#include "game/Physics/ParticleExplosion.h"
#include "game/Physics/SimPhysicsParticle.h"
#include "game/Settings/System/PhysicsSettings.h"
#include "kz/Effects/KZEffectLinks.h"
#include "physics/PhysicsResources.h"
#include "render/Models/REModelLinks.h"
#include "render/Resources/REResource.h"
#include "render/Resources/REResourceLink.h"

class TEResourceManager;
class TELibrary;
class TPXCJoint;

// Collision types of a piece and the shape groups they put it in.
enum TFragmentCollisionType : int32_t {
  kFragmentSolid = 0,      // group 6
  kFragmentSemiSolid = 1,  // group 5
  kFragmentNotSolid = 2,   // group 4
};
constexpr uint32_t kPropertyTypeFragmentCollision = 0x46BB05;
constexpr uint32_t kPropertyTypeResourceLink = 0x410801;

// One piece.
class TFragmentInfo : public TEObject {
  TE_CLASS_INFO(TFragmentInfo, TEObject, 0x46BB00)

 public:
  TFragmentInfo() { collisionMeshName = "INVALID"; }
  // 10 model, 12 collision mesh name, 13 linked, 14 becomes breakable, 15
  // collision type, 16 breakable model, 17 override life, 18 life, 19 collision
  // model, 20-23 the speeds, 24 water reflection.
  void SerializeFields(TEStorageStream* stream) override;
  // The speeds store values above 0, else 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void ResolveLinks(TEObject* owner, TEResourceManager* manager, TELibrary* library);
  void ReleaseLinks();

  TREModelLink model;
  TEString collisionMeshName;
  bool linked = false;
  bool becomesBreakable = false;
  int32_t collisionType = kFragmentSolid;
  TREModelLink breakableModel;
  bool overrideLife = false;
  TLifeTrackerR life;  // a breakable's own life with override life
  TPhysicsModelResourceLink collisionModel;
  float minSpeed = 0.0f;
  float maxSpeed = 0.0f;
  float minSpin = 0.0f;
  float maxSpin = 0.0f;
  bool waterReflection = false;
};

// The designer's list of pieces (the list's items) and how they behave.
class TFragmentListInfo : public TEObjectList {
  TE_CLASS_INFO(TFragmentListInfo, TEObjectList, 0x46BB01)

 public:
  // How long every fragment fades, whatever the stored value says.
  static constexpr int64_t kFadeDuration = 500000;

  // 10 OBJ file name, 11 fade time, 12 ground contact effect, 13 and 14 the
  // link limits, 15 link break time, 16 link break effect, 17 maximum ground
  // contact effects, 18 link break explosion, 19 breakable resource, 20
  // material, 21 blast centre offset, 22 splash effect,
  // 23 splash sound, 24 visibility range; the pieces.
  void SerializeFields(TEStorageStream* stream) override;
  // The fade time always reads 0.5 and ignores a set.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Remembers the owner (whose folder prefixes the OBJ file) and attaches
  // every link, the pieces' last.
  void ResolveLinks(TEObject* owner, TEResourceManager* manager, TELibrary* library);
  void ReleaseLinks();
  // The OBJ file's full path: the owner's folder and the file name; empty
  // without a file name.
  TEString GetObjPath() const;

  TFragmentInfo* GetPiece(int32_t i) const;

  TEString objFileName;
  float fadeTime = 0.5f;
  TKZFXLink groundContactEffect;
  float maxLinkForce = 15000.0f;
  float maxLinkTorque = 15000.0f;
  float linkBreakTime = 0.4f;  // seconds
  TKZFXLink linkBreakEffect;
  int32_t maxGroundContactEffects = 4;
  TPhysicsParticleExplosionInfo linkBreakExplosion;  // played where a link breaks
  TBreakableSimPhysicsParticleR breakableResource;   // what breakable pieces become
  TPhysicsMaterialRLink material;
  TEVector3 blastCentreOffset = {0.0f, 0.0f, 0.0f};
  TKZFXLink splashEffect;
  TKZSFXLink splashSound;
  int32_t visibilityRange = 127;
  TEString resourceFolder;  // the resolving pack's folder, with its separator
};

class TFragmentListInfoResource : public TREResource {
  TE_CLASS_INFO(TFragmentListInfoResource, TREResource, 0x46BB03)

 public:
  // The resource's fields, then the list info as 25.
  void SerializeFields(TEStorageStream* stream) override;
  // "Fragment List".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;

  TFragmentListInfo info;
};

class TFragmentListInfoResourceLink : public TREResourceLink {
  TE_CLASS_INFO(TFragmentListInfoResourceLink, TREResourceLink, 0x46BB04)

 public:
  uint32_t GetTargetClassId() override { return TFragmentListInfoResource::kClassId; }
  bool AcceptsResource(TEResource* resource) override {
    return resource && resource->IsKindOf(TFragmentListInfoResource::kClassId);
  }
};

// The live collapse of one owner.
class TFragmentList : public TEObject {
  TE_CLASS_INFO(TFragmentList, TEObject, 0x46BB02)

 public:
  TFragmentList() = default;
  ~TFragmentList() override { Release(); }

  // Remembers the world and, when given, the info (loading its OBJ file).
  void Bind(TFragmentListInfo* info, TKZWorld* world);
  // The pieces at the pose, started by their collision types; links may
  // break once the link break time ran out.
  void Collapse(const PhysicsPose& pose);
  void Tick(int64_t elapsed);
  bool IsBusy() const { return info_ && collapsed_ && linkBreakTimer_ != 0; }
  // The world centre of a random piece plus a random unit vector; the
  // origin (and no draw) without pieces.
  TEVector3 GetRandomPoint();
  // Gives the links back and forgets the pieces, which stay in the world.
  void Release();
  // Forgets the info and the world (and the collapse): the owner leaving
  // the world.
  void Unbind() {
    info_ = nullptr;
    world_ = nullptr;
    collapsed_ = false;
    linkBreakTimer_ = 0;
  }

  // One particle per piece that can be built (a piece that cannot is left
  // out, warned of once per file and group), then fixed joints between
  // touching linked pieces. Nothing without a physics world.
  void SpawnFragments(const PhysicsPose& pose);
  void StartFragments();
  void EnableLinkBreaking();

  TFragmentListInfo* GetInfo() const { return info_; }
  TKZWorld* GetWorld() const { return world_; }
  TSimPhysicsParticleEList& GetParticles() { return particles_; }
  const std::vector<TPXCJoint*>& GetLinks() const { return links_; }
  int64_t GetLinkBreakTimer() const { return linkBreakTimer_; }
  bool IsCollapsed() const { return collapsed_; }

 private:
  TFragmentListInfo* info_ = nullptr;  // not counted: its resource outlives the list
  TKZWorld* world_ = nullptr;
  TSimPhysicsParticleEList particles_;
  std::vector<TFragmentInfo*> pieces_;  // beside each particle, its piece
  std::vector<TPXCJoint*> links_;
  int64_t linkBreakTimer_ = 0;
  bool collapsed_ = false;
};

// The manager a resource's links resolve against: its library's, else the
// manager that owns it.
TEResourceManager* ResourceManagerOf(TEResource* resource);

// Turns collision off between the pieces' shape groups (the eleven pairs).
void DefineFragmentCollisionGroups(TPXCWorld* world);

void RegisterFragmentListClasses();
