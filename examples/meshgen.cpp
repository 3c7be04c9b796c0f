// meshgen: writes a mesh for the perspective renderer to draw, as an OFF file.
//
//   meshgen torus|knot|sphere ALONG AROUND [--triangles] [--floor] [-o FILE]
//
// torus: a ring of radius 1 with a tube of radius 0.35 around it; knot: a
// trefoil knot, a tube of radius 0.4 around the curve (sin t + 2 sin 2t,
// cos t - 2 cos 2t, -sin 3t); ALONG quads along the curve times AROUND
// across it. sphere: a sphere of radius 1, ALONG meridians and AROUND - 1
// circles of latitude between the poles. With --triangles each quad is two
// triangles. --floor stands the mesh on a square floor face 1.6 times its
// width (a COFF file: the mesh orange, the floor grey). Every face turns
// counter-clockwise seen from outside. Without -o the mesh goes to standard
// output.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/shapes.h"

namespace {

int usage() {
  std::fputs("usage: meshgen torus|knot|sphere ALONG AROUND [--triangles] [--floor] [-o FILE]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace renderer;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  bool triangles = false, floor = false;
  const char* output = nullptr;
  std::vector<std::string_view> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--triangles") triangles = true;
    else if (args[i] == "--floor") floor = true;
    else if (args[i] == "-o" && i + 1 < args.size()) output = argv[1 + ++i];
    else words.push_back(args[i]);
  }
  if (words.size() != 3 || (words[0] != "torus" && words[0] != "knot" && words[0] != "sphere")) return usage();
  std::size_t along = 0, around = 0;
  for (auto [word, n] : {std::pair{words[1], &along}, std::pair{words[2], &around}}) {
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *n);
    if (ec != std::errc{} || end != word.data() + word.size() || *n < 3 || *n > 100000) return usage();
  }
  Mesh mesh = words[0] == "sphere" ? sphere(along, around, triangles)
                                   : tube(words[0] == "torus" ? Curve::Torus : Curve::Knot, along, around, triangles);
  if (floor) add_floor(mesh, rgb(0xe07a3c), rgb(0xc8c4bc));

  std::FILE* out = output ? std::fopen(output, "w") : stdout;
  if (!out) {
    std::fprintf(stderr, "meshgen: cannot write %s\n", output);
    return 1;
  }
  const std::string what = words[0] == "sphere" ? std::to_string(along) + " x " + std::to_string(around) + " sphere"
                                                : std::to_string(along) + " x " + std::to_string(around) + " " +
                                                      (triangles ? "quads in two triangles each" : "quads");
  const std::string comment = std::string(words[0]) + ": " + what + (floor ? " on a floor" : "") + ", made by meshgen";
  const bool written = write_off(mesh, comment.c_str(), out);
  if (!written || (output ? std::fclose(out) != 0 : std::fflush(out) != 0)) {
    std::fprintf(stderr, "meshgen: cannot write %s\n", output ? output : "the mesh");
    return 1;
  }
  return 0;
}
