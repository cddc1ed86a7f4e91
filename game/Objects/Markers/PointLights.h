// Point lights: markers that add a coloured point light to the render scene
// at an offset from their position, with a radius, a falloff and an optional
// flicker or pulse. The resource holds the designer's settings; each placed
// light keeps its own copy (taken from the resource when spawned, or at the
// first start when "Use Resource Defaults" is set). The live object only
// passes its settings to its view and switches the light with its enabled
// state (image commands 1 and 0); the image owns the scene light, keeps it in
// the scene's light octree while enabled and animates its colour each frame.
//
// Entities on the simulation thread; views apply and images run on the main
// (render) thread, whose generator the flicker's noise draws from.
#pragma once
#include <cstdint>

#include "game/Objects/MarkerObjects.h"
#include "render/Scene/REScenePointLight.h"

// The light settings record.
class TPointLightData : public TEObject {
  TE_CLASS_INFO(TPointLightData, TEObject, 0x462108)

 public:
  static constexpr float kMaximumRadius = 31.0f;
  enum Effect : int32_t { kNoEffect = 0, kFlicker = 1, kPulse = 2 };
  enum Mode : int32_t { kLinear = 0, kQuadratic = 1 };

  // 3020-3027 in stream order (effect type, speed, value, mode, colour,
  // offset, global, radius), plain forms.
  void SerializeFields(TEStorageStream* stream) override;
  void CopyValues(const TPointLightData& other);
  // At most 31; no lower bound.
  void SetRadius(float value);

  int32_t effectType = kNoEffect;
  float effectSpeed = 1.0f;  // cycles per second
  float effectValue = 0.5f;  // the depth of the flicker or pulse
  int32_t mode = kQuadratic;
  float radius = 1.0f;        // metres
  uint32_t colour = 0xbbbbbb;  // the lowest byte red
  TEVector3 offset = {0.0f, 2.0f, 0.0f};  // world axes
  uint8_t global = 0;  // saved and copied, read by nothing else
};

class TPointLightR : public TMarkerObjectR {
  TE_CLASS_INFO(TPointLightR, TMarkerObjectR, 0x462107)

 public:
  // The custom object's fields, then 70 the settings.
  void SerializeFields(TEStorageStream* stream) override;
  // Only its own: "Mode", "Color", "Radius" (capped at 31), "Effect Type",
  // "Effect Value", "Effect Speed [sec]", "OffsetX", "OffsetY", "OffsetZ",
  // "Model".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Point Light"; }
  HRESULT CreateEntity(TERef& out) override;

  TPointLightData light;  // 70
};

class TPointLightE : public TMarkerObjectE {
  TE_CLASS_INFO(TPointLightE, TMarkerObjectE, 0x462104)

 public:
  static constexpr int32_t kCommandRemove = 0;
  static constexpr int32_t kCommandInsert = 1;

  // The custom object's fields, then 3080 the settings and 3081 "Use
  // Resource Defaults".
  void SerializeFields(TEStorageStream* stream) override;
  // The custom object's, then "Mode", "Color", "Radius", "Effect Type",
  // "Effect Speed", "Effect Value", "OffsetY", "Global", "Use Resource
  // Defaults". Every set but the last refreshes the view; those of the
  // radius, the effect's three, the offset and "Global" clear "Use Resource
  // Defaults".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateView(TERef& out) override;
  // A spawned light takes the resource's settings.
  void OnSpawned() override;
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // With "Use Resource Defaults" the resource's settings at the first start.
  void MarkInitialised() override;
  // While active the view follows, so the light moves.
  void OnTransformChanged() override;
  // Then image command 1 / 0.
  void OnEnabled() override;
  void OnDisabled() override;
  bool IsHiddenMarker() override { return false; }

  // The resource's settings into the object's.
  void TakeResourceSettings();

  TPointLightData light;             // 3080
  bool useResourceDefaults = false;  // 3081
  uint8_t active = 0;                // not saved
};

class TPointLightV : public TMarkerObjectV {
  TE_CLASS_INFO(TPointLightV, TMarkerObjectV, 0x462106)

 public:
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  // Passes 0 and 1 apply the light.
  void ApplyToImage(int32_t update, TKZImage* image) override;

  TPointLightData light;
};

class TPointLightI : public TMarkerObjectI {
  TE_CLASS_INFO(TPointLightI, TMarkerObjectI, 0x462105)

 public:
  TPointLightI();

  // Inserts the light while enabled; joins the images updated every frame.
  void EnterScene(TKZScene* scene) override;
  void LeaveScene() override;
  // The colour animated at the frame's time; nothing of the base's frame.
  void UpdateFrame(const TKZImageFrameRecord& frame) override;
  // 0 removes the light, 1 inserts it; no other command, the base's neither.
  void HandleCommand(int32_t command, const void* data, int32_t length) override;

  // Takes the enabled flag and the settings: colour, falloff (radius at
  // least 0.001), the position at the offset; in a scene the light goes in
  // or out with the flag.
  void ApplyLight(bool enabledFlag, const TPointLightData& settings);
  void InsertLight();
  void RemoveLight();
  // The light's colour at the time (microseconds, the low 32 bits count).
  void AnimateColour(int64_t time);

  ScenePointLight light;
  int32_t effectType = TPointLightData::kNoEffect;
  float effectSpeed = 1.0f;
  float effectValue = 0.0f;
  uint8_t lightEnabled = 0;
  uint8_t inserted = 0;
};

// The table's classes; then the record, the view and the image.
void RegisterPointLightClasses();
void RegisterPointLightSupportClasses();
