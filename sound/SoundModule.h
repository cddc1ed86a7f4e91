// The sound module: its counted start and stop (the sound thread over the
// audio driver, the sound engine the engine core reaches through
// ISESoundEngine), the sample resource, and the queue functions of the
// sound thread (SoundThread.h) its users call.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Storage/EDataBuffer.h"
#include "base/System/ETypes.h"
#include "base/Text/EString.h"
#include "sound/SoundCommands.h"
#include "sound/SoundThread.h"

// First call starts the sound thread (the audio driver chosen as below) and
// installs the sound engine; later calls only count. The thread's start result.
HRESULT StartSoundModule();
// Takes one from the count; the call that reaches 0 stops the sound thread
// (its manager shuts down) and removes the sound engine. Nothing when never started.
HRESULT ShutdownSoundModule();
int32_t GetSoundModuleCount();
// Headless runs play on the null driver; others on OpenAL's default device,
// or on the null driver when no device answers, which is logged once.
void SetSoundHeadless(bool headless);
// The driver the running module plays on (null when it is not started).
plat::audio::Driver* GetSoundDriver();

// Resets the pending music request (the display, after loading maps).
void ResetMusicRequest();

// The manager configuration the display sends: the base folder, output
// "AudioOutput" and quality "AudioQuality".
TSEManagerConfigRecord MakeDisplaySoundConfig(const char* basePath, int32_t speakerCode, int32_t quality);

// --- Samples -------------------------------------------------------------------
// A sound file read whole into memory (the current thread's heap).
class TSESFXResource : public TEObject {
  TE_CLASS_INFO(TSESFXResource, TEObject, 0x4A0010)

 public:
  // Reads the file. A file that cannot be read or holds nothing is logged as
  // "Unable to read wave header from file '<path>'!" and fails (E_FAIL).
  HRESULT LoadFile(const char* path);
  const TEDataBuffer& GetData() const { return data_; }
  const TEString& GetPath() const { return path_; }
  // The driver's file-kind hint from the file's extension.
  const char* GetHint() const;

 private:
  TEDataBuffer data_;
  TEString path_;
};
