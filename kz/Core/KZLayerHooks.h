// Services of the layers above the engine core that the core's pack loading
// calls. The physics layer installs its routine at start-up; until then the
// call does nothing.
#pragma once

// Releases collision objects no longer in use and purges the physics layer's
// shared object data (it takes the physics layer's own lock and does nothing
// while the physics layer is busy).
using TKZReleaseCollisionDataFn = void (*)();

// Installs the physics layer's routine (null removes it).
void SetReleaseUnusedCollisionDataHook(TKZReleaseCollisionDataFn hook);
// Called by the pack loader once every unwanted pack has been unloaded.
void ReleaseUnusedCollisionData();
