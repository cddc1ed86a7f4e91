// Script data from outside: the first byte chooses the road. 0: the bytes
// are an archived script data (name, block count, block), read by its field
// reader and then run; 1: the bytes are a block run as it stands; 2: the
// bytes are source lines, compiled and run. Every run is bounded by the
// manager's instruction budget and memory cap, and precompiled blocks
// (byte 27) must be refused before loading: a refused or failed run answers
// -1 and leaves the Lua stack as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <lua5.1/lua.h>

#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZResourceScript.h"

namespace {

TKZWorldScriptManager* Manager() {
  static TKZWorldScriptManager* manager = [] {
    RegisterResourceScriptClasses();
    auto* made = new TKZWorldScriptManager;
    made->Open();
    return made;
  }();
  return manager;
}

void Run(TKZScriptData& script) {
  TKZWorldScriptManager* manager = Manager();
  lua_State* state = manager->GetState();
  if (!state) abort();
  const int top = lua_gettop(state);
  const bool binary = script.HasScript() && script.GetChunk()[0] == 27;
  uint8_t flag = 7;
  const int32_t result = manager->ExecuteScript(nullptr, &script, &flag, nullptr, nullptr);
  if (result != 0 && result != -1) abort();
  if (binary && result != -1) abort();
  if (flag > 1) abort();
  if (lua_gettop(state) != top || manager->GetContext()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  TKZScriptData script;
  script.name = "fuzz";
  const uint8_t* body = data + 1;
  const size_t length = size - 1;
  switch (data[0] % 3) {
    case 0: {
      TEDataReadStream source(body, static_cast<int32_t>(length));
      TEReadStorageStream reader(&source);
      script.Serialize(&reader);
      if (script.GetChunkSize() < 0 || (script.GetChunkSize() > 0) != (script.GetChunk() != nullptr)) abort();
      break;
    }
    case 1:
      if (!script.SetChunk(body, static_cast<int32_t>(length))) return 0;
      break;
    default:
      script.SetSource(std::string(reinterpret_cast<const char*>(body), length).c_str());
      break;
  }
  Run(script);
  return 0;
}
