#include "ui/WidgetManager.h"

#include "platform/CallLog.h"
#include "render/Module/RenderModule.h"

namespace {
int32_t g_count = 0;
}

TintManager::TintManager() { plat::CallLogAdd("CreateWidgetManager"); }
TintManager::~TintManager() = default;

void TintManager::Update(int64_t, int64_t elapsed) {
  lastElapsed_ = elapsed;
  ++updateCount_;
}

bool TintManager::KeyDown(int32_t, int32_t) { return false; }
bool TintManager::KeyUp(int32_t, int32_t) { return false; }
bool TintManager::MouseEvent(int32_t, int32_t, int32_t, int32_t) { return false; }
void TintManager::StopAll() {}
HRESULT TintManager::CreateDeviceObjects() { return 0; }
void TintManager::ReleaseDeviceObjects() {}
void TintManager::RenderMainLayer(TKZRenderer*) {}
void TintManager::RenderTopLayer(TKZRenderer*) {}
void TintManager::SetPlayerDevice(int32_t, TEObject*) {}

HRESULT RegisterWidgetClasses() {
  if (g_count != 0) {
    ++g_count;
    return 0;
  }
  HRESULT result = InitRenderEngineModule();
  if (result < 0) return result;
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
