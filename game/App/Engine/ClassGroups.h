// Class groups of the game's subsystems, registered by RegisterGameClasses
// after the game core's own classes. Each group's subsystem fills its
// registrar as its classes arrive; until then a registrar registers nothing.
#pragma once

void RegisterFaceAnimationClasses();      // the facial-animation resource (1)
void RegisterBlockClasses();              // level blocks (37)
void RegisterOcclusionFadeClasses();      // occlusion fading (3)
void RegisterLocalEntityClasses();        // local entities and world objects (199)
// The local entities' group: game/Entity's local entities, then the
// object-class table (199 placed-object classes), then the world objects'
// classes outside the table, under the local entities' name.
void RegisterLocalEntityGroup();
void RegisterCharacterClasses();          // characters (93): game/Characters
// The characters' group: their rows 1 to 92, the action, skill, condition
// and player-spell registrars, then row 93, each step in the call log.
void RegisterCharacterGroup();
void RegisterItemClasses();               // items (30)
void RegisterProjectileClasses();         // projectiles (16)
void RegisterPhysicsObjectClasses();      // physics objects (11)
void RegisterComponentClasses();          // entity components (71)
// The entity components of game/Entity and those of game/Components (the
// forced slide), under the components group's name.
void RegisterGameComponentClasses();
void RegisterBehaviorClasses();           // behaviours (217)
void RegisterMinionBehaviorClasses();     // minion behaviours (48)
void RegisterCutSceneTrackItemClasses();  // cut-scene track items (19)
void RegisterMovePathClasses();           // move paths (3)
void RegisterFormationClasses();          // formations (12)
