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

// One end of a lightning's look. Only the start settings' offsets, colour
// and alpha shape the beams; the rest is kept for the editor.
class TFXLightningSegmentSettings : public TEObject {
  TE_CLASS_INFO(TFXLightningSegmentSettings, TEObject, 0x730059)

 public:
  // 51-60 the ten floats in field order, 61 the colour word with its alpha.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float minSegmentOffset = 0.05f;
  float maxSegmentOffset = 1.5f;
  float minBigOffset = 0.4f;
  float maxBigOffset = 1.5f;
  float bigOffsetRatio = 1.5f;
  float minForceBigOffset = 5.0f;
  float maxForceBigOffset = 8.0f;
  float changeRandomness = 0.0f;
  float minIntensity = 1.0f;
  float maxIntensity = 1.0f;
  uint32_t color = 0;  // RGB in the low 24 bits, alpha in the top byte
};

// A lightning: Beams zigzag beams of Segments segments each, rebuilt at
// random moments, visible for a random life, then idle for a random time.
class TFXLightningSettings : public TFXAbstractSettings {
  TE_CLASS_INFO(TFXLightningSettings, TFXAbstractSettings, 0x730057)

 public:
  // Segments beyond this are drawn as this many (pack data may hold any).
  static constexpr int32_t kMaxSegments = 256;

  // The base's fields, then 51 Beams, 52 Segments, 53-67 the floats from
  // SegmentSizeRandomness to Widening, 68 and 69 the segment settings, 70
  // TextureIndex, 71 TextureTiling (0.2 when absent), 72 BeamWidth (0.35
  // when absent or 0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The segments each beam is built of: Segments within 0 to 256.
  int32_t DrawnSegments() const;

  TFXLightningSegmentSettings startSettings;
  TFXLightningSegmentSettings endSettings;
  int32_t beams = 5;
  int32_t textureIndex = 0;
  float textureTiling = 0.25f;
  float beamWidth = 0.35f;
  int32_t segments = 64;
  float segmentSizeRandomness = 0.1f;
  float minLife = 0.05f;
  float maxLife = 0.2f;
  float minIdleTime = 0.3f;
  float maxIdleTime = 1.2f;
  float minGrowTime = 0.0f;
  float maxGrowTime = 0.0f;
  float unnamed[2] = {0.0f, 0.0f};
  float minStartingOffset = 0.0f;
  float maxStartingOffset = 0.0f;
  float minFail = 0.0f;
  float maxFail = 0.0f;
  float directionMemory = 0.8f;
  float widening = 3.0f;
};

// The colours of one end of a sword trail's life: Top for the blade's far
// end, Bottom for its near end (RGB low, alpha in the top byte).
class TFXSwordTrailSegmentSettings : public TEObject {
  TE_CLASS_INFO(TFXSwordTrailSegmentSettings, TEObject, 0x730069)

 public:
  TFXSwordTrailSegmentSettings() = default;
  TFXSwordTrailSegmentSettings(uint32_t topColour, uint32_t bottomColour) : top(topColour), bottom(bottomColour) {}
  // 51 Top, 52 Bottom (0xffffffff when absent).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint32_t top = 0xffffffffu;
  uint32_t bottom = 0xffffffffu;
};

// A sword trail: StartSettings colour the newest sample, EndSettings the
// oldest.
class TFXSwordTrailSettings : public TFXAbstractSettings {
  TE_CLASS_INFO(TFXSwordTrailSettings, TFXAbstractSettings, 0x730067)

 public:
  // The base's fields, then 68 StartSettings and 69 EndSettings.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TFXSwordTrailSegmentSettings startSettings{0xffffffffu, 0x80ffffffu};
  TFXSwordTrailSegmentSettings endSettings{0x00ffffffu, 0x00ffffffu};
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
