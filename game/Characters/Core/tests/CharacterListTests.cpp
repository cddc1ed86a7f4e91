// The characters' list classes: the item slots a character starts with, a
// deformation list read back under its own class with its items' classes,
// and what destroying a list releases.
#include <gtest/gtest.h>

#include "base/Object/EObjectList.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/CharacterItems.h"
#include "game/Characters/Resources/Deformations.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Entity/KZEntity.h"
#include "testsupport/ArchiveIO.h"

namespace {

// Checks the character's list classes by counting slots, by sending a list through an archive and
// by watching reference counts while a list goes away. Holder is the root object of the archive
// test: its one reference is written from a first holder and read into a second through the same
// SerializeFields. Both class registrations run before the read, which has to make objects from
// stored class ids.
class Holder : public TEObject {
 public:
  void SerializeFields(TEStorageStream* stream) override;
  TERef list;
};

void Holder::SerializeFields(TEStorageStream* stream) { stream->SerializeObject(list, this, 20); }

}  // namespace

TEST(CharacterLists, ACharacterStartsWithFiveEmptyItemSlots) {
  TCharacterE character;
  ASSERT_EQ(character.items.equipSlots.GetCount(), 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(character.items.equipSlots.GetItem(i), nullptr) << i;
}

TEST(CharacterLists, AStoredDeformationListComesBackAsItselfWithItsItemsClasses) {
  RegisterEntityClasses();
  RegisterCharacterClasses();
  Holder written;
  written.list.Adopt(new TDeformationsList);
  auto* list = written.list.As<TDeformationsList>();
  TERef look, aim;
  look.Adopt(new TLookAtConfiguration);
  aim.Adopt(new TAimAtConfiguration);
  list->Add(look.Get());
  list->Add(aim.Get());
  Holder read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(written)));
  ASSERT_NE(read.list.Get(), nullptr);
  // The list's id is spelled out as a number, so a change to the class constant shows here.
  EXPECT_EQ(read.list->GetClassId(), 0x464157u);
  auto* back = read.list.As<TEObjectList>();
  ASSERT_EQ(back->GetCount(), 2);
  EXPECT_EQ(back->GetItem(0)->GetClassId(), TLookAtConfiguration::kClassId);
  EXPECT_EQ(back->GetItem(1)->GetClassId(), TAimAtConfiguration::kClassId);
}

TEST(CharacterLists, DestroyingAListReleasesEachItemOnce) {
  TERef shared, own;
  shared.Adopt(new TLookAtConfiguration);
  own.Adopt(new TAimAtConfiguration);
  TEObject* ownItem = own.Get();
  {
    TDeformationsList list;
    list.Add(shared.Get());
    list.Add(ownItem);
    // The list has its own reference to each item, so the counts are 1 + 1 = 2 for the shared item
    // and 1 + 1 - 1 = 1 for the other. Once the block ends, ownItem points at nothing usable and
    // must not be read.
    own.ReleaseRef();
    EXPECT_EQ(shared->GetRefCount(), 2);
    EXPECT_EQ(ownItem->GetRefCount(), 1);
  }
  EXPECT_EQ(shared->GetRefCount(), 1) << "the shared item survives with its other holder";
}
