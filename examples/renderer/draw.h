// Drawing a scene in a view: the vertices mapped by the view's projective map,
// cut at the near plane, then drawn as a wireframe, or as faces painted in an
// order in which the nearer covers what lies behind (filled and shaded, or
// filled with the background and outlined: hidden lines removed), into an SVG
// picture.
#pragma once

#include <plumb/plumb.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "renderer/scene.h"

namespace renderer {

using plumb::HLR3;

struct View {
  HLR3::PMap map;
  HLR3::Point observer;  // weight 0 for an observer at infinity
  // The near plane, mapped: image points on its positive side are at least
  // kNear times the observer's distance in front of the observer. None for a
  // parallel view, where nothing is behind the observer.
  std::optional<HLR3::Plane> near;
  double distance = 0;  // observer to focus point, 0 for an observer at infinity
  LR3::T light{0, 0, 1};  // unit, towards the light
};
constexpr double kNear = 0.02;

// Sets view.near and view.distance for view.map and view.observer, seeing
// the focus point foc.
void set_near_plane(View& view, const HLR3::Point& foc);

enum class Mode { Wire, Hidden, Filled };

// Which faces are drawn when they are turned away from the observer: by
// default those of the open parts of a mesh only (a part being faces joined
// through shared edges; it is closed when each of its edges joins exactly two
// of its faces, running opposite ways, so that its inside cannot be seen from
// outside); or none; or all.
enum class Sides { Auto, Front, Both };

struct Style {
  Mode mode = Mode::Wire;
  int width = 800, height = 600;  // the picture, in pixels
  std::optional<double> stroke_width;  // else each mesh's own
  std::optional<Colour> stroke, fill;  // else each mesh's own
  std::optional<Colour> background = Colour{1, 1, 1};  // none: transparent
  Sides sides = Sides::Auto;
  // Filled: each face unshaded in a colour of its own, its number in the
  // scene (meshes one after another) plus one as #rrggbb, so that a picture
  // tells which face is seen where.
  bool colour_by_face = false;
};

// The images of the vertices under the map, in the order of the vertices.
std::vector<HLR3::Point> map_points(const std::vector<LR3::T>& vertices, const HLR3::PMap& map);

// Where draw puts image points in the picture: the image's box of the
// vertices in view, fitted to the picture, y turned down.
struct Placement {
  double cx = 0, cy = 0, scale = 1, half_w = 0, half_h = 0;
  std::array<double, 2> at(const LR3::T& c) const { return {half_w + scale * (c[0] - cx), half_h - scale * (c[1] - cy)}; }
};
Placement placement(const std::vector<Mesh>& scene, const View& view, const Style& style);

struct Drawn {
  std::size_t drawn = 0, total = 0;  // edges (wireframe) or faces
  std::size_t facing_away = 0;       // faces turned away, culled or drawn from behind
  std::size_t pieces = 0, cut = 0, groups = 0, largest_group = 0;  // of the order (Visibility::Stats)
  double seconds_visibility = 0;     // the time the order took
};

// Draws the scene into the SVG file at path.
Drawn draw(const std::vector<Mesh>& scene, const View& view, const Style& style, const std::string& path);

}  // namespace renderer
