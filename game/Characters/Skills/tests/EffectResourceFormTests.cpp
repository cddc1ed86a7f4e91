// The stored forms of the healing, holding, bonus and balance effect
// resources: each field under its id with or without its archive default
// (a float without one is not written at 0, which an absent field reads
// as), absent fields, every cut of a form, fields of the wrong size, and
// the effect each resource makes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/HealingEffects.h"
#include "game/Characters/Skills/HoldEffects.h"
#include "game/Entity/Values/EffectResources.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

// One row of the table the test walks. The two expected forms are built by hand and compared byte
// for byte with what the resource writes, so the order of the fields in a chunk counts as well as
// their ids and values.
struct Form {
  const char* name;
  std::function<TEObject*()> make;           // a fresh resource
  // Runs on a resource that was just made, so fields it leaves alone keep their fresh values; that
  // is why most filled forms repeat Int(20, 3).
  std::function<void(TEObject*)> fill;       // values away from the defaults
  ArchiveChunk filled;                       // the form of the filled resource
  ArchiveChunk fresh;                        // the form of a fresh one
  std::function<void(TEObject*)> expectAbsent;  // read from an empty chunk
  uint32_t effect;                           // the class it makes
};

// An unchecked cast: a row's functions must name the class its own make returns, or a base of it.
template <class T>
T* As(TEObject* object) {
  return static_cast<T*>(object);
}

std::vector<Form> Forms() {
  std::vector<Form> forms;
  // Shows that a fresh value and an absent one differ: a new resource holds 3 and 25 and writes
  // both, but reading an empty chunk sets both fields to 0 instead of leaving them.
  forms.push_back({"healing", [] { return new TCHealingEffectR; },
                   [](TEObject* o) {
                     As<TCHealingEffectR>(o)->duration = 4;
                     As<TCHealingEffectR>(o)->healPerTick = 7.5f;
                   },
                   ArchiveChunk().Int(20, 4).Float(30, 7.5f), ArchiveChunk().Int(20, 3).Float(30, 25.0f),
                   [](TEObject* o) {
                     EXPECT_EQ(As<TCHealingEffectR>(o)->duration, 0);
                     EXPECT_EQ(As<TCHealingEffectR>(o)->healPerTick, 0.0f) << "no archive default";
                   },
                   TCHealingEffect::kClassId});
  // Field 30 is missing from the fresh form and appears once the heal is 2. Nothing is expected of
  // the absent read here except that it succeeds.
  forms.push_back({"health pit", [] { return new TCHealthPitAbsorbR; }, [](TEObject* o) {
                     As<TCHealthPitAbsorbR>(o)->healPerTick = 2.0f;
                   },
                   ArchiveChunk().Int(20, 3).Float(30, 2.0f), ArchiveChunk().Int(20, 3),
                   [](TEObject*) {}, TCHealthPitAbsorb::kClassId});
  forms.push_back({"mana pit", [] { return new TCManaPitAbsorbR; }, [](TEObject* o) {
                     As<TCManaPitAbsorbR>(o)->duration = 1;
                   },
                   ArchiveChunk().Int(20, 1), ArchiveChunk().Int(20, 3), [](TEObject*) {},
                   TCManaPitAbsorb::kClassId});
  // A negative amount is stored as it is; only 0 is left out. Field 30 is hitpoints here, mana in
  // the next row and a one-byte flag in the one after, so an id has meaning only within its class.
  forms.push_back({"life stealing", [] { return new TCLifeStolenEffectR; },
                   [](TEObject* o) { As<TCLifeStolenEffectR>(o)->hitpoints = -3.0f; },
                   ArchiveChunk().Int(20, 3).Float(30, -3.0f), ArchiveChunk().Int(20, 3).Float(30, 1.0f),
                   [](TEObject* o) { EXPECT_EQ(As<TCLifeStolenEffectR>(o)->hitpoints, 0.0f); },
                   TCLifeStolenEffect::kClassId});
  forms.push_back({"mana stealing", [] { return new TCManaStolenEffectR; },
                   [](TEObject* o) { As<TCManaStolenEffectR>(o)->mana = 12.0f; },
                   ArchiveChunk().Int(20, 3).Float(30, 12.0f), ArchiveChunk().Int(20, 3).Float(30, 1.0f),
                   [](TEObject* o) { EXPECT_EQ(As<TCManaStolenEffectR>(o)->mana, 0.0f); },
                   TCManaStolenEffect::kClassId});
  forms.push_back({"immobilised", [] { return new TCImmobilizedEffectR; },
                   [](TEObject* o) { As<TCImmobilizedEffectR>(o)->affectVorthane = 1; },
                   ArchiveChunk().Int(20, 3).Byte(30, 1), ArchiveChunk().Int(20, 3),
                   [](TEObject* o) { EXPECT_EQ(As<TCImmobilizedEffectR>(o)->affectVorthane, 0); },
                   TCImmobilizedEffect::kClassId});
  // The resists are a nested chunk with ids of their own: the 30 inside it is the fire resist, the
  // 30 outside the damage bonus. The chunk is written even when it is empty, and 33 comes before
  // 32, an order the byte comparison holds the writer to.
  forms.push_back({"npc bonus", [] { return new TCNPCBonusEffectR; },
                   [](TEObject* o) {
                     auto* b = As<TCNPCBonusEffectR>(o);
                     b->damageBonus = 0.25f;
                     b->resistMod.values[kChannelFire] = 0.5f;
                     b->hitpointsBonus = 0.5f;
                     b->regenRateMod = 2.0f;
                   },
                   ArchiveChunk()
                       .Int(20, 3)
                       .Float(30, 0.25f)
                       .Chunk(33, ArchiveChunk().Float(30, 0.5f))
                       .Float(32, 0.5f)
                       .Float(34, 2.0f),
                   ArchiveChunk().Int(20, 3).Chunk(33, ArchiveChunk()),
                   [](TEObject* o) {
                     auto* b = As<TCNPCBonusEffectR>(o);
                     // Field 33 is missing altogether in this read, yet the resist comes out as 1,
                     // while the hitpoints bonus beside it falls to 0.
                     EXPECT_EQ(b->resistMod.values[kChannelSiege], 1.0f) << "the resists' own default";
                     EXPECT_EQ(b->hitpointsBonus, 0.0f);
                   },
                   TCBonusEffect::kClassId});
  // Field 50 stores the value 7 itself, not the mask made from it, and is left out at the fresh
  // value.
  forms.push_back({"minion spell bonus", [] { return new TCMinionSpellBonusEffectR; },
                   [](TEObject* o) { As<TCMinionSpellBonusEffectR>(o)->conditionalValue = 7; },
                   ArchiveChunk().Int(20, 3).Chunk(33, ArchiveChunk()).Int(50, 7),
                   ArchiveChunk().Int(20, 3).Chunk(33, ArchiveChunk()),
                   [](TEObject* o) { EXPECT_EQ(As<TCMinionSpellBonusEffectR>(o)->conditionalValue, 0); },
                   TCMinionSpellBonusEffect::kClassId});
  // No field 20 here, unlike the other rows. The factors a fresh one holds are all left out, so
  // its form is an empty chunk, and an absent factor reads as 1, which changes no damage, where 0
  // would cancel it.
  forms.push_back({"balance", [] { return new TCMultiplayerBalanceBuffEffectR; },
                   [](TEObject* o) {
                     auto* b = As<TCMultiplayerBalanceBuffEffectR>(o);
                     b->avatarBonus = 2.0f;
                     b->greenBonus = 0.5f;
                   },
                   ArchiveChunk().Float(30, 2.0f).Float(33, 0.5f), ArchiveChunk(),
                   [](TEObject* o) {
                     auto* b = As<TCMultiplayerBalanceBuffEffectR>(o);
                     EXPECT_EQ(b->avatarBonus, 1.0f) << "archive default";
                     EXPECT_EQ(b->blueBonus, 1.0f);
                   },
                   TCMultiplayerBalanceBuffEffect::kClassId});
  return forms;
}

// One object serves several steps in order: it is written fresh, then filled and written again,
// and at the end makes the effect. Filling it any earlier would spoil the comparison with the
// fresh form.
TEST(EffectResourceForms, WrittenReadAbsentCutAndMalformed) {
  RegisterCharacterClasses();
  for (const Form& form : Forms()) {
    SCOPED_TRACE(form.name);
    // The resource is reference counted, so the pointer gives its reference back through Release,
    // also when an ASSERT leaves the test early.
    std::unique_ptr<TEObject, void (*)(TEObject*)> fresh(form.make(), [](TEObject* o) { o->Release(); });
    EXPECT_EQ(testsupport::WriteArchive(*fresh), form.fresh.Bytes());
    form.fill(fresh.get());
    const std::vector<uint8_t> bytes = testsupport::WriteArchive(*fresh);
    EXPECT_EQ(bytes, form.filled.Bytes());

    // Read back into a fresh one: the same form again.
    std::unique_ptr<TEObject, void (*)(TEObject*)> read(form.make(), [](TEObject* o) { o->Release(); });
    // A failed ASSERT ends the whole test, so the forms after this one are not tried; the trace
    // above names the form that stopped it.
    ASSERT_TRUE(testsupport::ReadArchive(*read, bytes));
    EXPECT_EQ(testsupport::WriteArchive(*read), bytes);

    std::unique_ptr<TEObject, void (*)(TEObject*)> absent(form.make(), [](TEObject* o) { o->Release(); });
    ASSERT_TRUE(testsupport::ReadArchive(*absent, ArchiveChunk().Bytes()));
    form.expectAbsent(absent.get());

    // Takes each length from 0 up to one byte short of the full form. The result is ignored on
    // purpose, since the loop asks only that the read returns, not whether a given cut is
    // accepted.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      std::unique_ptr<TEObject, void (*)(TEObject*)> part(form.make(), [](TEObject* o) { o->Release(); });
      testsupport::ReadArchive(*part, bytes.data(), cut);
    }
    // Every field of the wrong size (two bytes, and eight) reads without
    // fault.
    for (const ByteFixture& wrong : {ByteFixture().U8(1).U8(2), ByteFixture().LE64(0x0102030405060708ull)}) {
      ArchiveChunk malformed;
      // The same ids go to every class, so each also meets fields its own form does not have, and
      // 33 arrives as loose bytes where a bonus expects a chunk. A form with a new id needs it
      // added here to be covered.
      for (int32_t id : {20, 30, 31, 32, 33, 34, 50}) malformed.Raw(id, wrong);
      std::unique_ptr<TEObject, void (*)(TEObject*)> bad(form.make(), [](TEObject* o) { o->Release(); });
      testsupport::ReadArchive(*bad, malformed.Bytes());
    }

    TERef made;
    // Every row's resource must derive from TCEffectR for this cast. The class id is compared
    // exactly, so an effect of a derived class would fail.
    static_cast<TCEffectR*>(fresh.get())->CreateEffect(made);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetClassId(), form.effect);
  }
}

}  // namespace
