// The fragments and particle explosion components as their trigger runs
// them: a list collapses once and never in a multiplayer game; the
// explosion goes out at the entity's pose and scale with the resource's
// info.
#include <gtest/gtest.h>

#include <vector>

#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "game/Physics/DebrisComponents.h"
#include "game/Physics/tests/ParticleWorld.h"
#include "kz/Network/KZNetworkThread.h"

namespace debriscomponenttests {

using DebrisComponents = physicstest::ParticleWorld;

TEST_F(DebrisComponents, AFragmentListCollapsesOnceAndNeverInAMultiplayerGame) {
  TFragmentListInfo info;
  info.linkBreakTime = 1.0f;
  struct Case {
    bool multiplayer;
    bool collapsed;
    int64_t timerAfter;
  };
  for (const Case& c : {Case{false, true, 900000}, Case{true, false, 0}}) {
    SetNetworkGameFlags(c.multiplayer, false);
    TPhysicsFragmentsComponentE component;
    component.fragments.Bind(&info, &world);
    component.Execute();
    component.fragments.Tick(100000);
    component.Execute();  // a second trigger starts nothing again
    EXPECT_EQ(component.fragments.IsCollapsed(), c.collapsed) << c.multiplayer;
    EXPECT_EQ(component.fragments.GetLinkBreakTimer(), c.timerAfter) << c.multiplayer;
    component.fragments.Unbind();
  }
  SetNetworkGameFlags(false, false);
  EXPECT_EQ(TPhysicsFragmentsComponentR().triggerType, kTriggerOnTrigger);
}

struct Posted {
  TPhysicsParticleExplosionInfo* info;
  PhysicsPose pose;
  float scale;
};
std::vector<Posted> g_posted;

// A placed entity drawn at two and a half times its size.
class ScaledEntity : public TLocalEntity {
 public:
  float GetScale() override { return 2.5f; }
};

TEST_F(DebrisComponents, AnExplosionGoesOutAtTheEntitysPoseAndScaleOnlyWithItsOwnResource) {
  g_posted.clear();
  TParticleExplosionComponentE::SetPost(
      [](TKZWorld*, TREModelResource*, const PhysicsPose& pose, TPhysicsParticleExplosionInfo* info, float scale) {
        g_posted.push_back({info, pose, scale});
        return 0;
      });
  TParticleExplosionComponentR r;
  EXPECT_EQ(r.triggerType, kTriggerOnTrigger);
  TERef urn = Adopted(new ScaledEntity);
  auto* entity = urn.As<ScaledEntity>();
  entity->worldTransform.position = {4.0f, 1.0f, -2.0f};
  TERef made;
  ASSERT_EQ(r.CreateComponent(made), 0);
  auto* component = made.As<TParticleExplosionComponentE>();
  ASSERT_NE(component, nullptr);
  entity->AddComponent(component);
  // Without a resource, or with one of another kind: nothing goes out.
  TPhysicsFragmentsComponentR other;
  for (TKZEComponentR* bound :
       {static_cast<TKZEComponentR*>(nullptr), static_cast<TKZEComponentR*>(&other)}) {
    component->BindResource(bound);
    component->Execute();
  }
  EXPECT_TRUE(g_posted.empty());
  component->BindResource(&r);
  component->Execute();
  TParticleExplosionComponentE::SetPost(nullptr);
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].info, &r.explosion);
  EXPECT_EQ(g_posted[0].scale, 2.5f);
  EXPECT_EQ(g_posted[0].pose.position.x, 4.0f);
  EXPECT_EQ(g_posted[0].pose.position.z, -2.0f);
  entity->RemoveComponent(component);
  component->UnbindResource();
}

}  // namespace debriscomponenttests
