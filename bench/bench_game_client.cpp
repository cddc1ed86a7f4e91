// One frame's frustum hand-over of a game client whose camera did not move:
// the client makes a frustum update that the command collector of a network
// control thread drops by its change test, against copying the frustum
// record and comparing it inline.
#include <benchmark/benchmark.h>

#include <cstring>

#include "base/System/EBaseLibrary.h"
#include "game/App/Client/Client.h"
#include "game/App/Client/ClientScene.h"
#include "game/Commands/ClientCommands.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Network/KZNetPlayerTable.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "render/Scene/RECamera.h"

namespace {

void PlaceCamera(TRECamera* camera) {
  camera->SetNear(1.0f);
  camera->SetFar(500.0f);
  camera->SetAspect(16.0f / 9.0f);
  camera->SetPosition({10.0f, 5.0f, 10.0f});
  camera->SetDirection({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
}

void BM_ClientUnmovedCameraFrustum(benchmark::State& state) {
  StartupBaseLibrary();
  RegisterClientCommandClasses();
  IKZLocalPlayers* previous = GetLocalPlayers();
  {
    TKZNetworkControlThread thread;
    thread.SetUp(nullptr);
    SetLocalPlayers(&thread.GetPlayers());
    TScene scene;
    TERef cameraRef;
    TECreateObject<TRECamera>(cameraRef);
    PlaceCamera(cameraRef.As<TRECamera>());
    scene.camera = cameraRef;
    TClient client;
    client.SetScene(&scene);
    client.BindLocalPlayer(0);
    client.Activate();
    TKZCoreMessage started(kCoreStatusSimulationStarted);
    client.HandleCoreMessage(&started);
    client.UpdateFrustum();  // the first frame sends the full frustum
    client.UpdateFrustum();  // and the first update
    for (auto _ : state) {
      client.UpdateFrustum();
      benchmark::ClobberMemory();
    }
    client.UnbindLocalPlayer();
    client.SetScene(nullptr);
    SetLocalPlayers(previous);
  }
}
BENCHMARK(BM_ClientUnmovedCameraFrustum);

void BM_FrustumRecordCopyAndCompare(benchmark::State& state) {
  TERef cameraRef;
  TECreateObject<TRECamera>(cameraRef);
  TRECamera* camera = cameraRef.As<TRECamera>();
  PlaceCamera(camera);
  TREFrustumRecord last;
  for (auto _ : state) {
    TREFrustumRecord now;
    now.position = camera->GetPosition();
    now.forward = camera->GetDirection();
    now.up = camera->GetUp();
    now.right = camera->GetSide();
    now.fieldOfView = camera->GetFieldOfView();
    now.aspect = camera->GetAspect();
    now.nearDistance = camera->GetNear();
    now.farDistance = camera->GetFar();
    FrustumRecordRebuild(&now);
    benchmark::DoNotOptimize(std::memcmp(&now.position, &last.position, sizeof(TEVector3)) != 0 ||
                             std::memcmp(&now.forward, &last.forward, sizeof(TEVector3)) != 0);
    last = now;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrustumRecordCopyAndCompare);

}  // namespace
