// The minion resources: stored forms, read and new defaults, editor clamps
// and the links' choice of resources.
#include <gtest/gtest.h>

#include <utility>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using testsupport::ArchiveChunk;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace {

// Sets a float property; the status answered.
int32_t SetFloat(TEObject& object, const char* name, float v) {
  // The call itself returns nothing: its outcome comes back in the value's status, where 0 means
  // the property was set. The name has to be the full property name, including any range or unit
  // written into it.
  TEPropertyRequest request;
  request.operation = kPropertySet;
  request.name = name;
  TEPropertyValue value;
  // The value field holds a word, so the float is packed into one and not assigned directly, which
  // would convert the number.
  value.value = PropertyWordFromFloat(v);
  object.AccessProperty(&request, &value);
  return value.status;
}

TEST(MinionResource, DefaultsWhenReadAndWhenNew) {
  TERef made;
  made.Adopt(new TMinionR);
  auto* fresh = made.As<TMinionR>();
  // The constructor and the reader use different defaults for two fields: the type is 1 when made
  // and 0 when read without field 200, and the blink alpha is 0.2 when made and 0.5 when read
  // without field 210.
  EXPECT_EQ(fresh->GetMinionType(), 1) << "made new: brown";
  EXPECT_EQ(fresh->blinkAlpha, 0.2f);
  EXPECT_STREQ(fresh->GetTypeTag(), "Minion");
  EXPECT_EQ(fresh->GetKindCode(), 3);

  TERef readRef;
  readRef.Adopt(new TMinionR);
  auto* read = readRef.As<TMinionR>();
  // With no field stored, the reader has to put its own defaults over the constructor's. If it
  // left absent fields alone, the type would stay 1 and the alpha 0.2.
  ASSERT_TRUE(ReadArchive(*read, ArchiveChunk().Bytes()));
  EXPECT_EQ(read->GetMinionType(), 0) << "absent: no colour";
  EXPECT_EQ(read->blinkAlpha, 0.5f);
  EXPECT_EQ(read->colourFactor, 0xFFFFFFFFu);
  EXPECT_EQ(read->blinkWearOffTime, 0.5f);
  EXPECT_EQ(read->possessedHitPoints, 10.0f);
  EXPECT_EQ(read->blinkFadeSpeed, 0.5f);
  EXPECT_EQ(read->leapStrikeDuration, 0.4f);
  EXPECT_EQ(read->leapStrikeRange, 3.5f);
  EXPECT_EQ(read->speedBoost.decayDuration, 0.5f);

  // Each field under its id.
  const ArchiveChunk empty;
  // The numbers all differ from the read defaults and from one another, so a field that is skipped
  // or read under another's id shows up in the checks below.
  const std::vector<uint8_t> stored = ArchiveChunk()
                                          .Int(200, 8)
                                          .UInt(201, 0x80402010u)
                                          .Chunk(202, ArchiveChunk().Float(33, 2.0f).Float(34, 1.5f))
                                          .Chunk(203, empty)
                                          .Chunk(204, empty)
                                          .Float(205, 1.0f)
                                          .Float(206, 20.0f)
                                          .Chunk(207, empty)
                                          .Chunk(208, empty)
                                          .Float(209, 0.25f)
                                          .Float(210, 0.75f)
                                          .Chunk(211, empty)
                                          .Float(212, 0.8f)
                                          .Float(213, 4.5f)
                                          .Chunk(214, empty)
                                          .Chunk(215, empty)
                                          .Bytes();
  // The same object is read a second time, so values left from the empty archive have to be
  // replaced.
  ASSERT_TRUE(ReadArchive(*read, stored));
  EXPECT_EQ(read->GetMinionType(), 8);
  EXPECT_EQ(read->colourFactor, 0x80402010u);
  EXPECT_EQ(read->speedBoost.chargeStrengthBonus, 2.0f);
  EXPECT_EQ(read->speedBoost.decayDuration, 1.5f);
  EXPECT_EQ(read->blinkWearOffTime, 1.0f);
  EXPECT_EQ(read->possessedHitPoints, 20.0f);
  EXPECT_EQ(read->blinkFadeSpeed, 0.25f);
  EXPECT_EQ(read->blinkAlpha, 0.75f);
  EXPECT_EQ(read->leapStrikeDuration, 0.8f);
  EXPECT_EQ(read->leapStrikeRange, 4.5f);

  // What is written reads back the same.
  TERef againRef;
  againRef.Adopt(new TMinionR);
  ASSERT_TRUE(ReadArchive(*againRef.As<TMinionR>(), WriteArchive(*read)));
  // Comparing the bytes of both writings also covers the fields that are not checked one by one,
  // such as the multimedia and the balance settings.
  EXPECT_EQ(WriteArchive(*againRef.As<TMinionR>()), WriteArchive(*read));
  EXPECT_EQ(againRef.As<TMinionR>()->blinkAlpha, 0.75f);
}

TEST(MinionResource, EmbeddedSettingsStoredForms) {
  TMSpeedBoostR boost;
  const ArchiveChunk empty;
  const ArchiveChunk mm = ArchiveChunk().Chunk(1, empty);  // an empty multimedia item: its empty list
  // Both floats are at their defaults, 0.0 and 0.5, and are left out, while the three multimedia
  // items are written even when empty.
  EXPECT_EQ(WriteArchive(boost), ArchiveChunk().Chunk(30, mm).Chunk(31, mm).Chunk(32, mm).Bytes());
  boost.chargeStrengthBonus = 3.0f;
  // Zero is not the default here. It has to be written as field 34, because a reader that finds
  // none takes 0.5.
  boost.decayDuration = 0.0f;
  EXPECT_EQ(WriteArchive(boost), ArchiveChunk()
                                     .Chunk(30, mm)
                                     .Chunk(31, mm)
                                     .Chunk(32, mm)
                                     .Float(33, 3.0f)
                                     .Float(34, 0.0f)
                                     .Bytes());

  TMMRBoostSpecials specials;
  specials.damageDealer.enabled = 1;
  specials.damageDealer.componentName = TEString("Spikes");
  // The id 40 appears twice on different levels: the outer one is the damage dealer's chunk and
  // the inner one its enabled byte. Ids only have to be unique within their own chunk.
  EXPECT_EQ(WriteArchive(specials),
            ArchiveChunk().Chunk(40, ArchiveChunk().Byte(40, 1).String(41, "Spikes")).Bytes());

  TERef extraRef;
  extraRef.Adopt(new TMountedMinionExtraR);
  auto* extra = extraRef.As<TMountedMinionExtraR>();
  EXPECT_EQ(extra->mitigationMode, 2);
  // A mode of 0 differs from the default 2, so it has to be stored. If zero were treated as
  // absent, it would come back as 2.
  extra->mitigationMode = 0;
  const std::vector<uint8_t> bytes = WriteArchive(*extra);
  TERef backRef;
  backRef.Adopt(new TMountedMinionExtraR);
  ASSERT_TRUE(ReadArchive(*backRef.As<TMountedMinionExtraR>(), bytes));
  EXPECT_EQ(backRef.As<TMountedMinionExtraR>()->mitigationMode, 0);
  // The empty link, 41 (0 is not the default 2), 42 and 43.
  EXPECT_EQ(bytes, ArchiveChunk()
                       .Chunk(40, empty)
                       .Int(41, 0)
                       .Chunk(42, mm)
                       .Chunk(43, ArchiveChunk().Chunk(40, empty))
                       .Bytes());
  // The object still holds the 0 from the read before, so getting 2 shows that an absent field
  // resets the mode and does not keep the old one.
  ASSERT_TRUE(ReadArchive(*backRef.As<TMountedMinionExtraR>(), ArchiveChunk().Bytes()));
  EXPECT_EQ(backRef.As<TMountedMinionExtraR>()->mitigationMode, 2) << "absent: 2";

  // The mounted minion's extra under 300.
  TERef mountedRef;
  mountedRef.Adopt(new TMountedMinionR);
  auto* mounted = mountedRef.As<TMountedMinionR>();
  // The mode sits two levels down, as 41 inside 300. The value 1 is not the default, so it can
  // only have come from the nested chunk.
  ASSERT_TRUE(ReadArchive(*mounted, ArchiveChunk().Chunk(300, ArchiveChunk().Int(41, 1)).Bytes()));
  EXPECT_EQ(mounted->extra.mitigationMode, 1);
  EXPECT_STREQ(mounted->GetTypeTag(), "Mounted Minion");
}

TEST(MinionResource, EditorClamps) {
  TERef made;
  made.Adopt(new TMinionR);
  auto* minion = made.As<TMinionR>();
  struct Case {
    const char* name;
    float set;
    // Points into the one minion made above, which stays alive through the loop. The rows share it
    // and run in order.
    float* field;
    float stored;
  };
  // The duration has a floor of 0.01 and not 0, the alpha is held at both ends, and the fade speed
  // and range only at 0. The last two rows have no clamp, so -1.0 and -3.0 are stored as given.
  const Case cases[] = {
      {"Leap Strike Duration", 0.0f, &minion->leapStrikeDuration, 0.01f},
      {"Leap Strike Duration", 0.5f, &minion->leapStrikeDuration, 0.5f},
      {"Blink Alpha Level", 1.5f, &minion->blinkAlpha, 1.0f},
      {"Blink Alpha Level", -0.5f, &minion->blinkAlpha, 0.0f},
      {"Blink Fade Speed", -1.0f, &minion->blinkFadeSpeed, 0.0f},
      {"Leap Strike Range", -1.0f, &minion->leapStrikeRange, 0.0f},
      {"Blink Wear Off Time", -1.0f, &minion->blinkWearOffTime, -1.0f},
      {"PossessedHP (mod)", -3.0f, &minion->possessedHitPoints, -3.0f},
  };
  for (const Case& t : cases) {
    // A value out of range is adjusted and not refused, so the status is 0 for the clamped rows as
    // well.
    EXPECT_EQ(SetFloat(*minion, t.name, t.set), 0) << t.name;
    EXPECT_EQ(*t.field, t.stored) << t.name << " " << t.set;
  }
  TMSpeedBoostR boost;
  EXPECT_EQ(SetFloat(boost, "Decay Duration (>= 0.0) (s)", -2.0f), 0);
  // The duration starts at 0.5, so the 0.0 found here is the clamped -2.0 and not a value left
  // untouched.
  EXPECT_EQ(boost.decayDuration, 0.0f);
  EXPECT_EQ(SetFloat(boost, "Charge Strength Bonus Score", -2.0f), 0);
  EXPECT_EQ(boost.chargeStrengthBonus, 0.0f);
}

TEST(MinionResource, LinksTakeTheirKindOnly) {
  TERef minionRef, mountedRef, characterRef;
  // The three resources form one line of descent: the mounted minion derives from the minion, and
  // the minion from the character. Each link is tried with kinds on both sides of its own.
  minionRef.Adopt(new TMinionR);
  mountedRef.Adopt(new TMountedMinionR);
  characterRef.Adopt(new TCharacterR);
  TMinionLinkR minionLink;
  TMountedMinionLinkR mountedLink;
  EXPECT_TRUE(minionLink.AcceptsResource(mountedRef.As<TMountedMinionR>())) << "a mounted minion is a minion";
  EXPECT_TRUE(minionLink.AcceptsResource(minionRef.As<TMinionR>()));
  // Acceptance runs only towards derived kinds. A plain character is refused by the minion link,
  // and a plain minion by the mounted link.
  EXPECT_FALSE(minionLink.AcceptsResource(characterRef.As<TCharacterR>()));
  EXPECT_FALSE(mountedLink.AcceptsResource(minionRef.As<TMinionR>()));
  EXPECT_TRUE(mountedLink.AcceptsResource(mountedRef.As<TMountedMinionR>()));
  EXPECT_FALSE(minionLink.AcceptsResource(nullptr));

  TERef entity;
  // The new entity is handed over through the reference passed in, and the return value only tells
  // success. It is therefore checked before the reference is used.
  ASSERT_EQ(minionRef.As<TMinionR>()->CreateEntity(entity), 0);
  EXPECT_NE(entity.As<TMinionE>(), nullptr);
}

}  // namespace

namespace {

TEST(MountResource, BeingMountedSettingsAndTheMountsFields) {
  // Reading the list back further down has to make a new attribute object from the stored bytes,
  // so its class is registered first.
  RegisterObjectClass<TMCBeingMountedAttr>();
  const ArchiveChunk empty;
  TERef attributeRef;
  attributeRef.Adopt(new TMCBeingMountedAttr);
  auto* attribute = attributeRef.As<TMCBeingMountedAttr>();
  attribute->name = TEString("Blue rider");
  attribute->mountableBy = 4;
  // The name and the rider type are written as set, and the morph target link that names no
  // resource still takes its place as an empty chunk under 42.
  EXPECT_EQ(WriteArchive(*attribute),
            ArchiveChunk().String(40, "Blue rider").Int(41, 4).Chunk(42, empty).Bytes());

  // 41-43 true unless stored otherwise; the list under 40.
  TMCBeingMountedR riders;
  EXPECT_TRUE(riders.byFriendlies && riders.byNeutrals && riders.byHostiles);
  // Written before anything is changed, so that the last read in this part can show the untouched
  // settings returning as true with an empty list.
  const std::vector<uint8_t> defaults = WriteArchive(riders);
  // Only one of the three flags is turned off, so reading back 0 for neutrals and 1 for friendlies
  // shows that each flag has its own field.
  riders.byNeutrals = 0;
  riders.attributes.SetItem(0, attribute);
  const std::vector<uint8_t> stored = WriteArchive(riders);
  TMCBeingMountedR back;
  ASSERT_TRUE(ReadArchive(back, stored));
  EXPECT_EQ(back.byNeutrals, 0);
  EXPECT_EQ(back.byFriendlies, 1);
  // The count and the pointer are checked with assertions because the lines after them read
  // through element 0.
  ASSERT_EQ(back.attributes.GetCount(), 1);
  ASSERT_NE(back.attributes.GetAttribute(0), nullptr);
  EXPECT_EQ(back.attributes.GetAttribute(0)->mountableBy, 4);
  EXPECT_STREQ(back.attributes.GetAttribute(0)->name.CStr(), "Blue rider");
  EXPECT_EQ(WriteArchive(back), stored);
  TMCBeingMountedR fromDefaults;
  ASSERT_TRUE(ReadArchive(fromDefaults, defaults));
  EXPECT_EQ(fromDefaults.attributes.GetCount(), 0);
  EXPECT_EQ(fromDefaults.byHostiles, 1);

  // The mount's own fields after the character's: 200-205.
  TERef mountRef;
  mountRef.Adopt(new TMountableCharacterR);
  auto* mount = mountRef.As<TMountableCharacterR>();
  EXPECT_STREQ(mount->GetTypeTag(), "Mountable Character");
  // An empty archive still leaves the nested rider settings with their own defaults, so hostiles
  // may ride when field 200 is absent.
  ASSERT_TRUE(ReadArchive(*mount, ArchiveChunk().Bytes()));
  EXPECT_EQ(mount->possessedHitPoints, 10.0f) << "absent: 10";
  EXPECT_EQ(mount->riders.byHostiles, 1);
  // The ids belong to their chunks: 43 inside 200 is the hostile flag, 23 inside 201 is the catch
  // task's spawn radius, and 205 lies beside them at the mount's own level.
  ASSERT_TRUE(ReadArchive(*mount, ArchiveChunk()
                                      .Chunk(200, ArchiveChunk().Byte(43, 0))
                                      .Chunk(201, ArchiveChunk().Float(23, 6.5f))
                                      .Float(205, 25.0f)
                                      .Bytes()));
  EXPECT_EQ(mount->riders.byHostiles, 0);
  EXPECT_EQ(mount->possessedHitPoints, 25.0f);
  EXPECT_EQ(mount->catchMountTask.spawnRadius, 6.5f);
  TERef againRef;
  againRef.Adopt(new TMountableCharacterR);
  ASSERT_TRUE(ReadArchive(*againRef.As<TMountableCharacterR>(), WriteArchive(*mount)));
  EXPECT_EQ(WriteArchive(*againRef.As<TMountableCharacterR>()), WriteArchive(*mount));
  // The slot is emptied by hand, so the rider settings no longer refer to the attribute when the
  // local references end.
  riders.attributes.SetItem(0, nullptr);
}

// A rider kind's morph target is a pack link: it takes the mounted minion
// its stored id names, and refuses a plain minion.
TEST(MountResource, RiderKindsResolveTheirMorphTargetsByStoredId) {
  TEResourceManager manager;
  TERef mountedRef, plainRef, mountRef;
  mountedRef.Adopt(new TMountedMinionR);
  plainRef.Adopt(new TMinionR);
  mountRef.Adopt(new TMountableCharacterR);
  auto* mount = mountRef.As<TMountableCharacterR>();
  // Rider type 1 gets the stored id 41 and type 2 gets 42. These match the ids under which the
  // mounted minion and the plain minion are registered below.
  for (const auto& [type, id] : {std::pair<int32_t, int32_t>{1, 41}, {2, 42}}) {
    TERef made;
    made.Adopt(new TMCBeingMountedAttr);
    auto* attribute = made.As<TMCBeingMountedAttr>();
    attribute->mountableBy = type;
    // Only the id is stored at this point. The link has no target until ResolveLinks looks the id
    // up in the manager.
    attribute->morphTarget.SetResourceId(id);
    // The local reference ends with each pass of the loop, so from here on it is the list that
    // keeps the attribute alive.
    mount->riders.attributes.Add(attribute);
  }
  ASSERT_EQ(manager.RegisterResource(mountedRef.As<TEResource>(), "MOUNTED_BROWN", 41), S_OK);
  ASSERT_EQ(manager.RegisterResource(plainRef.As<TEResource>(), "RED", 42), S_OK);
  // Answers 0 although id 42 names a resource of the wrong kind. Such a resource leaves its link
  // empty and does not make the whole call fail, so the targets have to be checked one by one.
  ASSERT_EQ(mount->riders.ResolveLinks(mount, &manager), 0);
  EXPECT_EQ(mount->riders.attributes.GetAttribute(0)->morphTarget.GetTarget(), mountedRef.Get());
  EXPECT_EQ(mount->riders.attributes.GetAttribute(1)->morphTarget.GetTarget(), nullptr)
      << "a plain minion is no mounted kind";
  // Releasing takes the target away again, so the mounted minion is no longer held through the
  // link when it is unregistered below.
  EXPECT_EQ(mount->riders.ReleaseLinks(), 0);
  EXPECT_EQ(mount->riders.attributes.GetAttribute(0)->morphTarget.GetTarget(), nullptr);
  // The mount was never registered, so only the two minion resources are taken out, while both
  // they and the manager still exist.
  for (TERef* held : {&plainRef, &mountedRef}) manager.UnregisterResource(held->As<TEResource>());
}

}  // namespace
