// The sound commands: small records producers build in place in the sound
// thread's front buffer (SoundThread.h) and the sound thread executes against
// the current sound manager. They are never destroyed and own no memory
// (strings are inline).
#pragma once
#include <cstdint>

#include "base/Memory/EHeap.h"
#include "kz/Sound/KZSoundRecords.h"
#include "sound/SoundManager.h"

// The manager the commands run against while the sound thread runs (null
// otherwise; tests set their own).
TSESoundManager* GetCurrentSoundManager();
void SetCurrentSoundManager(TSESoundManager* manager);
// Appends a callback record for its requester (the callback manager).
void PostSoundCallback(const TSECallbackRecord& record);
// Microseconds to seconds as the commands take them: the low 32 bits,
// unsigned, x 0.000001.
float SoundSecondsOfLowWord(int64_t microseconds);

// Common base of the commands. The virtuals let the executing side handle a command without
// knowing its class: whether its fields are usable, whether it may run before the manager is
// initialised, and what to do in place of running.
class TSECommand : public TECommand {
 public:
  // The CRC-32 of the class name.
  virtual uint32_t GetTypeId() const { return GetNameHash(); }
  // Instead of Execute while the manager is not initialised.
  virtual void Discard() {}
  virtual bool IsValid() const { return true; }
  virtual bool RunsUninitialised() const { return false; }

 protected:
  // Protected and not virtual, so a command cannot be deleted through a base pointer; the buffer
  // that holds it owns the storage.
  ~TSECommand() = default;
};

// Has to be repeated in every concrete class, including one derived from another command:
// TSEPreloadStreamCommand would otherwise report the size and name of TSEPlayStreamCommand. The
// name also feeds the type id, so renaming a class changes its id.
#define VT_SOUND_COMMAND(Name)                                                  \
  uint32_t GetSize() const override { return static_cast<uint32_t>(sizeof(Name)); } \
  const char* GetName() const override { return #Name; }

// The manager configuration record (the base folder is copied inline).
struct TSEManagerConfigRecord {
  // Held inline so the command needs no outside string to stay alive. Execute points the
  // configuration's own folder field here, overwriting whatever the producer put there.
  char baseFolder[260] = {};
  TSEManagerConfig config;
};

class TSEInitManagerCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSEInitManagerCommand)
  void Execute() override;
  bool IsValid() const override;
  // This is the command that initialises the manager, so it has to run while the others are still
  // being discarded.
  bool RunsUninitialised() const override { return true; }
  TSEManagerConfigRecord record;
};

class TSEPlaySampleCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSEPlaySampleCommand)
  void Execute() override;
  bool IsValid() const override { return info.IsValid(); }
  TSESamplePlayInfo info;
};

class TSEPlaySongNonInterruptableCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSEPlaySongNonInterruptableCommand)
  void Execute() override;
  bool IsValid() const override { return info.IsValid(); }
  TSESamplePlayInfo info;
};

class TSEPlayStreamCommand : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSEPlayStreamCommand)
  void Execute() override;
  void Discard() override;
  bool IsValid() const override { return info.IsValid(); }
  TSEStreamPlayInfo info;
};

// Reuses the stream record and validity check of the play command but replaces both actions: the
// record is queued for opening, and discarding signals the completion array instead of posting the
// callback.
class TSEPreloadStreamCommand final : public TSEPlayStreamCommand {
 public:
  VT_SOUND_COMMAND(TSEPreloadStreamCommand)
  void Execute() override;
  void Discard() override;
  // Belongs to the requester and must outlive the request, because the manager keeps the pointer
  // until the preload is opened or cleared. May be null when nobody waits.
  int32_t* completion = nullptr;  // {play id, untouched, done}
};

class TSEClearPreloadedStreams final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSEClearPreloadedStreams)
  void Execute() override;
};

class TSEStopSoundCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSEStopSoundCommand)
  void Execute() override;
  bool IsValid() const override { return playId != 0; }
  int32_t playId = 0;
  // On by default, but it only has an effect on a sound whose own fade time is above zero; others
  // stop at once.
  uint8_t fadeOut = 1;
};

class TSESetListenerInformationCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSESetListenerInformationCommand)
  TSESetListenerInformationCommand();
  void Execute() override;
  bool IsValid() const override;
  // Left without initialisers because the constructor fills all nine components with the unset
  // mark.
  float position[3], facing[3], up[3];
};

class TSESetVolumeCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSESetVolumeCommand)
  void Execute() override;
  // The default kind 0 catches a command nobody filled in. Kinds 1 to 4 select a volume in
  // SetVolumeKind; other values pass this check and change nothing there.
  bool IsValid() const override { return kind != 0; }
  float level = 0.0f;
  int32_t kind = 0;
};

class TSEStopMusicCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSEStopMusicCommand)
  void Execute() override;
  // Zero is allowed and selects another path: the music then uses the fade time it was started
  // with, if it has one, instead of a time given here.
  bool IsValid() const override { return fadeTime >= 0; }
  int64_t fadeTime = 0;
};

class TSEStopAmbientCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSEStopAmbientCommand)
  void Execute() override;
  // Zero is allowed here too, and stops the ambience at once instead of fading it.
  bool IsValid() const override { return fadeTime >= 0; }
  int64_t fadeTime = 0;
};

class TSEFadeSoundsCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSEFadeSoundsCommand)
  void Execute() override;
  // A level fade with duration 0 counts as inactive and would never be stepped, so a zero time has
  // to be refused.
  bool IsValid() const override { return seconds > 0.0f; }
  float target = 0.0f;
  float seconds = 0.0f;
};

class TSEFadeMusicCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSEFadeMusicCommand)
  void Execute() override;
  bool IsValid() const override { return seconds > 0.0f; }
  // Reaching the target does not stop the music; at 0.0 the stream keeps running silently.
  float target = 0.0f;
  float seconds = 0.0f;
};

class TSEFadeAmbientCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSEFadeAmbientCommand)
  void Execute() override;
  bool IsValid() const override { return seconds > 0.0f; }
  float target = 0.0f;
  float seconds = 0.0f;
};

class TSEKillAllSoundsCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSEKillAllSoundsCommand)
  void Execute() override;
  // A callback is optional, but one with a function also needs a key.
  bool IsValid() const override { return !callback.function || callback.key != 0; }
  uint8_t alsoMusic = 0;
  uint8_t alsoAmbient = 0;
  TSECallbackRecord callback;
};

class TSESetAllowSoundCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSESetAllowSoundCommand)
  void Execute() override;
  uint8_t allowed = 0;
};

class TSESetMutedCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSESetMutedCommand)
  void Execute() override;
  uint8_t muted = 0;
};

class TSESetGlobalReverbCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSESetGlobalReverbCommand)
  void Execute() override;
  float time = 0.0f, delay = 0.0f, damping = 0.0f;
};

class TSEPauseAllStreamsCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSEPauseAllStreamsCommand)
  void Execute() override;
  uint8_t paused = 0;
};

class TSEStreamFileLengthQueryCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSEStreamFileLengthQueryCommand)
  void Execute() override;
  bool IsValid() const override;
  TSECallbackRecord callback;
  // Takes precedence over the stream id: a non-empty name measures a file, an empty one asks for
  // the length of a stream that is already open.
  char name[152] = {};
  int32_t streamId = 0;
};

class TSESetSoundPositionCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSESetSoundPositionCommand)
  TSESetSoundPositionCommand();
  void Execute() override;
  bool IsValid() const override;
  int32_t playId = 0;
  float position[3];
};

class TSESetLoopingCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSESetLoopingCommand)
  void Execute() override;
  bool IsValid() const override { return playId != 0; }
  int32_t playId = 0;
  uint8_t looping = 0;
};

class TSEUpdateSoundConfigCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSEUpdateSoundConfigCommand)
  void Execute() override;
  // The -1 defaults mark fields as unset, and all three must be supplied because they are stored
  // together.
  bool IsValid() const override { return duckingFade > -1.0f && minimumFactor > -1.0f && maximumFactor > -1.0f; }
  float duckingFade = -1.0f, minimumFactor = -1.0f, maximumFactor = -1.0f;
};
