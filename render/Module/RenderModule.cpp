#include "render/Module/RenderModule.h"

#include "base/System/EBaseLibrary.h"
#include "platform/CallLog.h"
#include "render/Device/PCDXDevice.h"
#include "render/Device/REDebugRenderer.h"
#include "render/Device/REShaderProgram.h"
#include "render/Resources/REResourceLink.h"
#include "render/Resources/REShaderResource.h"

namespace {
int32_t g_count = 0;
}

HRESULT StartupRenderModule() {
  if (g_count++ != 0) return 0;
  StartupBaseLibrary();
  plat::CallLogAdd("StartupRenderModule");
  RegisterEngineShaderNames();
  return 0;
}

HRESULT ShutdownRenderModule() {
  if (g_count <= 0) return 0;
  if (--g_count != 0) return 0;
  plat::CallLogAdd("ShutdownRenderModule");
  ShutdownBaseLibrary();
  return 0;
}

int32_t GetRenderModuleCount() { return g_count; }

HRESULT RegisterRenderClasses() {
  HRESULT result = StartupRenderModule();
  if (result < 0) return result;
  plat::CallLogAdd("RegisterRenderClasses");
  // Registering twice answers E_FAIL and changes nothing: not an error here.
  RegisterObjectClass<TREResourceLink>();
  RegisterObjectClass<TREDevice>();
  RegisterObjectClass<TREDebugRenderer>();
  RegisterObjectClass<TREIndexList>();
  RegisterObjectClass<TREShaderCode>();
  RegisterObjectClass<TREShaderCodeList>();
  RegisterObjectClass<TREVertexShaderResource>();
  RegisterObjectClass<TREPixelShaderResource>();
  RegisterObjectClass<TPCDXDevice>();
  return 0;
}
