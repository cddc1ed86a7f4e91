// The window tests' set-up over a bound local client: the widget classes,
// the interface manager at 1920 x 1080, the local players the test records
// with, and a client bound to player 0; the trees the test makes with Make
// are bound by BindRoots. StopClient undoes it all (after the test's own
// windows went).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "base/Object/EObjectList.h"
#include "game/Menus/Core/tests/MakeWidget.h"
#include "kz/Core/KZClient.h"
#include "ui/WidgetManager.h"

namespace menustest {

class ClientWindowTest : public ::testing::Test {
 protected:
  void StartClient(IKZLocalPlayers* players) {
    ASSERT_GE(RegisterWidgetClasses(), 0);
    manager.AddRef();
    manager.SetScreenSize(1920, 1080);
    manager.Activate();
    SetLocalPlayers(players);
    client.Adopt(new TKZClient);
    Client()->BindLocalPlayer(0);
    Client()->Activate();
  }
  void BindRoots() {
    TEObjectList all;
    for (TERef& ref : roots) all.Add(ref.Get());
    manager.Bind(&all, nullptr);
  }
  void StopClient() {
    client.ReleaseRef();
    SetLocalPlayers(nullptr);
    for (TERef& ref : roots) ref.As<TintComponent>()->DetachAll();
    roots.clear();
    ShutdownWidgetClasses();
  }
  TKZClient* Client() { return client.As<TKZClient>(); }
  template <class T>
  T* Make(const char* name, TintComponent* parent = nullptr) {
    return MakeWidget<T>(name, parent, &roots, 200, 100);
  }

  TintManager manager;
  std::vector<TERef> roots;
  TERef client;
};

}  // namespace menustest
