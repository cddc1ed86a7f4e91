// A player's seat at the game, as far as the engine core drives it: attached
// by the core, updated once a frame while active, and told about device
// resets. The client's scene, input, render profiles and save games come with
// the rest of the client.
#pragma once
#include <cstdint>

#include "base/EObject.h"

class TKZCore;

// The three words a client is attached with.
struct TKZClientSettings {
  int32_t words[3] = {0, 0, 0};
};

// What the core hands each client once a frame.
struct TKZClientFrameRecord {
  int64_t simulatedTime = 0;   // microseconds since the core started
  int64_t frameDuration = 0;   // this frame's scaled duration, microseconds
};

class TKZClient : public TEObject {
  TE_CLASS_INFO(TKZClient, TEObject, 0x4000004)

 public:
  static constexpr int32_t kFlagActive = 0x1;
  static constexpr int32_t kFlagInPlay = 0x2;

  TKZClient() = default;
  ~TKZClient() override = default;

  // Binds the client to the core. Returns 0.
  virtual HRESULT Attach(TKZCore* core, const TKZClientSettings& settings);
  // Sets / clears the active flag.
  virtual void Activate() { flags_ |= kFlagActive; }
  virtual void Deactivate() { flags_ &= ~(kFlagActive | kFlagInPlay); }
  // Once a frame on the main thread while the client is active.
  virtual void Update(const TKZClientFrameRecord& record);
  virtual HRESULT RestoreDeviceObjects(void* device);
  virtual HRESULT ReleaseDeviceObjects();

  TKZCore* GetCore() const { return core_; }
  int32_t GetFlags() const { return flags_; }
  bool IsActive() const { return (flags_ & kFlagActive) != 0; }
  const TKZClientSettings& GetSettings() const { return settings_; }

 protected:
  int32_t flags_ = 0;

 private:
  TKZCore* core_ = nullptr;
  TKZClientSettings settings_;
};
