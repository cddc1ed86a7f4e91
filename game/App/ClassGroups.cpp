/*
 * Gives each class group a registration function with an empty body, so a call to one of them
 * registers nothing and changes no state.
 */
#include "game/App/ClassGroups.h"

void RegisterFaceAnimationClasses() {}
void RegisterBlockClasses() {}
void RegisterOcclusionFadeClasses() {}
void RegisterLocalEntityClasses() {}
void RegisterItemClasses() {}
void RegisterProjectileClasses() {}
void RegisterPhysicsObjectClasses() {}
void RegisterComponentClasses() {}
void RegisterBehaviorClasses() {}
void RegisterMinionBehaviorClasses() {}
void RegisterCutSceneTrackItemClasses() {}
void RegisterMovePathClasses() {}
void RegisterFormationClasses() {}
