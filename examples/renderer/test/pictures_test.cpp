// The renderer's filled and hidden-line pictures against a reference of the
// test's own: a depth buffer that keeps, at each pixel's centre, the nearest
// face of the scene. The SVG that draw writes is rasterised here too (the
// few elements it writes, sampled at pixel centres without smoothing), with
// every face in a colour of its own, so that the two pictures name the face
// seen at each pixel. They must agree everywhere but within a pixel of an
// edge or of a place where one face passes behind or through another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "renderer/draw.h"
#include "renderer/scene.h"
#include "renderer/shapes.h"
#include "renderer/visibility.h"

namespace {

using namespace renderer;
using plumb::HLR3;
using plumb::LR3;

constexpr std::uint32_t kWhite = 0xffffff;

// ---- the SVG, rasterised ---------------------------------------------------------

struct Raster {
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;  // 0xrrggbb
  std::uint32_t at(int x, int y) const { return px[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

struct Paint {
  std::string fill = "#000000", stroke = "none", color = "#000000";
  double width = 1;
};

std::map<std::string, std::string> attributes(const std::string& tag) {
  std::map<std::string, std::string> a;
  for (std::size_t i = 0;;) {
    const std::size_t eq = tag.find("=\"", i);
    if (eq == std::string::npos) return a;
    const std::size_t name = tag.rfind(' ', eq) + 1, end = tag.find('"', eq + 2);
    a[tag.substr(name, eq - name)] = tag.substr(eq + 2, end - eq - 2);
    i = end + 1;
  }
}

// "#rrggbb", resolving currentColor; or false for none.
bool colour_of(const std::string& value, const Paint& paint, std::uint32_t& out) {
  const std::string v = value == "currentColor" ? paint.color : value;
  if (v == "none") return false;
  EXPECT_EQ(v.size(), 7u) << v;
  out = static_cast<std::uint32_t>(std::stoul(v.substr(1), nullptr, 16));
  return true;
}

using Poly = std::vector<std::array<double, 2>>;
struct Path {
  std::vector<Poly> parts;
  std::vector<bool> closed;
};

Path path_data(const std::string& d) {
  Path p;
  std::istringstream in(d);
  char op;
  while (in >> op) {
    if (op == 'Z') {
      p.closed.back() = true;
      continue;
    }
    double x, y;
    in >> x >> y;
    if (op == 'M') p.parts.emplace_back(), p.closed.push_back(false);
    p.parts.back().push_back({x, y});
  }
  return p;
}

void fill(Raster& r, const Path& path, std::uint32_t colour) {
  double lo_x = 1e300, lo_y = 1e300, hi_x = -1e300, hi_y = -1e300;
  for (const Poly& poly : path.parts)
    for (const auto& [x, y] : poly) lo_x = std::min(lo_x, x), hi_x = std::max(hi_x, x), lo_y = std::min(lo_y, y), hi_y = std::max(hi_y, y);
  for (int py = std::max(0, int(std::floor(lo_y))); py < std::min(r.height, int(std::ceil(hi_y)) + 1); ++py)
    for (int px = std::max(0, int(std::floor(lo_x))); px < std::min(r.width, int(std::ceil(hi_x)) + 1); ++px) {
      const double cx = px + 0.5, cy = py + 0.5;
      int winding = 0;  // the non-zero rule
      for (const Poly& poly : path.parts)
        for (std::size_t i = 0; i < poly.size(); ++i) {
          const auto &a = poly[i], &b = poly[(i + 1) % poly.size()];
          if ((a[1] <= cy) != (b[1] <= cy)) {
            const double x = a[0] + (cy - a[1]) / (b[1] - a[1]) * (b[0] - a[0]);
            if (x > cx) winding += b[1] > a[1] ? 1 : -1;
          }
        }
      if (winding != 0) r.px[std::size_t(py) * std::size_t(r.width) + std::size_t(px)] = colour;
    }
}

// Round caps and joins: every pixel centre within half the width of a segment.
void stroke(Raster& r, const Path& path, double width, std::uint32_t colour) {
  const double h = width / 2;
  for (std::size_t k = 0; k < path.parts.size(); ++k) {
    const Poly& poly = path.parts[k];
    const std::size_t n = path.closed[k] ? poly.size() : poly.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
      const auto &a = poly[i], &b = poly[(i + 1) % poly.size()];
      for (int py = std::max(0, int(std::floor(std::min(a[1], b[1]) - h)));
           py < std::min(r.height, int(std::ceil(std::max(a[1], b[1]) + h)) + 1); ++py)
        for (int px = std::max(0, int(std::floor(std::min(a[0], b[0]) - h)));
             px < std::min(r.width, int(std::ceil(std::max(a[0], b[0]) + h)) + 1); ++px) {
          const double cx = px + 0.5 - a[0], cy = py + 0.5 - a[1], dx = b[0] - a[0], dy = b[1] - a[1];
          const double len2 = dx * dx + dy * dy;
          const double t = len2 > 0 ? std::clamp((cx * dx + cy * dy) / len2, 0.0, 1.0) : 0;
          const double ex = cx - t * dx, ey = cy - t * dy;
          if (ex * ex + ey * ey <= h * h) r.px[std::size_t(py) * std::size_t(r.width) + std::size_t(px)] = colour;
        }
    }
  }
}

// The elements draw writes: a background rectangle, groups that set paint,
// and paths of M, L and Z.
Raster rasterise(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const std::string svg = text.str();
  Raster r;
  std::vector<Paint> paints{Paint{}};
  for (std::size_t i = svg.find('<'); i != std::string::npos; i = svg.find('<', i + 1)) {
    const std::string tag = svg.substr(i, svg.find('>', i) - i);
    auto a = attributes(tag);
    if (tag.starts_with("<svg")) {
      r.width = std::stoi(a["width"]), r.height = std::stoi(a["height"]);
      r.px.assign(std::size_t(r.width) * std::size_t(r.height), 0);
    } else if (tag.starts_with("<rect")) {
      std::uint32_t c;
      if (colour_of(a["fill"], paints.back(), c)) std::fill(r.px.begin(), r.px.end(), c);
    } else if (tag.starts_with("</g")) {
      paints.pop_back();
    } else if (tag.starts_with("<g") || tag.starts_with("<path")) {
      Paint p = paints.back();
      if (a.count("color")) p.color = a["color"];
      if (a.count("fill")) p.fill = a["fill"];
      if (a.count("stroke")) p.stroke = a["stroke"];
      if (a.count("stroke-width")) p.width = std::stod(a["stroke-width"]);
      if (tag.starts_with("<g")) {
        paints.push_back(p);
        continue;
      }
      const Path path = path_data(a["d"]);
      std::uint32_t c;
      if (colour_of(p.fill, p, c)) fill(r, path, c);
      if (colour_of(p.stroke, p, c) && p.width > 0) stroke(r, path, p.width, c);
    }
  }
  return r;
}

// ---- the reference ---------------------------------------------------------------

// The scene's faces in image space, each a fan of triangles from its first
// corner, seen from in front or, where its part of the mesh is open, from
// either side; at each pixel centre the nearest.
struct Reference {
  int width, height;
  std::vector<std::uint32_t> id;  // the face's number in the scene plus one; 0 where none is
  std::vector<double> z;
  struct Triangle {
    std::array<LR3::T, 3> c;  // in the picture's x and y, the image's z
    std::uint32_t id;
  };
  std::vector<Triangle> triangles;
  std::vector<std::array<LR3::T, 2>> edges;  // the sides of the faces drawn
  // The triangles whose boxes meet each 8 by 8 pixel bin.
  static constexpr int kBin = 8;
  std::vector<std::vector<std::uint32_t>> bins;

  // The depth of the nearest triangle at picture point (x, y), or -inf.
  double nearest(double x, double y) const {
    double best = -std::numeric_limits<double>::infinity();
    const int bx = std::clamp(int(x) / kBin, 0, (width - 1) / kBin), by = std::clamp(int(y) / kBin, 0, (height - 1) / kBin);
    for (const std::uint32_t i : bins[std::size_t(by) * std::size_t((width - 1) / kBin + 1) + std::size_t(bx)]) {
      double depth;
      if (inside(triangles[i], x, y, depth)) best = std::max(best, depth);
    }
    return best;
  }
  static bool inside(const Triangle& t, double x, double y, double& depth) {
    const auto& [a, b, c] = t.c;
    const double d = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    if (d == 0) return false;
    const double u = ((b[0] - x) * (c[1] - y) - (b[1] - y) * (c[0] - x)) / d;
    const double v = ((c[0] - x) * (a[1] - y) - (c[1] - y) * (a[0] - x)) / d;
    const double w = 1 - u - v;
    if (u < 0 || v < 0 || w < 0) return false;
    depth = u * a[2] + v * b[2] + w * c[2];
    return true;
  }
};

Reference reference(const std::vector<Mesh>& scene, const View& view, const Style& style) {
  const Placement place = placement(scene, view, style);
  Reference ref{style.width, style.height, {}, {}, {}, {}, {}};
  std::uint32_t number = 0;
  for (const Mesh& mesh : scene) {
    const std::vector<bool> closed = mesh.closed_faces();
    std::vector<LR3::T> at;
    for (const HLR3::Point& p : map_points(mesh.vertices, view.map)) {
      EXPECT_TRUE(!view.near || plumb::LR4::Dot(p.c, view.near->f) > 0) << "the reference wants the scene in front";
      const LR3::T c = HLR3::ToCartesian(p);
      const auto xy = place.at(c);
      at.push_back({xy[0], xy[1], c[2]});
    }
    for (std::size_t f = 0; f < mesh.faces(); ++f) {
      ++number;
      const std::size_t first = mesh.face_start[f], k = mesh.face_start[f + 1] - first;
      // Counter-clockwise from its front; the picture's y runs down.
      double area2 = 0;
      for (std::size_t j = 1; j + 1 < k; ++j) {
        const LR3::T &a = at[mesh.corners[first]], &b = at[mesh.corners[first + j]], &c = at[mesh.corners[first + j + 1]];
        area2 += (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
      }
      if (area2 >= 0 && closed[f]) continue;
      for (std::size_t j = 0; j < k; ++j) ref.edges.push_back({at[mesh.corners[first + j]], at[mesh.corners[first + (j + 1) % k]]});
      for (std::size_t j = 1; j + 1 < k; ++j)
        ref.triangles.push_back(
            {{at[mesh.corners[first]], at[mesh.corners[first + j]], at[mesh.corners[first + j + 1]]}, number});
    }
  }
  ref.id.assign(std::size_t(ref.width) * std::size_t(ref.height), 0);
  ref.z.assign(ref.id.size(), -std::numeric_limits<double>::infinity());
  const int bins_x = (ref.width - 1) / Reference::kBin + 1, bins_y = (ref.height - 1) / Reference::kBin + 1;
  ref.bins.resize(std::size_t(bins_x) * std::size_t(bins_y));
  for (std::uint32_t n = 0; n < ref.triangles.size(); ++n) {
    const Reference::Triangle& t = ref.triangles[n];
    double lo_x = 1e300, lo_y = 1e300, hi_x = -1e300, hi_y = -1e300;
    for (const LR3::T& c : t.c) lo_x = std::min(lo_x, c[0]), hi_x = std::max(hi_x, c[0]), lo_y = std::min(lo_y, c[1]), hi_y = std::max(hi_y, c[1]);
    for (int by = std::max(0, int(lo_y) / Reference::kBin); by <= std::min(bins_y - 1, int(hi_y) / Reference::kBin); ++by)
      for (int bx = std::max(0, int(lo_x) / Reference::kBin); bx <= std::min(bins_x - 1, int(hi_x) / Reference::kBin); ++bx)
        ref.bins[std::size_t(by) * std::size_t(bins_x) + std::size_t(bx)].push_back(n);
    for (int py = std::max(0, int(std::floor(lo_y))); py < std::min(ref.height, int(std::ceil(hi_y)) + 1); ++py)
      for (int px = std::max(0, int(std::floor(lo_x))); px < std::min(ref.width, int(std::ceil(hi_x)) + 1); ++px) {
        double z;
        const std::size_t i = std::size_t(py) * std::size_t(ref.width) + std::size_t(px);
        if (Reference::inside(t, px + 0.5, py + 0.5, z) && z > ref.z[i]) ref.z[i] = z, ref.id[i] = t.id;
      }
  }
  return ref;
}

// ---- the scenes ------------------------------------------------------------------

struct Scene {
  std::string name;
  std::vector<Mesh> meshes;
  LR3::T from, at;
  int width, height;
};

void PrintTo(const Scene& s, std::ostream* os) { *os << s.name; }

Mesh data(const std::string& file) { return read_mesh(std::string(RENDERER_DATA) + "/" + file); }

std::vector<Scene> scenes() {
  return {
      {"cube_on_floor", {data("cube_on_floor.off")}, {5, -9, 6}, {0, 0, 1}, 320, 240},
      {"boards", {data("boards.off")}, {2, -6, 7}, {0, 0, 0.5}, 320, 240},
      {"tetrahedra", {data("tetrahedra.off")}, {4, -5, 3}, {0.35, 0.2, 0.15}, 320, 240},
      {"open_box", {data("open_box.off")}, {4.5, -3, 5}, {1, 1, 0.6}, 320, 240},
      {"sphere", {sphere(24, 12, false)}, {3, -4, 2}, {0, 0, 0}, 320, 240},
      {"notched", {data("notched.obj")}, {6, -5, 6}, {2, 2, 0}, 320, 240},
      {"knot", {tube(Curve::Knot, 160, 14, false)}, {3, -5, 9}, {0, 0, 0}, 640, 420},
  };
}

View view_of(const Scene& s) {
  View view;
  view.observer = HLR3::FromCartesian(s.from);
  const HLR3::Point at = HLR3::FromCartesian(s.at);
  view.map = HLR3::PerspMap(view.observer, at, HLR3::Point{{0, 0, 0, 1}});
  set_near_plane(view, at);
  return view;
}

std::string out_dir() {
  const std::string dir = std::string(RENDERER_OUT);
  std::filesystem::create_directories(dir);
  return dir;
}

class Pictures : public ::testing::TestWithParam<Scene> {};

Style style_of(const Scene& s, Mode mode) {
  Style style;
  style.mode = mode;
  style.width = s.width, style.height = s.height;
  return style;
}

// Filled: the face seen at each pixel is the nearest.
TEST_P(Pictures, FilledShowsTheNearestFace) {
  const Scene& s = GetParam();
  const View view = view_of(s);
  Style style = style_of(s, Mode::Filled);
  style.colour_by_face = true;
  const std::string file = out_dir() + "/" + s.name + "_faces.svg";
  draw(s.meshes, view, style, file);
  const Raster r = rasterise(file);
  const Reference ref = reference(s.meshes, view, style);
  ASSERT_EQ(r.width, ref.width);
  std::size_t compared = 0, wrong = 0;
  std::string first;
  for (int y = 1; y + 1 < r.height; ++y)
    for (int x = 1; x + 1 < r.width; ++x) {
      const std::uint32_t want = ref.id[std::size_t(y) * std::size_t(r.width) + std::size_t(x)];
      bool edge = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          edge = edge || ref.id[std::size_t(y + dy) * std::size_t(r.width) + std::size_t(x + dx)] != want;
      if (edge) continue;
      ++compared;
      const std::uint32_t seen = r.at(x, y) == kWhite ? 0 : r.at(x, y);
      if (seen != want && wrong++ == 0)
        first = "at (" + std::to_string(x) + ", " + std::to_string(y) + ") face " + std::to_string(seen) +
                " instead of " + std::to_string(want);
    }
  EXPECT_EQ(wrong, 0u) << s.name << ": " << wrong << " of " << compared << " pixels wrong, the first " << first;
  EXPECT_GT(compared, std::size_t(r.width) * std::size_t(r.height) / 4) << "too few pixels away from edges";
}

// Hidden lines: the sides of the faces drawn, where no face is nearer, are
// drawn; where one is, they are not. Both are looked for away from the
// places along a side where it passes behind something, and a hidden part
// only away from every visible side.
TEST_P(Pictures, HiddenLinesShowWhatIsInFrontOnly) {
  const Scene& s = GetParam();
  const View view = view_of(s);
  Style style = style_of(s, Mode::Hidden);
  style.stroke = Colour{0, 0, 0};
  style.stroke_width = 2;
  const std::string file = out_dir() + "/" + s.name + "_hidden.svg";
  draw(s.meshes, view, style, file);
  const Raster r = rasterise(file);
  const Reference ref = reference(s.meshes, view, style);
  double lo_z = std::numeric_limits<double>::infinity(), hi_z = -lo_z;
  for (const auto& t : ref.triangles)
    for (const LR3::T& c : t.c) lo_z = std::min(lo_z, c[2]), hi_z = std::max(hi_z, c[2]);
  const double tolerance = 1e-7 * (hi_z - lo_z);

  struct Sample {
    double x, y;
    bool visible;
  };
  std::vector<std::vector<Sample>> sides;
  std::vector<std::uint8_t> near_visible(r.px.size(), 0);  // within 2.5 pixels of a visible sample
  constexpr double kStep = 0.25;
  for (const auto& [a, b] : ref.edges) {
    const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
    const int n = std::max(1, int(length / kStep));
    std::vector<Sample>& side = sides.emplace_back();
    for (int i = 0; i <= n; ++i) {
      const double t = double(i) / n;
      const double x = a[0] + t * (b[0] - a[0]), y = a[1] + t * (b[1] - a[1]), z = a[2] + t * (b[2] - a[2]);
      if (x < 0 || y < 0 || x >= r.width || y >= r.height) continue;
      side.push_back({x, y, z >= ref.nearest(x, y) - tolerance});
      if (!side.back().visible) continue;
      for (int py = std::max(0, int(y - 2.5)); py <= std::min(r.height - 1, int(y + 2.5)); ++py)
        for (int px = std::max(0, int(x - 2.5)); px <= std::min(r.width - 1, int(x + 2.5)); ++px)
          near_visible[std::size_t(py) * std::size_t(r.width) + std::size_t(px)] = 1;
    }
  }
  std::size_t shown = 0, hidden = 0, missing = 0, extra = 0;
  std::string first;
  constexpr int kAway = int(1.5 / kStep);  // samples within 1.5 pixels of a change along the side
  for (const std::vector<Sample>& side : sides)
    for (std::size_t i = 0; i < side.size(); ++i) {
      bool steady = true;
      for (std::size_t j = i >= kAway ? i - kAway : 0; j < std::min(side.size(), i + kAway + 1); ++j)
        steady = steady && side[j].visible == side[i].visible;
      if (!steady) continue;
      const int x = int(side[i].x), y = int(side[i].y);
      if (side[i].visible) {
        ++shown;
        bool drawn = false;
        for (int py = std::max(0, y - 1); py <= std::min(r.height - 1, y + 1); ++py)
          for (int px = std::max(0, x - 1); px <= std::min(r.width - 1, x + 1); ++px) drawn = drawn || r.at(px, py) == 0;
        if (!drawn && missing++ == 0) first = "a visible side missing at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      } else if (!near_visible[std::size_t(y) * std::size_t(r.width) + std::size_t(x)]) {
        ++hidden;
        if (r.at(x, y) != kWhite && extra++ == 0)
          first = "a hidden side drawn at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  EXPECT_EQ(missing + extra, 0u) << s.name << ": " << missing << " of " << shown << " visible samples missing, " << extra
                                 << " of " << hidden << " hidden ones drawn; " << first;
  EXPECT_GT(shown, 100u);
}

INSTANTIATE_TEST_SUITE_P(Scenes, Pictures, ::testing::ValuesIn(scenes()),
                         [](const ::testing::TestParamInfo<Scene>& scene) { return scene.param.name; });

// ---- the parts of a mesh that are closed -------------------------------------------

Mesh faces_of(const std::vector<std::vector<std::size_t>>& faces) {
  Mesh m;
  std::size_t largest = 0;
  for (const auto& f : faces)
    for (const std::size_t v : f) largest = std::max(largest, v);
  m.vertices.assign(largest + 1, LR3::T{0, 0, 0});
  for (const auto& f : faces) m.add_face(f);
  return m;
}

TEST(ClosedFaces, APartIsClosedWhenEachEdgeJoinsTwoFacesRunningOppositeWays) {
  // The tetrahedron 0 1 2 3, counter-clockwise from outside.
  const std::vector<std::vector<std::size_t>> tetrahedron{{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
  auto with = [&](std::vector<std::vector<std::size_t>> more) {
    std::vector<std::vector<std::size_t>> all = tetrahedron;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  struct Case {
    const char* what;
    std::vector<std::vector<std::size_t>> faces;
    std::vector<bool> closed;
  } cases[] = {
      {"a tetrahedron", tetrahedron, {true, true, true, true}},
      {"one face missing", {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}}, {false, false, false}},
      {"one face turned over", {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}}, {false, false, false, false}},
      {"and a floor apart", with({{4, 5, 6, 7}}), {true, true, true, true, false}},
      {"and a fin on an edge (three faces there)", with({{0, 1, 4}}), {false, false, false, false, false}},
      {"and a second tetrahedron, open", with({{4, 6, 5}, {4, 5, 7}, {5, 6, 7}}), {true, true, true, true, false, false, false}},
      {"a face with a repeated corner", {{0, 2, 1}, {0, 1, 3}, {1, 2, 3, 3}, {0, 3, 2}}, {true, true, true, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(faces_of(c.faces).closed_faces(), c.closed) << c.what;
}

// ---- lines among the faces ------------------------------------------------------------

// A segment that passes through a square is cut where it does: the piece
// behind is painted before the square, the piece in front after it.
TEST(Visibility, ASegmentThroughAFaceIsCutAtIt) {
  Visibility vis;
  vis.add_polygon({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, 0);
  vis.add_segment({-2, 0.5, -1}, {2, 0.5, 1}, 1);
  vis.solve(-10, -10, 10, 10);
  ASSERT_EQ(vis.size(), 3u);
  EXPECT_EQ(vis.piece(0).item, 1u);
  EXPECT_EQ(vis.piece(1).item, 0u);
  EXPECT_EQ(vis.piece(2).item, 1u);
  for (const std::size_t i : {0u, 2u}) {
    const Visibility::Piece p = vis.piece(i);
    ASSERT_EQ(p.count, 2u);
    const double far = std::min(p.corners[0][2], p.corners[1][2]), near = std::max(p.corners[0][2], p.corners[1][2]);
    if (i == 0) EXPECT_TRUE(far == -1 && near == 0) << far << " " << near;
    else EXPECT_TRUE(far == 0 && near == 1) << far << " " << near;
  }
  EXPECT_EQ(vis.stats().cut, 1u);
}

// A segment beside the square, or wholly in front of it, is not cut; nor is
// a face outside the window painted.
TEST(Visibility, WhatNeedsNoCutIsNotCut) {
  Visibility vis;
  vis.add_polygon({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, 0);
  vis.add_segment({-2, 3, -1}, {2, 3, 1}, 1);     // beside it in the picture
  vis.add_segment({-2, 0, 0.5}, {2, 0, 1}, 2);    // in front of it
  vis.add_polygon({{20, 20, 0}, {21, 20, 0}, {21, 21, 0}}, 3);  // out of the window
  vis.solve(-10, -10, 10, 10);
  ASSERT_EQ(vis.size(), 3u);
  EXPECT_EQ(vis.stats().cut, 0u);
  std::vector<std::size_t> items;
  for (std::size_t i = 0; i < vis.size(); ++i) items.push_back(vis.piece(i).item);
  EXPECT_LT(std::find(items.begin(), items.end(), 0) - items.begin(), std::find(items.begin(), items.end(), 2) - items.begin());
}

}  // namespace
