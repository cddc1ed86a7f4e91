// TCore: the game's engine core. Exactly one exists; the display creates it
// during initialisation and drives it every frame. This build holds what the
// display needs of it: creation, initialisation, the frame step and the
// counted registration of the game's classes.
#pragma once
#include <cstdint>

#include "kz/Core/KZCore.h"

class TCore : public TKZCore {
  TE_CLASS_INFO(TCore, TKZCore, 0x460001)

 public:
  TCore();
  ~TCore() override;

  // The engine core's Initialize with the same settings.
  int32_t Initialize(const TKZCoreSettings& settings) override;
  // The engine core's step; keeps the frame's duration for the owner.
  void Update(const TKZFrameRecord& frame) override;
  int32_t CloseWorld() override;

  // Duration handed to the last Update (microseconds); -1 before the first.
  int64_t GetLastFrameDuration() const { return lastFrameDuration_; }
  int32_t GetUpdateCount() const { return updateCount_; }

  // The game core, or null before construction and after destruction.
  static TCore* GetGameCore();

 private:
  int64_t lastFrameDuration_ = -1;
  int32_t updateCount_ = 0;
};

// Counted: the first call starts the engine-core module (counted on its own)
// and registers the game's classes; later calls only count and return 0.
int32_t RegisterGameClasses();
// The call that brings the count to 0 releases the campaign data cache, shuts
// the engine-core module down once and, when that succeeded, the
// facial-animation kit.
int32_t ShutdownGameClasses();
int32_t GetGameClassesCount();
