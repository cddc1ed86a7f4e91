// The level scripts' answers about a character's running interaction: the
// owner's alias, or for an owner without one "#" and its id in lower-case
// hexadecimal, which names the owner wherever aliases are looked up.
#include <gtest/gtest.h>

#include <string>

#include "base/System/EBaseLibrary.h"
#include "game/App/Engine/Core.h"
#include "game/App/Engine/InteractionServices.h"
#include "game/App/Engine/tests/GameMapStart.h"
#include "game/Behaviors/Tasks/InteractionBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Components/InteractionComponent.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityManager.h"

namespace interactionanswertest {

// The objects are built by hand and linked one step at a time, so each missing link gives an empty
// answer before the whole chain gives a name. The chain runs from the character to
// behaviorManager.running, on to its engagedComponent, and ends at the entity that component was
// added to.
TEST(InteractionAnswers, AnOwnerWithoutAnAliasIsNamedByItsIdReference) {
  ASSERT_EQ(StartupBaseLibrary(), S_OK);
  while (GetGameClassesCount() > 0) ShutdownGameClasses();
  // Registration follows the drain to zero, so the test works on its own registration whatever ran
  // earlier in the process.
  ASSERT_GE(RegisterGameClasses(), 0);
  {
    TWorld world;
    TMap map;
    ASSERT_NO_FATAL_FAILURE(StartGameMap(world, map, 64));
    TKZEntityManager& entities = world.GetEntityManager();
    TERef characterHeld, ownerHeld, componentHeld, behaviorHeld;
    characterHeld.Adopt(new TCharacterE);
    ownerHeld.Adopt(new TLocalEntity);
    componentHeld.Adopt(new TLiveCharacterInteractionCE);
    behaviorHeld.Adopt(new TInteractionB);
    auto* character = characterHeld.As<TCharacterE>();
    auto* owner = ownerHeld.As<TLocalEntity>();
    auto* component = componentHeld.As<TLiveCharacterInteractionCE>();
    auto* behavior = behaviorHeld.As<TInteractionB>();
    // The id is set before the entity is added, and the check after AddEntity proves it is kept.
    // The expected text depends on it: 0xBEEF gives "#beef".
    owner->id = 0xBEEF;
    ASSERT_EQ(entities.GetRoot().AddEntity(character), 0);
    ASSERT_EQ(entities.GetRoot().AddEntity(owner), 0);
    ASSERT_EQ(owner->id, 0xBEEF);
    owner->AddComponent(component);
    behavior->character = character;
    EXPECT_EQ(InteractionAliasOf(character), "") << "no running behaviour";
    character->behaviorManager.running = behavior;
    EXPECT_EQ(InteractionAliasOf(character), "") << "an interaction without a component";
    behavior->engagedComponent = component;
    const std::string named = InteractionAliasOf(character);
    EXPECT_EQ(named, "#beef");
    // No alias has been set on the owner yet, so this lookup can only succeed through the id in
    // the text.
    EXPECT_EQ(FindEntityByAliasText(&entities.GetAliasTable(), named.c_str()), owner)
        << "the reference names the owner";
    owner->SetAlias("POND");
    EXPECT_EQ(InteractionAliasOf(character), "POND");
    // The links are undone before the entities leave the root, while the Held references still
    // keep the objects alive.
    character->behaviorManager.running.ReleaseRef();
    behavior->engagedComponent.ReleaseRef();
    owner->RemoveComponent(component);
    entities.GetRoot().RemoveEntity(owner);
    entities.GetRoot().RemoveEntity(character);
    map.Deactivate();
  }
  while (GetGameClassesCount() > 0) ShutdownGameClasses();
  ShutdownBaseLibrary();
}

}  // namespace interactionanswertest
