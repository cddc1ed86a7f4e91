// The behaviour class table: the behaviour classes in registration order,
// each registered once. The rows of behaviours that have not arrived yet
// follow with their families.
#pragma once

// The core's rows (mode item, mode, resource, resource list, behaviour,
// resource link), the action link, then the default behaviour and its
// resource.
void RegisterBehaviorClassTable();
