// Device objects let go of off the render thread: a pack unloaded on the
// simulation thread detaches its texture and mesh resources there, while the
// thread that made the device keeps binding and making textures. The device
// texture, and a mesh's draw object with its buffers, go on the render
// thread, at its next scene, at the device's release or at its end.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Thread.h"
#include "render/Device/REDevice.h"
#include "render/Device/REDeviceResource.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureResource.h"
#include "render/Surface/RECustomSurface.h"

namespace {

// A texture that records the thread its end ran on.
class ThreadNotingTexture : public TRETexture {
  TE_CLASS_INFO(ThreadNotingTexture, TRETexture, 0x7F3611)

 public:
  explicit ThreadNotingTexture(std::atomic<uint32_t>* endedOn) : endedOn_(endedOn) {}
  ~ThreadNotingTexture() override {
    if (endedOn_) endedOn_->store(plat::CurrentThreadId());
  }

 private:
  std::atomic<uint32_t>* endedOn_;
};

// Lists what it makes, as a hardware device does.
class HandOverDevice : public TREDevice {
 public:
  HRESULT CreateTexture(TERef& out, const TRETextureRequest& request) override {
    out.Adopt(new ThreadNotingTexture(endedOn));
    static_cast<TRETexture*>(out.Get())->InitFromRequest(request);
    return AddDeviceResource(&textures, static_cast<TREDeviceResource*>(out.Get()), -1);
  }
  HRESULT AdjustTextureFormat(int32_t* out, int32_t format) override {
    *out = format;
    return 0;
  }
  std::atomic<uint32_t>* endedOn = nullptr;  // where the textures' ends are noted
};

class ThreadedDeviceHandOver : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(InitRenderEngineModule(), 0); }
  void TearDown() override { ShutdownRenderEngineModule(); }

  // A registered 4 by 4 texture resource; the manager holds it alone.
  TRETextureResource* MakeResource(const char* name) {
    auto* resource = new TRETextureResource;
    auto* surface = new TRECustomSurface;
    surface->SetSize(5, 4, 4);
    resource->surfaces.Add(surface);
    surface->Release();
    EXPECT_EQ(manager.RegisterResource(resource, name, -1), S_OK);
    resource->Release();
    return resource;
  }

  // Unregisters the resource on another thread (the pack's unload) while
  // this thread binds the device texture and makes and drops textures.
  void UnloadElsewhere(HandOverDevice& device, TRETextureResource* resource) {
    TRETexture* bound = resource->GetDeviceTexture();
    std::atomic<uint32_t>* noted = device.endedOn;
    device.endedOn = nullptr;  // the textures made meanwhile are not noted
    std::atomic<bool> done{false};
    std::thread simulation([&] {
      manager.UnregisterResource(resource);
      done = true;
    });
    do {
      device.SetTexture(0, bound);
      TRETextureRequest request;
      request.width = request.height = 2;
      TERef made;
      device.CreateTexture(made, request);
      device.SetTexture(1, static_cast<TRETexture*>(made.Get()));
      device.SetTexture(1, nullptr);
    } while (!done);
    simulation.join();
    device.endedOn = noted;
  }

  // A resource's device texture made on this device, then its unload on
  // another thread; the texture, not yet gone, stays bound on stage 0.
  TRETexture* UnloadedElsewhere(HandOverDevice& device, std::atomic<uint32_t>& endedOn, const char* name) {
    device.endedOn = &endedOn;
    TRETextureResource* resource = MakeResource(name);
    if (manager.AttachDevice(&device) != S_OK || !resource->GetDeviceTexture()) return nullptr;
    TRETexture* texture = resource->GetDeviceTexture();
    endedOn = 0;
    UnloadElsewhere(device, resource);
    EXPECT_EQ(endedOn.load(), 0u) << "the texture went on the other thread";
    return texture;
  }

  TREResourceManager manager;
};

TEST_F(ThreadedDeviceHandOver, ATextureDetachedOffTheRenderThreadGoesAtTheNextScene) {
  std::atomic<uint32_t> endedOn{0};
  HandOverDevice device;
  TRETexture* texture = UnloadedElsewhere(device, endedOn, "Skin");
  ASSERT_NE(texture, nullptr);
  // Still listed and bound, waiting for this thread; it forgot the resource.
  ASSERT_EQ(device.textures.GetCount(), 1);
  EXPECT_EQ(device.textures.GetResource(0), texture);
  EXPECT_EQ(device.stages[0].texture, texture);
  EXPECT_EQ(texture->ownerResource, nullptr);
  device.SetTexture(0, nullptr);

  device.BeginScene();  // not created: still lets go of what was handed over
  EXPECT_EQ(endedOn.load(), plat::CurrentThreadId());
  EXPECT_EQ(device.textures.GetCount(), 0);
  manager.DetachDevice();
}

TEST_F(ThreadedDeviceHandOver, TheDevicesReleaseAndEndLetGoOfWhatWasHandedOver) {
  std::atomic<uint32_t> endedOn{0};
  {
    HandOverDevice device;
    ASSERT_NE(UnloadedElsewhere(device, endedOn, "Skin"), nullptr);
    device.SetTexture(0, nullptr);
    EXPECT_EQ(device.ReleaseDevice(), kDeviceNotCreated);
    EXPECT_EQ(endedOn.load(), plat::CurrentThreadId());
    manager.DetachDevice();
  }
  {
    HandOverDevice device;
    ASSERT_NE(UnloadedElsewhere(device, endedOn, "Cloth"), nullptr);
    device.SetTexture(0, nullptr);
    manager.DetachDevice();
  }  // its end lets go of it
  EXPECT_EQ(endedOn.load(), plat::CurrentThreadId());
}

TEST_F(ThreadedDeviceHandOver, OnTheRenderThreadADetachLetsGoAtOnce) {
  std::atomic<uint32_t> endedOn{0};
  HandOverDevice device;
  device.endedOn = &endedOn;
  TRETextureResource* resource = MakeResource("Stone");
  ASSERT_EQ(manager.AttachDevice(&device), S_OK);
  manager.UnregisterResource(resource);
  EXPECT_EQ(endedOn.load(), plat::CurrentThreadId());
  EXPECT_EQ(device.textures.GetCount(), 0);
  manager.DetachDevice();
}

// A registered mesh of three vertices and a triangle whose draw object is
// built on the device: its vertex and index buffers are listed there.
TEST_F(ThreadedDeviceHandOver, AMeshsBuffersUnloadedOffTheRenderThreadGoAtTheNextScene) {
  TRecordingDevice device;
  for (const bool elsewhere : {true, false}) {
    SCOPED_TRACE(elsewhere ? "unloaded on another thread" : "unloaded on the render thread");
    auto* mesh = new TREMeshResource;
    TREVertexFormat format;
    format.AddElement(kElementPosition);
    mesh->vertices.SetFormat(format);
    mesh->vertices.AddVertices(3);
    static uint16_t indices[3] = {0, 1, 2};
    mesh->triangles.SetExternalData(indices, 3, TREIndexList::kFormat16);
    ASSERT_EQ(manager.RegisterResource(mesh, "Crate", -1), S_OK);
    mesh->Release();
    mesh->AddUse();  // as the models drawing it keep it: its draw object stays
    ASSERT_EQ(manager.AttachDevice(&device), S_OK);
    const int32_t vertexBuffers = device.vertexBuffers.GetCount(), indexBuffers = device.indexBuffers.GetCount();
    {
      TERef drawn;
      ASSERT_EQ(mesh->GetMesh(drawn), S_OK);
      ASSERT_NE(static_cast<TREMesh*>(drawn.Get())->vertexBuffer.Get(), nullptr);
    }
    ASSERT_EQ(device.vertexBuffers.GetCount(), vertexBuffers + 1);
    ASSERT_EQ(device.indexBuffers.GetCount(), indexBuffers + 1);
    if (elsewhere) {
      std::thread simulation([&] { manager.UnregisterResource(mesh); });
      simulation.join();
      // Still listed, waiting for this thread.
      EXPECT_EQ(device.vertexBuffers.GetCount(), vertexBuffers + 1);
      EXPECT_EQ(device.indexBuffers.GetCount(), indexBuffers + 1);
      device.BeginScene();
    } else {
      manager.UnregisterResource(mesh);
    }
    EXPECT_EQ(device.vertexBuffers.GetCount(), vertexBuffers);
    EXPECT_EQ(device.indexBuffers.GetCount(), indexBuffers);
    manager.DetachDevice();
  }
}

}  // namespace
