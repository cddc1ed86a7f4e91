// The water floater's services: items' placement, custom objects' water
// height and footprint, and the world's player-range test.
#pragma once

void InstallWaterFloaterServices();
