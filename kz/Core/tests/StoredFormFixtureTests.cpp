// Stored forms of the engine's archived classes pinned byte for byte: each
// class written with set values is compared with an archive laid out by hand
// from its field table, and a hand-laid archive with every field changed from
// its default reads back into those values.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/Core/KZTimer.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/Effects/KZEffectLinks.h"
#include "kz/World/KZResourceScript.h"
#include "kz/World/KZUserData.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

constexpr uint32_t kUserDataString = 0x40000EC;
constexpr uint32_t kUserDataBool = 0x40000ED;
constexpr uint32_t kUserDataFloat = 0x40000EE;
constexpr uint32_t kScriptTriggerLink = 0x400009C;

class StoredForms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartupBaseLibrary();
    RegisterUserDataClasses();
    RegisterScriptControlClasses();
    RegisterTimerClasses();
    RegisterEntityComponentClasses();
    RegisterEntityResourceClasses();
    RegisterResourceScriptClasses();
  }
  static void TearDownTestSuite() { ShutdownBaseLibrary(); }
};

// --- User data ----------------------------------------------------------------

ArchiveChunk VariableChunk(const char* identifier, int32_t index) {
  ArchiveChunk c;
  c.String(30, identifier).Raw(31, ByteFixture().I32(index));
  return c;
}

// Next index 4, then the three kinds as the list's items under id 1.
ArchiveChunk UserDataListChunk() {
  ArchiveChunk items;
  items.Object(0, kUserDataString, VariableChunk("NAME", 1).String(40, "abc"))
      .Object(1, kUserDataBool, VariableChunk("ON", 2).Byte(40, 1))
      .Object(2, kUserDataFloat, VariableChunk("SPEED", 3).Float(40, 2.5f));
  ArchiveChunk list;
  list.Raw(30, ByteFixture().I32(4)).Chunk(1, items);
  return list;
}

template <class T>
T* AddVariable(TKZUserDataList& list, const char* identifier, int32_t index) {
  TERef ref;
  ref.Adopt(new T);
  auto* variable = ref.As<T>();
  variable->identifier = identifier;
  variable->index = index;
  list.Add(variable);
  return variable;
}

TEST_F(StoredForms, UserDataListWritesItsNextIndexThenEachKindsFields) {
  TKZUserDataList list;
  list.nextIndex = 4;
  AddVariable<TKZUserDataString>(list, "NAME", 1)->value = "abc";
  AddVariable<TKZUserDataBool>(list, "ON", 2)->value = 1;
  AddVariable<TKZUserDataFloat>(list, "SPEED", 3)->value = 2.5f;
  EXPECT_EQ(UserDataListChunk().Bytes(), testsupport::WriteArchive(list));

  // A fresh list and variables: the next index and the raw index are always
  // stored, the empty identifier and the float's -1 value as they are.
  TKZUserDataList fresh;
  AddVariable<TKZUserDataFloat>(fresh, "", 0);
  ArchiveChunk items;
  items.Object(0, kUserDataFloat, ArchiveChunk().Raw(31, ByteFixture().I32(0)).Float(40, -1.0f));
  EXPECT_EQ(ArchiveChunk().Raw(30, ByteFixture().I32(1)).Chunk(1, items).Bytes(), testsupport::WriteArchive(fresh));
}

TEST_F(StoredForms, UserDataListReadsAHandLaidArchive) {
  TKZUserDataList list;
  ASSERT_TRUE(testsupport::ReadArchive(list, UserDataListChunk().Bytes()));
  EXPECT_EQ(4, list.nextIndex);
  ASSERT_EQ(3, list.GetCount());
  auto* text = dynamic_cast<TKZUserDataString*>(list.GetVariable(0));
  auto* flag = dynamic_cast<TKZUserDataBool*>(list.GetVariable(1));
  auto* number = dynamic_cast<TKZUserDataFloat*>(list.GetVariable(2));
  ASSERT_TRUE(text && flag && number);
  EXPECT_STREQ("NAME", text->identifier.CStr());
  EXPECT_EQ(1, text->index);
  EXPECT_STREQ("abc", text->value.CStr());
  EXPECT_STREQ("ON", flag->identifier.CStr());
  EXPECT_EQ(2, flag->index);
  EXPECT_EQ(1, flag->value);
  EXPECT_STREQ("SPEED", number->identifier.CStr());
  EXPECT_EQ(3, number->index);
  EXPECT_EQ(2.5f, number->value);
}

// --- Timer ------------------------------------------------------------------------

// The timer's fields after the entity's (ID 10, resource id 11, the two
// component chunks 13 and 14): Critical 20, Enabled 21, whole seconds 22, the
// script control 23 (its "OnTick" trigger embedded under 30, the trigger's
// links under 10), Loops 24 (default 1), Interval(sec) 25.
ArchiveChunk TimerChunk() {
  ArchiveChunk links;
  links.Object(0, kScriptTriggerLink, ArchiveChunk().Int(10, 44));
  ArchiveChunk trigger;
  trigger.Chunk(10, links);
  ArchiveChunk control;
  control.Chunk(30, trigger);
  ArchiveChunk timer;
  timer.Int(10, 7).Int(11, 9).Chunk(13, ArchiveChunk()).Chunk(14, ArchiveChunk());
  timer.Byte(20, 1).Int(22, 3).Chunk(23, control).Byte(24, 0).Float(25, 2.5f);
  return timer;
}

TEST_F(StoredForms, TimerWritesEntityFieldsThenItsOwnAndItsTrigger) {
  TKZTimer timer;
  timer.id = 7;
  timer.resourceId = 9;
  timer.critical = 1;
  timer.enabled = 0;
  timer.intervalWholeSeconds = 3;
  timer.loops = 0;
  timer.intervalSeconds = 2.5f;
  TERef link;
  link.Adopt(new TKZScriptTriggerLink);
  link.As<TKZScriptTriggerLink>()->scriptId = 44;
  timer.scripts.onTick.links.Add(link.Get());
  EXPECT_EQ(TimerChunk().Bytes(), testsupport::WriteArchive(timer));

  // A new timer: enabled, one whole second, loops, the float interval equal
  // to the whole seconds and so left out; ID and resource id -1.
  TKZTimer fresh;
  ArchiveChunk control;
  control.Chunk(30, ArchiveChunk().Chunk(10, ArchiveChunk()));
  ArchiveChunk expected;
  expected.Int(10, -1).Int(11, -1).Chunk(13, ArchiveChunk()).Chunk(14, ArchiveChunk());
  expected.Byte(21, 1).Int(22, 1).Chunk(23, control);
  EXPECT_EQ(expected.Bytes(), testsupport::WriteArchive(fresh));
}

TEST_F(StoredForms, TimerReadsAHandLaidArchive) {
  TKZTimer timer;
  ASSERT_TRUE(testsupport::ReadArchive(timer, TimerChunk().Bytes()));
  EXPECT_EQ(7, timer.id);
  EXPECT_EQ(9, timer.resourceId);
  EXPECT_EQ(1, timer.critical);
  EXPECT_EQ(0, timer.enabled);
  EXPECT_EQ(3, timer.intervalWholeSeconds);
  EXPECT_EQ(0, timer.loops);
  EXPECT_EQ(2.5f, timer.intervalSeconds);
  ASSERT_EQ(1, timer.scripts.onTick.links.GetCount());
  auto* link = static_cast<TKZScriptTriggerLink*>(timer.scripts.onTick.links.GetItem(0));
  EXPECT_EQ(44, link->scriptId);

  // Archived before the float interval: whole seconds only.
  ArchiveChunk old;
  old.Int(22, 3);
  TKZTimer older;
  ASSERT_TRUE(testsupport::ReadArchive(older, old.Bytes()));
  EXPECT_EQ(3.0f, older.intervalSeconds);
  EXPECT_EQ(1, older.loops);
}

// --- Entity resources -------------------------------------------------------------

constexpr uint32_t kComponentResource = 0x40000DE;

TERef MakeComponentResource(bool builtIn, int32_t index, const char* name, uint8_t enabled) {
  TERef ref;
  ref.Adopt(new TKZEComponentR);
  auto* component = ref.As<TKZEComponentR>();
  component->builtIn = builtIn ? 1 : 0;
  component->index = index;
  if (name) component->SetName(name);
  component->enabled = enabled;
  return ref;
}

// After the resource's fields (none for a nameless new resource): 5 stamp,
// 6 last component index, 7 the dynamic component resources (an object list:
// items under 1; each 20 index, 21 name, 22 enabled with default 1), 8 the
// built-in ones, each embedded under its own index (22 enabled only); then
// the data offset -1 under 19 and the (empty) data inline as chunk 1.
ArchiveChunk EntityResourceChunk() {
  ArchiveChunk dynamic;
  dynamic.Object(0, kComponentResource, ArchiveChunk().Int(20, 3).String(21, "HEAD").Byte(22, 0));
  ArchiveChunk builtIns;
  builtIns.Chunk(0, ArchiveChunk().Byte(22, 0)).Chunk(2, ArchiveChunk());
  ArchiveChunk c;
  c.Int(5, 77).Int(6, 3).Chunk(7, ArchiveChunk().Chunk(1, dynamic)).Chunk(8, builtIns);
  c.Int(19, -1).Chunk(1, ArchiveChunk());
  return c;
}

TEST_F(StoredForms, EntityResourceWritesItsComponentsBuiltInOnesByIndexFromZero) {
  TKZEntityResource resource;
  resource.stamp = 77;
  resource.lastComponentIndex = 3;
  resource.dynamicComponents.Add(MakeComponentResource(false, 3, "head", 0).Get());
  resource.builtInComponents.Add(MakeComponentResource(true, 0, nullptr, 0).Get());
  resource.builtInComponents.Add(MakeComponentResource(true, 2, nullptr, 1).Get());
  EXPECT_EQ(EntityResourceChunk().Bytes(), testsupport::WriteArchive(resource));

  // Without built-in component resources there is no chunk 8.
  TKZEntityResource fresh;
  ArchiveChunk expected;
  expected.Chunk(7, ArchiveChunk().Chunk(1, ArchiveChunk())).Int(19, -1).Chunk(1, ArchiveChunk());
  EXPECT_EQ(expected.Bytes(), testsupport::WriteArchive(fresh));
}

TEST_F(StoredForms, EntityResourceReadsAHandLaidArchiveIntoItsBuiltIns) {
  TKZEntityResource resource;
  resource.builtInComponents.Add(MakeComponentResource(true, 0, nullptr, 1).Get());
  resource.builtInComponents.Add(MakeComponentResource(true, 2, nullptr, 0).Get());
  ASSERT_TRUE(testsupport::ReadArchive(resource, EntityResourceChunk().Bytes()));
  EXPECT_EQ(77, resource.stamp);
  EXPECT_EQ(3, resource.lastComponentIndex);
  ASSERT_EQ(1, resource.dynamicComponents.GetCount());
  auto* head = static_cast<TKZEComponentR*>(resource.dynamicComponents.GetItem(0));
  EXPECT_EQ(3, head->index);
  EXPECT_STREQ("HEAD", head->name.CStr());
  EXPECT_EQ(0, head->enabled);
  EXPECT_EQ(&resource, head->ownerResource);
  EXPECT_EQ(0, static_cast<TKZEComponentR*>(resource.builtInComponents.GetItem(0))->enabled) << "index 0 read";
  EXPECT_EQ(1, static_cast<TKZEComponentR*>(resource.builtInComponents.GetItem(1))->enabled)
      << "an empty chunk: the default";
}

// --- Engine resource links --------------------------------------------------------

// 19 the target's resource id (default -1), 20 its name, 21 its kind
// (default 0); the base link's reference text is not written.
TEST_F(StoredForms, EngineResourceLinkWritesIdNameAndKind) {
  TKZFXResourceLink link;
  EXPECT_EQ(ArchiveChunk().Bytes(), testsupport::WriteArchive(link)) << "a new link names nothing";
  link.SetResourceId(0);
  link.SetTargetName("FX\\Fire");
  link.SetKind(3);
  const ArchiveChunk form = ArchiveChunk().Int(19, 0).String(20, "FX\\Fire").Int(21, 3);
  EXPECT_EQ(form.Bytes(), testsupport::WriteArchive(link));

  TKZFXResourceLink back;
  ASSERT_TRUE(testsupport::ReadArchive(back, ArchiveChunk().Int(19, 12).String(20, "FX\\Smoke").Int(21, 2).Bytes()));
  EXPECT_EQ(12, back.GetResourceId());
  EXPECT_STREQ("FX\\Smoke", back.GetTargetName().CStr());
  EXPECT_EQ(2, back.GetKind());
  TKZFXResourceLink bare;
  bare.SetResourceId(5);
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Bytes()));
  EXPECT_EQ(-1, bare.GetResourceId());
}

// The sound link: 20 its settings link (embedded), 21 the delay; the effect
// link: 20 its effect link (embedded), 21 the offset, 22 the index, 23 the
// factor (not written at 1.0).
TEST_F(StoredForms, SoundAndEffectLinksStoreTheirLinkFirst) {
  TKZSFXLink sound;
  sound.delay = 0.5f;
  sound.settings.SetResourceId(7);
  EXPECT_EQ(ArchiveChunk().Chunk(20, ArchiveChunk().Int(19, 7)).Float(21, 0.5f).Bytes(),
            testsupport::WriteArchive(sound));
  TKZFXLink effect;
  effect.effect.SetResourceId(9);
  effect.offset = {1.0f, 2.0f, 3.0f};
  effect.index = 4;
  EXPECT_EQ(
      ArchiveChunk().Chunk(20, ArchiveChunk().Int(19, 9)).Vec3(21, 1.0f, 2.0f, 3.0f).Int(22, 4).Bytes(),
      testsupport::WriteArchive(effect));
  effect.factor = 0.25f;
  EXPECT_EQ(ArchiveChunk()
                .Chunk(20, ArchiveChunk().Int(19, 9))
                .Vec3(21, 1.0f, 2.0f, 3.0f)
                .Int(22, 4)
                .Float(23, 0.25f)
                .Bytes(),
            testsupport::WriteArchive(effect));
}

// --- Resource scripts -------------------------------------------------------------

constexpr uint32_t kResourceScript = 0x40000F6;
constexpr uint32_t kResourceScriptLink = 0x40000FA;

// The script list: 20 its further integer (a 4-byte run), then the items
// under 1; a script: 20 script id (a 4-byte run), 21 name, 22 the script data
// (20 name, 22 chunk byte count, 23 the chunk); a trigger: 30 its links (an
// object list), a link: 30 script id (a 4-byte run).
ArchiveChunk ScriptListChunk() {
  ArchiveChunk data;
  data.String(20, "Burn").Int(22, 3).Raw(23, ByteFixture{0x1B, 0x4C, 0x75});
  ArchiveChunk script;
  script.Raw(20, ByteFixture().I32(4)).String(21, "Burn").Chunk(22, data);
  ArchiveChunk list;
  list.Raw(20, ByteFixture().I32(9)).Chunk(1, ArchiveChunk().Object(0, kResourceScript, script));
  return list;
}

ArchiveChunk ScriptTriggerChunk() {
  ArchiveChunk links;
  links.Object(0, kResourceScriptLink, ArchiveChunk().Raw(30, ByteFixture().I32(4)));
  return ArchiveChunk().Chunk(30, ArchiveChunk().Chunk(1, links));
}

TEST_F(StoredForms, ResourceScriptsWriteTheirFieldTables) {
  TKZResourceScriptList list;
  list.extra = 9;
  TERef script;
  script.Adopt(new TKZResourceScript);
  auto* burn = script.As<TKZResourceScript>();
  burn->scriptId = 4;
  burn->name = "Burn";
  burn->data.name = "Burn";
  const uint8_t chunk[3] = {0x1B, 0x4C, 0x75};
  ASSERT_TRUE(burn->data.SetChunk(chunk, 3));
  list.Add(burn);
  EXPECT_EQ(ScriptListChunk().Bytes(), testsupport::WriteArchive(list));

  TKZResourceScriptTrigger trigger;
  TERef link;
  link.Adopt(new TKZResourceScriptLink);
  link.As<TKZResourceScriptLink>()->scriptId = 4;
  trigger.links.Add(link.Get());
  EXPECT_EQ(ScriptTriggerChunk().Bytes(), testsupport::WriteArchive(trigger));
}

TEST_F(StoredForms, ResourceScriptsReadHandLaidArchives) {
  TKZResourceScriptList list;
  ASSERT_TRUE(testsupport::ReadArchive(list, ScriptListChunk().Bytes()));
  EXPECT_EQ(9, list.extra);
  ASSERT_EQ(1, list.GetCount());
  auto* script = static_cast<TKZResourceScript*>(list.GetItem(0));
  EXPECT_EQ(4, script->scriptId);
  EXPECT_STREQ("Burn", script->name.CStr());
  EXPECT_STREQ("Burn", script->data.name.CStr());
  ASSERT_EQ(3, script->data.GetChunkSize());
  EXPECT_EQ(0x75, script->data.GetChunk()[2]);

  TKZResourceScriptTrigger trigger;
  ASSERT_TRUE(testsupport::ReadArchive(trigger, ScriptTriggerChunk().Bytes()));
  ASSERT_EQ(1, trigger.links.GetCount());
  EXPECT_EQ(4, static_cast<TKZResourceScriptLink*>(trigger.links.GetItem(0))->scriptId);
}

// --- Property lists -----------------------------------------------------------------

// An int or float list: the count under 22, the values under 23.
template <class T>
ArchiveChunk NumberListChunk(std::initializer_list<T> values) {
  ArchiveChunk c;
  if (values.size() == 0) return c;
  ByteFixture data;
  for (T v : values) {
    if constexpr (std::is_same_v<T, float>)
      data.F32(v);
    else
      data.I32(v);
  }
  return c.Int(22, static_cast<int32_t>(values.size())).Raw(23, data);
}

// 20 the names (a string list of texts), 21 the strings (a string list), 22
// the integers and bools, 23 each name's position in its value list, 24 the
// floats; then 25 the names' type codes (0 integer, 1 float, 4 string, 7
// bool), which the string-list form cannot carry. Empty string lists are left
// out, empty number lists are empty chunks.
TEST_F(StoredForms, PropertyListWritesNamesValuesPositionsAndTypes) {
  TKZPropertyList empty;
  const ArchiveChunk emptyForm =
      ArchiveChunk().Chunk(22, ArchiveChunk()).Chunk(23, ArchiveChunk()).Chunk(24, ArchiveChunk()).Chunk(25, ArchiveChunk());
  EXPECT_EQ(emptyForm.Bytes(), testsupport::WriteArchive(empty));

  TKZPropertyList list;
  list.SetInt("Gold", 5);
  list.SetFloat("Speed", 1.5f);
  list.SetString("Language", "ENGLISH");
  list.SetBool("Windowed", true);
  list.SetFloat("Gamma", -0.25f);
  const ArchiveChunk form = ArchiveChunk()
                                .StringList(20, {"Gold", "Speed", "Language", "Windowed", "Gamma"})
                                .StringList(21, {"ENGLISH"})
                                .Chunk(22, NumberListChunk<int32_t>({5, 1}))
                                .Chunk(23, NumberListChunk<int32_t>({0, 0, 0, 1, 1}))
                                .Chunk(24, NumberListChunk<float>({1.5f, -0.25f}))
                                .Chunk(25, NumberListChunk<int32_t>({0, 1, 4, 7, 1}));
  EXPECT_EQ(form.Bytes(), testsupport::WriteArchive(list));

  TKZPropertyList back;
  ASSERT_TRUE(testsupport::ReadArchive(back, form.Bytes()));
  EXPECT_EQ(5, back.GetInt("Gold", 0));
  EXPECT_EQ(-0.25f, back.GetFloat("Gamma"));
  EXPECT_STREQ("ENGLISH", back.GetString("Language", "").CStr());
  EXPECT_TRUE(back.GetBool("Windowed", false));
  EXPECT_EQ(form.Bytes(), testsupport::WriteArchive(back));
}

}  // namespace
