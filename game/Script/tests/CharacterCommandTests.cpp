// "Morph", "AttackMoveTo" and "PlayCharacterMultiMedia" as a level script
// calls them: the morph queued
// on the character with the kind, look and group the script names, and
// nothing queued for the avatar, negative ids, or a kind or look that is not
// there; the attack move picked from the character's kind, queued, and
// aimed at the way-point named; the character's scripted multimedia window.
#include <gtest/gtest.h>

#include <vector>

#include "game/Behaviors/Charges/AttackMoveBehavior.h"
#include "game/Behaviors/Reactions/MorphBehaviors.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Resources/tests/SystemPackLibrary.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/Script/tests/ScriptCommandFixture.h"

namespace character_command_tests {

// Runs script strings through the shared command fixture and checks what they leave in a
// character's behaviour queue or fields. Set-up puts two character kinds in a library, binds a
// character and an avatar to the first, and gives these two, a group and a way-point names that
// scripts can use. The tests name them in Lua calls and read the queue back, emptying it between
// calls that queue something, because the checks expect exactly one entry. Tear-down empties the
// queues before the characters are released, and the kinds leave the library last.
class CharacterCommandTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    ASSERT_TRUE(library.ready);
    kind.SetId(5790);
    beast.SetId(5791);
    ASSERT_EQ(library.library->AddResource(&kind, "OLD"), S_OK);
    ASSERT_EQ(library.library->AddResource(&beast, "NEW"), S_OK);
    TERef look;
    TCharacterR::CreateAppearance(look);
    look.As<TCAppearance>()->id = 3;
    // Look 3 goes to the beast only. A morph to kind 5790 with look 3 therefore names a kind that
    // exists and a look that it lacks.
    beast.appearances.list.Add(look.Get());
    characterRef.Adopt(new TCharacterE);
    character = characterRef.As<TCharacterE>();
    character->id = 0x31;
    avatarRef.Adopt(new TAvatarE);
    avatar = avatarRef.As<TAvatarE>();
    avatar->id = 0x32;
    groupRef.Adopt(new TGroupE);
    group = groupRef.As<TGroupE>();
    group->id = 0x33;
    // The cast gives both list elements one pointer type; without it the braced list has no single
    // type and the loop does not compile.
    for (TCharacterE* one : {character, static_cast<TCharacterE*>(avatar)}) {
      ASSERT_EQ(one->BindResource(&kind), 0);
      // The manager's back pointer is set by hand, and the tests that go on after Clear() set it
      // again.
      one->behaviorManager.character = one;
      one->lifeTracker.life = 10.0f;
    }
    Alias(character, "SHIFTER");
    Alias(avatar, "HERO");
    Alias(group, "PACK");
    waypointRef.Adopt(new TWaypointMarkerOE);
    waypoint = waypointRef.As<TWaypointMarkerOE>();
    waypoint->id = 0x34;
    Alias(waypoint, "POST");
    // The kind's attack moves: a plain one, and one scripts find as "LEAP".
    for (const char* name : {"", "LEAP", ""}) {
      TERef move;
      move.Adopt(new TAttackMoveBR);
      move.As<TAttackMoveBR>()->scripting.scriptName.AssignUpper(name);
      // The position in this list is what the attack move cases refer to: 0 and 2 have no script
      // name, 1 is "LEAP". The pointers own nothing and serve only to compare identities.
      moves.push_back(move.As<TAttackMoveBR>());
      kind.behaviorResources.resources.Add(move.Get());
    }
  }
  void TearDown() override {
    // Done while the characters are still held, so that no queued behaviour is left over when
    // their references go below.
    for (TCharacterE* one : {character, static_cast<TCharacterE*>(avatar)}) one->behaviorManager.Clear();
    ScriptCommandTest::TearDown();
    characterRef.ReleaseRef();
    avatarRef.ReleaseRef();
    // The library would otherwise keep pointers to kinds that are destroyed before it. By now the
    // characters bound to the first kind have been let go.
    library.library->RemoveResource(&beast);
    library.library->RemoveResource(&kind);
  }
  // Gives null unless exactly one behaviour is queued, so a call that queued nothing and a call
  // that queued twice both fail the caller's assertion.
  const TMorphB* Queued(TCharacterE* who) {
    if (who->behaviorManager.GetQueueCount() != 1) return nullptr;
    return who->behaviorManager.GetQueueEntry(0).behavior.As<TMorphB>();
  }

  // Declared before the kinds, hence destroyed after them.
  characterstest::SystemPackLibrary library;
  TCharacterR kind, beast;
  TERef characterRef, avatarRef, groupRef, waypointRef;
  TWaypointMarkerOE* waypoint = nullptr;
  std::vector<TAttackMoveBR*> moves;
  TCharacterE* character = nullptr;
  TAvatarE* avatar = nullptr;
  TGroupE* group = nullptr;
};

TEST_F(CharacterCommandTest, QueuesTheMorphWithTheNamedKindLookAndGroup) {
  Run("Morph('SHIFTER', 5791, 3, 'PACK')");
  const TMorphB* morph = Queued(character);
  ASSERT_NE(morph, nullptr);
  EXPECT_EQ(morph->target, &beast);
  ASSERT_NE(morph->targetAppearance, nullptr);
  EXPECT_EQ(morph->targetAppearance->id, 3);
  EXPECT_EQ(morph->joinGroup, group);
  EXPECT_EQ(character->behaviorManager.GetQueueEntry(0).timeToLive, 500000) << "the default request";
  // Without this the second morph would be entry two and Queued() would give null.
  character->behaviorManager.Clear();
  character->behaviorManager.character = character;
  // A group that is not there is reported; the morph goes on without one.
  Run("Morph('SHIFTER', 5791, 3, 'NOBODY')");
  morph = Queued(character);
  ASSERT_NE(morph, nullptr);
  EXPECT_EQ(morph->joinGroup, nullptr);
}

// The scripted multimedia window: the kind and the seconds in
// microseconds; a later call replaces it.
TEST_F(CharacterCommandTest, PlayCharacterMultiMediaSetsTheCharactersScriptedWindow) {
  Run("PlayCharacterMultiMedia('SHIFTER', 1, 2.5)");
  EXPECT_EQ(character->scriptMultimediaKind, 1);
  EXPECT_EQ(character->scriptMultimediaTime, 2500000);
  Run("PlayCharacterMultiMedia('SHIFTER', 2, 0.25)");
  EXPECT_EQ(character->scriptMultimediaKind, 2);
  EXPECT_EQ(character->scriptMultimediaTime, 250000);
  // Had this reached the character, the time would read 9000000 instead of the 250000 left by the
  // call before.
  Run("PlayCharacterMultiMedia('NOBODY', 0, 9)");
  EXPECT_EQ(character->scriptMultimediaTime, 250000) << "nobody by that name";
}

// The rows cover the avatar, negative ids, a look the beast lacks (4), an unregistered kind
// (12345), a kind without look 3 (5790), an unknown name, a group in place of a character,
// arguments of the wrong type and no arguments. The queue is not emptied between rows, so one
// morph queued by mistake also fails the later rows for the same character.
TEST_F(CharacterCommandTest, QueuesNothingForTheAvatarNegativeIdsOrWhatIsNotThere) {
  const struct {
    const char* script;
    TCharacterE* who;
  } cases[] = {{"Morph('HERO', 5791, 3)", avatar},       {"Morph('SHIFTER', -1, 3)", character},
               {"Morph('SHIFTER', 5791, -3)", character}, {"Morph('SHIFTER', 5791, 4)", character},
               {"Morph('SHIFTER', 12345, 3)", character}, {"Morph('SHIFTER', 5790, 3)", character},
               {"Morph('NOBODY', 5791, 3)", character},   {"Morph('PACK', 5791, 3)", character},
               {"Morph('SHIFTER', 'beast', {})", character}, {"Morph()", character}};
  for (const auto& c : cases) {
    Run(c.script);
    EXPECT_EQ(c.who->behaviorManager.GetQueueCount(), 0) << c.script;
  }
}

// The resource column is an index into moves: calls without a move name get 2, the later of the
// two unnamed ones, and 'leap' finds "LEAP" at 1 despite its case. The radius is 1 when left out,
// 0 for -2, and 3.0e38 for 1e39, which a float cannot hold. With an unknown way-point the given 3
// is not used: the move is still queued, with no destination and radius 1.
TEST_F(CharacterCommandTest, AttackMoveToQueuesTheKindsAttackMoveTowardsTheWaypoint) {
  const struct {
    const char* script;
    size_t resource;
    bool destination;
    float radius;
  } cases[] = {{"AttackMoveTo('SHIFTER', 'POST', 2.5)", 2, true, 2.5f},
               {"AttackMoveTo('SHIFTER', 'POST')", 2, true, 1.0f},
               {"AttackMoveTo('SHIFTER', 'POST', -2)", 2, true, 0.0f},
               {"AttackMoveTo('SHIFTER', 'POST', 1e39)", 2, true, 3.0e38f},
               {"AttackMoveTo('SHIFTER', 'NOWHERE', 3)", 2, false, 1.0f},
               {"AttackMoveTo('SHIFTER')", 2, false, 1.0f},
               {"AttackMoveTo('SHIFTER', nil, nil, 'leap')", 1, false, 1.0f}};
  for (const auto& c : cases) {
    Run(c.script);
    ASSERT_EQ(character->behaviorManager.GetQueueCount(), 1) << c.script;
    const TCBehaviorQueueEntry& entry = character->behaviorManager.GetQueueEntry(0);
    const auto* move = entry.behavior.As<TAttackMoveB>();
    ASSERT_NE(move, nullptr) << c.script;
    EXPECT_EQ(move->resource, moves[c.resource]) << c.script;
    EXPECT_EQ(entry.priority, 88) << c.script;
    EXPECT_EQ(entry.timeToLive, 500000) << c.script;
    EXPECT_EQ(move->destinationEntity.Get(), c.destination ? waypoint : nullptr) << c.script;
    EXPECT_FLOAT_EQ(move->destinationRadius, c.radius) << c.script;
    character->behaviorManager.Clear();
    character->behaviorManager.character = character;
  }
  // No attack move of that name, or no character: nothing queued.
  Run("AttackMoveTo('SHIFTER', 'POST', 1, 'DIVE')");
  Run("AttackMoveTo('NOBODY', 'POST', 1)");
  Run("AttackMoveTo()");
  // One check serves all three calls, since an entry queued by any of them would still be there.
  EXPECT_EQ(character->behaviorManager.GetQueueCount(), 0);
}

}  // namespace character_command_tests
