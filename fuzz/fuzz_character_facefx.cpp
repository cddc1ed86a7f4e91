// "FaceFX File" names through the path check (first byte 0), or actor data
// through CreateFaceFXActor into the kit's stand-in (first byte 1): an
// accepted name stays a relative name inside the FaceFX folder, and the
// data is freed whatever it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Storage/EStream.h"
#include "game/Characters/Core/Character.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    const std::string name(rest.c_str());  // as the property stores it: up to the first zero
    TEString path;
    if (TCharacterR::BuildFaceFXPath("C:\\Game\\", name.c_str(), &path)) {
      const std::string built = path.CStr();
      if (built.rfind("C:\\Game\\FaceFX\\", 0) != 0) std::abort();
      if (name.find(':') != std::string::npos || name[0] == '\\' || name[0] == '/') std::abort();
    }
    return 0;
  }
  TCharacterR resource;
  resource.faceFXFile = "Actor.fxa";
  TEMemoryStream stream;
  stream.Write(rest.data(), static_cast<int32_t>(rest.size()));
  stream.Seek(0, 0);
  resource.faceFXData.LoadFromStream(&stream);
  const int32_t loaded = resource.faceFXData.GetSize();
  const int32_t result = resource.CreateFaceFXActor();
  if (resource.faceFXData.GetSize() != 0) std::abort();
  if (loaded > 0 && (result != 0 || !resource.faceFXActor)) std::abort();
  resource.DestroyFaceFXActor();
  return 0;
}
