// perspective: draws a scene, seen in perspective, into an SVG file: as a
// wireframe, as shaded faces, or with its hidden lines removed.
//
//   perspective [--from P] [--at P] [--up D | --up-point P] [--mode M] [-o FILE] [MESH]
//
// The view is plumb::HLR3::PerspMap(observer, focus point, up point). A point
// on the command line is x,y,z (a Cartesian point) or w,x,y,z (homogeneous
// coordinates, weight first: w = 0 is the point at infinity in the direction
// (x, y, z), and an observer at infinity makes a parallel view). The up
// direction D is the point at infinity (0, D). MESH is an OFF or OBJ file of
// vertices and faces; without one the program draws a cube and an icosahedron
// on a ground grid.
#include <plumb/plumb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/draw.h"
#include "renderer/scene.h"

namespace {

using namespace renderer;
using plumb::HLR3;
using plumb::LR3;
using plumb::LR3Extras;
using plumb::LR3x3;
using plumb::LR3x3Extras;

constexpr const char* kUsage =
    "usage: perspective [options] [MESH]\n"
    "Draws MESH (an .off or .obj file) or, without one, a cube and an icosahedron\n"
    "on a ground grid, seen in perspective, into an SVG picture.\n"
    "\n"
    "The view:\n"
    "  --from P          the observer (default: in front of the scene, above it)\n"
    "  --at P            the focus point, looked at (default: the scene's centre)\n"
    "  --up D            the direction that is up in the picture (default 0,0,1)\n"
    "  --up-point P      a point above the focus point, instead of --up\n"
    "The picture:\n"
    "  --mode M          wire (every edge, the default), filled (faces shaded by a\n"
    "                    light, what is nearer covering what lies behind it) or\n"
    "                    hidden (faces in the background colour, white with none,\n"
    "                    and the parts of their edges that can be seen)\n"
    "  --size WxH        the picture's size in pixels (default 800x600)\n"
    "  --stroke-width X  the width of lines and outlines in pixels (filled: default\n"
    "                    0, no outlines)\n"
    "  --stroke C        the colour of lines and outlines\n"
    "  --fill C          the colour of faces before shading (default: each mesh's,\n"
    "                    or the mean of its corners' colours in a COFF file)\n"
    "  --background C    the colour behind the scene, or none (default white)\n"
    "  --light D         the direction towards the light (default: from over the\n"
    "                    observer's left shoulder)\n"
    "  --both-sides      draw every face turned away too, seen from behind (for a\n"
    "                    view from inside a closed mesh)\n"
    "  --front-only      leave out every face turned away, even where a mesh is open\n"
    "                    (by default faces turned away are left out of the closed\n"
    "                    parts of a mesh only, whose insides are not seen from out)\n"
    "  -o FILE           the picture to write (default perspective.svg)\n"
    "  --stats           also say, on standard error, how long the order of what is\n"
    "                    in front took and how many pieces it cut\n"
    "  --help            this text\n"
    "\n"
    "A point P is x,y,z, or w,x,y,z with the weight w first: w = 0 is the point at\n"
    "infinity in the direction (x, y, z). An observer at infinity gives a parallel view.\n"
    "A direction D is x,y,z, not all zero. A colour C is #rgb, #rrggbb or one of black,\n"
    "white, grey, silver, red, green, blue, yellow, orange, purple, navy, teal, maroon.\n"
    "The faces of a mesh run counter-clockwise seen from outside.\n";

// ---- the command line ---------------------------------------------------------

std::vector<std::optional<double>> numbers(const std::string& text) {
  std::vector<std::optional<double>> v;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    v.push_back(to_number(std::string_view(text).substr(start, comma - start)));
    if (comma == std::string::npos) return v;
    start = comma + 1;
  }
}

bool all_numbers(const std::vector<std::optional<double>>& v) {
  for (const auto& x : v)
    if (!x) return false;
  return true;
}

HLR3::Point parse_point(const std::string& option, const std::string& text) {
  const auto v = numbers(text);
  if (all_numbers(v) && v.size() == 3) return HLR3::FromCartesian({*v[0], *v[1], *v[2]});
  if (all_numbers(v) && v.size() == 4 && !(*v[0] == 0 && *v[1] == 0 && *v[2] == 0 && *v[3] == 0))
    return {{*v[0], *v[1], *v[2], *v[3]}};
  throw Error(option + " wants a point x,y,z or w,x,y,z (not all zero), not " + quote_word(text), 2);
}

LR3::T parse_direction(const std::string& option, const std::string& text) {
  const auto v = numbers(text);
  if (all_numbers(v) && v.size() == 3 && !(*v[0] == 0 && *v[1] == 0 && *v[2] == 0)) return {*v[0], *v[1], *v[2]};
  const std::string hint = option == "--up" && v.size() == 4 ? " (a point w,x,y,z goes to --up-point)" : "";
  throw Error(option + " wants a direction x,y,z (not all zero), not " + quote_word(text) + hint, 2);
}

Colour parse_colour_option(const std::string& option, const std::string& text) {
  if (const auto c = parse_colour(text)) return *c;
  throw Error(option + " wants a colour #rgb, #rrggbb or a name (see --help), not " + quote_word(text), 2);
}

struct Options {
  std::optional<HLR3::Point> from, at, up_point;
  std::optional<LR3::T> up, light;
  std::string up_text, output = "perspective.svg", mesh;
  Style style;
  bool help = false, stats = false;
};

Options parse_args(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw Error(arg + " needs a value (see --help)", 2);
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      opt.help = true;
    } else if (arg == "--from") {
      opt.from = parse_point(arg, value());
    } else if (arg == "--at") {
      opt.at = parse_point(arg, value());
    } else if (arg == "--up") {
      opt.up_text = value();
      opt.up = parse_direction(arg, opt.up_text);
    } else if (arg == "--up-point") {
      opt.up_point = parse_point(arg, value());
    } else if (arg == "--light") {
      opt.light = parse_direction(arg, value());
    } else if (arg == "--mode") {
      const std::string m = value();
      if (m == "wire") opt.style.mode = Mode::Wire;
      else if (m == "filled") opt.style.mode = Mode::Filled;
      else if (m == "hidden") opt.style.mode = Mode::Hidden;
      else throw Error("--mode is wire, filled or hidden, not " + quote_word(m), 2);
    } else if (arg == "--size") {
      const std::string s = value();
      const std::size_t x = s.find('x');
      const auto w = to_integer(std::string_view(s).substr(0, x));
      const auto h = x == std::string::npos ? std::nullopt : to_integer(std::string_view(s).substr(x + 1));
      constexpr long long kLargest = 20000;
      if (!w || !h || *w < 1 || *h < 1 || *w > kLargest || *h > kLargest)
        throw Error("--size wants WIDTHxHEIGHT in pixels, each from 1 to 20000, not " + quote_word(s), 2);
      opt.style.width = int(*w), opt.style.height = int(*h);
    } else if (arg == "--stroke-width") {
      const std::string s = value();
      const auto x = to_number(s);
      if (!x || *x < 0 || *x > 1000) throw Error("--stroke-width wants a width from 0 to 1000 pixels, not " + quote_word(s), 2);
      opt.style.stroke_width = *x;
    } else if (arg == "--stroke") {
      opt.style.stroke = parse_colour_option(arg, value());
    } else if (arg == "--fill") {
      opt.style.fill = parse_colour_option(arg, value());
    } else if (arg == "--background") {
      const std::string s = value();
      opt.style.background = s == "none" ? std::nullopt : std::optional(parse_colour_option(arg, s));
    } else if (arg == "--both-sides" || arg == "--front-only") {
      const Sides sides = arg == "--both-sides" ? Sides::Both : Sides::Front;
      if (opt.style.sides != Sides::Auto && opt.style.sides != sides)
        throw Error("--both-sides and --front-only ask for opposite things: give one of them", 2);
      opt.style.sides = sides;
    } else if (arg == "--stats") {
      opt.stats = true;
    } else if (arg == "-o") {
      opt.output = value();
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw Error("unknown option " + printable(arg.substr(0, 40)) + " (see --help)", 2);
    } else if (!opt.mesh.empty()) {
      throw Error("one mesh file at a time, not " + printable(opt.mesh) + " and " + printable(arg), 2);
    } else {
      opt.mesh = arg;
    }
  }
  if (opt.up && opt.up_point) throw Error("--up and --up-point both say where up is: give one of them", 2);
  return opt;
}

// ---- the view -----------------------------------------------------------------

// The fault codes HLR3.PerspMap reports, one for each precondition.
constexpr int kFocusWeight = 0x11A0, kObserverWeight = 0x11B0, kUpWeight = 0x11C0, kLineOfSight = 0x12C0;

// Where up came from, for the messages.
struct Up {
  HLR3::Point point;
  bool is_direction;  // --up or the default, not --up-point
  std::string text;   // the --up value, empty for the default
};

// The fault in the terms of the command line, where the code tells more than
// the runtime's words for it.
std::string view_problem(const plumb::Fault& fault, const HLR3::Point& obs, const HLR3::Point& foc, const Up& up) {
  switch (fault.code) {
    case kFocusWeight:
      return foc.c[0] == 0 ? "the focus point (--at) is at infinity" : "the focus point (--at) has a negative weight";
    case kObserverWeight: return "the observer (--from) has a negative weight";
    case kUpWeight: return "the up point (--up-point) has a negative weight";
    case kLineOfSight:
      // The direction from the focus point to a point at the same place is 0/0.
      if (std::isnan(HLR3::Dir(foc, obs)[0])) return "the observer (--from) is at the focus point (--at)";
      if (up.is_direction)
        return "the up direction (" + (up.text.empty() ? std::string("0,0,1, the default") : "--up " + quote_word(up.text)) +
               ") is parallel to the line of sight, or nearly: give --up a direction across it";
      if (std::isnan(HLR3::Dir(foc, up.point)[0])) return "the up point (--up-point) is at the focus point (--at)";
      return "the up point (--up-point) lies on the line of sight, or too close to it";
    default:
      return plumb::ToText(fault);
  }
}

View make_view(const HLR3::Point& obs, const HLR3::Point& foc, const Up& up, const std::optional<LR3::T>& light) {
  // A fault scope of this thread records a failed precondition instead of
  // aborting; PerspMap then leaves its result unwritten.
  std::optional<plumb::Fault> fault;
  View view;
  view.observer = obs;
  {
    plumb::FaultScope faults;
    view.map = HLR3::PerspMap(obs, foc, up.point);
    fault = faults.first();
  }
  if (fault) throw Error("bad view: " + view_problem(*fault, obs, foc, up));

  const LR3::T t = HLR3::Dir(foc, obs);  // unit, towards the observer
  set_near_plane(view, foc);
  // The light comes from behind the observer's left shoulder: towards the
  // observer, up and to the left in the frame (r, s, t) of the view.
  if (light) {
    view.light = LR3::Dir(*light);
  } else {
    const LR3::T s = LR3::Dir(LR3::Orthize(HLR3::Dir(foc, up.point), t));
    const LR3::T r = LR3Extras::Cross(s, t);
    view.light = LR3::Dir(LR3::Add(LR3::Mix(-0.45, r, 0.7, s), t));
  }
  return view;
}

// The turn that takes the z axis to the unit direction u, about their common
// normal (a half turn about x when u is -z).
LR3x3::T turn_from_z(const LR3::T& u) {
  const LR3::T z{0, 0, 1};
  const LR3::T axis = LR3Extras::Cross(z, u);
  const double sin_a = LR3::Norm(axis), cos_a = LR3::Dot(z, u);
  if (sin_a == 0) return LR3x3Extras::Rotation(cos_a > 0 ? 0.0 : std::numbers::pi, {1, 0, 0});
  return LR3x3Extras::Rotation(std::atan2(sin_a, cos_a), LR3::Dir(axis));
}

int run(int argc, char** argv) {
  Options opt = parse_args(argc, argv);
  if (opt.help) {
    std::cout << kUsage;
    return 0;
  }

  // The default view is made for a scene with z up; another up direction
  // turns the observer's place with it about the focus point.
  std::vector<Mesh> scene;
  LR3::T centre{-0.5, 0.0, 0.8}, offset{7.5, -9.5, 4.7};
  if (!opt.mesh.empty()) {
    // Look at the centre of the mesh's box from a few box sizes away.
    scene.push_back(read_mesh(opt.mesh));
    LR3::T lo = scene[0].vertices[0], hi = lo;
    for (const LR3::T& v : scene[0].vertices)
      for (std::size_t i = 0; i < 3; ++i) lo[i] = std::min(lo[i], v[i]), hi[i] = std::max(hi[i], v[i]);
    // A box too large for doubles has no centre or size to look from.
    const double size = LR3::Dist(lo, hi);
    if (!std::isfinite(size))
      throw Error(printable(opt.mesh) + ": the mesh is too large to look at: its vertices span from " +
                  LR3::ToText(lo) + " to " + LR3::ToText(hi) + ", more than the largest double");
    centre = LR3::Add(LR3::Scale(0.5, lo), LR3::Scale(0.5, hi));
    offset = LR3::Scale(std::max(size, 1e-9), LR3::T{0.9, -1.6, 1.0});
  } else {
    scene = builtin_scene();
  }
  Up up{{{0, 0, 0, 1}}, true, opt.up_text};
  if (opt.up_point) up = {*opt.up_point, false, ""};
  if (opt.up) {
    up.point = {{0, (*opt.up)[0], (*opt.up)[1], (*opt.up)[2]}};
    const LR3::T u = LR3::Dir(*opt.up);
    if (!(u[0] == 0 && u[1] == 0 && u[2] == 1)) offset = LR3x3::MapRow(offset, turn_from_z(u));
  }
  const HLR3::Point at = opt.at.value_or(HLR3::FromCartesian(centre));
  const HLR3::Point from = opt.from.value_or(HLR3::FromCartesian(LR3::Add(centre, offset)));
  const View view = make_view(from, at, up, opt.light);
  const Drawn n = draw(scene, view, opt.style, opt.output);
  std::cout << "perspective: wrote " << printable(std::filesystem::absolute(opt.output).string()) << " (";
  if (opt.style.mode == Mode::Wire)
    std::cout << n.drawn << " of " << n.total << " edges in view)\n";
  else
    std::cout << n.drawn << " of " << n.total << " faces drawn, " << n.facing_away << " facing away)\n";
  if (opt.stats && opt.style.mode != Mode::Wire) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "perspective: the order took %.3f s: %zu pieces painted, %zu cuts, %zu groups of faces in a cycle "
                  "(the largest %zu)\n",
                  n.seconds_visibility, n.pieces, n.cut, n.groups, n.largest_group);
    std::cerr << line;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const Error& e) {
    std::cerr << "perspective: " << e.what() << "\n";
    return e.status;
  } catch (const std::exception& e) {
    std::cerr << "perspective: " << e.what() << "\n";
    return 1;
  }
}
