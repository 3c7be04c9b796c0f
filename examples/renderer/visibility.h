// The order in which faces and lines are painted so that what is nearer
// covers what lies behind it: exact for any arrangement of planar faces
// (interpenetrating ones, cycles of overlap, long faces beside short ones),
// faces being cut where no order of whole faces exists.
//
// Everything is in image space, the view's map applied: x to the right, y up
// and z towards the observer, whom the map sends to the point at infinity of
// the z axis. So every line of sight is parallel to z, and of two points with
// the same x and y the one with the larger z covers the other.
//
// The method. Two pieces need an order only where their shadows on the image
// plane overlap. Pairs whose boxes meet are found through a grid over the
// drawn window; each pair is ordered by the planes of its faces (a face that
// lies wholly behind the plane of another, or wholly in front of it, tells
// which may cover which) or, when the planes do not decide, by the depths of
// both planes over the region where the two shadows overlap. Those orders
// form a graph; its strongly connected parts (cycles of overlap and faces
// that pass through each other) are each painted by a binary space
// partition of their own, which cuts pieces by the planes of the others, and
// the parts follow each other in the graph's order. A line is cut where it
// passes through the plane of a face it overlaps, so that each piece lies on
// one side. Points within 1e-9 of the scene's extent of a plane count as on
// it, so faces that share an edge or a plane are not cut apart by rounding.
#pragma once

#include <plumb/plumb.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace renderer {

using plumb::HLR3;
using plumb::LR3;

class Visibility {
 public:
  // A planar polygon of three or more corners, in order around it, either
  // way round; or a segment. item is the caller's number for what it stands
  // for: every piece cut from it carries the same.
  void add_polygon(const std::vector<LR3::T>& corners, std::size_t item);
  void add_segment(const LR3::T& a, const LR3::T& b, std::size_t item);

  // Orders everything added, for the window lo_x <= x <= hi_x, lo_y <= y <=
  // hi_y of the image plane: pieces wholly outside it are left out, and
  // overlaps outside it are not ordered.
  void solve(double lo_x, double lo_y, double hi_x, double hi_y);

  struct Piece {
    const LR3::T* corners;  // image points, in the order of the polygon
    const std::uint8_t* own;  // own[j] != 0: the edge from corner j to the next is part of the item's outline (not a cut)
    std::size_t count;      // 2 for a piece of a segment
    std::size_t item;
  };
  // The pieces in painting order: each may cover those before it.
  std::size_t size() const { return order_.size(); }
  Piece piece(std::size_t i) const;

  struct Stats {
    std::size_t pieces = 0;         // painted
    std::size_t pairs = 0;          // pairs of overlapping pieces that were ordered
    std::size_t cut = 0;            // cuts by planes, in the cycles and through lines
    std::size_t groups = 0;         // strongly connected parts of more than one piece
    std::size_t largest_group = 0;  // pieces in the largest of them, before its cuts
  };
  const Stats& stats() const { return stats_; }

 private:
  struct Part {
    std::uint32_t first = 0, count = 0;  // corners pts_[first .. first + count)
    std::size_t item = 0;
    HLR3::Plane plane{};  // polygons: unit normal, towards the observer (f3 > 0)
    double lo_x = 0, lo_y = 0, hi_x = 0, hi_y = 0;
    double turn = 0;  // polygons: +1 counter-clockwise in (x, y), -1 clockwise
    bool segment() const { return count == 2; }
  };
  enum class Order { None, FirstBehind, SecondBehind, Both };

  struct Polygon {
    std::vector<LR3::T> corners;
    std::vector<std::uint8_t> own;
  };
  std::uint32_t push(const std::vector<LR3::T>& pts, const std::vector<std::uint8_t>& own, std::size_t item);
  void convex_pieces(const Part& raw, std::vector<Polygon>& out) const;
  void prepare_convex(const Polygon& q, std::size_t item);
  void cut(const Polygon& p, const std::vector<int>& sides, const HLR3::Plane& plane, Polygon& behind,
           Polygon& in_front) const;
  bool separated(const Part& a, const Part& b) const;
  bool outside_an_edge(const Part& a, const Part& b) const;
  Order order_pair(std::uint32_t a, std::uint32_t b) const;
  double distance(const LR3::T& c, const HLR3::Plane& p) const;
  int side(double d) const { return d > eps_ ? 1 : d < -eps_ ? -1 : 0; }
  void order_segments(std::vector<std::uint32_t>& segments, const std::vector<std::uint32_t>& cell_start,
                      const std::vector<std::uint32_t>& cell_parts);
  std::uint32_t column(double x) const;  // of the grid's cell
  std::uint32_t row(double y) const;
  void outward(const Part& a, std::uint32_t i, double& nx, double& ny, double& tol) const;
  void split(std::uint32_t i, const HLR3::Plane& p, std::uint32_t& behind, std::uint32_t& in_front);
  void partition(std::vector<std::uint32_t> group);

  std::vector<Part> raw_, parts_;
  std::vector<LR3::T> pts_;
  std::vector<std::uint8_t> own_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges_;  // (behind, in front): the first is painted first
  std::vector<std::uint32_t> order_;
  double eps_ = 0;
  // the grid
  double grid_x_ = 0, grid_y_ = 0, cell_ = 1;
  std::uint32_t cols_ = 1, rows_ = 1;
  Stats stats_;
};

}  // namespace renderer
