// Characters activated in a walkable world for the effect tests: the
// effect classes registered, a life and mana of their own, and effects
// added through the character's list as skills, items and strikes add them.
#pragma once
#include <gtest/gtest.h>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Entity/Values/EffectResources.h"

namespace effecttest {

constexpr int64_t kEffectSecond = 1000000;

class EffectFixture : public locomotiontest::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterCharacterClasses();
    RegisterSlowEffectClass();
    kind.lifeValues.maximumLife = 100.0f;
    kind.lifeValues.destroyOnDeath = 0;
    kind.mana = 100.0f;
  }
  void TearDown() override {
    ReleaseCharacters();
    kept.clear();
    LocomotionFixture::TearDown();
  }
  // A live character of the kind on node (x, z) with the life and mana.
  template <class T = TCharacterE>
  T* Make(int32_t x, int32_t z, float life = 100.0f, float maximum = 100.0f, float mana = 0.0f) {
    T* character = Place<T>(x, z);
    character->Activate(&world);
    character->lifeTracker.maximumLife = maximum;
    character->lifeTracker.life = life;
    character->mana = mana;
    return character;
  }
  static void MakeDead(TCharacterE* character) {
    character->dead = 1;
    character->stateFlags |= TCharacterE::kStateDead;
  }
  // The newest effect of exactly the class in the character's list.
  template <class T>
  static T* Newest(TCharacterE* character) {
    return static_cast<T*>(character->effects.FindExact(T::kClassId));
  }
  // An effect made by its class, set up with the record and added; kept
  // for reading after the list lets go.
  template <class T, class Record = TCEffectSetup>
  T* Add(TCharacterE* character, const Record& setup, void (T::*setupWith)(const Record&) = nullptr) {
    TERef made;
    made.Adopt(new T);
    auto* effect = made.As<T>();
    if (setupWith)
      (effect->*setupWith)(setup);
    else
      effect->Setup(setup);
    character->effects.AddEffect(effect);
    kept.push_back(made);
    return effect;
  }
  static void Advance(TCharacterE* character, int64_t elapsed) { character->effects.AdvanceEffects(elapsed); }

  std::vector<TERef> kept;
};

}  // namespace effecttest
