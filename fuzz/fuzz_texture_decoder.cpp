// The graphics extension library's image reader over hostile bytes: DDS, BMP
// and TGA headers, sizes and offsets against the data, then the texture made
// from what was read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Graphics/GfxExtensions.h"
#include "platform/Window.h"

namespace {

plat::LResult Proc(plat::WindowHandle window, uint32_t message, plat::WParam w, plat::LParam l) {
  return plat::DefWindowProc(window, message, w, l);
}

plat::gfx::Device* TheDevice() {
  // In the functions only, so the directive stays within this source.
  using namespace plat::gfx;
  static Device* device = [] {
    plat::RegisterWindowClass("Fuzz", 0, &Proc, 0);
    plat::WindowHandle window = plat::CreateWindow(0, "Fuzz", "Fuzz", 0, 0, 0, 64, 64, nullptr);
    Adapter* adapter = CreateAdapter(kSdkVersion);
    PresentParameters parameters;
    Device* made = nullptr;
    adapter->CreateDevice(0, kDeviceHal, window, kCreateHardwareVertexProcessing, &parameters, &made);
    adapter->Release();
    made->SetCallLogEnabled(false);
    return made;
  }();
  return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  using namespace plat::gfx;
  // An exact-size heap copy, so any read past the end is caught.
  std::vector<uint8_t> data(input, input + size);
  Image image;
  if (DecodeImage(data.data(), data.size(), &image) == kOk) {
    if (image.levels.empty()) __builtin_trap();
    GenerateMipLevels(&image, 3);
    std::vector<SurfaceView> views;
    for (ImageLevel& level : image.levels) views.push_back(level.View(image.format));
    std::vector<uint8_t> encoded;
    Image again;
    if (EncodeDds(image.format, views, &encoded) && DecodeImage(encoded.data(), encoded.size(), &again) != kOk)
      __builtin_trap();
  }
  Texture* texture = nullptr;
  if (ext::CreateTextureFromFileInMemoryEx(TheDevice(), data.data(), static_cast<uint32_t>(data.size()), 0, 0, 0, 0,
                                           kFormatUnknown, kPoolManaged, 0, 0, 0, nullptr, nullptr, &texture) == kOk)
    texture->Release();
  return 0;
}
