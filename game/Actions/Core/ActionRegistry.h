// Registration of the action classes with the class registry.
#pragma once
#include <cstdint>

// Registers the 186 classes of the action class table in order (id, base
// id, creator) and installs the maker of interrupt actions. Runs once at
// start-up, from the character classes' registration, before the engine
// core starts its threads.
void RegisterActionClasses();
// Makes RegisterCharacterClasses call RegisterActionClasses.
void InstallActionClasses();
// How many classes RegisterActionClasses registers.
int32_t ActionClassCount();
// The class id at the position of the registration order; 0 outside it.
uint32_t ActionClassIdAt(int32_t index);
