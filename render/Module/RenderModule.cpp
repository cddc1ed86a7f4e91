/*
 * Starts and stops the render module by count and registers the image readers, classes and shader
 * names it provides. Only the start from 0 to 1 does the work, and only the shut-down from 1 to 0
 * takes back the readers, the conversion hook and the base library. A second count, for the
 * Direct3D device classes, sits on top and holds a single module start however high it goes. Both
 * counts are plain integers without a lock, so callers must not let these calls overlap.
 */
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
#include "render/Resources/REImage.h"
#include "render/Resources/REImageReader.h"
#include "render/Resources/RETextureAtlas.h"
#include "render/Effects/REEffects.h"
#include "render/Materials/RECurve.h"
#include "render/Materials/REMaterial.h"
#include "render/Materials/RERenderProfile.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REModelComponent.h"
#include "render/Models/REColliderResource.h"
#include "render/Scene/RECamera.h"
#include "render/Resources/RELibrary.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REResourceLink.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/REShaderResource.h"
#include "render/Resources/RETextureResource.h"
#include "render/Surface/RECustomSurface.h"

namespace {

// Module starts not yet matched by a shut-down. At 0 the next start does the full work.
int32_t g_count = 0;
// Shut-down leaves this as it is; the next full start works it out again from the calling thread's
// word.
uint16_t g_savedControlWord = plat::kFloatDefaultControlWord;
// While this is above 0 it accounts for exactly one of the starts in g_count.
int32_t g_deviceClassesCount = 0;
TRETrailShaderIds g_trailShaders;

// Registered already counts as registered: the registry outlives the
// module's start-ups.
template <class T>
HRESULT EnsureRegistered() {
  uint32_t base = 0;
  // Only the result matters here; the base id is fetched because the lookup asks for a place to
  // put it. For an unknown class the registration's own result is returned, so a failure reaches
  // the caller.
  if (GetBaseClassId(T::kClassId, &base) >= 0) return S_OK;
  return RegisterObjectClass<T>();
}

// The render engine's class table, in its order.
void RegisterRenderClassTable() {
  RegisterObjectClass<TRECamera>();
  RegisterObjectClass<TREResource>();
  RegisterObjectClass<TREResourceList>();
  RegisterObjectClass<TREResourceLink>();
  RegisterObjectClass<TRELibrary>();
  RegisterObjectClass<TREResourceManager>();
  RegisterObjectClass<TREResourceContainer>();
  RegisterObjectClass<TREClipboardModelResource>();
  RegisterObjectClass<TREClipboardModelResourceList>();
  RegisterObjectClass<TREMeshX360Data>();
  RegisterObjectClass<TREX360IndexData>();
  RegisterObjectClass<TREMeshResource>();
  RegisterObjectClass<TREAnimation>();
  RegisterObjectClass<TREAnimationResource>();
  RegisterObjectClass<TREX360Data>();
  RegisterObjectClass<TREPS3VRAMResource>();
  RegisterObjectClass<TREPS3TextureResource>();
  RegisterObjectClass<TREPS3MeshResource>();
  RegisterObjectClass<TREPS3VertexBufferResource>();
  RegisterObjectClass<TREPS3IndexBufferResource>();
  RegisterObjectClass<TRECubeTextureResource>();
  RegisterObjectClass<TREPlatformTextureQualityLevel>();
  RegisterObjectClass<TRETextureResource>();
  RegisterObjectClass<TRECustomSurface>();
  RegisterObjectClass<TREModelResource>();
  RegisterObjectClass<TREModelComponent>();
  RegisterObjectClass<TREModelLink>();
  RegisterObjectClass<TRETextureLink>();
  RegisterObjectClass<TREAnimationLink>();
  RegisterObjectClass<TREImage>();
  RegisterObjectClass<TREImageLink>();
  RegisterObjectClass<TREPicture16>();
  RegisterObjectClass<TRESprite16>();
  RegisterObjectClass<TREAlphaMask>();
  RegisterObjectClass<TREPicture32>();
  RegisterObjectClass<TRETextureAtlas>();
  RegisterObjectClass<TRETextureAtlasRow>();
  RegisterObjectClass<TRETextureAtlasColumn>();
  RegisterObjectClass<TRETextureAtlasColumnList>();
  RegisterObjectClass<TRECurveControlPoint>();
  RegisterObjectClass<TRECurveControlPointList>();
  RegisterObjectClass<TRELinearCurve>();
  RegisterObjectClass<TRECurveGraph>();
  RegisterObjectClass<TREFont>();
  RegisterObjectClass<TREDevice>();
  RegisterObjectClass<TREModelMatrixMap>();
  RegisterObjectClass<TREShaderResource>();
  RegisterObjectClass<TREVertexShaderResource>();
  RegisterObjectClass<TREPixelShaderResource>();
  RegisterObjectClass<TREIncludeShaderResource>();
  RegisterObjectClass<TREShaderCode>();
  RegisterObjectClass<TREShaderCodeList>();
  RegisterObjectClass<TREColliderResource>();
  RegisterObjectClass<TREColliderResourceLink>();
  // The curve classes and the colour-correction descriptor join here with
  // the post-process colour curves.
  RegisterColladaClasses();
  RegisterObjectClass<TREDebugRenderer>();
  RegisterObjectClass<TRERenderProfile>();
  RegisterObjectClass<TRERenderProfileList>();
}

// Classes beyond the table that packs and archives name (lists, frame sets,
// the renderer's records); registered after it.
void RegisterFurtherRenderClasses() {
  RegisterResourceLinkClasses();
  // The eight classes behind this call are already in the table, so it only repeats their
  // registration. The table's order stands.
  RegisterConsoleDataClasses();
  RegisterTextureResourceClasses();
  RegisterOrientedBoxClasses();
  RegisterMeshClasses();
  RegisterModelLinkClasses();
  RegisterLibraryClasses();
  RegisterModelResourceClasses();
  RegisterObjectClass<TREPoseList>();
  RegisterObjectClass<TREModelFrameSet>();
  RegisterObjectClass<TREShaderBuffer>();
  RegisterObjectClass<TRERenderer>();
  RegisterObjectClass<TREIndexList>();
  RegisterObjectClass<TREFontLink>();
}

// Shut-down removes them in this order.
constexpr TECreatorFn kReaders[] = {&TECreateObject<TBMPReader>, &TECreateObject<TDDSReader>,
                                    &TECreateObject<TTGAReader>, &TECreateObject<TTIFFReader>};

}  // namespace

HRESULT InitRenderEngineModule() {
  // A repeated start returns before the control word is touched, so a second start made on another
  // thread does not set that thread's word.
  if (g_count != 0) {
    ++g_count;
    return 0;
  }
  const HRESULT result = StartupBaseLibrary();
  plat::CallLogAdd("InitRenderEngineModule");
  // The render engine computes in single precision.
  g_savedControlWord = static_cast<uint16_t>((plat::GetFloatControlWord() & ~plat::kFloatPrecisionMask) |
                                             plat::kFloatPrecision24 | plat::kFloatInfinityControl);
  // The word is the thread's own with the precision field replaced and the infinity bit set; its
  // other bits, such as the exception masks, pass through. The field is cleared first because
  // or-ing alone cannot remove old precision bits.
  plat::SetFloatControlWord(g_savedControlWord);
  // Registration results are not checked: what was registered before stays.
  for (TECreatorFn reader : kReaders) RegisterImageReader(reader);
  RegisterRenderClassTable();
  // Has to run before the trail shader calls below, which count on finding their names present.
  RegisterRendererShaderNames();
  RegisterEngineShaderNames();
  RegisterMaterialClasses();
  // The renderer's names registered these already; the ids are looked up.
  g_trailShaders.lightningPixel = RegisterPixelShaderName("Lightning");
  g_trailShaders.lightningVertex = RegisterVertexShaderName("LightningT");
  g_trailShaders.swordTrailPixel = RegisterPixelShaderName("SwordTrail");
  g_trailShaders.swordTrailVertex = RegisterVertexShaderName("SwordTrailT");
  RegisterFurtherRenderClasses();
  // Lent until the last shut-down puts null back.
  plat::gfx::SetSurfaceConvertHook(&ConvertSurfaceView);
  // Set only after all the work, and to 1 directly, because this point is reached only from a
  // count of 0.
  g_count = 1;
  return result;
}

HRESULT ShutdownRenderEngineModule() {
  // A surplus shut-down is ignored. The count therefore does not fall below 0, where the next
  // start would take the counting path and skip its work.
  if (g_count <= 0) return 0;
  // From 2 this leaves 1 and returns with readers, hook and base library still in place.
  if (--g_count != 0) return 0;
  plat::CallLogAdd("ShutdownRenderEngineModule");
  // The indexes give the order BMP, DDS, TIFF, TGA, so the last two leave in the reverse of their
  // registration.
  for (TECreatorFn reader : {kReaders[0], kReaders[1], kReaders[3], kReaders[2]}) UnregisterImageReader(reader);
  plat::gfx::SetSurfaceConvertHook(nullptr);
  // Comes last, mirroring the start, which brings the base library up before anything else.
  return ShutdownBaseLibrary();
}

int32_t GetRenderEngineModuleCount() { return g_count; }

uint16_t GetSavedFloatControlWord() { return g_savedControlWord; }

// The reference is to the module's own record, so one taken before start-up shows the ids once
// they are set, while a copy would keep its -1 values.
const TRETrailShaderIds& GetTrailShaderIds() { return g_trailShaders; }

// Holds one module start for all its callers: three calls bring its own count to 3 but raise the
// module's count by 1.
HRESULT RegisterDirect3DDeviceClasses() {
  if (g_deviceClassesCount != 0) {
    ++g_deviceClassesCount;
    return 0;
  }
  HRESULT result = InitRenderEngineModule();
  if (result < 0) return result;
  plat::CallLogAdd("RegisterDirect3DDeviceClasses");
  // After a full release and a new start both classes are still in the registry, so a plain
  // registration would meet them again. The second class is tried only when the first one
  // succeeded.
  result = EnsureRegistered<TDXDevice>();
  if (result >= 0) result = EnsureRegistered<TPCDXDevice>();
  if (result < 0) {
    // Gives back the start taken above. The count is still 0 here, so no later release would do
    // it.
    ShutdownRenderEngineModule();
    return result;
  }
  g_deviceClassesCount = 1;
  return result;
}

HRESULT ReleaseDirect3DDeviceClasses() {
  if (g_deviceClassesCount <= 0) return 0;
  if (--g_deviceClassesCount != 0) return 0;
  // Returns the one start held for the device classes. If others hold the module too, say at a
  // count of 2, it drops to 1 and the module keeps running.
  return ShutdownRenderEngineModule();
}

int32_t GetDirect3DDeviceClassesCount() { return g_deviceClassesCount; }
