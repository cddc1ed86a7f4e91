// The characters' class catalogue after the game's start-up registration:
// every row's identity and whether it is registered, the kind tests, the
// answers of classes that speak as their base, the registration order and
// what a second registration or an exhausted heap leaves.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "base/Memory/EHeap.h"
#include "base/System/EBaseLibrary.h"
#include "base/Text/EString.h"
#include "game/App/Engine/Core.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Catalogue/DefaultCharacters.h"
#include "game/Characters/Resources/Deformations.h"
#include "platform/CallLog.h"

namespace {

// Gives each test a fresh registration and the catalogue's rows. Tests reach a class either
// through its row's creator, by way of Make, or through the registry by class id, and comparing
// the two shows whether table and registry agree.
class CharacterCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    // The base library must be up before classes register. Registrations are counted, so the loop
    // drains whatever earlier tests left.
    ASSERT_EQ(StartupBaseLibrary(), S_OK);
    while (GetGameClassesCount() > 0) ShutdownGameClasses();
    // Cleared just before registering, so that the positions looked up later belong to this
    // start-up alone.
    plat::CallLogClear();
    ASSERT_GE(RegisterGameClasses(), 0);
    rows = CharacterClassRows(&count);
  }
  // Undoes the set-up in reverse: the game classes go while the base library is still running.
  void TearDown() override {
    while (GetGameClassesCount() > 0) ShutdownGameClasses();
    ShutdownBaseLibrary();
  }
  const TCharacterClassRow* Row(const char* name) const {
    for (int32_t i = 0; i < count; ++i)
      if (std::strcmp(rows[i].name, name) == 0) return &rows[i];
    return nullptr;
  }
  // Calls the row's creator directly, without the registry. An unknown name or a row with no
  // creator gives an empty reference, which callers must test before use.
  TERef Make(const char* name) const {
    TERef made;
    const TCharacterClassRow* row = Row(name);
    if (row && row->creator) row->creator(made);
    return made;
  }

  const TCharacterClassRow* rows = nullptr;
  int32_t count = 0;
};

std::string Lower(const char* text) {
  std::string out(text);
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A creator that leaves the reference empty, so it would be noticed at once if it ever replaced a
// real one.
void DoNothing(TERef&) {}

}  // namespace

TEST_F(CharacterCatalogue, EveryRowAnswersItsIdentityAndIsRegisteredAsTheTableSays) {
  ASSERT_GT(count, 93);
  for (int32_t i = 0; i < count; ++i) {
    const TCharacterClassRow& row = rows[i];
    SCOPED_TRACE(row.name);
    if (row.number > 0) {
      // Numbers start at 1 and indices at 0: the row at index 0 must carry 1, and the one at index
      // 92 must carry 93.
      EXPECT_EQ(row.number, i + 1) << "numbered rows come first, in order";
    }
    if (row.creator) {
      TERef made;
      row.creator(made);
      ASSERT_NE(made.Get(), nullptr);
      EXPECT_EQ(made->GetClassId(), row.classId);
      EXPECT_EQ(made->GetBaseClassId(), row.baseClassId);
      EXPECT_STREQ(made->GetClassName(), row.name);
      EXPECT_TRUE(made->IsKindOf(TEObject::kClassId));
      EXPECT_TRUE(made->IsKindOf(row.baseClassId));
      EXPECT_TRUE(made->IsKindOfName("TEObject"));
      // The lower-cased name must match as well, since the name test ignores case.
      EXPECT_TRUE(made->IsKindOfName(Lower(row.name).c_str()));
      EXPECT_GT(made->GetInstanceSize(), 0u);
    }
    // The second route: the same class made through the registry, which must agree with the row on
    // identity and base.
    TERef byId;
    const HRESULT created = CreateObjectByClassId(row.classId, byId);
    if (row.number > 0) {
      ASSERT_EQ(created, S_OK);
      EXPECT_EQ(byId->GetClassId(), row.classId);
      uint32_t base = 0;
      EXPECT_EQ(GetBaseClassId(row.classId, &base), S_OK);
      EXPECT_EQ(base, row.baseClassId);
    } else if (row.registrar == 0 && row.classId >= 0x464000 && row.classId <= 0x46416e) {
      // The characters' own classes the table leaves unregistered; the
      // engine's and other subsystems' rows are theirs to register.
      EXPECT_EQ(created, E_FAIL) << "registered nowhere";
    }
  }
}

TEST_F(CharacterCatalogue, KindTestsFollowTheChains) {
  TERef avatar = Make("TAvatarE");
  ASSERT_TRUE(avatar);
  EXPECT_TRUE(avatar->IsKindOfName("tcharactere"));
  EXPECT_FALSE(avatar->IsKindOfName("TCharacter")) << "no prefix matches";
  EXPECT_FALSE(avatar->IsKindOfName(nullptr));
  for (const char* resource : {"TAvatarR", "TMinionR", "TMountedMinionR", "TDefaultCR"})
    EXPECT_TRUE(Make(resource)->IsKindOf(0x464019)) << resource;
  EXPECT_FALSE(Make("TCharacterE")->IsKindOf(0x464019));

  // This derived type answers with its base's name and id, so neither can tell the two apart.
  TLookAtDeformationLink link;
  EXPECT_STREQ(link.GetClassName(), "TDeformationLink");
  EXPECT_EQ(link.GetClassId(), 0x46415du);
}

TEST_F(CharacterCatalogue, ResourcesTellTheirTypeTagsAndAvatarRecordsTheirDisplayNames) {
  struct Tag {
    const char* row;
    const char* tag;
  };
  for (const Tag& t : {Tag{"TCharacterR", ""}, Tag{"TAvatarR", "Avatar"}, Tag{"TMinionR", "Minion"},
                       Tag{"TDefaultCR", "Default"}, Tag{"TMountableCharacterR", "Mountable Character"},
                       Tag{"TMountedMinionR", "Mounted Minion"}}) {
    TERef made = Make(t.row);
    ASSERT_TRUE(made) << t.row;
    // The cast is unchecked and holds because the rows named above are resource classes.
    EXPECT_STREQ(static_cast<TEResource*>(made.Get())->GetTypeTag(), t.tag) << t.row;
  }
  struct Name {
    const char* row;
    const char* text;
  };
  for (const Name& n : {Name{"TAvatarBannerColorsResource", "Avatar Single Player Banner Colors"},
                        Name{"TAvatarCorruptionResource", "Avatar Corruption Resource"},
                        Name{"TAvatarCorruptionLevelAttr", "Avatar Corruption Level Attribute"},
                        Name{"TAvatarCorruptionColor", "Avatar Corruption Color"},
                        Name{"TAvatarSpikeDependencies", "Spike Dependencies"},
                        Name{"TAvatarSpikeAttrs", "Spike Attributes"},
                        Name{"TAvatarSpikeModelAttrs", "Spike Model Attributes"}}) {
    TERef made = Make(n.row);
    ASSERT_TRUE(made) << n.row;
    // Casting to a reference throws when the object is of another type, so a wrong class fails the
    // test instead of reading through null.
    EXPECT_STREQ(dynamic_cast<TAvatarSubResource&>(*made.Get()).GetDisplayName(), n.text) << n.row;
  }
  EXPECT_STREQ(TAvatarCorruptionLevelAttrList::GetDisplayName(), "Avatar Corruption Level List");
}

TEST_F(CharacterCatalogue, TheDefaultResourceComesByIdAndMakesPlainCharacters) {
  TERef made;
  ASSERT_EQ(CreateObjectByClassId(0x464003, made), S_OK);
  auto* resource = made.As<TDefaultCR>();
  ASSERT_NE(resource, nullptr);
  TERef character;
  ASSERT_GE(resource->SpawnEntity(character), 0);
  // Compares the exact class id, which is stricter than IsKindOf: a derived character such as
  // TAvatarE would fail here.
  EXPECT_EQ(character->GetClassId(), TCharacterE::kClassId);
}

TEST_F(CharacterCatalogue, TheSlowEffectComesLastAfterTheFourRegistrars) {
  TERef slow;
  ASSERT_EQ(CreateObjectByClassId(0x46b017, slow), S_OK);
  EXPECT_STREQ(slow->GetClassName(), "TCSlowEffect");
  const int spells = plat::CallLogFind("RegisterPlayerSpellClasses");
  // A step missing from the log would give a negative position, which the slow effect's position
  // could exceed without proving any order.
  ASSERT_GE(spells, 0);
  EXPECT_GT(plat::CallLogFind("RegisterSlowEffectClass"), spells);
  // The action and skill classes come inside the character classes' step.
  EXPECT_GT(spells, plat::CallLogFind("RegisterCharacterClasses"));
}

TEST_F(CharacterCatalogue, ASecondRegistrationKeepsTheFirstCreator) {
  // Indices 0 to 92 are the rows numbered 1 to 93, which start-up has already registered.
  for (int32_t i = 0; i < 93; ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(RegisterObjectClass(rows[i].classId, rows[i].baseClassId, &DoNothing), E_FAIL);
    TERef made;
    // The refused call must also leave the entry alone: had DoNothing taken over, made would be
    // empty here.
    ASSERT_EQ(CreateObjectByClassId(rows[i].classId, made), S_OK);
    EXPECT_EQ(made->GetClassId(), rows[i].classId);
  }
}

TEST_F(CharacterCatalogue, AnExhaustedHeapLeavesTheReferenceAndFails) {
  struct UsedUp : TEStackHeap {
    UsedUp() : TEStackHeap(nullptr) {
      // Takes all but 256 bytes in one block, then single bytes until Alloc returns null, so that
      // not even a tiny object fits.
      Alloc(kBufferSize - 256);
      while (Alloc(1)) {
      }
    }
  };
  // Made before the full heap takes over, so this object does not depend on it.
  TERef held;
  held.Adopt(new TEObject);
  TEObject* kept = held.Get();
  {
    UsedUp heap;
    // Directs allocations to the full heap until the block ends. Declared after the heap, the
    // guard is destroyed first and the heap is no longer in use when it goes.
    TEHeapScopeGuard scope(&heap);
    for (int32_t i = 0; i < 93; ++i) {
      EXPECT_EQ(CreateObjectByClassId(rows[i].classId, held), E_FAIL) << rows[i].name;
      // A failed creation must not clear or swap what the reference already held.
      EXPECT_EQ(held.Get(), kept);
    }
  }
  // A count of 1 after 93 failures shows that none of them added or dropped a reference.
  EXPECT_EQ(kept->GetRefCount(), 1);
}
