#pragma once
// The shape of our galaxy as mist clouds: a hot central bulge, a faint disc, two spiral arms of bluish
// clouds and scattered star-forming knots, all in the plane 40000 units behind the map's centre,
// facing the map's eye.
class AMist;

// Fills the mist (emptied first) with the galaxy's clouds; the same seed gives the same galaxy.
// False when a cloud cannot be made.
bool BuildGalaxyShape(AMist& mist, unsigned seed);
