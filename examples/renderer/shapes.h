// Meshes to draw, made rather than read: tubes around closed curves, a
// sphere, and a floor to stand a mesh on.
#pragma once

#include <cstddef>
#include <cstdio>

#include "renderer/scene.h"

namespace renderer {

// A tube of along x around quads (each split in two triangles with
// triangles) around a closed curve: torus, a ring of radius 1 with a tube of
// radius 0.35 around it; knot, a trefoil knot, a tube of radius 0.4 around
// the curve (sin t + 2 sin 2t, cos t - 2 cos 2t, -sin 3t). The faces run
// counter-clockwise seen from outside.
enum class Curve { Torus, Knot };
Mesh tube(Curve curve, std::size_t along, std::size_t around, bool triangles);

// A sphere of radius 1 about the origin: around meridians and rings - 1
// circles of latitude, quads between them (or two triangles each) and
// triangles at the poles.
Mesh sphere(std::size_t around, std::size_t rings, bool triangles);

// Adds a square floor face under the mesh, at the height of its lowest
// vertex, 1.6 times as wide as the mesh and about the same centre; the mesh's
// vertices take the colour object, the floor's the colour floor.
void add_floor(Mesh& mesh, const Colour& object, const Colour& floor);

// The mesh as an OFF file (COFF when its vertices have colours), with comment
// as its second line; false when it cannot be written.
bool write_off(const Mesh& mesh, const char* comment, std::FILE* out);

}  // namespace renderer
