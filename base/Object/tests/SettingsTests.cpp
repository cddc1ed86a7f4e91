#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Object/ESettings.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "testsupport/ByteFixture.h"

using testsupport::ByteFixture;

namespace {

// A game-style record with a field of its own that counts its attach calls.
class GateSettings : public TESettings {
  TE_CLASS_INFO(GateSettings, TESettings, 0x7F6201)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    TESettings::SerializeFields(stream);
    stream->SerializeInt(width, 3);
  }
  void Attach(TEObject* context) override {
    ++attachCalls;
    lastContext = context;
    TESettings::Attach(context);
  }
  void Detach() override {
    ++detachCalls;
    TESettings::Detach();
  }

  int32_t width = 0;
  int attachCalls = 0;
  int detachCalls = 0;
  TEObject* lastContext = nullptr;
};

class GateList : public TESettingsList {
  TE_CLASS_INFO(GateList, TESettingsList, 0x7F6202)

 public:
  const char* GetNamePrefix() const override { return "Gate"; }
  uint32_t GetItemClassId() const override { return GateSettings::kClassId; }
};

// A record that does not offer its name as a property.
class UnnamedSettings : public TESettings {
  TE_CLASS_INFO(UnnamedSettings, TESettings, 0x7F6203)

 public:
  bool HasNameProperty() const override { return false; }
};

class PlainObject : public TEObject {
  TE_CLASS_INFO(PlainObject, TEObject, 0x7F6204)
};

// Lists whose record class cannot be created or is no record.
class OrphanList : public TESettingsList {
  TE_CLASS_INFO(OrphanList, TESettingsList, 0x7F6205)

 public:
  uint32_t GetItemClassId() const override { return 0x7F62FF; }  // never registered
};
class WrongKindList : public TESettingsList {
  TE_CLASS_INFO(WrongKindList, TESettingsList, 0x7F6206)

 public:
  uint32_t GetItemClassId() const override { return PlainObject::kClassId; }
};

std::vector<uint8_t> ArchiveOf(TEObject& object) {
  TEMemoryStream out;
  EXPECT_EQ(WriteObjectToStream(&object, &out), S_OK);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetSize());
}

HRESULT ReadInto(TEObject& object, const std::vector<uint8_t>& bytes) {
  return ReadObjectFromMemory(&object, bytes.data(), static_cast<int32_t>(bytes.size()));
}

class Settings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterObjectClass<TEObjectList>();
    RegisterObjectClass<TESettings>();
    RegisterObjectClass<TESettingsList>();
    RegisterObjectClass<TESettingsLink>();
    RegisterObjectClass<GateSettings>();
    RegisterObjectClass<GateList>();
    RegisterObjectClass<UnnamedSettings>();
    RegisterObjectClass<PlainObject>();
  }

  // Creates a record through the list and appends it, as the editor does;
  // returns it.
  static TESettings* CreateAndAdd(TESettingsList& list) {
    TERef item;
    list.CreateItem(item);
    TESettings* record = item.As<TESettings>();
    if (record) list.Add(record);
    return record;
  }
};

TEST_F(Settings, ClassAnswers) {
  struct Case {
    TEObject* object;
    uint32_t id, baseId;
    const char* name;
    std::vector<const char*> kinds;
    std::vector<uint32_t> kindIds;
  };
  TESettings settings;
  TESettingsList list;
  TESettingsLink link;
  const Case cases[] = {
      {&settings,
       0x400033,
       0x400009,
       "TESettings",
       {"TESettings", "tesettings", "TEObject"},
       {0x400033, 0x400009}},
      {&link, 0x400036, 0x400009, "TESettingsLink", {"TESettingsLink", "TEObject"}, {0x400036, 0x400009}},
      {&list,
       0x400034,
       0x40000A,
       "TESettingsList",
       {"TESettingsList", "TEObjectList", "teobject"},
       {0x400034, 0x40000A, 0x400009}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.object->GetClassId(), c.id);
    EXPECT_EQ(c.object->GetBaseClassId(), c.baseId);
    EXPECT_STREQ(c.object->GetClassName(), c.name);
    for (const char* kind : c.kinds) EXPECT_TRUE(c.object->IsKindOfName(kind)) << kind;
    for (uint32_t kindId : c.kindIds) EXPECT_TRUE(c.object->IsKindOf(kindId)) << kindId;
    EXPECT_FALSE(c.object->IsKindOfName(nullptr));
    EXPECT_FALSE(c.object->IsKindOfName("TEList"));
  }
  EXPECT_FALSE(settings.IsKindOf(0x40000A));
  EXPECT_TRUE(IsClassDerivedFrom(0x400034, 0x400009));
  EXPECT_EQ(settings.id, -1);
  EXPECT_FALSE(settings.IsAttached());
  EXPECT_EQ(list.GetNextId(), 1);
  EXPECT_EQ(link.id, -1);
  EXPECT_EQ(link.target, nullptr);
  EXPECT_EQ(link.list, nullptr);
}

TEST_F(Settings, CreatedRecordsAreNamedAndNumberedAndNumbersAreNotReused) {
  TESettingsList list;
  TERef first, second, third;
  list.CreateItem(first);
  list.CreateItem(second);
  ASSERT_TRUE(first.As<TESettings>() && second.As<TESettings>());
  EXPECT_EQ(first->GetClassId(), TESettings::kClassId);
  EXPECT_STREQ(first.As<TESettings>()->GetName(), "Settings1");
  EXPECT_EQ(first.As<TESettings>()->id, 1);
  EXPECT_STREQ(second.As<TESettings>()->GetName(), "Settings2");
  EXPECT_EQ(second.As<TESettings>()->id, 2);
  EXPECT_EQ(list.GetCount(), 0);  // creating does not add
  EXPECT_EQ(first->GetRefCount(), 1);

  list.Add(first.Get());
  list.Add(second.Get());
  list.RemoveItem(0);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(first->GetRefCount(), 1);  // released by the list
  list.CreateItem(third);
  EXPECT_STREQ(third.As<TESettings>()->GetName(), "Settings3");
  EXPECT_EQ(third.As<TESettings>()->id, 3);
  EXPECT_EQ(list.GetNextId(), 4);
}

TEST_F(Settings, DerivedListsCreateTheirOwnRecords) {
  GateList gates;
  TERef g1, g2, g3;
  gates.CreateItem(g1);
  gates.CreateItem(g2);
  ASSERT_TRUE(g1.As<GateSettings>() && g2.As<GateSettings>());
  EXPECT_STREQ(g1.As<GateSettings>()->GetName(), "Gate1");
  EXPECT_STREQ(g2.As<GateSettings>()->GetName(), "Gate2");
  gates.Add(g1.Get());
  gates.Add(g2.Get());
  gates.RemoveItem(0);
  gates.CreateItem(g3);
  EXPECT_STREQ(g3.As<GateSettings>()->GetName(), "Gate3");
  EXPECT_EQ(g3.As<GateSettings>()->id, 3);
}

TEST_F(Settings, CreateItemWithoutACreatableRecordClassYieldsNothing) {
  OrphanList orphans;
  WrongKindList wrong;
  for (TESettingsList* list :
       {static_cast<TESettingsList*>(&orphans), static_cast<TESettingsList*>(&wrong)}) {
    TERef previous(new TESettings);
    previous->Release();
    TERef out(previous);
    list->CreateItem(out);
    EXPECT_FALSE(out);
    EXPECT_EQ(previous->GetRefCount(), 1);  // what out held was released
    EXPECT_EQ(list->GetNextId(), 1);
  }
}

TEST_F(Settings, NumbersRunOutAtTheLargestId) {
  TESettingsList list;
  list.SetNextId(INT32_MAX);
  TERef out;
  list.CreateItem(out);
  EXPECT_FALSE(out);
  TESettings record;
  record.AddRef();  // held by the stack, never freed by counting
  EXPECT_EQ(list.AddItem(&record), -1);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.AddItem(nullptr), -1);
  EXPECT_EQ(list.GetNextId(), INT32_MAX);
}

TEST_F(Settings, AddItemRenumbersAndAttachesOnlyUnattachedRecords) {
  TEObject context;
  context.AddRef();
  GateList list;
  list.AttachContext(&context);

  TERef seven(new GateSettings);
  seven->Release();
  auto* gate = seven.As<GateSettings>();
  gate->id = 7;
  EXPECT_EQ(list.AddItem(gate), 0);
  EXPECT_EQ(gate->id, 1);
  EXPECT_EQ(list.GetNextId(), 2);
  EXPECT_EQ(gate->attachCalls, 1);
  EXPECT_EQ(gate->lastContext, &context);
  EXPECT_TRUE(gate->IsAttached());
  EXPECT_EQ(gate->GetRefCount(), 2);

  TERef attached(new GateSettings);
  attached->Release();
  auto* other = attached.As<GateSettings>();
  other->flags |= TESettings::kFlagAttached;
  EXPECT_EQ(list.AddItem(other), 1);
  EXPECT_EQ(other->attachCalls, 0);
  EXPECT_EQ(other->id, 2);

  list.DetachContext();
  EXPECT_EQ(context.GetRefCount(), 2);
}

TEST_F(Settings, RemoveItemDetachesAttachedRecordsOnly) {
  GateList list;
  TERef a(new GateSettings), b(new GateSettings);
  a->Release();
  b->Release();
  list.AddItem(a.As<GateSettings>());  // attached by adding
  list.AddItem(b.As<GateSettings>());
  b.As<GateSettings>()->Detach();
  const int detachesOfB = b.As<GateSettings>()->detachCalls;

  list.RemoveItem(5);
  list.RemoveItem(-1);
  EXPECT_EQ(list.GetCount(), 2);

  list.RemoveItem(1);
  EXPECT_EQ(b.As<GateSettings>()->detachCalls, detachesOfB);
  list.RemoveItem(0);
  EXPECT_EQ(a.As<GateSettings>()->detachCalls, 1);
  EXPECT_FALSE(a.As<GateSettings>()->IsAttached());
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(b->GetRefCount(), 1);
}

TEST_F(Settings, ContextIsCountedAndReachesEveryRecord) {
  TEObject first, second;
  first.AddRef();
  second.AddRef();
  GateList list;
  TERef a(new GateSettings), b(new GateSettings);
  a->Release();
  b->Release();
  list.AddItem(a.As<GateSettings>());
  list.AddItem(b.As<GateSettings>());
  list.Add(nullptr);          // null entries are skipped
  list.Add(new PlainObject);  // so are objects that are no records
  list.GetItem(3)->Release();

  list.AttachContext(&first);
  EXPECT_EQ(first.GetRefCount(), 3);
  EXPECT_EQ(list.GetContext(), &first);
  // Attached or not, every record is attached again.
  EXPECT_EQ(a.As<GateSettings>()->attachCalls, 2);
  EXPECT_EQ(b.As<GateSettings>()->lastContext, &first);

  list.AttachContext(&first);  // the same context: no new reference
  EXPECT_EQ(first.GetRefCount(), 3);
  list.AttachContext(&second);
  EXPECT_EQ(first.GetRefCount(), 2);
  EXPECT_EQ(second.GetRefCount(), 3);
  EXPECT_EQ(a.As<GateSettings>()->lastContext, &second);

  list.DetachContext();
  EXPECT_EQ(second.GetRefCount(), 2);
  EXPECT_EQ(list.GetContext(), nullptr);
  EXPECT_FALSE(a.As<GateSettings>()->IsAttached());
  EXPECT_FALSE(b.As<GateSettings>()->IsAttached());
  EXPECT_EQ(b.As<GateSettings>()->detachCalls, 1);
}

TEST_F(Settings, FindByIdAndNameSearchFromTheBack) {
  TESettingsList list;
  TESettings* a = CreateAndAdd(list);
  TESettings* b = CreateAndAdd(list);
  TESettings* c = CreateAndAdd(list);
  list.Add(new PlainObject);
  list.GetItem(3)->Release();
  a->id = 9;
  c->id = 9;
  b->name.Assign("Door");
  c->name.Clear();  // no buffer
  a->name.Assign("");

  EXPECT_EQ(list.FindById(9), c);
  EXPECT_EQ(list.FindById(b->id), b);
  EXPECT_EQ(list.FindById(-1), nullptr);
  EXPECT_EQ(list.FindById(1234), nullptr);
  EXPECT_EQ(list.FindByName("Door"), b);
  EXPECT_EQ(list.FindByName("door"), nullptr);
  EXPECT_EQ(list.FindByName("Doo"), nullptr);
  // A record without a name matches a null or empty text.
  EXPECT_EQ(list.FindByName(nullptr), c);
  EXPECT_EQ(list.FindByName(""), c);
  list.RemoveItem(2);
  EXPECT_EQ(list.FindByName(nullptr), a);
  EXPECT_EQ(list.FindById(9), a);
}

TEST_F(Settings, NamePropertyIsCaseSensitiveAndOnlyWhileOffered) {
  TESettings record;
  record.name.Assign("Gate A");

  TEPropertyRequest request;
  TEPropertyValue value;
  request.operation = kPropertyGet;
  request.name = "name";
  record.AccessProperty(&request, &value);
  EXPECT_EQ(value.status, kPropertyNotAnswered);
  EXPECT_EQ(value.value, 0u);

  request.name = "Name";
  record.AccessProperty(&request, &value);
  EXPECT_EQ(value.status, 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(value.value), "Gate A");

  EXPECT_TRUE(SetObjectProperty(&record, "Name", PropertyWordFromPointer("North")));
  EXPECT_STREQ(record.GetName(), "North");

  TEPropertyInfoList descriptors;
  EnumerateObjectProperties(&record, &descriptors);
  ASSERT_EQ(descriptors.count, 1);
  EXPECT_STREQ(descriptors.items[0].name, "Name");
  EXPECT_STREQ(descriptors.items[0].description, "");
  EXPECT_EQ(descriptors.items[0].type, kPropertyTypeText);

  UnnamedSettings unnamed;
  unnamed.name.Assign("Hidden");
  uintptr_t word = 0;
  EXPECT_FALSE(GetObjectProperty(&unnamed, "Name", &word));
  EXPECT_FALSE(SetObjectProperty(&unnamed, "Name", PropertyWordFromPointer("X")));
  EXPECT_STREQ(unnamed.GetName(), "Hidden");
  TEPropertyInfoList none;
  EnumerateObjectProperties(&unnamed, &none);
  EXPECT_EQ(none.count, 0);
}

TEST_F(Settings, LinkResolvesByNumberAndUnresolves) {
  TESettingsList list;
  TESettings* a = CreateAndAdd(list);
  ASSERT_NE(a, nullptr);

  TESettingsLink link;
  link.id = a->id;
  link.Resolve(nullptr);
  EXPECT_EQ(link.list, nullptr);
  EXPECT_EQ(link.target, nullptr);

  link.Resolve(&list);
  EXPECT_EQ(link.list, &list);
  EXPECT_EQ(link.target, a);

  TESettingsList other;
  link.Resolve(&other);  // no record with that number
  EXPECT_EQ(link.list, &other);
  EXPECT_EQ(link.target, nullptr);

  link.Resolve(&list);
  link.id = -1;
  link.Resolve(&list);  // a link without a record points nowhere
  EXPECT_EQ(link.target, nullptr);
  EXPECT_EQ(link.list, &list);

  link.id = a->id;
  link.Resolve(&list);
  EXPECT_EQ(link.Unresolve(), S_OK);
  EXPECT_EQ(link.target, nullptr);
  EXPECT_EQ(link.list, nullptr);
  EXPECT_EQ(link.id, a->id);
}

TEST_F(Settings, ArchivesAreByteExact) {
  TESettings record;
  record.id = 5;
  record.name.Assign("ab");
  EXPECT_EQ(ArchiveOf(record), (ByteFixture{0x02, 1, 0, 2, 4}.LE32(5).LE32(2).Tag("ab").Vector()));

  TESettings fresh;  // id -1 is stored, the empty name is not
  EXPECT_EQ(ArchiveOf(fresh), (ByteFixture{0x01, 1, 0}.I32(-1).Vector()));

  TESettingsLink link;
  EXPECT_EQ(ArchiveOf(link), (ByteFixture{0x00}.Vector()));
  link.id = 3;
  EXPECT_EQ(ArchiveOf(link), (ByteFixture{0x01, 20, 0}.LE32(3).Vector()));

  TESettingsList empty;
  EXPECT_EQ(ArchiveOf(empty), (ByteFixture{0x02, 10, 0, 1, 4}.LE32(1).U8(0).Vector()));

  TESettingsList list;
  TERef item;
  list.CreateItem(item);
  list.Add(item.Get());
  const ByteFixture recordChunk = ByteFixture{0x02, 1, 0, 2, 4}.LE32(1).LE32(9).Tag("Settings1");
  const ByteFixture itemsChunk = ByteFixture{0x01, 0, 0}.LE32(0x400033).Append(recordChunk);
  EXPECT_EQ(ArchiveOf(list), (ByteFixture{0x02, 10, 0, 1, 4}.LE32(2).Append(itemsChunk).Vector()));
}

TEST_F(Settings, ListRoundTripsWithDerivedRecordsAndLinksResolveAfterwards) {
  TEObject context;
  context.AddRef();
  GateList list;
  list.AttachContext(&context);
  TESettings* first = CreateAndAdd(list);
  auto* second = static_cast<GateSettings*>(CreateAndAdd(list));
  ASSERT_TRUE(first && second);
  second->width = 12;
  second->name.Assign("Wide gate");
  TERef plain(new TESettings);  // a base record among derived ones
  plain->Release();
  list.AddItem(plain.As<TESettings>());
  list.RemoveItem(0);

  const std::vector<uint8_t> bytes = ArchiveOf(list);
  GateList read;
  TERef stale(new GateSettings);  // reading replaces the previous contents
  stale->Release();
  read.Add(stale.Get());
  ASSERT_EQ(ReadInto(read, bytes), S_OK);
  EXPECT_EQ(stale->GetRefCount(), 1);
  EXPECT_EQ(read.GetNextId(), list.GetNextId());
  ASSERT_EQ(read.GetCount(), 2);
  auto* gate = read.GetItem(0)->IsKindOf(GateSettings::kClassId) ? static_cast<GateSettings*>(read.GetItem(0))
                                                                 : nullptr;
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->id, second->id);
  EXPECT_EQ(gate->width, 12);
  EXPECT_STREQ(gate->GetName(), "Wide gate");
  EXPECT_FALSE(gate->IsAttached());  // the owner attaches after reading
  EXPECT_EQ(read.GetItem(1)->GetClassId(), TESettings::kClassId);
  EXPECT_EQ(read.GetSettings(1)->id, plain.As<TESettings>()->id);
  EXPECT_EQ(read.GetContext(), nullptr);

  read.AttachContext(&context);
  EXPECT_EQ(gate->attachCalls, 1);
  TESettingsLink link;
  link.id = second->id;
  link.Resolve(&read);
  EXPECT_EQ(link.target, gate);

  // The written archive of the read list is the same archive.
  EXPECT_EQ(ArchiveOf(read), bytes);
  read.DetachContext();
  list.DetachContext();
  EXPECT_EQ(context.GetRefCount(), 2);
}

TEST_F(Settings, ReadingKeepsNumbersAheadOfTheRecords) {
  struct Case {
    const char* what;
    ByteFixture archive;
    int32_t expectedNextId;
    int32_t expectedCount;
  };
  const ByteFixture record7 = ByteFixture{0x01, 1, 0}.LE32(7);
  const ByteFixture record3 = ByteFixture{0x01, 1, 0}.LE32(3);
  const ByteFixture twoRecords = ByteFixture{0x02, 0, 0, 1, static_cast<uint8_t>(4 + record7.size())}
                                     .LE32(0x400033)
                                     .Append(record7)
                                     .LE32(0x400033)
                                     .Append(record3);
  const ByteFixture maxRecord = ByteFixture{0x01, 0, 0}.LE32(0x400033).U8(0x01).U8(1).U8(0).I32(INT32_MAX);
  const Case cases[] = {
      // Without property 10 the next id reads as -1, which would hand out the
      // "no record" number and then numbers already in use.
      {"no next id, no records", ByteFixture{0x00}, 1, 0},
      {"no next id", ByteFixture{0x01, 1, 0}.Append(twoRecords), 8, 2},
      {"next id behind the records", ByteFixture{0x02, 10, 0, 1, 4}.LE32(5).Append(twoRecords), 8, 2},
      {"next id ahead", ByteFixture{0x02, 10, 0, 1, 4}.LE32(40).Append(twoRecords), 40, 2},
      {"next id 0", ByteFixture{0x01, 10, 0}.LE32(0), 1, 0},
      {"record with the largest id", ByteFixture{0x01, 1, 0}.Append(maxRecord), INT32_MAX, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TESettingsList list;
    ASSERT_EQ(ReadObjectFromMemory(&list, c.archive.data(), c.archive.Size32()), S_OK);
    EXPECT_EQ(list.GetNextId(), c.expectedNextId);
    EXPECT_EQ(list.GetCount(), c.expectedCount);
  }
}

TEST_F(Settings, ReaderKeepsOnlyRecordsInTheList) {
  TESettingsList list;
  CreateAndAdd(list);
  list.Add(new PlainObject);  // not a record: written, but not read back
  list.GetItem(1)->Release();
  CreateAndAdd(list);
  const std::vector<uint8_t> bytes = ArchiveOf(list);

  TESettingsList read;
  ASSERT_EQ(ReadInto(read, bytes), S_OK);
  ASSERT_EQ(read.GetCount(), 2);
  EXPECT_NE(read.GetSettings(0), nullptr);
  EXPECT_NE(read.GetSettings(1), nullptr);
}

TEST_F(Settings, TruncatedAndDamagedArchivesReadCleanly) {
  GateList list;
  for (int i = 0; i < 3; ++i) {
    auto* gate = static_cast<GateSettings*>(CreateAndAdd(list));
    gate->width = 100 + i;
  }
  const std::vector<uint8_t> bytes = ArchiveOf(list);

  auto checkWellFormed = [](const GateList& read) {
    for (int32_t i = 0; i < read.GetCount(); ++i) {
      const TESettings* record = read.GetSettings(i);
      ASSERT_NE(record, nullptr);
      EXPECT_LT(record->id, read.GetNextId());
    }
    EXPECT_GE(read.GetNextId(), 1);
  };
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    GateList read;
    const HRESULT result = ReadObjectFromMemory(&read, bytes.data(), static_cast<int32_t>(n));
    EXPECT_TRUE(Failed(result) || read.GetCount() < 3);
    checkWellFormed(read);
  }
  // Every single byte flipped.
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::vector<uint8_t> damaged = bytes;
    damaged[at] ^= 0xFF;
    GateList read;
    ReadInto(read, damaged);
    checkWellFormed(read);
  }
}

}  // namespace
