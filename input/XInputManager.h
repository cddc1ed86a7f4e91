// XInput pads: up to four users, connected and disconnected at run time.
#pragma once
#include <cstdint>

#include "input/InputManager.h"

class TXInputGamepad : public TGamepad {
 public:
  // The pad's mask bit is its user index: 0x01, 0x02, 0x04 or 0x08.
  explicit TXInputGamepad(int32_t user = 0) : user_(user) {
    maskBits_ = user >= 0 && user < 8 ? static_cast<uint8_t>(1u << user) : 0;
  }
  int32_t GetPadKind() const override { return 1; }
  int32_t GetUserIndex() const { return user_; }
  bool IsConnected() const { return nativeHandle_ != -1; }

 private:
  int32_t user_;
};

class TXInputManager : public TInputManager {
  TE_CLASS_INFO(TXInputManager, TInputManager, 0x728002)

 public:
  static constexpr int32_t kUsers = 4;

  TXInputManager();
  ~TXInputManager() override;

  HRESULT Initialize(TPlatformWindow* window, bool withPads, bool withKeyboard) override;
  void RescanPads() override { ScanPads(true); }
  // The pad of that user index while it is connected.
  TGamepad* GetGamepad(int32_t user) override;
  void Update(int64_t elapsed, bool active) override;
  // Connects pads whose user answers and disconnects the others.
  virtual void ScanPads(bool scan);

  TXInputGamepad& Pad(int32_t user) { return pads_[user & 3]; }

 private:
  void PollXInputPads();
  void SetVibration(int32_t user, float low, float high);

  // The button word a pad's buttons were last found standing at, unchanged
  // since (the pad's state-change count then): a frame with the same word
  // has nothing to set.
  struct AppliedButtons {
    uint32_t word = 0;
    uint32_t changes = 0;
    bool valid = false;
  };

  TXInputGamepad pads_[kUsers];
  AppliedButtons applied_[kUsers];
};
