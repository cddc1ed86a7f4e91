// The game's goal-graph classes: its meta edge (with an entity filter and the
// traversal-rule properties), the extra data that links a meta node to the
// component owning it, and the goal node components that place meta nodes
// (a sphere or a box around their entity).
#pragma once
#include <cstdint>

#include "game/Entity/Values/EntityFilter.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Grid/KZGoalMeta.h"
#include "render/Geometry/REOrientedBox.h"

class TKZEntity;

class TGoalMetaEdge : public TKZGoalMetaEdge {
  TE_CLASS_INFO(TGoalMetaEdge, TKZGoalMetaEdge, 0x46082C)

 public:
  // The filter starts empty (no criteria).
  TGoalMetaEdge();
  // The base's, then 22 the entity filter (embedded).
  void SerializeFields(TEStorageStream* stream) override;
  // The base's five, then the traversal rules, the filter, the distance and
  // the conditional "Enabled" and "Long Jump Only".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Bit 0x4000 follows whether the filter has criteria; then the base's.
  void BuildGoalEdges(TKZGoalGraph* graph, TKZGoalMetaGraph* metaGraph) override;
  uint32_t GetDebugColour() const override;

  // The "Jump Only" and "Tunnel Only" setters (each clears the other).
  void SetJumpOnly(bool on);
  void SetTunnelOnly(bool on);

  TEntityFilter filter;
};

class TGoalMetaNodeExtraData : public TEObject {
  TE_CLASS_INFO(TGoalMetaNodeExtraData, TEObject, 0x46BC56)

 public:
  // 10 linked (0), 11 entity id (-1), 12 component id (-1), 13 component
  // flag (0).
  void SerializeFields(TEStorageStream* stream) override;

  uint8_t linked = 0;
  int32_t entityId = -1;
  int32_t componentId = -1;
  uint8_t componentFlag = 0;
};

class TGoalNodeComponentE;

class TGoalNodeComponentR : public TLocalEntityComponentR {
  TE_CLASS_INFO(TGoalNodeComponentR, TLocalEntityComponentR, 0x46BC57)

 public:
  // The base's 20-22, then 30 and 31.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  void GetTypeText(TEString& out) override;

  // A new meta node in the graph's node factory; none here.
  virtual TKZGoalBaseMetaNode* CreateMetaNode(TKZGoalMetaGraph* graph);
  // Links the meta node to this component and places it.
  virtual void ConfigureMetaNode(TKZGoalBaseMetaNode* node, TKZLocalEntity* entity, TGoalNodeComponentE* component);

  // Anchors the meta node to the nearest node within 2.0 of the point (only
  // on the entity's own walk planes when "Only Local Walkplanes" is set and
  // it has any); disabled with anchor -1s without one.
  void PlaceMetaNode(TKZGoalBaseMetaNode* node, TKZLocalEntity* entity, const TEVector3& point);

  float autoLinkDistance = 0.0f;
  uint8_t onlyLocalWalkplanes = 1;

 protected:
  // Extra data, link and layer (the base part of ConfigureMetaNode).
  void LinkMetaNode(TKZGoalBaseMetaNode* node, TKZLocalEntity* entity);
};

class TGoalSphereNodeComponentR : public TGoalNodeComponentR {
  TE_CLASS_INFO(TGoalSphereNodeComponentR, TGoalNodeComponentR, 0x46BC58)

 public:
  // 45 radius (2.0), 46 offset.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void GetTypeText(TEString& out) override;
  TKZGoalBaseMetaNode* CreateMetaNode(TKZGoalMetaGraph* graph) override;
  void ConfigureMetaNode(TKZGoalBaseMetaNode* node, TKZLocalEntity* entity, TGoalNodeComponentE* component) override;

  float radius = 2.0f;
  TEVector3 offset = {0.0f, 0.0f, 0.0f};
};

class TGoalBoxNodeComponentR : public TGoalNodeComponentR {
  TE_CLASS_INFO(TGoalBoxNodeComponentR, TGoalNodeComponentR, 0x46BC97)

 public:
  TGoalBoxNodeComponentR();
  // 45 the box (embedded), 46 rotation (radians, 0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void GetTypeText(TEString& out) override;
  TKZGoalBaseMetaNode* CreateMetaNode(TKZGoalMetaGraph* graph) override;
  void ConfigureMetaNode(TKZGoalBaseMetaNode* node, TKZLocalEntity* entity, TGoalNodeComponentE* component) override;

  // Degrees; the axes follow: (-cos r, 0, sin r), (0, 1, 0), (sin r, 0, cos r).
  void SetRotationDegrees(float degrees);

  TREOBBox box;
  float rotation = 0.0f;
};

class TGoalNodeComponentE : public TLocalEntityComponentE {
  TE_CLASS_INFO(TGoalNodeComponentE, TLocalEntityComponentE, 0x46BC59)

 public:
  // Activation: the goal node and the meta node take the saved state.
  void EnterWorld() override;
  // Deactivation: the goal node's state is saved, both are disabled.
  void LeaveWorld() override;
  // 0x7009C while active places the meta node again.
  void Notify(TENotifyMessage* message) override;

  // Finds the meta node whose extra data names this entity and component.
  bool FindMetaNode();

  TKZGoalBaseMetaNode* metaNode = nullptr;  // not counted
  uint8_t savedEnabled = 1;
};

// The message that re-places a component's meta node.
constexpr uint32_t kGoalNodePlaceMessage = 0x7009C;

// The game's goal-graph classes, in registration order.
void RegisterGameGoalGraphClasses();
