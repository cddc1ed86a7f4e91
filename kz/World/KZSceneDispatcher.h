// The scene dispatcher: the entity through whose image the simulation's view
// messages reach the scene. The world creates it when it activates and posts
// every view message as a command addressed to it; its image hands each
// command to the scene's HandleMessage when the image manager delivers image
// commands on the main thread.
#pragma once
#include <cstdint>

#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZView.h"

class TKZSceneDispatcherE : public TKZEntity {
  TE_CLASS_INFO(TKZSceneDispatcherE, TKZEntity, 0x40000C7)

 public:
  // A TKZSceneDispatcherV.
  void CreateView(TERef& out) override;
  // Seen through a view (2): its view and image are made when it enters the
  // world, and the world may post to it before the image exists.
  uint32_t GetPresenceFlags() override { return kPresenceView; }
  // Queues its view for refresh, then runs again next tick.
  void Update(int64_t time, int64_t elapsed) override;
  // Registers itself as the world's scene dispatcher.
  void Activate(TKZWorld* world) override;
  // The world forgets it; members, active flag and alias as any entity.
  void Deactivate() override;
};

class TKZSceneDispatcherV : public TKZView {
  TE_CLASS_INFO(TKZSceneDispatcherV, TKZView, 0x40000C9)

 public:
  // A TKZSceneDispatcherI.
  void CreateImage(TERef& out) override;
};

class TKZSceneDispatcherI : public TKZImage {
  TE_CLASS_INFO(TKZSceneDispatcherI, TKZImage, 0x40000C8)

 public:
  // To the scene of its manager; nothing without one.
  void HandleCommand(int32_t command, const void* data, int32_t length) override;
};

void RegisterSceneDispatcherClasses();
