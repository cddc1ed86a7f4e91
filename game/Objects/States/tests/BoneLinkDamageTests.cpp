/*
 * Checks an object that rides a character's bone and a cocoon that follows its character, with no
 * real character model: service hooks answer from a small host class instead. The fixture puts two
 * hosts at the same spot and ticks the world, and a host's tick passes on to the entity in its
 * member list. An attachment touches the member list, the footprint and the host reference, so the
 * tests read these together. The hooks are shared state, replaced for the fixture's lifetime and
 * then put back. The last test needs just a scene and an image.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/Math/EMatrix.h"
#include "base/Resource/EResourceManager.h"
#include "game/Objects/ObjectServices.h"
#include "game/Objects/States/BoneLinkDamage.h"
#include "game/Objects/States/WebCocoon.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "kz/World/KZScene.h"
#include "render/Models/REModelResource.h"
#include "testsupport/MakeObject.h"

namespace {

// A host with a member list and a pose of `bones` bones, bone i lying i
// metres above the host; "hand" is bone 2, "tail" bone 5. It ticks (and so
// ticks its members) every tick, as characters do.
class PosedHost : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceScheduled; }
  int64_t GetUpdateInterval() override { return 1; }
  TKZEntityMemberList* GetMemberList() override { return &members; }
  TKZEntityMemberList members{this};
  // Read at the moment a pose is asked for. The tests change it during a ride, so that an index
  // found earlier can fall outside.
  int32_t bones = 4;
  bool fading = false;
  float scaleNow = 1.0f;
  float GetScale() override { return scaleNow; }
};

// Gives null for a null entity or one of another class, so the hooks below can be asked about any
// entity.
PosedHost* AsPosedHost(TKZEntity* entity) { return dynamic_cast<PosedHost*>(entity); }

// Overrides four hooks in a copy of the current table and restores the saved table on destruction.
// The remaining hooks keep working as before.
class BoneServicesScope {
 public:
  BoneServicesScope() : saved_(GetObjectServices()) {
    TObjectServices services = saved_;
    // The name lookup ignores the bone count: "tail" gives 5 even while the host has 4 bones. -2
    // stands for a host without frames, -1 for an unknown name.
    services.findBone = [](TKZEntity* character, const char* name) -> int32_t {
      if (!AsPosedHost(character)) return -2;
      if (std::strcmp(name, "hand") == 0) return 2;
      if (std::strcmp(name, "tail") == 0) return 5;
      return -1;
    };
    services.bonePose = [](TKZEntity* character, int32_t index, TEMatrix4x4* out) -> int32_t {
      PosedHost* host = AsPosedHost(character);
      if (!host || index < 0 || index >= host->bones) return -1;
      // Relative to the host: bone 2 gives (0, 2, 0), which a host at (10, 0, 10) turns into (10,
      // 2, 10).
      MatrixFromTranslation(out, {0.0f, static_cast<float>(index), 0.0f});
      return 0;
    };
    services.corpseFading = [](TKZEntity* character) { return AsPosedHost(character) && AsPosedHost(character)->fading; };
    services.cocoonScale = [](TKZEntity* character, float* out) {
      // False leaves the output unwritten, so the caller has to keep the scale it had.
      if (!AsPosedHost(character) || AsPosedHost(character)->fading) return false;
      *out = 2.0f;
      return true;
    };
    SetObjectServices(services);
  }
  ~BoneServicesScope() { SetObjectServices(saved_); }

 private:
  TObjectServices saved_;
};

class RiderWorld : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterObjectClasses();
    model = testsupport::Make<TREModelResource>();
    ASSERT_EQ(resources.RegisterResource(model.As<TEResource>(), "SPIKE", 2), S_OK);
    linkHeld.Adopt(new TBoneLinkDamageOR);
    link = linkHeld.As<TBoneLinkDamageOR>();
    link->modelLink.SetTargetByName("SPIKE");
    ASSERT_EQ(resources.RegisterResource(link, "BONE-SPIKE", 1), S_OK);
    // Resolving comes after SPIKE is registered, because the link knows its model by name alone.
    ASSERT_GE(link->ResolveLinks(), 0);
    cocoonHeld.Adopt(new TWebCocoonOR);
    ASSERT_EQ(resources.RegisterResource(cocoonHeld.As<TEResource>(), "COCOON", 3), S_OK);
    for (TERef* host : {&first, &second}) {
      host->Adopt(new PosedHost);
      TKZTransform at;
      // The identity rotation, so that a bone's offset adds straight to the host's position.
      at.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
      at.position = {10.0f, 0.0f, 10.0f};
      host->As<PosedHost>()->SetWorldTransform(at, true);
      ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(host->As<PosedHost>()), 0);
    }
  }
  void TearDown() override {
    ObjectWorldFixture::TearDown();
    // Hosts that are already inactive are skipped, so none is removed twice.
    for (TERef* host : {&first, &second})
      if (host->As<PosedHost>()->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(host->As<PosedHost>());
    link->ReleaseLinks();
  }
  PosedHost* Host(TERef& ref) { return ref.As<PosedHost>(); }
  void Tick() {
    now += 100000;
    world.SimulateTick(now);
  }

  // Declared before the references. Members die in reverse order, so the hooks are still in place
  // while the references let go.
  BoneServicesScope services;
  TEResourceManager resources;
  TERef model, linkHeld, cocoonHeld, object, first, second;
  TBoneLinkDamageOR* link = nullptr;
  int64_t now = 0;
};

TEST_F(RiderWorld, AnAttachedObjectRidesTheBoneAndASecondHostTakesItFromTheFirst) {
  auto* spike = AddBound<TBoneLinkDamageOE>(object, link, 4.0f, 4.0f);
  EXPECT_EQ(spike->AttachToBone(Host(first), "hand"), 0);
  EXPECT_EQ(spike->boneIndex, 2);
  EXPECT_FALSE(spike->footprint.IsEnabled()) << "off the ground grid while it rides";
  EXPECT_EQ(Host(first)->members.members.IndexOf(spike), 0);
  Tick();
  const TEVector3 at = spike->GetWorldTransform().position;
  EXPECT_FLOAT_EQ(at.x, 10.0f);
  EXPECT_FLOAT_EQ(at.y, 2.0f);
  EXPECT_FLOAT_EQ(at.z, 10.0f);
  TKZTransform moved;
  moved.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  // The new height tells following from a one-time placement: 1 plus the bone's 2 gives 3.
  moved.position = {20.0f, 1.0f, 30.0f};
  Host(first)->SetWorldTransform(moved, true);
  Tick();
  EXPECT_FLOAT_EQ(spike->GetWorldTransform().position.x, 20.0f);
  EXPECT_FLOAT_EQ(spike->GetWorldTransform().position.y, 3.0f) << "followed every tick";
  // Another character's bone: it leaves the first.
  EXPECT_EQ(spike->AttachToBone(Host(second), "hand"), 0);
  // Both lists are read: an object left in the first one would be ticked by two hosts.
  EXPECT_LT(Host(first)->members.members.IndexOf(spike), 0);
  EXPECT_EQ(Host(second)->members.members.IndexOf(spike), 0);
  EXPECT_EQ(spike->host.Get(), Host(second));
}

// A failed attachment does not fall back to the previous host; the object ends up free, with its
// footprint back on.
TEST_F(RiderWorld, AnUnknownBoneAnswersMinusOneAndLeavesItDetached) {
  auto* spike = AddBound<TBoneLinkDamageOE>(object, link, 4.0f, 4.0f);
  ASSERT_EQ(spike->AttachToBone(Host(first), "hand"), 0);
  EXPECT_EQ(spike->AttachToBone(Host(second), "wing"), -1);
  EXPECT_FALSE(spike->IsAttached());
  EXPECT_EQ(spike->boneIndex, -1);
  EXPECT_LT(Host(first)->members.members.IndexOf(spike), 0) << "the old attachment went first";
  EXPECT_TRUE(spike->footprint.IsEnabled());
  // The lookup answers -2 for this entity, yet the caller sees the same -1 as for an unknown bone.
  TLocalEntity noFrames;
  EXPECT_EQ(spike->AttachToBone(&noFrames, "hand"), -1) << "a host without a frame set";
  EXPECT_EQ(spike->boneIndex, -1);
}

// The index was found in the host's model at the attachment; a host whose
// model changed to one with fewer bones lets the object go instead of
// reading past its pose.
TEST_F(RiderWorld, ABoneIndexBeyondTheHostsCurrentBonesDetaches) {
  auto* spike = AddBound<TBoneLinkDamageOE>(object, link, 4.0f, 4.0f);
  Host(first)->bones = 8;
  ASSERT_EQ(spike->AttachToBone(Host(first), "tail"), 0);
  Tick();
  ASSERT_TRUE(spike->IsAttached());
  EXPECT_FLOAT_EQ(spike->GetWorldTransform().position.y, 5.0f);
  // The stored index 5 is no longer below 3, so the pose hook answers -1 on the next tick and the
  // object lets go.
  Host(first)->bones = 3;
  Tick();
  EXPECT_FALSE(spike->IsAttached());
  EXPECT_LT(Host(first)->members.members.IndexOf(spike), 0);
  EXPECT_TRUE(spike->footprint.IsEnabled());
}

TEST_F(RiderWorld, TheHostsCorpseFadeAndDeactivationDetach) {
  auto* spike = AddBound<TBoneLinkDamageOE>(object, link, 4.0f, 4.0f);
  ASSERT_EQ(spike->AttachToBone(Host(first), "hand"), 0);
  Host(first)->fading = true;
  Tick();
  EXPECT_FALSE(spike->IsAttached());
  ASSERT_EQ(spike->AttachToBone(Host(second), "hand"), 0);
  // No tick follows the removal, so the deactivation itself has to end the attachment.
  world.GetEntityManager().GetRoot().RemoveEntity(spike);
  EXPECT_FALSE(spike->IsAttached());
  EXPECT_EQ(spike->host.Get(), nullptr) << "the host reference went";
}

TEST_F(RiderWorld, ACocoonFollowsItsCharacterAndKeepsItsScaleOutsideTheBehaviour) {
  auto* cocoon = AddBound<TWebCocoonOE>(object, cocoonHeld.As<TWebCocoonOR>(), 4.0f, 4.0f);
  PosedHost* victim = Host(first);
  victim->scaleNow = 1.5f;
  cocoon->SetVictim(victim, 2.0f);
  // 1.5 from the character times the modifier 2 gives 3, already set by SetVictim without a tick.
  EXPECT_FLOAT_EQ(cocoon->GetScale(), 3.0f);
  EXPECT_FLOAT_EQ(cocoon->GetWorldTransform().position.x, 10.0f);
  EXPECT_EQ(victim->members.members.IndexOf(cocoon), 0);
  // Out of the behaviour: the last scale stays, the transform follows.
  victim->fading = true;
  // Changed along with the fade: a cocoon still reading its character would show 2 x 4 = 8, not 3.
  victim->scaleNow = 4.0f;
  TKZTransform moved;
  moved.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  moved.position = {14.0f, 0.0f, 12.0f};
  victim->SetWorldTransform(moved, true);
  cocoon->Update(now, 0);
  EXPECT_FLOAT_EQ(cocoon->GetScale(), 3.0f);
  EXPECT_FLOAT_EQ(cocoon->GetWorldTransform().position.x, 14.0f);
  // Back in it: its modifier times the character's scale.
  victim->fading = false;
  cocoon->Update(now, 0);
  EXPECT_FLOAT_EQ(cocoon->GetScale(), 8.0f);
}

TEST_F(RiderWorld, ADeactivatedCocoonLetsItsCharacterGoAndSetVictimBindsItAgain) {
  auto* cocoon = AddBound<TWebCocoonOE>(object, cocoonHeld.As<TWebCocoonOR>(), 4.0f, 4.0f);
  PosedHost* victim = Host(first);
  cocoon->SetVictim(victim, 1.0f);
  // Counted after the binding, so the drop by one below is the cocoon's own reference.
  const int32_t held = victim->GetRefCount();
  world.GetEntityManager().GetRoot().RemoveEntity(cocoon);
  EXPECT_EQ(cocoon->victim.Get(), nullptr);
  EXPECT_EQ(victim->GetRefCount(), held - 1);
  EXPECT_LT(victim->members.members.IndexOf(cocoon), 0);
  cocoon->SetVictim(victim, 1.0f);
  EXPECT_EQ(cocoon->victim.Get(), victim);
  EXPECT_EQ(victim->members.members.IndexOf(cocoon), 0);
  // The cocoon has already left the world, so no later deactivation would undo this second
  // binding.
  cocoon->SetVictim(nullptr, 1.0f);
}

TEST(CocoonImage, EnteringASceneTheImageIsUpdatedEveryFrameOnce) {
  TKZScene scene;
  ASSERT_TRUE(scene.GetImageManager().InitOctree({-64.0f, -64.0f, -64.0f}, {64.0f, 64.0f, 64.0f}));
  ASSERT_EQ(scene.GetImageManager().Activate(&scene), 0);
  TWebCocoonOI image;
  image.AttachToManager(&scene.GetImageManager());
  image.EnterScene(&scene);
  // Entering twice is deliberate: the update set must still hold the image once.
  image.EnterScene(&scene);
  EXPECT_TRUE(scene.GetImageManager().IsInUpdateSet(&image));
  EXPECT_EQ(scene.GetImageManager().GetUpdateSetSize(), 1);
  // Undone in the reverse order of the setup: scene, then manager, then the manager's own
  // shutdown.
  image.LeaveScene();
  image.DetachFromManager(&scene.GetImageManager());
  EXPECT_FALSE(scene.GetImageManager().IsInUpdateSet(&image));
  scene.GetImageManager().Deactivate();
}

}  // namespace
