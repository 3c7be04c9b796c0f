/*
 * Builds meshes by formula and writes them out as text. tube and sphere lay their vertices in
 * equal rows, so a small index function finds each corner and wraps at the seam without duplicate
 * vertices; both pass their four-sided patches to quad, which alone decides on splitting.
 * add_floor works on a mesh that already has vertices and gives each one a colour, and those
 * colours make write_off choose the COFF form.
 */
#include "renderer/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace renderer {

using plumb::LR3Extras;
using plumb::LR3x3;
using plumb::LR3x3Extras;

namespace {

constexpr double kTurn = 2 * std::numbers::pi;

LR3::T ring(double t) { return {std::cos(t), std::sin(t), 0}; }
LR3::T trefoil(double t) {
  return {std::sin(t) + 2 * std::sin(2 * t), std::cos(t) - 2 * std::cos(2 * t), -std::sin(3 * t)};
}

// A quad of corners a, b, c, d counter-clockwise, or its two triangles.
void quad(Mesh& mesh, std::size_t a, std::size_t b, std::size_t c, std::size_t d, bool triangles) {
  if (triangles) {
    // Both triangles share the diagonal a-c and keep the quad's winding.
    mesh.add_face({a, b, c});
    mesh.add_face({a, c, d});
  } else {
    mesh.add_face({a, b, c, d});
  }
}

}  // namespace

Mesh tube(Curve which, std::size_t along, std::size_t around, bool triangles) {
  const double radius = which == Curve::Torus ? 0.35 : 0.4;
  LR3::T (*at)(double) = which == Curve::Torus ? ring : trefoil;
  // A frame carried along the curve without turning about it (each normal
  // the last one made orthogonal to the new tangent); the turn it has gained
  // when it comes back round is taken out evenly along the way, so the tube
  // closes.
  std::vector<LR3::T> centre(along), tangent(along), normal(along);
  for (std::size_t i = 0; i < along; ++i) {
    const double t = kTurn * double(i) / double(along);
    centre[i] = at(t);
    // A central difference; Dir scales it to unit length, so dividing by the step is unnecessary.
    tangent[i] = LR3::Dir(LR3::Sub(at(t + 1e-4), at(t - 1e-4)));
  }
  normal[0] = LR3::Dir(LR3::Orthize(LR3::T{0, 0, 1}, tangent[0]));
  // A unit normal passes easily. The negated test also catches NaN, so a tangent along z falls
  // back to the x axis.
  if (!(LR3::NormSqr(normal[0]) > 0.5)) normal[0] = LR3::Dir(LR3::Orthize(LR3::T{1, 0, 0}, tangent[0]));
  for (std::size_t i = 1; i < along; ++i) normal[i] = LR3::Dir(LR3::Orthize(normal[i - 1], tangent[i]));
  // The last normal carried one more step, to the starting tangent, where it can be compared with
  // normal[0].
  const LR3::T back = LR3::Dir(LR3::Orthize(normal[along - 1], tangent[0]));
  // The signed angle from normal[0] to back about tangent[0], between -pi and pi.
  const double gained = std::atan2(LR3::Dot(LR3Extras::Cross(normal[0], back), tangent[0]), LR3::Dot(normal[0], back));
  // Runs only after the carrying is complete, since each normal was derived from its unturned
  // predecessor. With along = 160, normal 80 is turned back by half of gained and normal 159 by
  // 159/160 of it.
  for (std::size_t i = 1; i < along; ++i)
    normal[i] = LR3x3::MapRow(normal[i], LR3x3Extras::Rotation(-gained * double(i) / double(along), tangent[i]));

  Mesh mesh;
  for (std::size_t i = 0; i < along; ++i) {
    const LR3::T binormal = LR3Extras::Cross(tangent[i], normal[i]);
    for (std::size_t j = 0; j < around; ++j) {
      const double a = kTurn * double(j) / double(around);
      mesh.vertices.push_back(
          LR3::Add(centre[i], LR3::Mix(radius * std::cos(a), normal[i], radius * std::sin(a), binormal)));
    }
  }
  // Along the tangent, then around it, is clockwise seen from outside: the
  // corners go the other way.
  auto index = [&](std::size_t i, std::size_t j) { return (i % along) * around + j % around; };
  // The last row joins the first: with along = 160 and around = 14, index(160, 3) is 3 and
  // index(159, 14) is 2226, the start of row 159.
  for (std::size_t i = 0; i < along; ++i)
    for (std::size_t j = 0; j < around; ++j)
      quad(mesh, index(i, j), index(i, j + 1), index(i + 1, j + 1), index(i + 1, j), triangles);
  return mesh;
}

Mesh sphere(std::size_t around, std::size_t rings, bool triangles) {
  Mesh mesh;
  mesh.vertices.push_back({0, 0, -1});  // the south pole, then the rings from the south up
  for (std::size_t r = 1; r < rings; ++r) {
    // With 12 rings, r = 1 lies at -75 degrees and r = 6 on the equator.
    const double lat = std::numbers::pi * (double(r) / double(rings) - 0.5);
    for (std::size_t j = 0; j < around; ++j) {
      const double lon = kTurn * double(j) / double(around);
      mesh.vertices.push_back({std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)});
    }
  }
  const std::size_t north = mesh.vertices.size();
  mesh.vertices.push_back({0, 0, 1});
  // Vertex 0 is the pole, hence the 1: with around = 24, ring 2 starts at 25.
  auto index = [&](std::size_t r, std::size_t j) { return 1 + (r - 1) * around + j % around; };
  for (std::size_t j = 0; j < around; ++j) mesh.add_face({0, index(1, j + 1), index(1, j)});
  // Written as r + 1 < rings; two rings give no quads, just the polar fans.
  for (std::size_t r = 1; r + 1 < rings; ++r)
    for (std::size_t j = 0; j < around; ++j)
      quad(mesh, index(r, j), index(r, j + 1), index(r + 1, j + 1), index(r + 1, j), triangles);
  for (std::size_t j = 0; j < around; ++j) mesh.add_face({index(rings - 1, j), index(rings - 1, j + 1), north});
  return mesh;
}

void add_floor(Mesh& mesh, const Colour& object, const Colour& floor) {
  // The mesh must have at least one vertex.
  LR3::T lo = mesh.vertices[0], hi = lo;
  for (const LR3::T& v : mesh.vertices)
    for (std::size_t i = 0; i < 3; ++i) lo[i] = std::min(lo[i], v[i]), hi[i] = std::max(hi[i], v[i]);
  // Replaces any earlier colours, and comes before the floor's corners so that colours and
  // vertices stay paired by index.
  mesh.vertex_colours.assign(mesh.vertices.size(), object);
  // A mesh 2 by 1 gives half = 1.6, a floor 3.2 wide.
  const double half = 0.8 * std::max(hi[0] - lo[0], hi[1] - lo[1]);
  const double cx = (lo[0] + hi[0]) / 2, cy = (lo[1] + hi[1]) / 2;
  const std::size_t first = mesh.vertices.size();
  for (const auto& [sx, sy] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}}) {
    mesh.vertices.push_back({cx + sx * half, cy + sy * half, lo[2]});
    mesh.vertex_colours.push_back(floor);
  }
  mesh.add_face({first, first + 1, first + 2, first + 3});  // counter-clockwise seen from above
}

bool write_off(const Mesh& mesh, const char* comment, std::FILE* out) {
  const bool colours = !mesh.vertex_colours.empty();
  std::fprintf(out, "%s\n# %s\n%zu %zu 0\n", colours ? "COFF" : "OFF", comment, mesh.vertices.size(), mesh.faces());
  for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
    const LR3::T& p = mesh.vertices[v];
    std::fprintf(out, "%.6g %.6g %.6g", p[0], p[1], p[2]);
    if (colours) {
      const Colour& c = mesh.vertex_colours[v];
      std::fprintf(out, " %.3g %.3g %.3g", c.r, c.g, c.b);
    }
    std::fputc('\n', out);
  }
  for (std::size_t f = 0; f < mesh.faces(); ++f) {
    // Face f owns the corners from face_start[f] up to face_start[f + 1].
    std::fprintf(out, "%zu", mesh.face_start[f + 1] - mesh.face_start[f]);
    for (std::size_t i = mesh.face_start[f]; i < mesh.face_start[f + 1]; ++i) std::fprintf(out, " %zu", mesh.corners[i]);
    std::fputc('\n', out);
  }
  // The stream's error flag stays set, so one check covers every write above; out is left open and
  // unflushed.
  return !std::ferror(out);
}

}  // namespace renderer
