// Lightning and sword trails: the ribbons and zigzag beams of an effect.
// Callers set an effect's ends each frame (TFXEffect::SetBeamEnds and
// SetBladeEnds); the managers inside TFXManager advance and draw them once
// per rendered frame on the main thread. Both are presentation: their draws
// come from the main thread's own generator.
#pragma once
#include <cstdint>
#include <limits>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "effects/FXSettings.h"

class TFXEffect;
class TFXManager;
class TRERenderer;
struct TRELightningSegment;

// Where beams and trails are drawn. The program's form writes into the
// renderer's lightning and sword-trail buffers; tests record.
class IFXBeamSink {
 public:
  virtual ~IFXBeamSink() = default;
  virtual void BeginLightningBatch(const TEVector3& emitter) = 0;
  virtual void AddLightningSegment(const TRELightningSegment& segment) = 0;
  virtual void EndLightningBatch() = 0;
  virtual bool TrailsEnabled() const = 0;
  virtual void BeginTrailBatch(const TEVector3& emitter) = 0;
  // Colours as red, green, blue, alpha in 0 to 1.
  virtual void AddTrailSample(const TEVector3& farPoint, const float* farColour, const float* nearColour,
                              const float* texture, const TEVector3& nearPoint) = 0;
  virtual void EndTrailBatch() = 0;
};

class TFXRendererBeamSink : public IFXBeamSink {
 public:
  explicit TFXRendererBeamSink(TRERenderer* renderer) : renderer_(renderer) {}
  void BeginLightningBatch(const TEVector3& emitter) override;
  void AddLightningSegment(const TRELightningSegment& segment) override;
  void EndLightningBatch() override;
  bool TrailsEnabled() const override;
  void BeginTrailBatch(const TEVector3& emitter) override;
  void AddTrailSample(const TEVector3& farPoint, const float* farColour, const float* nearColour,
                      const float* texture, const TEVector3& nearPoint) override;
  void EndTrailBatch() override;

 private:
  TRERenderer* renderer_;
};

// --- Lightning -------------------------------------------------------------------

class TFXLightningBeamSegment : public TEObject {
  TE_CLASS_INFO(TFXLightningBeamSegment, TEObject, 0x730055)

 public:
  TEVector3 start{0.0f, 0.0f, 0.0f};
  TEVector3 end{0.0f, 0.0f, 0.0f};
  TEVector3 side1{1.0f, 0.0f, 0.0f};
  TEVector3 side2{0.0f, 0.0f, 1.0f};
  TEVector3 direction{0.0f, 0.0f, 0.0f};
  float across[2] = {0.0f, 0.0f};  // v0, v1 of the texture row
  float along[2] = {0.0f, 0.0f};   // at the start and at the end
  float startIntensity = 1.0f;
  float endIntensity = 1.0f;
  TEVector3 corner1{0.0f, 0.0f, 0.0f};
  TEVector3 corner2{0.0f, 0.0f, 0.0f};
};

class TFXLightningBeamSegmentList : public TEObjectList {
  TE_CLASS_INFO(TFXLightningBeamSegmentList, TEObjectList, 0x730056)

 public:
  TFXLightningBeamSegment* At(int32_t i) const { return static_cast<TFXLightningBeamSegment*>(GetItem(i)); }
};

// The ends a lightning's beams are built between this frame.
struct TFXLightningEnds {
  TEVector3 start{0.0f, 10.0f, 0.0f};
  TEVector3 direction{0.0f, -1.0f, 0.0f};
  TEVector3 end{0.0f, 0.0f, 0.0f};
  float seconds = 0.0f;
};

class TFXLightningBeam : public TEObject {
  TE_CLASS_INFO(TFXLightningBeam, TEObject, 0x730053)

 public:
  // Idle, rebuilt, visible while it fades and widens, idle again.
  void Update(const TFXLightningEnds& ends);
  // A new zigzag from the start to the end; nothing when they are equal.
  void Rebuild(const TFXLightningEnds& ends);
  bool IsVisible() const { return idle < 0.0f && remaining >= 0.0f; }

  TFXLightningSettings* settings = nullptr;  // not counted: the lightning holds it
  float total = -1.0f;
  float remaining = -1.0f;
  float idle = -1.0f;
  TFXLightningBeamSegmentList segmentList;
  int32_t rebuilds = 0;
};

class TFXLightningBeamList : public TEObjectList {
  TE_CLASS_INFO(TFXLightningBeamList, TEObjectList, 0x730054)

 public:
  TFXLightningBeam* At(int32_t i) const { return static_cast<TFXLightningBeam*>(GetItem(i)); }
};

class TFXLightning : public TEObject {
  TE_CLASS_INFO(TFXLightning, TEObject, 0x730051)

 public:
  TFXLightning() = default;
  ~TFXLightning() override;
  // Beams beams of the settings' drawn segments each (none for fewer than
  // one segment).
  void Bind(TFXEffect* effect, TFXLightningSettings* settings);
  // Clears the effect's pointer to this lightning and empties the beams.
  void Detach();
  bool EndsSet() const { return start.x != kUnset; }
  TFXLightningEnds Ends(float seconds) const;

  static constexpr float kUnset = std::numeric_limits<float>::infinity();

  TFXLightningSettings* settings = nullptr;  // held by settingsHold
  TERef settingsHold;  // a resource's release empties its lists
  TFXLightningBeamList beams;
  TEVector3 start{kUnset, kUnset, kUnset};
  TEVector3 direction{0.0f, 0.0f, 0.0f};
  TEVector3 end{0.0f, 0.0f, 0.0f};
  TERef effect;  // the effect points back to this lightning
};

class TFXLightningList : public TEObjectList {
  TE_CLASS_INFO(TFXLightningList, TEObjectList, 0x730052)

 public:
  TFXLightning* At(int32_t i) const { return static_cast<TFXLightning*>(GetItem(i)); }
};

class TFXLightningManager : public TEObject {
  TE_CLASS_INFO(TFXLightningManager, TEObject, 0x730050)

 public:
  TFXLightning* Create(TFXEffect* effect, TFXLightningSettings* settings);
  void Remove(TFXLightning* lightning);
  void Clear();
  void Update(float seconds);
  // One batch for all lightnings, opened at the first one's start.
  void Render(IFXBeamSink* sink);

  TFXLightningList lightnings;
  float lastSeconds = 0.0f;
};

// The segment record a beam's segment sends to the renderer: joint side
// vectors scaled by the beam width, the start colour with each end's alpha.
TRELightningSegment MakeLightningSegment(const TFXLightningBeamSegmentList& segments, int32_t index,
                                         const TFXLightningSettings& settings);

// --- Sword trails ------------------------------------------------------------------

class TFXSwordTrailSegment : public TEObject {
  TE_CLASS_INFO(TFXSwordTrailSegment, TEObject, 0x730065)

 public:
  TEVector3 farPoint{0.0f, 0.0f, 0.0f};
  TEVector3 nearPoint{0.0f, 0.0f, 0.0f};
  float texture[4] = {0.0f, 1.0f, 1.0f, 0.0f};
  float creationOpacity = 1.0f;
  float opacity = 1.0f;
  float lifetime = 0.0f;
  float age = 0.0f;
  uint8_t alive = 1;
};

// Oldest first.
class TFXSwordTrailSegmentList : public TEObjectList {
  TE_CLASS_INFO(TFXSwordTrailSegmentList, TEObjectList, 0x730066)

 public:
  TFXSwordTrailSegment* At(int32_t i) const { return static_cast<TFXSwordTrailSegment*>(GetItem(i)); }
};

class TFXSwordTrail : public TEObject {
  TE_CLASS_INFO(TFXSwordTrail, TEObject, 0x730061)

 public:
  // Fading out within 0.2 s once dying.
  static constexpr float kDyingFadePerSecond = 5.0f;

  TFXSwordTrail() = default;
  ~TFXSwordTrail() override;
  // Nothing while dying; a lifetime of 0 or less is not stored.
  void AddSample(const TEVector3& farPoint, const TEVector3& nearPoint, float lifetime);
  // Ages the samples newest first and drops those older than the first
  // expired one; nothing in a frame of no time.
  void Update(float seconds);
  // Nothing with fewer than two samples or with the sink's trails off.
  void Render(IFXBeamSink* sink) const;
  // The effect lets go: the trail fades out by itself.
  void Detach();

  TFXSwordTrailSettings* settings = nullptr;  // held by settingsHold
  TERef settingsHold;
  TFXSwordTrailSegmentList samples;
  TERef effect;  // the effect points back to this trail
  TFXManager* manager = nullptr;
  float opacity = 1.0f;
  uint8_t dying = 0;
};

class TFXSwordTrailList : public TEObjectList {
  TE_CLASS_INFO(TFXSwordTrailList, TEObjectList, 0x730062)

 public:
  TFXSwordTrail* At(int32_t i) const { return static_cast<TFXSwordTrail*>(GetItem(i)); }
};

class TFXSwordTrailManager : public TEObject {
  TE_CLASS_INFO(TFXSwordTrailManager, TEObject, 0x730060)

 public:
  TFXSwordTrail* Create(TFXEffect* effect, TFXSwordTrailSettings* settings, TFXManager* owner);
  void Clear();
  // Ages every trail, then drops the dying ones left without samples.
  void Update(float seconds);
  void Render(IFXBeamSink* sink) const;

  TFXSwordTrailList trails;
};

// The lightning's generator, its own so that presentation leaves every
// thread's generator alone.
void SeedLightningRandom(uint32_t state);

// Registers the classes above.
void RegisterBeamClasses();
