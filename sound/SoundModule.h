// The sound module: its counted start and stop (the sound thread over the
// audio driver, the sound engine the engine core reaches through
// ISESoundEngine, the sound resource classes), and the queue functions of the
// sound thread (SoundThread.h) its users call.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Storage/EDataBuffer.h"
#include "base/System/ETypes.h"
#include "base/Text/EString.h"
#include "sound/SoundCommands.h"
#include "sound/SoundResources.h"
#include "sound/SoundThread.h"

// First call registers the sound resource classes, starts the sound thread
// (the audio driver chosen as below) and installs the sound engine; later calls only count. The thread's start result.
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
