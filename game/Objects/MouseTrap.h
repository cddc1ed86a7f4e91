// The mouse trap settings a state object resource embeds: up to eight
// baits ("cheese") that lure a victim, spring when it stands inside their
// constraints, move it along a control animation and hold it in a looping
// one until it is released; the restrictions on the baits, their reset
// delays and how the slave behaviour on the victim is driven. The running
// trap belongs to the state object and the slave behaviour.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Text/EString.h"
#include "game/Entity/Values/EntityFilter.h"
#include "render/Models/REModelLinks.h"

class TELibrary;
class TEResourceManager;
class TREDebugRenderer;
class TREModelResource;
struct TCDebugLineList;

// What the editor's preview of a trap draws with.
struct TCMouseTrapPreviewContext {
  TREDebugRenderer* renderer = nullptr;
  // The state object's world matrix; null draws in the bones model's space.
  const TEMatrix4x4* placement = nullptr;
  // The editor's clock (microseconds) for the animated victim pose.
  int64_t editorTime = 0;
};

// When a bait catches its victim: distance and approach angles.
class TCMouseTrapCheeseConstraintsR : public TEObject {
  TE_CLASS_INFO(TCMouseTrapCheeseConstraintsR, TEObject, 0x4640f9)

 public:
  // 40 radius (1.0), 41 approach offset (0.0), 42 approach angle (90.0),
  // 43 forward angle (90.0).
  void SerializeFields(TEStorageStream* stream) override;
  // The radius stays at 0 or above, both maximum angles within 0..180.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void Reset();

  float activationRadius = 1.0f;
  float approachOffsetAngle = 0.0f;
  float maxApproachAngle = 90.0f;
  float maxForwardAngle = 90.0f;
};

class TCMouseTrapCheeseVictimReleaseR : public TEObject {
  TE_CLASS_INFO(TCMouseTrapCheeseVictimReleaseR, TEObject, 0x464108)

 public:
  static constexpr uint32_t kPropertyTypeMode = 0x466037;
  // 40 mode (0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t mode = 0;
};

class TCMouseTrapTriggerConstraintsR : public TEObject {
  TE_CLASS_INFO(TCMouseTrapTriggerConstraintsR, TEObject, 0x464101)

 public:
  static constexpr uint32_t kPropertyTypeMode = 0x466034;
  // 40 mode (0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t mode = 0;
};

// How a bait resets: the minimum never exceeds the maximum; setting one
// past the other drags the other along.
class TCMouseTrapTriggerResetR : public TEObject {
  TE_CLASS_INFO(TCMouseTrapTriggerResetR, TEObject, 0x464102)

 public:
  static constexpr uint32_t kPropertyTypeMode = 0x466035;
  // 40 mode (0), 41 minimum delay (0.0), 42 maximum delay (0.0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t mode = 0;
  float minDelay = 0.0f;
  float maxDelay = 0.0f;
};

class TCMouseTrapBehaviorControlR : public TEObject {
  TE_CLASS_INFO(TCMouseTrapBehaviorControlR, TEObject, 0x464107)

 public:
  static constexpr uint32_t kPropertyTypePriorityMode = 0x466036;
  // 40 priority mode (5), 41 start duration (2.0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t priorityMode = 5;
  float maxStartDuration = 2.0f;
};

// What the editor previews; the trap does not store it.
class TCMouseTrapPreviewR : public TEObject {
  TE_CLASS_INFO(TCMouseTrapPreviewR, TEObject, 0x4640fe)

 public:
  // 40 bait number (-1), 41 humanoids shown (1).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t cheeseNumber = -1;
  uint8_t showHumanoids = 1;
};

// One bait.
class TCMouseTrapCheeseR : public TEObject {
  TE_CLASS_INFO(TCMouseTrapCheeseR, TEObject, 0x4640f8)

 public:
  static constexpr uint32_t kPropertyTypeAttachMode = 0x466032;
  static constexpr uint32_t kPropertyTypeBone = 0x466030;

  TCMouseTrapCheeseR() { Reset(); }

  // 40 enabled, 41 constraints, 42 control animation, 43 attach bone name,
  // 44 trapped animation, 45 attach mode (0), 46 attach bone (-1), 47
  // attach duration (0.5), 48 release. The bone is kept as 46 so that the
  // editor's choice survives a save; files without it read -1.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void Reset();
  // The model's frame named `attachBoneName` (case ignored); -1 for an
  // empty name, no model or no such frame.
  int32_t FindAttachBone(const TREModelResource* model) const;
  // The attach bone's model-space matrix with the control animation played
  // on the bones model at `time` (microseconds) by a mixer made for the
  // purpose: 0, or -1 without a model, an attach bone or an animation. The
  // calling thread's generator is left as it was.
  int32_t SampleAttachBone(const TREModelResource* model, int64_t time, TEMatrix4x4* out);
  // SampleAttachBone at time 0: where the trap lies and which way it faces.
  int32_t GetTrapTransform(const TREModelResource* model, TEMatrix4x4* out);
  // Appends the bait's constraint geometry to the list, in the bones model's
  // space: the forward line (white), the approach line and sector (green),
  // the stand point's forward sector (blue) and, with `humanoids`, an
  // example figure at the stand point (blue) and the victim's pose at the
  // editor time (red). -1, nothing appended, without a trap transform.
  int32_t BuildPreview(const TREModelResource* model, bool humanoids, int64_t editorTime, TCDebugLineList* list);

  uint8_t enabled = 0;
  TCMouseTrapCheeseConstraintsR constraints;
  TREAnimationLink victimControlAnimation;
  TEString attachBoneName;
  TREAnimationLink victimTrappedAnimation;
  int32_t attachMode = 0;
  int32_t attachBone = -1;
  float attachDuration = 0.5f;
  TCMouseTrapCheeseVictimReleaseR victimRelease;
};

class TCMouseTrapR : public TEObject {
  TE_CLASS_INFO(TCMouseTrapR, TEObject, 0x4640f7)

 public:
  static constexpr int32_t kCheeseCount = 8;

  TCMouseTrapR() { Reset(); }

  // 40 initially enabled, 41 victim filter, 42 bones model, 43 bait
  // restrictions, 44 reset delays, 45 behaviour control, 100-107 the baits.
  void SerializeFields(TEStorageStream* stream) override;
  // In the order of the fields; the filter is edited elsewhere.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void Reset();
  // The bones model, then each bait's control and trapped animations; the
  // first failure ends it and is returned.
  HRESULT ResolveLinks(TEObject* owner, TEResourceManager* resources, TELibrary* library);
  void ReleaseLinks();
  // The previewed bait (the preview's bait number) through the renderer;
  // nothing unless the bones model resolves and the number is 0 to 7. The
  // number of segments drawn.
  int32_t DrawPreview(const TCMouseTrapPreviewContext& context);

  uint8_t initiallyEnabled = 0;
  TEntityFilter victimFilter;
  TREModelLink bonesModel;
  TCMouseTrapCheeseR cheeses[kCheeseCount];
  TCMouseTrapTriggerConstraintsR triggerConstraints;
  TCMouseTrapTriggerResetR triggerReset;
  TCMouseTrapBehaviorControlR behaviorControl;
  TCMouseTrapPreviewR preview;
};
