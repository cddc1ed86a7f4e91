// A small world for camera tests: a core whose world has a ready ground
// model of 100 x 100 m (node heights settable), a scene with an image
// octree, box images standing in for walls, and a camera manager
// initialised with that world and scene and a known profile.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/Camera/Camera.h"
#include "game/Camera/CameraManager.h"
#include "game/Camera/FollowCamera.h"
#include "game/Camera/ManualCameras.h"
#include "game/Settings/System/ControlSettings.h"
#include "kz/Core/KZCore.h"
#include "kz/Entity/KZImage.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorld.h"
#include "kz/World/tests/BoxImage.h"

namespace cameratest {

using worldtest::BoxImage;

class WorldCore : public TKZCore {
 public:
  using TKZCore::SetWorld;
};

// The profile every camera test uses: low view 6 m back (4 to 8), 3 m up,
// look-at 1 m above the focus; high view 12 m back (10 to 14), 8 m up.
inline void SetTestProfile(TCameraProfile& p) {
  struct View {
    float hmin, hmax, vert, fov, look, speed, point;
  } views[3] = {{2.0f, 4.0f, 1.5f, 60.0f, 1.0f, 4.0f, 0.3f},
                {4.0f, 8.0f, 3.0f, 60.0f, 1.0f, 4.0f, 0.3f},
                {10.0f, 14.0f, 8.0f, 60.0f, 1.0f, 4.0f, 0.3f}};
  for (int i = 0; i < 3; ++i) {
    TCameraViewSettings& v = p.View(i);
    v.distanceHorizMin = views[i].hmin;
    v.distanceHorizMax = views[i].hmax;
    v.distanceVert = views[i].vert;
    v.fov = views[i].fov;
    v.lookAtOffsetY = views[i].look;
    v.rotationSpeed = views[i].speed;
    v.rotationPointOffset = views[i].point;
    v.overrideCameraOffset = false;
    v.cameraOffset = {0.0f, 0.0f, 0.0f};
    v.tiltingUpAngle = 0.5f;
    v.tiltingDownAngle = 0.4f;
  }
}

class CameraWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.Adopt(new TKZWorld);
    core_.SetWorld(world_.Get());
    world_.As<TKZWorld>()->SetCore(&core_);
    // A flat terrain of 100 m at height 0 under the cameras.
    TKZTerrainCreateRecord size;
    size.width = size.depth = 100;
    ASSERT_EQ(0, terrain_.Create(size));
    world_.As<TKZWorld>()->GetTerrainObject().Bind(&terrain_);
    Nodes().SetTerrain(&world_.As<TKZWorld>()->GetTerrainObject());
    Nodes().SetNodeSize(200, 200);
    Nodes().Init(25, 25);
    Nodes().UpdateAllTerrainLinks();
    Nodes().SetFieldsBuilt(true);
    ASSERT_EQ(0, scene_.Initialize(nullptr));
    scene_.SetCore(&core_);
    settings_.Adopt(new TCameraRS);
    SetTestProfile(Settings().defaultProfile);
    manager_.Adopt(new TCameraManager);
  }
  void TearDown() override {
    Manager().Shutdown();
    for (TERef& image : images_) scene_.GetImageManager().RemoveImage(image.As<TKZImage>());
    core_.SetWorld(nullptr);
  }

  TKZNodeManager& Nodes() { return world_.As<TKZWorld>()->GetNodeManagerObject(); }
  TCameraRS& Settings() { return *settings_.As<TCameraRS>(); }
  TCameraManager& Manager() { return *manager_.As<TCameraManager>(); }
  TFollowCamera& Follow() { return *Manager().GetFollowCamera(); }

  void Initialize() {
    TCameraInitRecord record;
    record.world = world_.Get();
    record.scene = &scene_;
    record.settings = &Settings();
    ASSERT_EQ(0, Manager().Initialize(record));
  }
  // A wall (box image) in the scene.
  template <class Image = TKZLocalImage>
  BoxImage<Image>* AddBox(const TEVector3& low, const TEVector3& high, int32_t entityId = -1) {
    TERef ref;
    ref.Adopt(new BoxImage<Image>(low, high));
    auto* image = ref.As<BoxImage<Image>>();
    image->entityId = entityId;
    scene_.GetImageManager().AddImage(image);
    images_.push_back(ref);
    return image;
  }
  // Raises the terrain samples of a rectangle (metres, ends included) and
  // rebuilds the terrain's regions.
  void RaiseGround(float x0, float z0, float x1, float z1, float height) {
    for (int32_t z = static_cast<int32_t>(std::ceil(z0)); z <= static_cast<int32_t>(z1); ++z)
      for (int32_t x = static_cast<int32_t>(std::ceil(x0)); x <= static_cast<int32_t>(x1); ++x)
        terrain_.SetSample(x, z, height, true);
    world_.As<TKZWorld>()->GetTerrainObject().Bind(&terrain_);
  }
  static TCameraFrameInfo Frame(const TEVector3& focus, int64_t elapsed = 33333) {
    TCameraFrameInfo frame;
    frame.elapsed = elapsed;
    frame.focus = focus;
    return frame;
  }
  void Run(const TEVector3& focus, int frames, int64_t elapsed = 33333) {
    for (int i = 0; i < frames; ++i) Manager().Update(Frame(focus, elapsed));
  }

  WorldCore core_;
  TKZTerrainData terrain_;
  TERef world_;
  TKZScene scene_;
  TERef settings_;
  TERef manager_;
  std::vector<TERef> images_;
};

inline float Dist(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
inline float HDist(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace cameratest
