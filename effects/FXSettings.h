// Effect settings: the numbered records an effect resource lists. Every kind
// of emitted object (particles, lightning, sword trails, sound events) shares
// the base record's motion, angles, sizes, life and detail; each list numbers
// its records under its own name prefix.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/ESettings.h"

class TFXAbstractSettings : public TESettings {
  TE_CLASS_INFO(TFXAbstractSettings, TESettings, 0x73000a)

 public:
  TFXAbstractSettings() = default;

  // The record's id and name, then 21, 24-28 the position, velocity and
  // acceleration with their random deltas, 42-47 the angle, its velocity and
  // acceleration with their deltas (three floats each) followed by 36-41,
  // their first components alone (what older files hold), 30 and 29 SizeX
  // Min and Max, 20 and 49 SizeY Min and Max (absent: the SizeX values just
  // read), 32 size mode, 23 life, 35 its delta, 31 move mode, 34 minimum
  // detail, 48 maximum particles.
  void SerializeFields(TEStorageStream* stream) override;
  // "Name", "Time (s)" and "Time (+-)".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Whether the record emits for ever; `visited` guards against records
  // that emit each other. No here.
  virtual bool IsEndless(TEObjectList* visited);
  // Whether the record's own events hold this event (so emitting the record
  // would emit the event again).
  virtual bool HoldsEvent(const TEObject* event) const;

  TEVector3 position{0.0f, 0.0f, 0.0f};
  TEVector3 velocity{0.0f, 0.0f, 0.0f};
  TEVector3 acceleration{0.0f, 0.0f, 0.0f};
  TEVector3 positionDelta{0.0f, 0.0f, 0.0f};
  TEVector3 velocityDelta{0.0f, 0.0f, 0.0f};
  TEVector3 accelerationDelta{0.0f, 0.0f, 0.0f};
  TEVector3 angle{0.0f, 0.0f, 0.0f};
  TEVector3 angleDelta{0.0f, 0.0f, 0.0f};
  TEVector3 angleVelocity{0.0f, 0.0f, 0.0f};
  TEVector3 angleVelocityDelta{0.0f, 0.0f, 0.0f};
  TEVector3 angleAcceleration{0.0f, 0.0f, 0.0f};
  TEVector3 angleAccelerationDelta{0.0f, 0.0f, 0.0f};
  float sizeXMin = 0.5f;
  float sizeXMax = 0.5f;
  float sizeYMin = 0.5f;
  float sizeYMax = 0.5f;
  int32_t sizeMode = 0;
  float time = 1.0f;  // seconds of life; -1 endless
  float timeDelta = 0.0f;
  int32_t moveMode = 0;
  float minDetail = 0.1f;  // 0-1
  int32_t maxParticles = 0;
};

// Lists of effect settings: records named "<prefix><id>".
class TFXAbstractSettingsList : public TESettingsList {
  TE_CLASS_INFO(TFXAbstractSettingsList, TESettingsList, 0x73003d)

 public:
  const char* GetNamePrefix() const override { return "FX"; }
  uint32_t GetItemClassId() const override { return TFXAbstractSettings::kClassId; }
};

// Lightning and sword-trail settings: the shared fields only until the
// lightning and the trails are drawn.
class TFXLightningSettings : public TFXAbstractSettings {
  TE_CLASS_INFO(TFXLightningSettings, TFXAbstractSettings, 0x730057)
};

class TFXSwordTrailSettings : public TFXAbstractSettings {
  TE_CLASS_INFO(TFXSwordTrailSettings, TFXAbstractSettings, 0x730067)
};

#define VT_FX_SETTINGS_LIST(Name, ListId, Item, Prefix)                                   \
  class Name : public TFXAbstractSettingsList {                                           \
    TE_CLASS_INFO(Name, TFXAbstractSettingsList, ListId)                                  \
                                                                                          \
   public:                                                                                \
    const char* GetNamePrefix() const override { return Prefix; }                         \
    uint32_t GetItemClassId() const override { return Item::kClassId; }                   \
  };
VT_FX_SETTINGS_LIST(TFXLightningSettingsList, 0x730058, TFXLightningSettings, "FX")
VT_FX_SETTINGS_LIST(TFXSwordTrailSettingsList, 0x730068, TFXSwordTrailSettings, "Trail")
