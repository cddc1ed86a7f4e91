// The character's editor properties after the local entity's: their order and
// types, the name's appearance fallback, and the embedded members the editor
// edits in place.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityResource.h"

namespace {

// Exercises the property interface of a character the way an editor uses it: listing the rows,
// getting values and setting the name. Requests go through AccessProperty by property name, and an
// answer comes back as one pointer-sized word that the caller must interpret by the property's
// kind. Get wraps that exchange and checks its status, and GetText reads the word as text. The
// entity and character classes are registered once, before the first test of the suite.
class CharacterProperties : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
  }
  static uintptr_t Get(TCharacterE& character, const char* name) {
    TEPropertyRequest request;
    request.operation = kPropertyGet;
    request.name = name;
    TEPropertyValue value;
    character.AccessProperty(&request, &value);
    EXPECT_EQ(value.status, 0) << name;
    return value.value;
  }
  static std::string GetText(TCharacterE& character) {
    const auto* text = reinterpret_cast<const char*>(Get(character, "Name"));
    // A null answer is turned into an empty string, because building a std::string from a null
    // pointer is undefined.
    return text ? text : "";
  }
};

}  // namespace

TEST_F(CharacterProperties, TheCharacterRowsFollowTheLocalEntityInOrder) {
  TCharacterE character;
  TEPropertyInfoList list;
  EnumerateObjectProperties(&character, &list);
  std::vector<std::pair<std::string, uint32_t>> rows;
  bool started = false;
  for (int32_t i = 0; i < list.count; ++i) {
    // The flag stays set once the "Name" row is met, so the rows of the base entity before it are
    // dropped and everything after it is kept. A property called "Name" further up the list would
    // start the comparison too early.
    started = started || std::string(list.items[i].name) == "Name";
    if (started) rows.emplace_back(list.items[i].name, list.items[i].type);
  }
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"Name", 0x400202},
      {"Group", 0x466007},
      {"Announcements (old)", 0x461107},
      {"Announcement Sets (new)", 0x400a012},
      {"Default Behavior Mode", 0x46432d},
      {"Contact Radius", 0x400201},
      {"Contact Radius (OnHit)", 0x400201},
      {"Water Reflect", 0x400206},
      {"Disable Shadow", 0x400206},
      {"High-Bias Shadow", 0x400206},
      {"Script Control", 0x400a006},
      {"OnDamageHostile", 0x466021},
      {"OnDeathHostile", 0x466021},
      {"Life Triggers", kPropertyTypeScriptControl},  // the life tracker's own
      {"Way-Points", 0x400203},
      {"WalkAway (Deprecated!)", 0x400206},
  };
  EXPECT_EQ(rows, expected);
  // For an embedded member the answered word is the address of the member inside this very
  // character, so a write through it changes the character directly. A copy with equal contents
  // would fail here.
  EXPECT_EQ(Get(character, "Announcements (old)"), PropertyWordFromPointer(&character.announcements));
  EXPECT_EQ(Get(character, "Default Behavior Mode"), PropertyWordFromPointer(&character.defaultBehaviorMode));
  EXPECT_EQ(Get(character, "Life Triggers"), PropertyWordFromPointer(&character.lifeTracker.scriptControl));
}

TEST_F(CharacterProperties, AnUnnamedCharacterAnswersItsAppearancesName) {
  struct Case {
    const char* own;
    bool hasLook;
    const char* screenName;
    const char* lookName;
    const char* answered;
  };
  // The rows follow the order of the fallback: own name, then the appearance's screen name, then
  // the appearance's name. In the third row the first two are empty, so "Brown" is answered.
  const Case cases[] = {
      {"Grub", true, "GRUB_SCREEN", "Brown", "Grub"},  // its own name first
      {"", true, "GRUB_SCREEN", "Brown", "GRUB_SCREEN"},
      {"", true, "", "Brown", "Brown"},
      {"", false, "", "", ""},  // no appearance: nothing
  };
  for (const Case& c : cases) {
    TCharacterE character;
    character.name = c.own;
    TERef look;
    if (c.hasLook) {
      TECreateObject<TCAppearance>(look);
      look.As<TCAppearance>()->screenName = c.screenName;
      look.As<TCAppearance>()->name = c.lookName;
      character.appearance = look;
    }
    EXPECT_EQ(GetText(character), c.answered) << "own '" << c.own << "' screen '" << c.screenName << "'";
    EXPECT_STREQ(character.name.CStr(), c.own) << "asking never stores the fallback";
  }

  TCharacterE named;
  TEPropertyRequest request;
  request.operation = kPropertySet;
  request.name = "Name";
  TEPropertyValue value;
  // Setting works the other way round: the word carries the address of the new text. The check
  // afterwards compares the characters and not the pointers.
  value.value = PropertyWordFromPointer("Boss");
  named.AccessProperty(&request, &value);
  EXPECT_STREQ(named.name.CStr(), "Boss");
}
