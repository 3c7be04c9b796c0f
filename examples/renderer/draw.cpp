#include "renderer/draw.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <utility>

#include "renderer/visibility.h"

namespace renderer {

using plumb::HLR3Batch;
using plumb::LR3Extras;
using plumb::LR4;
using plumb::Sign;

// The one place where scene points meet the map: a whole mesh at a time.
std::vector<HLR3::Point> map_points(const std::vector<LR3::T>& vertices, const HLR3::PMap& map) {
  // Two batch calls for the whole mesh: the points, then their images.
  std::vector<HLR3::Point> images(vertices.size());
  HLR3Batch::FromCartesian(vertices, images);
  HLR3Batch::MapPoint(images, map, images);
  return images;
}

void set_near_plane(View& view, const HLR3::Point& foc) {
  if (view.observer.c[0] == 0) return;
  // The plane across the line of sight at kNear d in front of the observer,
  // its positive side towards the scene, mapped into the image: the map
  // keeps sides, so clipping there is clipping in the scene.
  const LR3::T t = HLR3::Dir(foc, view.observer);  // unit, towards the observer
  view.distance = HLR3::Dist(view.observer, foc);
  const LR3::T q = LR3::Mix(1.0, HLR3::ToCartesian(view.observer), -kNear * view.distance, t);
  view.near = HLR3::MapPlane({{LR3::Dot(t, q), -t[0], -t[1], -t[2]}}, view.map);
}

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kAmbient = 0.25;  // the share of a face's colour that needs no light
// Filled faces are outlined in their own colour, this wide in pixels, so that
// no background shows between neighbours that each picture program smooths
// on its own: half a pixel past each edge covers the pixel that the edge
// crosses on either side.
constexpr double kSeamWidth = 1.0;

bool finite(double x) { return std::isfinite(x); }
bool finite(const LR3::T& c) { return finite(c[0]) && finite(c[1]) && finite(c[2]); }

// Positive for an image point in front of the near plane.
double near_side(const HLR3::Point& p, const View& view) { return view.near ? LR4::Dot(p.c, view.near->f) : 1.0; }

// A point of the segment from a to b (images of points of positive weight,
// a in front of the near plane and b not) on the near plane. Any positive
// combination of the two images is the image of a point of the segment, so
// the cut is taken in homogeneous coordinates and never passes through
// infinity: sa b - sb a, with both factors positive, lies on the plane.
HLR3::Point cut(const HLR3::Point& a, double sa, const HLR3::Point& b, double sb) {
  return {LR4::Mix(sa, b.c, -sb, a.c)};
}

// A vertex as the picture sees it.
struct Image {
  HLR3::Point p;       // its image under the map
  double side = 0;     // near_side(p)
  LR3::T c{kInf, kInf, kInf};  // its Cartesian image, when in front
  bool ok() const { return side > 0; }
};

// The images of a mesh's vertices. A vertex so far out that its image is not
// finite is an error: the picture would silently lose it.
std::vector<Image> images_of(const Mesh& mesh, const View& view) {
  std::vector<Image> out;
  out.reserve(mesh.vertices.size());
  const std::vector<HLR3::Point> mapped = map_points(mesh.vertices, view.map);
  for (std::size_t v = 0; v < mapped.size(); ++v) {
    const HLR3::Point& p = mapped[v];
    Image im{p, near_side(p, view), {kInf, kInf, kInf}};
    if (im.side > 0) im.c = HLR3::ToCartesian(p);
    const bool mapped_ok = finite(p.c[0]) && finite(p.c[1]) && finite(p.c[2]) && finite(p.c[3]) && finite(im.side);
    if (!mapped_ok || (im.side > 0 && !finite(im.c))) {
      const std::string where = mesh.source.empty() || v >= mesh.vertex_lines.size()
                                    ? std::string()
                                    : printable(mesh.source) + ":" + std::to_string(mesh.vertex_lines[v]) + ": ";
      throw Error(where + "the view cannot map the vertex " + LR3::ToText(mesh.vertices[v]) +
                  ": its image is not a finite point (the observer, the focus point or the mesh lie too far out)");
    }
    out.push_back(im);
  }
  return out;
}

// The frame: the box of the vertices in view, in the image plane, within a
// field of view of about 100 degrees (the image plane is the focus plane, d
// away, and the focus point its origin); then the picture's transform.
struct Frame {
  double lo_x = kInf, lo_y = kInf, hi_x = -kInf, hi_y = -kInf;
  double cx = 0, cy = 0, scale = 1, half_w = 0, half_h = 0;

  void add(const Image& im, double cap) {
    if (!im.ok()) return;
    const double x = std::clamp(im.c[0], -cap, cap), y = std::clamp(im.c[1], -cap, cap);
    lo_x = std::min(lo_x, x), hi_x = std::max(hi_x, x);
    lo_y = std::min(lo_y, y), hi_y = std::max(hi_y, y);
  }
  // The frame's centre goes to the picture's centre; an empty or flat frame
  // is taken as 2 wide.
  void fit(int width, int height) {
    constexpr double kMargin = 0.92;
    const bool empty = !(lo_x <= hi_x);
    cx = empty ? 0 : (lo_x + hi_x) / 2, cy = empty ? 0 : (lo_y + hi_y) / 2;
    const double wx = empty || hi_x == lo_x ? 2 : hi_x - lo_x;
    const double wy = empty || hi_y == lo_y ? 2 : hi_y - lo_y;
    half_w = width / 2.0, half_h = height / 2.0;
    scale = kMargin * std::min(width / wx, height / wy);
  }
  // The image's y runs up, the picture's down.
  std::array<double, 2> at(const LR3::T& c) const { return placed().at(c); }
  Placement placed() const { return {cx, cy, scale, half_w, half_h}; }
  // The part of the image plane that the picture shows, and margin pixels
  // more on each side: lo x, lo y, hi x, hi y.
  std::array<double, 4> window(double margin) const {
    const double rx = (half_w + margin) / scale, ry = (half_h + margin) / scale;
    return {cx - rx, cy - ry, cx + rx, cy + ry};
  }
};

// The part of the segment from p to q inside the window (in the image
// plane), or false. It is measured from the end nearer the origin: from an end
// far out, the cuts would round to that end.
bool clip(LR3::T& p, LR3::T& q, const std::array<double, 4>& w) {
  if (LR3::LInfNorm(p) > LR3::LInfNorm(q)) return clip(q, p, w);
  double t0 = 0, t1 = 1;
  for (int axis = 0; axis < 2; ++axis) {
    const double d = q[axis] - p[axis];
    for (const double bound : {w[axis], w[axis + 2]}) {
      const bool low = bound == w[axis];
      // inside: p + t d >= bound (low) or <= bound (high)
      const double num = bound - p[axis];
      if (d == 0) {
        if (low ? num > 0 : num < 0) return false;
        continue;
      }
      const double t = num / d;
      if ((d > 0) == low) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
    }
  }
  if (!(t0 <= t1)) return false;
  const LR3::T a = p;
  if (t0 > 0) p = LR3::Mix(1 - t0, a, t0, q);
  if (t1 < 1) q = LR3::Mix(1 - t1, a, t1, q);
  return true;
}

// ---- SVG text ------------------------------------------------------------------

void put(std::string& out, double x) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 2);
  out.append(buf, res.ptr);
}

void put_points(std::string& out, const std::vector<std::array<double, 2>>& pts, bool closed) {
  for (std::size_t i = 0; i < pts.size(); ++i) {
    out += i == 0 ? 'M' : 'L';
    put(out, pts[i][0]);
    out += ' ';
    put(out, pts[i][1]);
  }
  if (closed) out += 'Z';
}

// The two ends of line (a, b) of a mesh in front of the near plane, in the
// image, or false.
bool line_in_front(const Image& ia, const Image& ib, LR3::T& p, LR3::T& q) {
  if (!(ia.side > 0) && !(ib.side > 0)) return false;
  p = ia.side > 0 ? ia.c : HLR3::ToCartesian(cut(ib.p, ib.side, ia.p, ia.side));
  q = ib.side > 0 ? ib.c : HLR3::ToCartesian(cut(ia.p, ia.side, ib.p, ib.side));
  return finite(p) && finite(q);
}

// The segments of the edges in view, one path per mesh.
void put_segments(std::string& out, const Mesh& mesh, const std::vector<std::array<std::size_t, 2>>& edges,
                  const std::vector<Image>& im, const Frame& frame, const std::array<double, 4>& window,
                  const Style& style, Drawn& n) {
  std::string d;
  std::vector<std::array<double, 2>> pts(2);
  for (const auto& [a, b] : edges) {
    ++n.total;
    LR3::T p, q;
    if (!line_in_front(im[a], im[b], p, q)) continue;
    ++n.drawn;
    if (!clip(p, q, window)) continue;
    pts[0] = frame.at(p), pts[1] = frame.at(q);
    put_points(d, pts, false);
  }
  if (d.empty()) return;
  out += "<path fill=\"none\" stroke=\"" + colour_text(style.stroke.value_or(mesh.stroke)) + "\" stroke-width=\"";
  put(out, style.stroke_width.value_or(mesh.width));
  out += "\" stroke-linecap=\"round\" d=\"" + d + "\"/>\n";
}

// What a piece of the picture stands for: a face in its colour, or a line.
struct Item {
  std::size_t mesh;
  Colour colour;
  bool line;
};

// The faces of a mesh that are drawn, handed to the visibility order: turned
// towards the observer, or turned away where style.sides draws them; cut at
// the near plane; with some part in the picture.
void collect_faces(Visibility& vis, std::vector<Item>& items, std::size_t mesh_index, std::size_t first_face,
                   const Mesh& mesh, const std::vector<Image>& im, const View& view, const Frame& frame,
                   const Style& style, Drawn& n) {
  std::vector<HLR3::Point> scene_points;
  scene_points.reserve(mesh.vertices.size());
  for (const LR3::T& v : mesh.vertices) scene_points.push_back(HLR3::FromCartesian(v));
  const std::vector<bool> closed = style.sides == Sides::Auto ? mesh.closed_faces() : std::vector<bool>();
  std::vector<LR3::T> cart;
  for (std::size_t f = 0; f < mesh.faces(); ++f) {
    ++n.total;
    const std::size_t* corner = mesh.corners.data() + mesh.face_start[f];
    const std::size_t k = mesh.face_start[f + 1] - mesh.face_start[f];
    // The normal: the sum of the cross products of the fan of triangles from
    // the first corner (for a triangle, its one cross product). The fan
    // triangle most along it stands for the face in the orientation test.
    const LR3::T& v0 = mesh.vertices[corner[0]];
    LR3::T normal{0, 0, 0};
    std::size_t anchor = 1;
    if (k == 3) {
      normal = LR3Extras::Cross(LR3::Sub(mesh.vertices[corner[1]], v0), LR3::Sub(mesh.vertices[corner[2]], v0));
    } else {
      std::vector<LR3::T> fan;
      for (std::size_t j = 1; j + 1 < k; ++j) {
        fan.push_back(
            LR3Extras::Cross(LR3::Sub(mesh.vertices[corner[j]], v0), LR3::Sub(mesh.vertices[corner[j + 1]], v0)));
        normal = LR3::Add(normal, fan.back());
      }
      double best = -kInf;
      for (std::size_t j = 0; j < fan.size(); ++j)
        if (const double along = LR3::Dot(fan[j], normal); along > best) best = along, anchor = j + 1;
    }
    // Turned towards the observer: the observer on the positive side of the
    // face's plane, that is its corners counter-clockwise as the observer
    // sees them.
    const bool front = HLR3::Orient(scene_points[corner[0]], scene_points[corner[anchor]],
                                    scene_points[corner[anchor + 1]], view.observer) == Sign::Positive;
    if (!front) {
      ++n.facing_away;
      if (style.sides == Sides::Front || (style.sides == Sides::Auto && closed[f])) continue;
      normal = LR3::Neg(normal);
    }

    // Cut at the near plane (one step of polygon clipping), in homogeneous
    // coordinates, then into the picture.
    cart.clear();
    bool all_in = true;
    for (std::size_t j = 0; j < k; ++j) all_in = all_in && im[corner[j]].ok();
    if (all_in) {
      for (std::size_t j = 0; j < k; ++j) cart.push_back(im[corner[j]].c);
    } else {
      for (std::size_t j = 0; j < k; ++j) {
        const Image &a = im[corner[j]], &b = im[corner[(j + 1) % k]];
        if (a.side > 0) cart.push_back(a.c);
        if ((a.side > 0) != (b.side > 0))
          cart.push_back(HLR3::ToCartesian(a.side > 0 ? cut(a.p, a.side, b.p, b.side) : cut(b.p, b.side, a.p, a.side)));
      }
      if (cart.size() < 3 || !std::all_of(cart.begin(), cart.end(), [](const LR3::T& c) { return finite(c); }))
        continue;
    }
    double lo_x = kInf, lo_y = kInf, hi_x = -kInf, hi_y = -kInf;
    for (const LR3::T& c : cart) {
      const auto at = frame.at(c);
      lo_x = std::min(lo_x, at[0]), hi_x = std::max(hi_x, at[0]);
      lo_y = std::min(lo_y, at[1]), hi_y = std::max(hi_y, at[1]);
    }
    if (hi_x < 0 || hi_y < 0 || lo_x > 2 * frame.half_w || lo_y > 2 * frame.half_h) continue;  // out of the picture

    Colour colour;
    if (style.colour_by_face) {
      colour = rgb(static_cast<unsigned>(first_face + f + 1));
    } else {
      // Flat shading: the cosine between the face's normal and the light.
      Colour base = style.fill.value_or(mesh.fill);
      if (!style.fill && !mesh.vertex_colours.empty()) {
        base = {};
        for (std::size_t j = 0; j < k; ++j) {
          const Colour& c = mesh.vertex_colours[corner[j]];
          base.r += c.r / double(k), base.g += c.g / double(k), base.b += c.b / double(k);
        }
      }
      const double lit = LR3::Dot(LR3::Dir(normal), view.light);
      const double shade = kAmbient + (1 - kAmbient) * (lit > 0 ? lit : 0);  // NaN for a degenerate face: no light
      colour = {base.r * shade, base.g * shade, base.b * shade};
    }
    items.push_back({mesh_index, colour, false});
    vis.add_polygon(cart, items.size() - 1);
    ++n.drawn;
  }
}

void collect_lines(Visibility& vis, std::vector<Item>& items, std::size_t mesh_index, const Mesh& mesh,
                   const std::vector<Image>& im, const Style& style) {
  for (const auto& [a, b] : mesh.lines) {
    LR3::T p, q;
    if (!line_in_front(im[a], im[b], p, q)) continue;
    items.push_back({mesh_index, style.stroke.value_or(mesh.stroke), true});
    vis.add_segment(p, q, items.size() - 1);
  }
}

// The runs of a piece's corners joined by edges of its own outline: the
// whole outline closed when every edge is its own.
void put_outline(std::string& out, const Visibility::Piece& piece, const Frame& frame) {
  const std::size_t k = piece.count;
  std::size_t own = 0;
  for (std::size_t j = 0; j < k; ++j) own += piece.own[j] != 0;
  std::vector<std::array<double, 2>> run;
  if (own == k) {
    for (std::size_t j = 0; j < k; ++j) run.push_back(frame.at(piece.corners[j]));
    put_points(out, run, true);
    return;
  }
  for (std::size_t j = 0; j < k; ++j) {
    // a run starts after an edge that is not own
    if (!piece.own[j] || piece.own[(j + k - 1) % k]) continue;
    run.clear();
    run.push_back(frame.at(piece.corners[j]));
    for (std::size_t e = j; piece.own[e]; e = (e + 1) % k) run.push_back(frame.at(piece.corners[(e + 1) % k]));
    put_points(out, run, false);
  }
}

Frame frame_of(const std::vector<std::vector<Image>>& images, const View& view, const Style& style) {
  Frame frame;
  const double cap = view.near ? 1.2 * view.distance : kInf;
  for (const std::vector<Image>& mesh : images)
    for (const Image& im : mesh) frame.add(im, cap);
  frame.fit(style.width, style.height);
  return frame;
}

}  // namespace

Placement placement(const std::vector<Mesh>& scene, const View& view, const Style& style) {
  std::vector<std::vector<Image>> images;
  for (const Mesh& mesh : scene) images.push_back(images_of(mesh, view));
  return frame_of(images, view, style).placed();
}

Drawn draw(const std::vector<Mesh>& scene, const View& view, const Style& style, const std::string& path) {
  std::vector<std::vector<Image>> images;
  for (const Mesh& mesh : scene) images.push_back(images_of(mesh, view));
  const Frame frame = frame_of(images, view, style);
  // What reaches past the picture by more than a few pixels, and the widest
  // line, is cut off at that margin.
  double widest = kSeamWidth;
  for (const Mesh& mesh : scene) widest = std::max(widest, style.stroke_width.value_or(mesh.width));
  const std::array<double, 4> window = frame.window(2 + widest);

  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         std::to_string(style.width) + "\" height=\"" + std::to_string(style.height) + "\" viewBox=\"0 0 " +
         std::to_string(style.width) + ' ' + std::to_string(style.height) + "\">\n";
  if (style.background) out += "<rect width=\"100%\" height=\"100%\" fill=\"" + colour_text(*style.background) + "\"/>\n";

  Drawn n;
  if (style.mode == Mode::Wire) {
    for (std::size_t m = 0; m < scene.size(); ++m)
      put_segments(out, scene[m], scene[m].edges(), images[m], frame, window, style, n);
  } else {
    // Faces and lines together in the order of visibility, each covering
    // what it hides.
    Visibility vis;
    std::vector<Item> items;
    std::size_t first_face = 0;
    for (std::size_t m = 0; m < scene.size(); ++m) {
      collect_lines(vis, items, m, scene[m], images[m], style);
      collect_faces(vis, items, m, first_face, scene[m], images[m], view, frame, style, n);
      first_face += scene[m].faces();
    }
    const auto started = std::chrono::steady_clock::now();
    vis.solve(window[0], window[1], window[2], window[3]);
    n.seconds_visibility = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    n.pieces = vis.stats().pieces, n.cut = vis.stats().cut;
    n.groups = vis.stats().groups, n.largest_group = vis.stats().largest_group;

    // Filled: each face in its shade, outlined in the same colour to close
    // the seams between faces, unless an outline is asked for. Hidden lines:
    // faces in the background colour, outlined in each mesh's stroke colour
    // along their own edges (not where the order cut them).
    const bool filled = style.mode == Mode::Filled;
    const bool outlined = !filled || (style.stroke_width && *style.stroke_width > 0);
    const Mesh& last = scene.back();
    const double group_width = !outlined ? kSeamWidth : style.stroke_width.value_or(last.width);
    // The colour of outlines from each path's colour: a face's shade when
    // filled, else its mesh's stroke colour.
    const bool stroke_per_mesh = !style.stroke && outlined;
    const std::string group_stroke = !outlined || (!filled && stroke_per_mesh)
                                         ? std::string("currentColor")
                                         : colour_text(style.stroke.value_or(last.stroke));
    const std::string background = colour_text(style.background.value_or(Colour{1, 1, 1}));
    out += "<g fill=\"";
    out += filled ? "currentColor" : background;
    out += "\" stroke=\"" + group_stroke + "\" stroke-width=\"";
    put(out, group_width);
    out += "\" stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
    std::vector<std::array<double, 2>> pts;
    for (std::size_t i = 0; i < vis.size(); ++i) {
      const Visibility::Piece piece = vis.piece(i);
      const Item& item = items[piece.item];
      const Mesh& mesh = scene[item.mesh];
      const double width = style.stroke_width.value_or(mesh.width);
      pts.clear();
      for (std::size_t j = 0; j < piece.count; ++j) pts.push_back(frame.at(piece.corners[j]));
      if (item.line) {
        out += "<path fill=\"none\" stroke=\"" + colour_text(item.colour) + "\" stroke-width=\"";
        put(out, width);
        out += "\" d=\"";
        put_points(out, pts, false);
        out += "\"/>\n";
        continue;
      }
      // The attributes that tell this path's outline from the group's.
      std::string stroke_attrs;
      if (stroke_per_mesh) {
        const std::string stroke = colour_text(mesh.stroke);
        if (!filled) stroke_attrs += " color=\"" + stroke + "\"";
        else if (stroke != group_stroke) stroke_attrs += " stroke=\"" + stroke + "\"";
      }
      if (outlined && !style.stroke_width && mesh.width != group_width) {
        stroke_attrs += " stroke-width=\"";
        put(stroke_attrs, mesh.width);
        stroke_attrs += "\"";
      }
      bool all_own = true;
      for (std::size_t j = 0; j < piece.count; ++j) all_own = all_own && piece.own[j];
      out += "<path";
      if (filled) out += " color=\"" + colour_text(item.colour) + "\"";
      if (!outlined || all_own) {
        out += stroke_attrs + " d=\"";
        put_points(out, pts, true);
        out += "\"/>\n";
        continue;
      }
      // A piece cut by the order: filled, with the seam outline in its own
      // colour, then the edges of the face it holds.
      out += " stroke=\"";
      out += filled ? "currentColor" : background;
      out += "\" stroke-width=\"";
      put(out, kSeamWidth);
      out += "\" d=\"";
      put_points(out, pts, true);
      out += "\"/>\n";
      std::string outline;
      put_outline(outline, piece, frame);
      if (!outline.empty()) out += "<path fill=\"none\"" + stroke_attrs + " d=\"" + outline + "\"/>\n";
    }
    out += "</g>\n";
  }
  out += "</svg>\n";

  std::ofstream file(path, std::ios::binary);
  if (!file) throw Error("cannot write " + printable(path));
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  file.close();
  if (!file) throw Error("cannot write " + printable(path));
  return n;
}

}  // namespace renderer
