// The engine's base of input controls: a TEObject that answers the client's
// input-control interface with the control's own operations (attach, detach,
// update, whether input is enabled, enable or disable it, the state word
// whose bit 0 says attached). The game's controls fill all of its state.
#pragma once
#include <cstdint>

#include "kz/Core/KZClient.h"

class TKZInputControl : public TEObject, public IKZInputControl {
  TE_CLASS_INFO(TKZInputControl, TEObject, 0x40000a9)

 public:
  static constexpr int32_t kStateAttached = 0x1;

  virtual void Attach(TKZClient*) {}
  virtual void Detach() {}
  virtual void Update(const TKZClientFrameRecord&) {}
  virtual bool IsInputEnabled() { return true; }
  virtual void SetInputEnabled(bool) {}
  virtual int32_t GetStateWord() { return 0; }

  void AttachToClient(TKZClient* client) final { Attach(client); }
  void DeactivateControl() final { Detach(); }
  void UpdateControl(const TKZClientFrameRecord& record) final { Update(record); }
  uint8_t GetControlState() final { return IsInputEnabled() ? 1 : 0; }
  void ActivateControl(uint8_t state) final { SetInputEnabled(state != 0); }
  int32_t GetControlFlags() final { return GetStateWord(); }
};
