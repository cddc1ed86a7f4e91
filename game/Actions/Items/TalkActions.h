// The talk (one announcement line handed to a speech manager, its
// animation, its face expression, then the wait for the speech and the
// animation's tail) and the possess (a start, a middle phase looped until
// it is asked to end, and an end phase, each with its animation and
// multimedia).
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"
#include "game/Characters/View/Speech.h"

class TEStrings;

class TCTalkAR : public TCCustomAR {
  TE_CLASS_INFO(TCTalkAR, TCCustomAR, 0x46442f)

 public:
  static constexpr uint32_t kPropertyTypeMoodStyle = 0x466011;

  TCTalkAR() { significance = 3; }
  // The custom action's fields, then 50 "Mood Style".
  void SerializeFields(TEStorageStream* stream) override;
  // The custom action's properties, then "Mood Style".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Talk"; }
  void CreateActionEntity(TERef& out) override;
  // The base test; a query exactly for talks also asks for the mood style
  // in its mode.
  bool MatchesQuery(const TCActionQuery& query) const override;
  virtual int32_t GetMoodStyle() const { return moodStyle; }
  virtual void SetMoodStyle(int32_t value) { moodStyle = value; }

  int32_t moodStyle = 0;  // "Mood Style"
};

class TCTalkAE : public TCCustomAE {
  TE_CLASS_INFO(TCTalkAE, TCCustomAE, 0x464430)

 public:
  static constexpr int32_t kSpeaking = 0;
  static constexpr int32_t kTail = 1;
  static constexpr int32_t kIdle = 2;
  static constexpr int64_t kFaceFade = 300000;
  static constexpr int64_t kTrackFade = 200000;

  // A TCTalkRequest (kActionRequestTalk), copied; state idle.
  int32_t FillRequest(const TCActionRequest& request) override;
  // Speaks when the speech manager is free (no current speech, or an end
  // flag set) or the line is forced; -1 otherwise, or when the animation
  // fails; else the manager's answer.
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // Asks the talk to end at its next update and refuses to be cut now.
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  // The line's use recorded and its id added to the character's spoken
  // lines; reports success.
  void Stop(const int64_t* now) override;

  TCTalkRequest request;
  int32_t state = kIdle;
  int64_t tailTime = 0;
  uint8_t stopSpeech = 0;
  int32_t speechHandle = -1;
};

class TCPossessAR : public TCCustomAR {
  TE_CLASS_INFO(TCPossessAR, TCCustomAR, 0x4644b3)

 public:
  TCPossessAR() { significance = 2; }
  // The custom action's fields, then 30 and 31 the middle and end
  // animations, 32-34 the three media.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Possessing"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  // "Start", "Middle", "End".
  void GetPhaseNames(TEStrings* names) override;
  // The phase's animation and media on the preview (0 start, 1 middle, 2
  // end).
  void PreviewPhase(TEObject* preview, int32_t phase);

  TKZAnimationLink middleAnimation;  // "Animation (Middle)"
  TKZAnimationLink endAnimation;     // "Animation (End - Optional)"
  TMultimediaR startMedia;           // "Media (Start)"
  TMultimediaR middleMedia;          // "Media (Middle)"
  TMultimediaR endMedia;             // "Media (End)"
};

class TCPossessAE : public TCCustomAE {
  TE_CLASS_INFO(TCPossessAE, TCCustomAE, 0x4644b4)

 public:
  static constexpr int64_t kMiddleLead = 66667;

  // The start phase plays "Animation" when it resolves; the middle phase
  // begins the fade-out time and 66,667 microseconds before its end (at
  // the first update without it).
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // The base's, then the phase's media at the track's fraction of the
  // phase animation's length.
  void UpdateTime(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;

  int32_t phase = 0;  // 0 start, 1 middle, 2 end

 private:
  TCPossessAR* Own() const;
  TMultimediaR* PhaseMedia() const;
  TKZAnimationLink* PhaseAnimation() const;
};
