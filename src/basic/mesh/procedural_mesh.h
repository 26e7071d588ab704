#pragma once
// Meshes built by code and registered under descriptive names beginning with "@": the empty "@Null"
// mesh, flat rings ("@Ring ...") and sphere sectors ("@SphereSect ..."). The description is the
// mesh's name, so DSpace::FindMesh shares one built mesh among all users with the same parameters.
// Each builder returns the mesh with one reference held by the caller, or none.
#include <cstdint>

class DSpace;
class DMesh;

DMesh* MakeNullMesh(DSpace* ds);
// A flat ring in the z = 0 plane between the radii, in segments, drawn from both sides.
DMesh* MakeRing(DSpace* ds, float radius0, float radius1, uint32_t segments);
// A sector of the unit sphere: longitudes lon0..lon1 in lonPatches patches of lonSegments columns,
// latitudes lat0..lat1 in latPatches patches of latSegments rows, one stage per patch; texture
// coordinates u and v run uStart..uEnd and vStart..vEnd (format 65858 takes the point itself); with
// wrap false the stages clamp their texture coordinates.
DMesh* MakeSphereSect(DSpace* ds, float lon0, float lon1, uint32_t lonPatches, uint32_t lonSegments, float lat0,
                      float lat1, uint32_t latPatches, uint32_t latSegments, float uStart, float uEnd, float vStart,
                      float vEnd, bool wrap, bool dynamic, uint32_t fvf);
