#pragma once
// The script functions on universe objects: the universe and objects found by name, a star system's
// place on the star map, and a universe ship's resource points, resurrection, repair and devices.

// Registers them once, in their fixed order (start-up only).
void RegisterUniverseFunctions();
