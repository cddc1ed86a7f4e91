#include "ui/WidgetManager.h"

#include "platform/CallLog.h"
#include "render/Device/REDevice.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REResourceManager.h"
#include "ui/ResourceManager.h"
#include "ui/Widgets/LightingSet.h"

namespace {
int32_t g_count = 0;
}

TintManager::TintManager() {
  plat::CallLogAdd("CreateWidgetManager");
  manager_ = this;
  visible_ = 1;
  attached_ = 1;
  resourcesResolved_ = 1;
  batcher_.Adopt(new TintResourceManager);
  SetResourceManager(batcher_.As<TintResourceManager>());
}

TintManager::~TintManager() {
  // The children go first: each leaves the links while the manager is whole.
  for (int32_t i = children_.GetCount() - 1; i >= 0; --i)
    if (TintComponent* child = children_.At(i)) child->DetachAll();
  children_.SetCount(0);
  componentLinks_.Clear();
  manager_ = nullptr;
}

TintResourceManager* TintManager::GetBatcher() const { return batcher_.As<TintResourceManager>(); }

void TintManager::RemoveComponentLink(TintComponent* component) { componentLinks_.Remove(component); }

void TintManager::Update(int64_t now, int64_t elapsed) {
  lastElapsed_ = elapsed;
  ++updateCount_;
  UpdateLayout();
  TintComponent::Update(&now, elapsed);
}

void TintManager::SetScreenSize(int32_t width, int32_t height) {
  screenWidth_ = width > 0 && height > 0 ? width : 0;
  screenHeight_ = width > 0 && height > 0 ? height : 0;
  if (screenHeight_ > 0) canvasWidth_ = static_cast<int32_t>(static_cast<int64_t>(screenWidth_) * kCanvasHeight / screenHeight_);
  canvasHeight_ = kCanvasHeight;
}

bool TintManager::ScreenToCanvas(int32_t x, int32_t y, int32_t* cx, int32_t* cy) const {
  if (screenWidth_ <= 0 || screenHeight_ <= 0) return false;
  *cx = static_cast<int32_t>(static_cast<int64_t>(x) * canvasWidth_ / screenWidth_);
  *cy = static_cast<int32_t>(static_cast<int64_t>(y) * canvasHeight_ / screenHeight_);
  return true;
}

bool TintManager::KeyDown(int32_t key, int32_t modifiers) {
  TintComponent* claim = nullptr;
  OnKeyDown(&claim, &key, modifiers);
  return claim != nullptr;
}

bool TintManager::KeyUp(int32_t key, int32_t modifiers) {
  TintComponent* claim = nullptr;
  OnKeyUp(&claim, &key, modifiers);
  return claim != nullptr;
}

bool TintManager::MouseEvent(int32_t code, int32_t kind, int32_t x, int32_t y) {
  int32_t cx = 0, cy = 0;
  if (!ScreenToCanvas(x, y, &cx, &cy)) return false;
  const int32_t button = code - 270;
  TintComponent* claim = nullptr;
  if (kind == 1) OnPointerDown(&claim, button, 0, cx, cy);
  else if (kind == 2) OnPointerUp(&claim, button, 0, cx, cy);
  else OnPointerMove(&claim, 0, cx, cy);
  return claim != nullptr;
}

void TintManager::StopAll() {}

void TintManager::SetRenderContext(TREDevice* device, TREResourceManager* owner) {
  device_ = device;
  owner_ = owner;
  if (device) SetScreenSize(device->viewport.right - device->viewport.left,
                            device->viewport.bottom - device->viewport.top);
}

void TintManager::Bind(TEObjectList* roots, TEObject* source) {
  if (!roots) return;
  for (int32_t i = 0; i < roots->GetCount(); ++i) {
    TEObject* item = roots->GetItem(i);
    if (item && item->IsKindOf(TintComponent::kClassId))
      static_cast<TintComponent*>(item)->SetParent(source, this, this);
  }
}

HRESULT TintManager::CreateDeviceObjects() {
  TintResourceManager* batcher = GetBatcher();
  if (!device_ || !batcher) return 0;
  batcher->SetDevice(device_);
  const HRESULT result = batcher->CreateDeviceObjects();
  if (owner_) batcher->Initialize(owner_);
  return result;
}

void TintManager::ReleaseDeviceObjects() {
  TintComponent::ReleaseDeviceObjects();
  if (TintResourceManager* batcher = GetBatcher()) batcher->ReleaseDeviceObjects();
}

void TintManager::Draw(uint8_t pass, bool clearUsageMarks) {
  TintResourceManager* batcher = GetBatcher();
  if (!batcher || !batcher->GetDevice()) return;
  TintRenderContext context;
  context.device = batcher->GetDevice();
  context.pass = pass;
  RenderTree(context);
  batcher->Flush(clearUsageMarks);
}

void TintManager::RenderMainLayer(TKZRenderer*) {
  if (TintResourceManager* batcher = GetBatcher(); batcher && batcher->GetDevice()) batcher->Flush(false);
  Draw(0, false);
}

void TintManager::RenderTopLayer(TKZRenderer*) { Draw(1, true); }

void TintManager::SetPlayerDevice(int32_t, TEObject*) {}

HRESULT RegisterWidgetClasses() {
  if (g_count != 0) {
    ++g_count;
    return 0;
  }
  HRESULT result = InitRenderEngineModule();
  if (result < 0) return result;
  RegisterObjectClass<TintComponent>();
  RegisterObjectClass<TintManager>();
  RegisterObjectClass<TintComponentList>();
  RegisterObjectClass<TintComponentLinkList>();
  RegisterLightingSetClass();
  plat::CallLogAdd("RegisterWidgetClasses");
  g_count = 1;
  return 0;
}

HRESULT ShutdownWidgetClasses() {
  if (g_count <= 0) return 0;
  if (--g_count != 0) return 0;
  return ShutdownRenderEngineModule();
}

int32_t GetWidgetClassesCount() { return g_count; }
