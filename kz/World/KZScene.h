// The scene: the main thread's picture of the map for one local player view.
// It owns the image manager with the images of its player, the camera the
// images are culled against, the shadow settings of the culling's shadow pass
// and the scene time the images read; activating it adds its player view to
// the core's view hand-off, deactivating it takes the player views away.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "kz/Entity/KZDebugRender.h"
#include "kz/Entity/KZImage.h"
#include "render/Geometry/REGeometry.h"

class TKZCore;

class TKZScene : public TEObject {
  TE_CLASS_INFO(TKZScene, TEObject, 0x4000002)

 public:
  // Scene flags.
  static constexpr uint32_t kFlagNoOcclusion = 0x4;

  // Puts the debug render selection into the image manager's selections.
  TKZScene();
  ~TKZScene() override;

  void SetCore(TKZCore* core) { core_ = core; }
  TKZCore* GetCore() const { return core_; }
  // Returns 0 here; the game's scene builds itself.
  virtual HRESULT Initialize(void* parameters);
  // Adds the scene's player view to the core's hand-off (showing: the views
  // may be applied from the next publication on), then activates the image
  // manager. -1 without a core or when the core refuses the player view.
  virtual HRESULT Activate(bool showing = true);
  // Takes the player views away, then deactivates the image manager.
  virtual HRESULT Deactivate();
  // The frame's image updates.
  virtual void Update(const TKZImageFrameRecord& frame);
  // Culls, renders the images, then the debug render images.
  virtual void Render(void* argument);

  // A float answer; 0 turns the culling's shadow pass off.
  virtual float GetShadowSwitch() { return shadowSwitch; }
  // The shadow level (0-3) of a sphere; 0 here.
  virtual int32_t ShadowTest(const TRESphere& sphere);

  TKZImageManager& GetImageManager() { return imageManager_; }
  TKZDebugRenderSelectionI& GetDebugRenderSelection() { return *debugSelection_; }

  // The player view's owner (the client's ID).
  int32_t ownerId = 0;
  uint32_t flags = 0;
  int64_t currentTime = 0;
  TEVector3 cameraPosition = {0.0f, 0.0f, 0.0f};
  TREViewFrustum cameraFrustum{};
  float shadowSwitch = 0.0f;
  float shadowDistance = 0.0f;
  TEVector3 lightDirection = {0.0f, -1.0f, 0.0f};

 private:
  TKZCore* core_ = nullptr;
  TKZImageManager imageManager_;
  TERef debugSelectionRef_;
  TKZDebugRenderSelectionI* debugSelection_ = nullptr;
};
