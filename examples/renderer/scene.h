// The renderer's scene: meshes of vertices, faces and lines, read from OFF or
// OBJ files or built in, and the small text helpers its messages need.
#pragma once

#include <plumb/plumb.h>

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace renderer {

using plumb::LR3;

// A failure the user can act on: one line, and the exit status.
struct Error : std::runtime_error {
  int status;
  explicit Error(const std::string& what, int exit_status = 1) : std::runtime_error(what), status(exit_status) {}
};

// Red, green and blue, each from 0 to 1.
struct Colour {
  double r = 0, g = 0, b = 0;
};
constexpr Colour rgb(unsigned hex) {
  return {double((hex >> 16) & 0xff) / 255, double((hex >> 8) & 0xff) / 255, double(hex & 0xff) / 255};
}
// #rgb, #rrggbb or one of a few names (black, white, grey, red, ...).
std::optional<Colour> parse_colour(std::string_view text);
// #rrggbb, each channel rounded to the nearest of 0 .. 255.
std::string colour_text(const Colour& c);

// A number as C's strtod reads it (a leading + or -, decimal or hexadecimal
// digits, an exponent), the whole word and finite; or nothing.
std::optional<double> to_number(std::string_view s);
// A decimal integer with an optional sign; or nothing.
std::optional<long long> to_integer(std::string_view s);
// Text safe to put in a one-line message: bytes outside printable ASCII and
// the backslash are written as \xHH and \\.
std::string printable(std::string_view s);
// printable(s) in double quotes, cut after 40 bytes.
std::string quote_word(std::string_view s);

// One mesh: faces are polygons of vertex indices, counter-clockwise seen from
// their front; lines are segments that belong to no face.
struct Mesh {
  std::vector<LR3::T> vertices;
  std::vector<Colour> vertex_colours;  // empty, or one per vertex
  std::vector<std::size_t> corners;    // the faces' corners, face after face
  std::vector<std::size_t> face_start{0};  // face f is corners[face_start[f] .. face_start[f + 1])
  std::vector<std::array<std::size_t, 2>> lines;
  std::string source;             // the file it was read from, for messages; empty when built in
  std::vector<int> vertex_lines;  // the line of each vertex in that file
  Colour stroke = rgb(0x1f3a5f);  // lines and wireframe edges
  Colour fill = rgb(0x6d9bd1);    // faces, before shading
  double width = 1.5;

  std::size_t faces() const { return face_start.size() - 1; }
  void add_face(const std::vector<std::size_t>& face);
  // Every edge of the faces and every line, each once.
  std::vector<std::array<std::size_t, 2>> edges() const;
  // For each face, whether its part of the mesh (the faces joined to it
  // through shared edges) is closed: each edge of the part is a side of
  // exactly two of its faces, which run along it opposite ways.
  std::vector<bool> closed_faces() const;
};

// A mesh file: .off (OFF, COFF, NOFF or CNOFF) or .obj.
Mesh read_mesh(const std::string& path);
// A cube and an icosahedron on a ground grid (the grid is lines).
std::vector<Mesh> builtin_scene();

}  // namespace renderer
