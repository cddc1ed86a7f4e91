/*
 * Tests the objects a device creates and tracks: numbering, lifetime, render targets, display
 * surfaces, and the buffers and textures built from requests or vertex and index lists. A device's
 * resource lists do not keep their members alive: the last Release destroys an object, which then
 * takes itself off its list. An object that outlives its device instead has its device pointer
 * cleared. Most tests use the recording device, which counts calls, keeps buffer contents in
 * memory and can fail a named call, while the window test runs the headless platform device.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "platform/Window.h"
#include "render/D3D9/PCDXDevice.h"
#include "render/Device/REDevice.h"
#include "render/Device/tests/RecordingDevice.h"

namespace {

// The local reference gives up its count on return, so the extra AddRef is what the caller
// receives and must Release. The memory size is overwritten with a chosen value, to make each
// texture recognisable in a sum.
TRETexture* NewTexture(TRecordingDevice& device, int32_t width, int32_t height, uint32_t memory) {
  TERef texture;
  TRETextureRequest request;
  request.width = width;
  request.height = height;
  device.CreateTexture(texture, request);
  auto* made = texture.As<TRETexture>();
  made->memorySize = memory;
  made->AddRef();
  return made;
}

TEST(DeviceObjects, NumbersAreReusedNewestFirst) {
  TRecordingDevice device;
  TREVertexShader* a = new TREVertexShader;
  TREVertexShader* b = new TREVertexShader;
  TREVertexShader* c = new TREVertexShader;
  // The last argument is the resource's key; -1 stands for none, as the lookup by key further down
  // shows.
  for (TREVertexShader* shader : {a, b, c}) AddDeviceResource(&device.vertexShaders, shader, -1);
  EXPECT_EQ(a->number, 1);
  EXPECT_EQ(b->number, 2);
  EXPECT_EQ(c->number, 3);
  EXPECT_EQ(a->device, &device);

  b->Release();  // its destructor takes it off the list
  EXPECT_EQ(device.vertexShaders.GetCount(), 2);
  TREVertexShader* d = new TREVertexShader;
  AddDeviceResource(&device.vertexShaders, d, -1);
  // Number 2 was freed by b and is handed out again before the count moves on to 4.
  EXPECT_EQ(d->number, 2);

  a->Release();
  c->Release();
  TREVertexShader* e = new TREVertexShader;
  TREVertexShader* f = new TREVertexShader;
  AddDeviceResource(&device.vertexShaders, e, -1);
  AddDeviceResource(&device.vertexShaders, f, -1);
  // Freed numbers form a stack: 1 went in with a, then 3 with c, so 3 comes out first.
  EXPECT_EQ(e->number, 3);
  EXPECT_EQ(f->number, 1);
  for (TREVertexShader* shader : {d, e, f}) shader->Release();
  EXPECT_EQ(device.vertexShaders.GetCount(), 0);
}

TEST(DeviceObjects, RemovingFromAnotherDevicesListIsRefused) {
  TRecordingDevice one, two;
  TREPixelShader* shader = new TREPixelShader;
  AddDeviceResource(&one.pixelShaders, shader, -1);
  // A refusal must leave both the object and its true list untouched; otherwise its number could
  // be given out twice.
  EXPECT_EQ(RemoveDeviceResource(&two.pixelShaders, shader), -1);
  EXPECT_EQ(shader->number, 1);
  EXPECT_EQ(one.pixelShaders.GetCount(), 1);
  EXPECT_EQ(RemoveDeviceResource(&one.pixelShaders, shader), 0);
  EXPECT_EQ(shader->device, nullptr);
  // Removal puts the number on the free list at once, while the object itself lives on until its
  // Release.
  EXPECT_EQ(one.pixelShaders.freeNumbers.GetAt(0), 1);
  shader->Release();
}

TEST(DeviceObjects, ObjectsOutlivingTheirDeviceForgetIt) {
  // Declared outside the block so that both references survive the device's destruction.
  TERef buffer;
  TERef surface;
  {
    TRecordingDevice device;
    device.CreateDevice(nullptr);
    TREVertexBufferRequest request;
    request.format = &device.dynamicFormat;
    request.vertexCount = 4;
    ASSERT_EQ(device.CreateVertexBuffer(buffer, request), 0);
    auto* display = new TREDisplaySurface;
    display->device = &device;
    device.displaySurfaces.Add(display);
    surface = display;
    // The reference above now holds the surface, so the count from its creation can go.
    display->Release();
  }
  // With a stale pointer here, the buffer's destructor would try to leave a list that no longer
  // exists.
  EXPECT_EQ(buffer.As<TREVertexBuffer>()->device, nullptr);
  EXPECT_EQ(surface.As<TREDisplaySurface>()->device, nullptr);
}

TEST(RenderTargets, BindingCopiesTheRecordOnlyForTheMainOutput) {
  TRecordingDevice device;
  TRERenderTarget* target = new TRERenderTarget;
  TRETexture* extra = NewTexture(device, 4, 4, 0);
  target->SetAuxiliaryTexture2(extra);
  TREBindingRecord binding;
  binding.clearColor = 0x11223344;
  EXPECT_EQ(device.BeginRenderTarget(target, binding), 0);
  EXPECT_EQ(device.renderTarget.Get(), target);
  EXPECT_EQ(device.binding.clearColor, 0x11223344u);
  EXPECT_EQ(device.Count("SetColorWriteMaskOfTarget"), 1);  // the second auxiliary texture only

  TRERenderTarget* other = new TRERenderTarget;
  // Any binding but index 0 belongs to a secondary output: the call succeeds, but the device's
  // current target and its record keep the values from the main output.
  binding.targetIndex = 2;
  binding.clearColor = 7;
  EXPECT_EQ(device.BeginRenderTarget(other, binding), 0);
  EXPECT_EQ(device.renderTarget.Get(), target);
  EXPECT_EQ(device.binding.clearColor, 0x11223344u);
  EXPECT_EQ(device.binding.targetIndex, 0);
  other->Release();
  target->Release();
  extra->Release();
}

TEST(RenderTargets, MemorySizeAndReleaseOrder) {
  TRecordingDevice device;
  TRERenderTarget* target = new TRERenderTarget;
  target->width = 64;
  target->height = 32;
  TRERenderSurface* surface = new TRERenderSurface;
  surface->format = 5;  // 32 bits
  // The same surface also becomes the auxiliary surface below. Were that one counted, its 8192
  // bytes would appear twice in the total.
  target->renderSurface = surface;
  TRETexture* colour = NewTexture(device, 64, 32, 1000);
  // The sizes 1, 20 and 300 differ in their digits, so a wrong total shows which texture was
  // missed or counted twice.
  TRETexture* aux[3] = {NewTexture(device, 1, 1, 1), NewTexture(device, 1, 1, 20),
                        NewTexture(device, 1, 1, 300)};
  TREDepthBuffer* depth = new TREDepthBuffer;
  depth->width = 10;
  depth->height = 10;
  // Depth formats are numbered apart from colour formats: 5 means four bytes a pixel for the
  // surface above but two here, giving 10 * 10 * 2 = 200.
  depth->format = 5;  // 16-bit
  target->colorTexture = colour;
  target->depthBuffer = depth;
  target->SetAuxiliaryTexture1(aux[0]);
  target->SetAuxiliaryTexture2(aux[1]);
  target->SetAuxiliaryTexture3(aux[2]);
  target->SetAuxiliarySurface(surface);  // not counted
  EXPECT_EQ(target->GetMemorySize(), 64u * 32u * 4u + 1000u + 1u + 20u + 300u + 200u);
  target->flags = TRERenderTarget::kFlagColorNotCounted;
  // The flag removes just the colour texture's 1000 bytes; the surface, auxiliary textures and
  // depth buffer still count.
  EXPECT_EQ(target->GetMemorySize(), 64u * 32u * 4u + 1u + 20u + 300u + 200u);
  // Setting the held texture again keeps its count.
  target->SetAuxiliaryTexture1(aux[0]);
  // One reference is the test's and one the target's. Setting the same texture must not destroy it
  // by releasing before adding, nor add a second count.
  EXPECT_EQ(aux[0]->GetRefCount(), 2);

  AddDeviceResource(&device.renderTargets, target, 5);
  EXPECT_EQ(FindRenderTargetByKey(&device, 5), target);
  // The key -1 finds nothing, so targets made without a key are never matched with one another.
  EXPECT_EQ(FindRenderTargetByKey(&device, -1), nullptr);
  target->Release();
  EXPECT_EQ(device.renderTargets.GetCount(), 0);
  for (TEObject* object :
       {static_cast<TEObject*>(colour), static_cast<TEObject*>(aux[0]), static_cast<TEObject*>(aux[1]),
        static_cast<TEObject*>(aux[2]), static_cast<TEObject*>(depth), static_cast<TEObject*>(surface)}) {
    // Only the test's own reference is left, which shows that the target gave back just what it
    // had taken.
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release();
  }
  EXPECT_EQ(device.textures.GetCount(), 0);
}

TEST(RenderTargets, EqualRequestsShareAKeyAndMinusOneNeverShares) {
  TRERenderTargetRequest a;
  a.name = "Bloom";
  a.width = 256;
  a.height = 128;
  a.colorFormat = 5;
  a.sharing = 0;
  TRERenderTargetRequest b;
  b.name = "Bloom";
  b.width = 256;
  b.height = 128;
  b.colorFormat = 5;
  b.sharing = 3;  // the sharing value itself is not part of the key
  EXPECT_EQ(RenderTargetKey(a), RenderTargetKey(b));
  // A real key must differ from -1, the value reserved for unshared targets.
  EXPECT_NE(RenderTargetKey(a), -1);
  b.flags[1] = 1;
  EXPECT_NE(RenderTargetKey(a), RenderTargetKey(b));
  // The flag is put back so that the name alone makes the next difference.
  b.flags[1] = 0;
  b.name = "Other";
  EXPECT_NE(RenderTargetKey(a), RenderTargetKey(b));
  // With sharing -1 the name, size and format no longer matter.
  a.sharing = -1;
  EXPECT_EQ(RenderTargetKey(a), -1);
}

TEST(DisplaySurfaces, CannotBeLockedAndLeaveTheirDevicesList) {
  TREDevice device;
  auto* surface = new TREDisplaySurface;
  surface->device = &device;
  surface->width = 640;
  surface->height = 480;
  device.displaySurfaces.Add(surface);
  TRESurfaceRecord record;
  EXPECT_EQ(surface->Lock(&record), -2);
  EXPECT_EQ(surface->Unlock(&record), -2);
  uint32_t colour = 1;
  EXPECT_EQ(surface->GetPixelColor(&colour, 0, 0), -2);
  EXPECT_EQ(surface->GetMemorySize(), 0u);
  EXPECT_FALSE(surface->IsLockable());
  EXPECT_EQ(surface->GetWidth(), 640);
  EXPECT_TRUE(surface->IsKindOf(TRESurface::kClassId));
  // The device's current surface is a plain pointer without a count. The surface's destructor must
  // clear it, or the device would go on pointing at freed memory.
  device.currentDisplaySurface = surface;
  surface->Release();
  EXPECT_EQ(device.displaySurfaces.GetCount(), 0);
  EXPECT_EQ(device.currentDisplaySurface, nullptr);
}

TEST(DisplaySurfaces, TheHeadlessDeviceSizesThemByTheirWindow) {
  // Window classes and windows are global to the platform layer, so they are reset here and again
  // at the end to keep other tests unaffected.
  plat::ResetWindowing();
  ASSERT_TRUE(plat::RegisterWindowClass("surface test", 0, &plat::DefWindowProc, 0));
  plat::WindowHandle window =
      plat::CreateWindow(0, "surface test", "", plat::kWsOverlappedWindow, 0, 0, 800, 600, nullptr);
  plat::Rect client;
  ASSERT_TRUE(plat::GetClientRect(window, &client));
  TPCDXDevice device;
  TREDisplaySurfaceRequest request;
  request.window = window;
  request.format = 4;  // the desktop's
  TERef out;
  EXPECT_EQ(device.CreateDisplaySurface(out, request), kDeviceFailed);  // not created
  // The adapter has to be initialised before the device is created, and the device created before
  // a surface can be made.
  ASSERT_EQ(device.InitializeAdapter(), 0);
  ASSERT_EQ(device.CreateDevice(window), 0);
  ASSERT_EQ(device.CreateDisplaySurface(out, request), 0);
  auto* surface = out.As<TREDisplaySurface>();
  ASSERT_NE(surface, nullptr);
  // With no size in the request the surface takes the client area, which the window's frame can
  // make smaller than the 800 x 600 asked for.
  EXPECT_EQ(surface->width, client.Width());
  EXPECT_EQ(surface->height, client.Height());
  EXPECT_EQ(surface->refreshRate, 0);
  EXPECT_EQ(device.displaySurfaces.GetCount(), 1);
  EXPECT_EQ(device.SetDisplaySurface(surface), 0);
  EXPECT_EQ(device.currentDisplaySurface, surface);
  EXPECT_FLOAT_EQ(device.aspect, static_cast<float>(client.Width()) / static_cast<float>(client.Height()));

  request.width = 123;  // no mode of that width
  TERef none;
  EXPECT_EQ(device.CreateDisplaySurface(none, request), kDeviceFailed);
  // A failed request adds nothing to the list.
  EXPECT_EQ(device.displaySurfaces.GetCount(), 1);
  // Full screen: no display surface is presented to.
  ASSERT_EQ(device.SetFullScreenMode(device.displayModes.GetMode(1), window), 0);
  EXPECT_EQ(device.SetDisplaySurface(surface), kDeviceFailed);
  // This drops the last reference, so the surface pointer must not be used from here on.
  out.ReleaseRef();
  EXPECT_EQ(device.displaySurfaces.GetCount(), 0);
  plat::ResetWindowing();
}

// --- Buffers built from lists ---------------------------------------------------------

TEST(DeviceBuffers, RepeatedIndexBuffersCopyTheIndicesUnchanged) {
  TRecordingDevice device;
  uint16_t indices[3] = {0, 1, 2};
  TREIndexList list;
  list.SetExternalData(indices, 3, TREIndexList::kFormat16);
  for (int32_t copies : {0, 1, 3}) {
    TERef out;
    ASSERT_EQ(device.CreateRepeatedIndexBuffer(out, list, copies, 0, 0), 0) << copies;
    auto* buffer = out.As<TMemoryIndexBuffer>();
    // Zero copies count as one.
    const int32_t n = copies < 1 ? 1 : copies;
    ASSERT_EQ(buffer->count, 3 * n);
    std::vector<uint16_t> written(static_cast<size_t>(buffer->count));
    std::memcpy(written.data(), buffer->bytes.data(), written.size() * 2);
    // The copies are not shifted by a vertex count: three of them read 0 1 2 0 1 2 0 1 2.
    for (int32_t i = 0; i < buffer->count; ++i) EXPECT_EQ(written[static_cast<size_t>(i)], i % 3);
    EXPECT_FALSE(buffer->locked);
  }
  // No fill: created, never locked.
  TERef unfilled;
  ASSERT_EQ(device.CreateIndexBufferFromList(unfilled, list, 0, 1), 0);
  // Byte 2 belongs to the second index and would be 1 had the list been copied.
  EXPECT_EQ(unfilled.As<TMemoryIndexBuffer>()->bytes[2], 0);
  // More indices than a count holds: refused before anything is made.
  TERef huge;
  const int32_t listed = device.indexBuffers.GetCount();
  // Three indices times INT32_MAX does not fit a 32-bit count, so the product must be checked
  // before anything is allocated.
  EXPECT_EQ(device.CreateRepeatedIndexBuffer(huge, list, INT32_MAX, 0, 0), kDeviceFailed);
  EXPECT_EQ(device.indexBuffers.GetCount(), listed);
  EXPECT_EQ(device.Count("TREIndexBuffer"), 4);  // the four buffers above only
  device.failOn = "CreateIndexBuffer";
  TERef failed;
  EXPECT_EQ(device.CreateIndexBufferFromList(failed, list, 0, 0), -7);
  EXPECT_EQ(failed.Get(), nullptr);
}

TEST(DeviceBuffers, InstancedVerticesCarryTheirInstanceNumber) {
  TRecordingDevice device;
  TREVertexList list;  // position, normal, texture coordinates
  float* vertices = reinterpret_cast<float*>(list.AddVertices(4));
  // A vertex has 3 + 3 + 2 = 8 floats, so element 8 * i is the x of vertex i; AddVertices has
  // zeroed the rest.
  for (int i = 0; i < 4; ++i) vertices[8 * i] = static_cast<float>(i);  // x
  TERef out;
  ASSERT_EQ(device.CreateInstancedVertexBuffer(out, list, list.GetFormat(), 3, 0, 1), 0);
  auto* buffer = out.As<TMemoryVertexBuffer>();
  ASSERT_EQ(buffer->vertexCount, 12);  // filled whatever the no-fill flag says
  // The element code describes a single float, which is why four bytes are read per vertex below.
  const int32_t numberAt = buffer->format.OffsetOf(0x000c0000);
  ASSERT_GE(numberAt, 0);
  const int32_t stride = buffer->format.GetVertexSize();
  for (int32_t v = 0; v < 12; ++v) {
    float number = -1, x = -1;
    std::memcpy(&number, buffer->bytes.data() + v * stride + numberAt, 4);
    std::memcpy(&x, buffer->bytes.data() + v * stride, 4);
    // Whole copies follow one another: buffer vertex 6 is instance 6 / 4 = 1 and source vertex 6 %
    // 4 = 2.
    EXPECT_EQ(number, static_cast<float>(v / 4)) << v;
    EXPECT_EQ(x, static_cast<float>(v % 4)) << v;
  }
}

TEST(DeviceBuffers, AFormatTheDeviceRefusesIsAdaptedFirst) {
  TRecordingDevice device;
  TREVertexFormat format;
  format.AddElement(kElementPosition);
  for (uint32_t usage : {0u, 1u, 2u, 3u}) format.AddElement(kElementBlendIndex + usage);  // not 2, 1, 0, 3
  TREVertexList list;
  // The format has to be set before vertices are added, because setting it drops the ones already
  // there.
  list.SetFormat(format);
  uint8_t* vertex = list.AddVertices(1);
  // The position fills bytes 0 to 11, so the one-byte blend indices of usage 0 to 3 sit at 12 to
  // 15 and receive 10 to 13.
  for (int i = 0; i < 4; ++i) vertex[12 + i] = static_cast<uint8_t>(10 + i);
  TERef out;
  ASSERT_EQ(device.CreateVertexBufferFromList(out, list, 0, 0), 0);
  auto* buffer = out.As<TMemoryVertexBuffer>();
  ASSERT_EQ(buffer->format.ElementAt(1), kElementBlendIndex + 2);
  // Converted into the adapted order: usage 2, 1, 0, 3.
  EXPECT_EQ(buffer->bytes[12], 12);
  EXPECT_EQ(buffer->bytes[13], 11);
  EXPECT_EQ(buffer->bytes[14], 10);
  EXPECT_EQ(buffer->bytes[15], 13);

  // A lock that fails leaves nothing behind.
  device.failOn = "CreateVertexBuffer";
  TERef failed;
  EXPECT_EQ(device.CreateVertexBufferFromList(failed, list, 0, 0), -7);
  EXPECT_EQ(failed.Get(), nullptr);
}

TEST(DeviceBuffers, FormatsWithUnknownCodesMakeNoBuffer) {
  TRecordingDevice device;
  TREVertexList list;  // position, normal, texture coordinates
  list.AddVertices(2);
  TREVertexFormat unknown;
  unknown.AddElement(0x7F7F0000);  // no size: the vertex size is -1
  TREVertexFormat mixed;
  mixed.AddElement(kElementPosition);
  mixed.AddElement(kElementNormal);
  // The sizes sum to 12 + 12 - 1 = 23, so testing the vertex size for a positive value would let
  // this format through; each code has to be looked at.
  mixed.AddElement(0x7F7F0000);  // a positive but meaningless size
  for (const TREVertexFormat* format : {&unknown, &mixed}) {
    // Both the plain and the instanced path must refuse the format.
    for (int32_t instances : {0, 3}) {
      TERef out;
      EXPECT_EQ(device.CreateInstancedVertexBuffer(out, list, *format, instances, 0, 0), kDeviceFailed) << instances;
      EXPECT_EQ(out.Get(), nullptr);
    }
    TREVertexFormat adapted;
    // The qualified name runs the base class's version, whatever the recording device overrides.
    EXPECT_EQ(device.TREDevice::AdaptVertexFormat(&adapted, *format), kDeviceFailed);
    TPCDXDevice dx;
    EXPECT_EQ(dx.AdaptVertexFormat(&adapted, *format), kDeviceFailed);
  }
  EXPECT_EQ(device.vertexBuffers.GetCount(), 0);
  // Refusal comes before creation, so there is no half-made buffer to undo.
  EXPECT_EQ(device.Count("TREVertexBuffer"), 0);
}

TEST(DeviceBuffers, TexturesFromARequestHaveAtLeastOneLevel) {
  TRecordingDevice device;
  TERef out;
  ASSERT_EQ(CreateTextureFromRequest(&device, 0, out, 32, 16, 7, 1, 2), 0);
  auto* texture = out.As<TRETexture>();
  EXPECT_EQ(texture->levelCount, 1);
  EXPECT_EQ(texture->width, 32);
  EXPECT_EQ(texture->format, 7);
  // The texture is also entered in the device's texture list, where the first one receives number
  // 1.
  EXPECT_EQ(texture->number, 1);
}

}  // namespace
