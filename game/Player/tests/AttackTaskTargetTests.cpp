// The attack task's hold on its target: a damage object stays the task's
// target while it can be attacked (its list offers the attack kind), and the
// task lets its minions go once it has fallen.
#include <gtest/gtest.h>

#include "game/Entity/Values/ItemValues.h"
#include "game/Objects/Objects.h"
#include "game/Objects/States/DamageObject.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "game/Player/AttackTask.h"
#include "render/Models/REModelResource.h"
#include "testsupport/MakeObject.h"

namespace attacktasktargettests {

class AttackTaskTarget : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterObjectClasses();
    RegisterAttackTaskClasses();
    box = testsupport::Make<TREModelResource>();
    ASSERT_EQ(resources.RegisterResource(box.As<TEResource>(), "BOX", 1), S_OK);
    held.Adopt(new TDamageOR);
    barrel = held.As<TDamageOR>();
    barrel->modelLink.SetTargetByName("BOX");
    barrel->life.destroyOnDeath = 0;
    ASSERT_EQ(resources.RegisterResource(barrel, "BARREL", 2), S_OK);
    ASSERT_GE(barrel->ResolveLinks(), 0);
  }
  void TearDown() override {
    ObjectWorldFixture::TearDown();
    barrel->ReleaseLinks();
  }

  TEResourceManager resources;
  TERef box, held, ref;
  TDamageOR* barrel = nullptr;
};

TEST_F(AttackTaskTarget, ADamageObjectStaysTheAttacksTargetWhileItCanBeAttacked) {
  TDamageOE* object = AddBound<TDamageOE>(ref, barrel, 4.0f, 4.0f);
  object->MarkInitialised();
  object->SetState(0, false);
  ASSERT_TRUE(object->IsAttackable());
  TERef made;
  ASSERT_EQ(CreateObjectByClassId(TAttackPT::kClassId, made), 0);
  auto* attack = made.As<TAttackPT>();
  TMoveTarget target;
  target.entity = object;
  ASSERT_EQ(attack->Init(1, target), 0);
  EXPECT_TRUE(attack->IsTargetValid()) << "it offers the attack kind";
  TDamageValues values;
  values.SetPhysical(1000.0f);
  object->lifeTracker.ApplyDamage(nullptr, &values, 6, true);
  ASSERT_FALSE(object->IsAlive());
  EXPECT_FALSE(attack->IsTargetValid()) << "fallen, it offers nothing";
}

}  // namespace attacktasktargettests
