#include "render/Module/RenderModule.h"

#include "base/System/EBaseLibrary.h"
#include "platform/CallLog.h"
#include "platform/FloatControl.h"
#include "platform/Graphics/GfxExtensions.h"
#include "render/D3D9/DXFormats.h"
#include "render/D3D9/PCDXDevice.h"
#include "render/Device/REDebugRenderer.h"
#include "render/Device/REShaderProgram.h"
#include "render/Frame/RERenderList.h"
#include "render/Frame/RERenderer.h"
#include "render/Geometry/REOrientedBox.h"
#include "render/Resources/REConsoleData.h"
#include "render/Models/REModelLinks.h"
#include "render/Models/RECollada.h"
#include "render/Models/REModelResource.h"
#include "render/Models/REModelFrameSet.h"
#include "render/Models/REPose.h"
#include "render/Resources/REFont.h"
#include "render/Resources/RELibrary.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REResourceLink.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/REShaderResource.h"
#include "render/Resources/RETextureResource.h"
#include "render/Surface/RECustomSurface.h"

namespace {

int32_t g_count = 0;
uint16_t g_savedControlWord = plat::kFloatDefaultControlWord;
int32_t g_deviceClassesCount = 0;

// Registered already counts as registered: the registry outlives the
// module's start-ups.
template <class T>
HRESULT EnsureRegistered() {
  uint32_t base = 0;
  if (GetBaseClassId(T::kClassId, &base) >= 0) return S_OK;
  return RegisterObjectClass<T>();
}

}  // namespace

HRESULT StartupRenderModule() {
  if (g_count++ != 0) return 0;
  const HRESULT result = StartupBaseLibrary();
  plat::CallLogAdd("StartupRenderModule");
  // The render engine computes in single precision.
  g_savedControlWord = static_cast<uint16_t>((plat::GetFloatControlWord() & ~plat::kFloatPrecisionMask) |
                                             plat::kFloatPrecision24 | plat::kFloatInfinityControl);
  plat::SetFloatControlWord(g_savedControlWord);
  // Registration results are not checked: a class registered before stays.
  RegisterResourceLinkClasses();
  // Render resources are read from packs only when their chain reaches
  // TEResource through the registry.
  RegisterObjectClass<TREResource>();
  RegisterObjectClass<TREResourceList>();
  RegisterObjectClass<TREResourceManager>();
  RegisterObjectClass<TREFont>();
  RegisterConsoleDataClasses();
  RegisterTextureResourceClasses();
  RegisterOrientedBoxClasses();
  RegisterMeshClasses();
  RegisterModelLinkClasses();
  RegisterLibraryClasses();
  RegisterObjectClass<TREColliderResource>();
  RegisterModelResourceClasses();
  RegisterColladaClasses();
  RegisterObjectClass<TREPoseList>();
  RegisterObjectClass<TREModelFrameSet>();
  RegisterObjectClass<TRECustomSurface>();
  RegisterObjectClass<TREDevice>();
  RegisterObjectClass<TREShaderBuffer>();
  RegisterObjectClass<TRERenderer>();
  RegisterObjectClass<TREDebugRenderer>();
  RegisterObjectClass<TREIndexList>();
  RegisterObjectClass<TREShaderCode>();
  RegisterObjectClass<TREShaderCodeList>();
  RegisterObjectClass<TREVertexShaderResource>();
  RegisterObjectClass<TREPixelShaderResource>();
  plat::gfx::SetSurfaceConvertHook(&ConvertSurfaceView);
  RegisterEngineShaderNames();
  RegisterRendererShaderNames();
  return result;
}

HRESULT ShutdownRenderModule() {
  if (g_count <= 0) return 0;
  if (--g_count != 0) return 0;
  plat::CallLogAdd("ShutdownRenderModule");
  plat::gfx::SetSurfaceConvertHook(nullptr);
  return ShutdownBaseLibrary();
}

int32_t GetRenderModuleCount() { return g_count; }

uint16_t GetSavedFloatControlWord() { return g_savedControlWord; }

HRESULT RegisterDirect3DDeviceClasses() {
  if (g_deviceClassesCount != 0) {
    ++g_deviceClassesCount;
    return 0;
  }
  HRESULT result = StartupRenderModule();
  if (result < 0) return result;
  plat::CallLogAdd("RegisterDirect3DDeviceClasses");
  result = EnsureRegistered<TDXDevice>();
  if (result >= 0) result = EnsureRegistered<TPCDXDevice>();
  if (result < 0) {
    ShutdownRenderModule();
    return result;
  }
  g_deviceClassesCount = 1;
  return result;
}

HRESULT ReleaseDirect3DDeviceClasses() {
  if (g_deviceClassesCount <= 0) return 0;
  if (--g_deviceClassesCount != 0) return 0;
  return ShutdownRenderModule();
}

int32_t GetDirect3DDeviceClassesCount() { return g_deviceClassesCount; }
