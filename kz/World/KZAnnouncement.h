// Announcements: lines a character may say on its own, grouped into
// announcement sets. A set is an entity of the map that owns its
// announcements, limits how often and how many of its lines play, and
// carries an "OnCheck" event that level scripts use to allow or forbid it;
// an announcement is one line with its text, voice options, animation,
// repeat delay, follower and five script events. Characters pick lines from
// the sets they hold; the speech system plays them and marks them played.
//
// Durations are signed 64-bit microseconds; the editor shows them in
// seconds. Simulation thread only; the repeat offsets come from the
// simulation thread's random generator.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "base/Text/ELocalizedString.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZHookUp.h"

class TKZAnnouncementE;
class TKZAnnouncementSetE;
class TKZEntityManagerRoot;
class TKZWorld;

// Microseconds from seconds, truncated; a value outside the 64-bit range
// saturates and a value that is not a number gives 0.
int64_t MicrosecondsFromSeconds(float seconds);
// The same for a count of microseconds held as a floating-point value.
int64_t ClampedMicroseconds(double microseconds);
// a + b, saturated at the ends of the int64 range (times and spans in
// microseconds from outside data).
int64_t AddMicrosecondsSaturated(int64_t a, int64_t b);

class TKZAnnouncementSetSC : public TKZScriptControl {
  TE_CLASS_INFO(TKZAnnouncementSetSC, TKZScriptControl, 0x4000108)

 public:
  TKZAnnouncementSetSC();
  ~TKZAnnouncementSetSC() override;

  // "OnCheck" 30 (embedded).
  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override;

  TKZScriptTrigger onCheck;
};

class TKZAnnouncementSC : public TKZScriptControl {
  TE_CLASS_INFO(TKZAnnouncementSC, TKZScriptControl, 0x4000107)

 public:
  TKZAnnouncementSC();
  ~TKZAnnouncementSC() override;

  // The five triggers 30-34 (embedded).
  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override;

  TKZScriptTrigger onCheck;
  TKZScriptTrigger onStart;
  TKZScriptTrigger onEnd;
  TKZScriptTrigger onInterrupted;
  TKZScriptTrigger onFinalize;
};

class TKZAnnouncementListE : public TEObjectList {
  TE_CLASS_INFO(TKZAnnouncementListE, TEObjectList, 0x4000105)
};

class TKZAnnouncementSetListE : public TEObjectList {
  TE_CLASS_INFO(TKZAnnouncementSetListE, TEObjectList, 0x4000103)
};

// A link to an announcement set.
class TKZAnnouncementSetLinkE : public TKZELink {
  TE_CLASS_INFO(TKZAnnouncementSetLinkE, TKZELink, 0x400010A)

 public:
  const uint32_t* GetClassFilter() override;
};

class TKZAnnouncementSetLinkListE : public TEObjectList {
  TE_CLASS_INFO(TKZAnnouncementSetLinkListE, TEObjectList, 0x400010B)

 public:
  // Every link resolved against the world's entity manager.
  void ResolveLinks(TKZWorld* world);
  // Every link lets its set go.
  void ReleaseLinks();
};

// A link to the announcement that follows; it knows the set of the
// announcement that holds it.
class TKZAnnouncementLinkE : public TKZELink {
  TE_CLASS_INFO(TKZAnnouncementLinkE, TKZELink, 0x4000109)

 public:
  const uint32_t* GetClassFilter() override;
  // Once resolved and knowing its set: every announcement of that set.
  void CollectCandidates(TEObjectList* list) override;

  TKZAnnouncementSetE* set = nullptr;  // not counted
};

class TKZAnnouncementSetE : public TKZEntity {
  TE_CLASS_INFO(TKZAnnouncementSetE, TKZEntity, 0x4000102)

 public:
  // When a new set last played: 30 s in the past.
  static constexpr int64_t kNeverPlayed = -30000000;

  TKZAnnouncementSetE();
  ~TKZAnnouncementSetE() override;

  // The entity's fields, then 21 repeat delay, 22 variance (8 bytes each),
  // 23 minimum distance, 24 enabled, 25 line limit, 26 announcements, 27
  // script control.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The entity's activation, then the control joins the world's script
  // manager.
  void Activate(TKZWorld* world) override;
  // The entity's deactivation, then the control leaves its manager.
  void Deactivate() override;
  TEObject* GetScriptControl() override { return &scriptControl; }

  // Whether the set takes part when the asker, at the distance, wants a
  // line now.
  bool TakesPart(TKZEntity* asker, float distance);
  TKZAnnouncementE* GetAnnouncement(int32_t index) const;

  int64_t repeatDelay = 0;
  int64_t repeatDelayVariance = 0;
  int64_t lastPlayed = kNeverPlayed;
  int64_t drawnOffset = 0;
  float minimumDistance = 30.0f;
  uint8_t enabled = 1;
  int32_t lineLimit = -1;
  TKZAnnouncementSetSC scriptControl;
  int32_t linesPlayed = 0;
  TKZAnnouncementListE announcements;
};

class TKZAnnouncementE : public TKZEntity {
  TE_CLASS_INFO(TKZAnnouncementE, TKZEntity, 0x4000104)

 public:
  static constexpr int64_t kNeverPlayed = -30000000;

  TKZAnnouncementE();
  ~TKZAnnouncementE() override;

  // The entity's fields, then 22-37 (the look-at target is not saved).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The control joins the world's script manager, the follower link
  // resolves and learns the set, the animation attaches to the world's
  // resources.
  void Activate(TKZWorld* world) override;
  // The control leaves its manager, the follower lets its target go, the
  // animation detaches.
  void Deactivate() override;
  TEObject* GetScriptControl() override { return &scriptControl; }

  TKZAnnouncementLinkE next;
  uint8_t enabled = 1;
  uint8_t automatic = 1;
  uint8_t reserved = 1;
  uint8_t playIn3D = 1;
  uint8_t canBeInterrupted = 1;
  float maximumDistance = 30.0f;
  TELocalizedString text;
  float volumeModifier = 1.0f;
  uint8_t stopAnimationOnEnd = 1;
  TKZELink lookAt;
  TKZAnimationLink animation;
  TKZAnnouncementSC scriptControl;
  int64_t lastPlayed = kNeverPlayed;
  int64_t repeatDelay = 0;
  int64_t repeatDelayVariance = 0;
  int64_t drawnOffset = 0;
  int64_t nextDelay = 0;
  TKZAnnouncementSetE* set = nullptr;  // not counted
  uint8_t ducking = 1;
};

// Adds every announcement of the set to the root and points it at the set.
void RegisterSetAnnouncements(TKZEntityManagerRoot* root, TKZAnnouncementSetE* set);
// Takes the set's announcements out of the root again.
void UnregisterSetAnnouncements(TKZEntityManagerRoot* root, TKZAnnouncementSetE* set);
// Last played = now; a new offset drawn in [-variance, +variance].
void MarkSetPlayed(TKZAnnouncementSetE* set);
void MarkAnnouncementPlayed(TKZAnnouncementE* announcement);
// Now is strictly after last played + repeat delay + drawn offset.
bool IsRepeatDelayOver(const TKZAnnouncementE* announcement, const TKZWorld* world);
// True without "OnCheck" scripts; else only when all of them answer true
// for the character.
bool CheckAnnouncement(TKZScriptControl* control, TKZEntity* character);
// Enabled, its "OnCheck" passes, and its set is enabled.
bool CanPlayAnnouncement(TKZEntity* character, TKZAnnouncementE* announcement);
// A character's candidate test: enabled, repeat delay over, automatic,
// nearer than its maximum distance, "OnCheck" passes.
bool IsAnnouncementCandidate(TKZAnnouncementE* announcement, TKZEntity* character, float distance,
                             const TKZWorld* world);

// The level-script commands on announcements, each finding its object by
// alias in the world: -1 when the alias names no object of that kind, else 0.
// "SetAnnouncementSetEnabled" writes a set's enabled byte,
// "SetAnnouncementEnabled" and "SetAnnouncementAutomatic" an
// announcement's enabled and automatic bytes.
int32_t SetAnnouncementSetEnabled(TKZWorld* world, const char* setAlias, bool enabled);
int32_t SetAnnouncementEnabled(TKZWorld* world, const char* alias, bool enabled);
int32_t SetAnnouncementAutomatic(TKZWorld* world, const char* alias, bool automatic);

void RegisterAnnouncementClasses();
