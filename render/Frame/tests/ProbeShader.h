// A per-draw object that logs the bucket the renderer reports while it
// draws it ("name@bucket"), and what it was asked.
#pragma once
#include <string>
#include <vector>

#include "render/Frame/RERenderer.h"

class TProbeShader : public TREShader {
 public:
  TProbeShader(TREShaderBuffer* list, std::string name, std::vector<std::string>* log)
      : TREShader(list), name_(std::move(name)), log_(log) {}

  HRESULT Draw(TRERenderer* renderer, TREDevice*) override {
    log_->push_back(name_ + "@" + std::to_string(renderer->currentBucket));
    return result;
  }
  // The bucket operations pass through Draw, so one log form and one result serve them, and the
  // number logged comes from the renderer, not from the operation called.
  HRESULT DrawBucket5(TRERenderer* renderer, TREDevice* device) override { return Draw(renderer, device); }
  HRESULT DrawBucket12(TRERenderer* renderer, TREDevice* device) override { return Draw(renderer, device); }
  HRESULT DrawShadowCaster(TRERenderer* renderer, TREDevice* device, int32_t map) override {
    log_->push_back(name_ + " caster " + std::to_string(map));
    return Draw(renderer, device);
  }
  // Logs the question before answering, so a test sees which outputs were asked about and in what
  // order.
  bool WritesExtraOutput() override {
    log_->push_back(name_ + " first");
    return first;
  }
  bool WritesSecondExtraOutput() override {
    log_->push_back(name_ + " second");
    return second;
  }

  HRESULT result = 0;
  // With these defaults a probe filed for bucket 0 lands in bucket 1.
  bool first = true;
  bool second = false;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

