#include "renderer/scene.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

namespace renderer {

using plumb::LR3Extras;

// ---- text ---------------------------------------------------------------------

std::optional<double> to_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const std::string word(s);  // strtod wants the terminating zero
  char* end = nullptr;
  errno = 0;
  const double x = std::strtod(word.c_str(), &end);
  if (end != word.c_str() + word.size() || !std::isfinite(x)) return std::nullopt;
  return x;
}

std::optional<long long> to_integer(std::string_view s) {
  if (s.size() > 1 && s[0] == '+' && s[1] != '-') s.remove_prefix(1);
  long long x = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return x;
}

std::string printable(std::string_view s) {
  std::string r;
  for (const char ch : s) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == '\\') {
      r += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7f) {
      r += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(byte));
      r += hex;
    }
  }
  return r;
}

std::string quote_word(std::string_view s) {
  constexpr std::size_t kLongest = 40;
  return "\"" + printable(s.substr(0, kLongest)) + (s.size() > kLongest ? "...\"" : "\"");
}

std::optional<Colour> parse_colour(std::string_view text) {
  static constexpr std::pair<std::string_view, unsigned> kNames[] = {
      {"black", 0x000000}, {"white", 0xffffff}, {"grey", 0x808080},   {"gray", 0x808080},
      {"silver", 0xc0c0c0}, {"red", 0xff0000},  {"green", 0x008000},  {"blue", 0x0000ff},
      {"yellow", 0xffff00}, {"orange", 0xffa500}, {"purple", 0x800080}, {"navy", 0x000080},
      {"teal", 0x008080},  {"maroon", 0x800000}};
  for (const auto& [name, hex] : kNames)
    if (text == name) return rgb(hex);
  if (text.empty() || text[0] != '#' || (text.size() != 4 && text.size() != 7)) return std::nullopt;
  unsigned hex = 0;
  for (const char ch : text.substr(1)) {
    const auto byte = static_cast<unsigned char>(ch);
    if (!std::isxdigit(byte)) return std::nullopt;
    const unsigned digit = std::isdigit(byte) ? unsigned(byte - '0') : unsigned(std::tolower(byte) - 'a' + 10);
    hex = text.size() == 7 ? hex * 16 + digit : hex * 256 + digit * 17;  // #abc is #aabbcc
  }
  return rgb(hex);
}

std::string colour_text(const Colour& c) {
  auto channel = [](double x) { return static_cast<unsigned>(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(c.r), channel(c.g), channel(c.b));
  return text;
}

// ---- meshes ---------------------------------------------------------------------

void Mesh::add_face(const std::vector<std::size_t>& face) {
  corners.insert(corners.end(), face.begin(), face.end());
  face_start.push_back(corners.size());
}

std::vector<std::array<std::size_t, 2>> Mesh::edges() const {
  // Each edge once, where it first appears.
  struct Seen {
    std::size_t a, b, order;
  };
  std::vector<Seen> all;
  auto add = [&](std::size_t a, std::size_t b) {
    if (a != b) all.push_back({std::min(a, b), std::max(a, b), all.size()});
  };
  for (std::size_t f = 0; f < faces(); ++f) {
    const std::size_t first = face_start[f], n = face_start[f + 1] - first;
    for (std::size_t j = 0; j < n; ++j) add(corners[first + j], corners[first + (j + 1) % n]);
  }
  for (const auto& [a, b] : lines) add(a, b);
  std::sort(all.begin(), all.end(), [](const Seen& x, const Seen& y) {
    return x.a != y.a ? x.a < y.a : x.b != y.b ? x.b < y.b : x.order < y.order;
  });
  all.erase(std::unique(all.begin(), all.end(), [](const Seen& x, const Seen& y) { return x.a == y.a && x.b == y.b; }),
            all.end());
  std::sort(all.begin(), all.end(), [](const Seen& x, const Seen& y) { return x.order < y.order; });
  std::vector<std::array<std::size_t, 2>> edges;
  edges.reserve(all.size());
  for (const Seen& e : all) edges.push_back({e.a, e.b});
  return edges;
}

std::vector<bool> Mesh::closed_faces() const {
  // The sides of the faces, sorted by the edge they lie on: an edge of a
  // closed part holds two sides of opposite directions, which join their
  // faces; any other edge leaves its faces' parts open.
  struct Side {
    std::size_t a, b, face;
    bool forward;  // the face runs from a to b, a < b
  };
  std::vector<Side> sides;
  sides.reserve(corners.size());
  for (std::size_t f = 0; f < faces(); ++f) {
    const std::size_t first = face_start[f], n = face_start[f + 1] - first;
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t u = corners[first + j], v = corners[first + (j + 1) % n];
      if (u != v) sides.push_back({std::min(u, v), std::max(u, v), f, u < v});
    }
  }
  std::sort(sides.begin(), sides.end(), [](const Side& x, const Side& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
  std::vector<std::size_t> parent(faces());
  for (std::size_t f = 0; f < parent.size(); ++f) parent[f] = f;
  auto root = [&](std::size_t f) {
    while (parent[f] != f) f = parent[f] = parent[parent[f]];
    return f;
  };
  std::vector<bool> open(faces(), false);
  for (std::size_t i = 0; i < sides.size();) {
    std::size_t j = i + 1;
    while (j < sides.size() && sides[j].a == sides[i].a && sides[j].b == sides[i].b) ++j;
    if (j - i == 2 && sides[i].forward != sides[i + 1].forward) {
      parent[root(sides[i].face)] = root(sides[i + 1].face);
    } else {
      for (std::size_t k = i; k < j; ++k) open[sides[k].face] = true;
    }
    i = j;
  }
  std::vector<bool> part_open(faces(), false), closed(faces());
  for (std::size_t f = 0; f < faces(); ++f)
    if (open[f]) part_open[root(f)] = true;
  for (std::size_t f = 0; f < faces(); ++f) closed[f] = !part_open[root(f)];
  return closed;
}

namespace {

// The lines of a text file, split into words, without blank lines and
// comments (from # to the end of the line). With continuations, a line that
// ends in a backslash goes on in the next one (as in OBJ files); messages
// name the first line of the two.
class WordReader {
 public:
  WordReader(const std::string& path, bool continuations)
      : path_(path), in_(path, std::ios::binary), continuations_(continuations) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw Error("cannot read " + printable(path) + ": it is a directory");
    if (!in_) throw Error("cannot read " + printable(path) + ": " + std::strerror(errno));
  }
  bool next(std::vector<std::string>& words) {
    for (std::string line; std::getline(in_, line);) {
      const int first = ++line_;
      if (continuations_) {
        auto continued = [](std::string& text) {
          while (!text.empty() && text.back() == '\r') text.pop_back();
          if (text.empty() || text.back() != '\\') return false;
          text.back() = ' ';
          return true;
        };
        for (std::string more; continued(line) && std::getline(in_, more); ++line_) line += more;
      }
      const std::string_view text = std::string_view(line).substr(0, line.find('#'));
      words.clear();
      // Words are separated by the white space of the C locale.
      auto space = [](char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); };
      for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && space(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !space(text[i])) ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
      }
      if (!words.empty()) {
        content_line_ = first;
        return true;
      }
    }
    if (in_.bad()) fail_at(line_ + 1, std::string("cannot read on: ") + std::strerror(errno));
    return false;
  }
  int line() const { return content_line_; }
  // About the line that next() returned last.
  [[noreturn]] void fail(const std::string& what) const { fail_at(content_line_, what); }
  // About the end of the file, after next() returned false: the line after
  // which something is missing, the last that holds anything (or the last
  // line, or line 1 when there is none).
  [[noreturn]] void fail_at_end(const std::string& what) const {
    fail_at(content_line_ ? content_line_ : line_ ? line_ : 1, what);
  }
  // next() returned false before it found any words.
  [[noreturn]] void fail_nothing(const std::string& expected) const {
    fail_at_end(std::string(line_ == 0 ? "the file is empty" : "the file holds only blank lines and comments") +
                " (" + expected + ")");
  }
  bool found_anything() const { return content_line_ != 0; }

  double coordinate(const std::vector<std::string>& words, std::size_t i) const {
    if (i >= words.size()) fail("a vertex needs three coordinates x y z");
    const auto x = to_number(words[i]);
    if (!x) fail("the vertex coordinate " + quote_word(words[i]) + " is not a finite number");
    return *x;
  }
  LR3::T vertex(const std::vector<std::string>& words, std::size_t first) const {
    return {coordinate(words, first), coordinate(words, first + 1), coordinate(words, first + 2)};
  }
  const std::string& path() const { return path_; }

 private:
  [[noreturn]] void fail_at(int line, const std::string& what) const {
    throw Error(printable(path_) + ":" + std::to_string(line) + ": " + what);
  }
  std::string path_;
  std::ifstream in_;
  bool continuations_;
  int line_ = 0, content_line_ = 0;
};

void add_polygon(Mesh& mesh, const std::vector<std::size_t>& refs, bool closed) {
  if (closed && refs.size() >= 3) {
    mesh.add_face(refs);
  } else {
    for (std::size_t j = 0; j + 1 < refs.size(); ++j) mesh.lines.push_back({refs[j], refs[j + 1]});
  }
}

// OFF: the header (OFF; COFF with a colour r g b [a] after each vertex; NOFF
// with a normal after each vertex; CNOFF with both, the normal first), the
// numbers of vertices, faces (and edges), the vertices, then each face as its
// number of corners (three or more) followed by their indices from 0 and
// perhaps a colour (r g b [a], or one colour-map index), which is skipped;
// then nothing more. Colours are from 0 to 1, or from 0 to 255 when some
// component in the file is above 1.
Mesh read_off(WordReader& in) {
  Mesh mesh;
  std::vector<std::string> w;
  constexpr const char* kHeaders = "OFF, COFF, NOFF or CNOFF";
  if (!in.next(w)) in.fail_nothing(std::string("an OFF file starts with ") + kHeaders);
  const std::string head = w[0];  // w is read over below
  const bool colours = head == "COFF" || head == "CNOFF", normals = head == "NOFF" || head == "CNOFF";
  if (!colours && !normals && head != "OFF") {
    if (head.size() > 3 && head.ends_with("OFF"))
      in.fail("the header " + quote_word(head) + " is not read here, only " + kHeaders);
    in.fail(std::string("expected the header ") + kHeaders + ", not " + quote_word(head));
  }
  if (w.size() > 1 && w[1] == "BINARY") in.fail("binary OFF files are not read, only text");
  if (w.size() == 1 && !in.next(w)) in.fail_at_end("the file ends before the numbers of vertices and faces");
  const std::size_t c = w[0] == head ? 1 : 0;  // the counts may follow the header on its line
  const auto nv = c + 1 < w.size() ? to_integer(w[c]) : std::nullopt;
  const auto nf = c + 1 < w.size() ? to_integer(w[c + 1]) : std::nullopt;
  if (!nv || !nf || *nv < 0 || *nf < 0) in.fail("expected the numbers of vertices and faces");
  const std::size_t first_colour = normals ? 6 : 3;
  // A line with the wrong number of words often means that a count of the
  // header does not match the file: the message asks.
  auto many = [](long long n, const char* one, const char* more) { return std::to_string(n) + " " + (n == 1 ? one : more); };
  const std::string counts = "the header's " + many(*nv, "vertex", "vertices") + " and " + many(*nf, "face", "faces");
  double largest_component = 0;
  for (long long i = 0; i < *nv; ++i) {
    if (!in.next(w))
      in.fail_at_end("the file ends after " + std::to_string(i) + " of " + std::to_string(*nv) + " vertices");
    const std::size_t least = first_colour + (colours ? 3 : 0), most = first_colour + (colours ? 4 : 0);
    if (w.size() < least || w.size() > most) {
      const std::string wanted = std::string(normals ? "three coordinates and a normal" : "three coordinates") +
                                 (colours ? " and a colour r g b [a]" : "");
      in.fail("vertex " + std::to_string(i) + " of " + head + " is " + wanted + ", " + std::to_string(least) +
              (most > least ? " or " + std::to_string(most) : "") + " numbers, but this line has " +
              std::to_string(w.size()) + " (do " + counts + " match the file?)");
    }
    mesh.vertices.push_back(in.vertex(w, 0));
    mesh.vertex_lines.push_back(in.line());
    if (colours) {
      double rgb[3];
      for (std::size_t k = 0; k < 3; ++k) {
        const auto x = to_number(w[first_colour + k]);
        if (!x || *x < 0 || *x > 255)
          in.fail("the colour component " + quote_word(w[first_colour + k]) + " is not a number from 0 to 1 or 255");
        rgb[k] = *x;
        largest_component = std::max(largest_component, *x);
      }
      mesh.vertex_colours.push_back({rgb[0], rgb[1], rgb[2]});
    }
  }
  if (largest_component > 1)
    for (Colour& col : mesh.vertex_colours) col = {col.r / 255, col.g / 255, col.b / 255};
  std::vector<std::size_t> refs;
  for (long long f = 0; f < *nf; ++f) {
    if (!in.next(w))
      in.fail_at_end("the file ends after " + std::to_string(f) + " of " + std::to_string(*nf) + " faces");
    const auto k = to_integer(w[0]);
    if (!k) {
      const bool vertex_like = w.size() == first_colour + (colours ? 3 : 0) && to_number(w[0]);
      in.fail("a face starts with its number of corners, a whole number, not " + quote_word(w[0]) +
              (vertex_like ? " (this line looks like a vertex: do " + counts + " match the file?)" : ""));
    }
    if (*k < 3) in.fail("a face needs at least 3 corners, not " + std::to_string(*k));
    const std::size_t listed = w.size() - 1;
    if (static_cast<unsigned long long>(*k) > listed)
      in.fail("the face lists " + std::to_string(listed) + " vertex " + (listed == 1 ? "index" : "indices") +
              " after its number of corners, " + std::to_string(*k));
    // What follows the indices is the face's colour: r g b, r g b a, or an
    // index into a colour map (not used here).
    const std::size_t rest = listed - static_cast<std::size_t>(*k);
    if (rest == 2 || rest > 4)
      in.fail("the face has " + std::to_string(rest) + " numbers after its " + std::to_string(*k) +
              " vertex indices, where a colour is 3 or 4 (or one colour-map index): does its number of corners, " +
              std::to_string(*k) + ", count them all?");
    refs.clear();
    for (std::size_t j = 1; j <= static_cast<std::size_t>(*k); ++j) {
      const auto v = to_integer(w[j]);
      if (!v || *v < 0 || *v >= *nv)
        in.fail("vertex index " + printable(w[j].substr(0, 40)) +
                (*nv == 0 ? " names a vertex, but the file has none" : " is not one of 0 .. " + std::to_string(*nv - 1)));
      refs.push_back(static_cast<std::size_t>(*v));
    }
    for (std::size_t j = 1 + static_cast<std::size_t>(*k); j < w.size(); ++j)
      if (!to_number(w[j])) in.fail("the face's colour component " + quote_word(w[j]) + " is not a number");
    add_polygon(mesh, refs, true);
  }
  if (in.next(w)) in.fail("the file goes on after " + counts + " (do they match the file?)");
  return mesh;
}

// OBJ: "v x y z" vertices, "f" faces and "l" polylines of vertex references
// (v, v/vt, v//vn or v/vt/vn) counted from 1, or from the end when negative;
// a face has three or more, a polyline two or more. A line that ends in a
// backslash goes on in the next. Every other statement is skipped.
Mesh read_obj(WordReader& in) {
  Mesh mesh;
  std::vector<std::size_t> refs;
  // A whole number that names one of count things counted from 1, or from
  // the end when negative: its index from 0, or nothing.
  auto reference = [](std::string_view word, long long count) -> std::optional<long long> {
    auto v = to_integer(word);
    if (v && *v < 0) *v += count + 1;
    if (!v || *v < 1 || *v > count) return std::nullopt;
    return *v - 1;
  };
  for (std::vector<std::string> w; in.next(w);) {
    if (w[0] == "v") {
      mesh.vertices.push_back(in.vertex(w, 1));
      mesh.vertex_lines.push_back(in.line());
    } else if (w[0] == "f" || w[0] == "l") {
      refs.clear();
      const auto n = static_cast<long long>(mesh.vertices.size());
      for (std::size_t j = 1; j < w.size(); ++j) {
        // v, v/vt, v//vn or v/vt/vn, each a whole number (texture
        // coordinates and normals are not used here)
        const std::string_view word = w[j];
        std::vector<std::string_view> parts;
        for (std::size_t start = 0;;) {
          const std::size_t slash = word.find('/', start);
          parts.push_back(word.substr(start, slash == std::string_view::npos ? slash : slash - start));
          if (slash == std::string_view::npos) break;
          start = slash + 1;
        }
        const std::string_view vt = parts.size() > 1 ? parts[1] : std::string_view();
        const std::string_view vn = parts.size() > 2 ? parts[2] : std::string_view();
        const bool shaped = parts.size() <= 3 && to_integer(parts[0]) && (vt.empty() ? parts.size() == 1 || !vn.empty() : bool(to_integer(vt))) &&
                            (parts.size() < 3 || to_integer(vn));
        if (!shaped)
          in.fail("the vertex reference " + quote_word(word) + " is not v, v/vt, v//vn or v/vt/vn in whole numbers");
        const auto v = reference(parts[0], n);
        if (!v)
          in.fail("vertex reference " + printable(word.substr(0, 40)) + " names none of the " + std::to_string(n) +
                  " vertices so far");
        refs.push_back(static_cast<std::size_t>(*v));
      }
      if (w[0] == "f" && refs.size() < 3)
        in.fail("a face needs at least 3 vertices, this one has " + std::to_string(refs.size()));
      if (w[0] == "l" && refs.size() < 2)
        in.fail("a line needs at least 2 vertices, this one has " + std::to_string(refs.size()));
      add_polygon(mesh, refs, w[0] == "f");  // a face closes, a polyline does not
    }
  }
  if (!in.found_anything()) in.fail_nothing("an OBJ file has v, f and l statements");
  return mesh;
}

// The outward direction of a face of a convex solid: away from its centre.
void face_outwards(Mesh& mesh, const LR3::T& centre) {
  for (std::size_t f = 0; f < mesh.faces(); ++f) {
    const auto first = mesh.corners.begin() + static_cast<std::ptrdiff_t>(mesh.face_start[f]);
    const auto last = mesh.corners.begin() + static_cast<std::ptrdiff_t>(mesh.face_start[f + 1]);
    const LR3::T& p = mesh.vertices[first[0]];
    const LR3::T n = LR3Extras::Cross(LR3::Sub(mesh.vertices[first[1]], p), LR3::Sub(mesh.vertices[first[2]], p));
    if (LR3::Dot(n, LR3::Sub(p, centre)) < 0) std::reverse(first, last);
  }
}

}  // namespace

Mesh read_mesh(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
  if (ext != ".off" && ext != ".obj") throw Error(printable(path) + ": not an .off or .obj file", 2);
  WordReader in(path, ext == ".obj");
  Mesh mesh = ext == ".off" ? read_off(in) : read_obj(in);
  mesh.source = path;
  if (mesh.faces() == 0 && mesh.lines.empty()) throw Error(printable(path) + ": no faces or lines to draw");
  return mesh;
}

std::vector<Mesh> builtin_scene() {
  Mesh grid;
  grid.stroke = rgb(0xa7b1bc), grid.width = 1.0;
  for (int i = -4; i <= 4; ++i) {
    const double c = i;
    for (const LR3::T& end : {LR3::T{c, -4, 0}, LR3::T{c, 4, 0}, LR3::T{-4, c, 0}, LR3::T{4, c, 0}})
      grid.vertices.push_back(end);
  }
  for (std::size_t v = 0; v < grid.vertices.size(); v += 2) grid.lines.push_back({v, v + 1});

  // A cube of side 2 standing on the grid: bit k of a corner's number is its
  // place along axis k, and a face holds the corners that agree in one bit.
  Mesh cube;
  cube.stroke = rgb(0x1f5fa8), cube.fill = rgb(0x3b7dd8), cube.width = 2.0;
  for (int corner = 0; corner < 8; ++corner)
    cube.vertices.push_back({-3.0 + 2 * (corner & 1), -1.5 + (corner & 2), double(corner & 4) / 2});
  for (std::size_t bit = 1; bit < 8; bit <<= 1) {
    const std::size_t u = bit == 4 ? 1 : bit << 1, v = 7 & ~(bit | u);  // the other two axes
    for (const std::size_t side : {std::size_t{0}, bit}) cube.add_face({side, side | u, side | u | v, side | v});
  }
  face_outwards(cube, {-2, -0.5, 1});

  // An icosahedron: the cyclic permutations of (0, +-1, +-phi), a face where
  // three lie 2 apart from each other, then scaled and set down with an edge
  // on the grid.
  Mesh ico;
  ico.stroke = rgb(0xc0462b), ico.fill = rgb(0xe0603c), ico.width = 2.0;
  const double phi = (1 + std::sqrt(5.0)) / 2, scale = 0.9;
  for (double s1 : {-1.0, 1.0})
    for (double s2 : {-phi, phi})
      for (const LR3::T& v : {LR3::T{0, s1, s2}, LR3::T{s1, s2, 0}, LR3::T{s2, 0, s1}}) ico.vertices.push_back(v);
  auto edge = [&](std::size_t a, std::size_t b) {
    return std::abs(LR3::DistSqr(ico.vertices[a], ico.vertices[b]) - 4) < 1e-9;
  };
  const std::size_t n = ico.vertices.size();
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a + 1; b < n; ++b)
      for (std::size_t c = b + 1; c < n; ++c)
        if (edge(a, b) && edge(b, c) && edge(a, c)) ico.add_face({a, b, c});
  face_outwards(ico, {0, 0, 0});
  for (LR3::T& v : ico.vertices) v = LR3::Add(LR3::Scale(scale, v), LR3::T{1.5, 1.0, scale * phi});

  return {grid, cube, ico};
}

}  // namespace renderer
