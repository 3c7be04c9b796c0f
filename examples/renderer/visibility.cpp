#include "renderer/visibility.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace renderer {

using plumb::LR3Extras;
using plumb::LR4;

namespace {

constexpr double kRelativeTolerance = 1e-9;
// A polygon whose corners lie this close to the plane of three of them, as a
// share of the scene's extent, is taken as flat: coordinates written with six
// digits leave a face that far off its plane. Any other is cut into triangles.
constexpr double kFlat = 1e-6;
// A plane whose unit normal is closer than this to the image plane is seen
// edge on: its faces cover nothing.
constexpr double kEdgeOn = 1e-9;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

using P2 = std::array<double, 2>;

// Twice the signed area of the triangle o, a, b in (x, y): positive when it
// turns counter-clockwise.
double turn2(const LR3::T& o, const LR3::T& a, const LR3::T& b) {
  return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

double l1(double x, double y) { return std::abs(x) + std::abs(y); }

// The depth of the plane at (x, y) of the image plane.
double depth(const HLR3::Plane& p, double x, double y) { return -(p.f[0] + p.f[1] * x + p.f[2] * y) / p.f[3]; }

}  // namespace

void Visibility::add_polygon(const std::vector<LR3::T>& corners, std::size_t item) {
  Part r;
  r.first = static_cast<std::uint32_t>(pts_.size());
  r.count = static_cast<std::uint32_t>(corners.size());
  r.item = item;
  pts_.insert(pts_.end(), corners.begin(), corners.end());
  own_.insert(own_.end(), corners.size(), 1);
  raw_.push_back(r);
}

void Visibility::add_segment(const LR3::T& a, const LR3::T& b, std::size_t item) { add_polygon({a, b}, item); }

Visibility::Piece Visibility::piece(std::size_t i) const {
  const Part& p = parts_[order_[i]];
  return {pts_.data() + p.first, own_.data() + p.first, p.count, p.item};
}

std::uint32_t Visibility::column(double x) const {
  return static_cast<std::uint32_t>(std::clamp(std::floor((x - grid_x_) / cell_), 0.0, double(cols_ - 1)));
}
std::uint32_t Visibility::row(double y) const {
  return static_cast<std::uint32_t>(std::clamp(std::floor((y - grid_y_) / cell_), 0.0, double(rows_ - 1)));
}

// Side i of a convex polygon: its outward normal n (not of unit length) and
// the tolerance of n . (v - p) for a point v, p the side's first corner.
void Visibility::outward(const Part& a, std::uint32_t i, double& nx, double& ny, double& tol) const {
  const LR3::T &p = pts_[a.first + i], &q = pts_[a.first + (i + 1) % a.count];
  nx = a.turn * (q[1] - p[1]), ny = -a.turn * (q[0] - p[0]);
  tol = eps_ * l1(nx, ny);
}

double Visibility::distance(const LR3::T& c, const HLR3::Plane& p) const {
  return LR4::Dot(LR4::T{1, c[0], c[1], c[2]}, p.f);  // the point (1, c) against the plane
}

std::uint32_t Visibility::push(const std::vector<LR3::T>& pts, const std::vector<std::uint8_t>& own, std::size_t item) {
  Part p;
  p.first = static_cast<std::uint32_t>(pts_.size());
  p.count = static_cast<std::uint32_t>(pts.size());
  p.item = item;
  p.lo_x = p.lo_y = std::numeric_limits<double>::infinity();
  p.hi_x = p.hi_y = -std::numeric_limits<double>::infinity();
  for (const LR3::T& c : pts) {
    p.lo_x = std::min(p.lo_x, c[0]), p.hi_x = std::max(p.hi_x, c[0]);
    p.lo_y = std::min(p.lo_y, c[1]), p.hi_y = std::max(p.hi_y, c[1]);
  }
  pts_.insert(pts_.end(), pts.begin(), pts.end());
  own_.insert(own_.end(), own.begin(), own.end());
  parts_.push_back(p);
  return static_cast<std::uint32_t>(parts_.size() - 1);
}

// A polygon in pieces convex in the image plane: itself when it is convex;
// else triangles between its corners, ears cut off one by one (a planar
// polygon not seen edge on covers the image plane one to one). The
// triangles' sides inside the polygon are not its outline. Corners that
// repeat the one before them are left out, and polygons of no area.
void Visibility::convex_pieces(const Part& r, std::vector<Polygon>& out) const {
  std::vector<LR3::T> c;
  for (std::uint32_t j = 0; j < r.count; ++j) {
    const LR3::T& p = pts_[r.first + j];
    if (c.empty() || !(p == c.back())) c.push_back(p);
  }
  while (c.size() > 1 && c.back() == c.front()) c.pop_back();
  const std::size_t k = c.size();
  if (k < 3) return;
  double area2 = 0, lo_x = c[0][0], hi_x = lo_x, lo_y = c[0][1], hi_y = lo_y;
  for (std::size_t j = 1; j + 1 < k; ++j) area2 += turn2(c[0], c[j], c[j + 1]);
  if (area2 == 0 || !std::isfinite(area2)) return;
  for (const LR3::T& p : c) lo_x = std::min(lo_x, p[0]), hi_x = std::max(hi_x, p[0]), lo_y = std::min(lo_y, p[1]), hi_y = std::max(hi_y, p[1]);
  const double turn = area2 > 0 ? 1 : -1, eps = kRelativeTolerance * std::max(hi_x - lo_x, hi_y - lo_y);
  bool convex = true;
  for (std::size_t j = 0; j < k && convex; ++j) {
    const LR3::T &a = c[j], &b = c[(j + 1) % k], &d = c[(j + 2) % k];
    const double tol = eps * (l1(b[0] - a[0], b[1] - a[1]) + l1(d[0] - b[0], d[1] - b[1]));
    convex = turn * turn2(a, b, d) >= -tol;
  }
  if (convex) {
    out.push_back({c, std::vector<std::uint8_t>(k, 1)});
    return;
  }
  auto triangle = [&](std::size_t a, std::size_t b, std::size_t d) {
    auto outline = [&](std::size_t u, std::size_t v) { return std::uint8_t(v == (u + 1) % k ? 1 : 0); };
    out.push_back({{c[a], c[b], c[d]}, {outline(a, b), outline(b, d), outline(d, a)}});
  };
  // Ears: a corner that turns the polygon's way, whose triangle holds no
  // other corner, is cut off, until three are left.
  std::vector<std::size_t> left(k);
  for (std::size_t j = 0; j < k; ++j) left[j] = j;
  while (left.size() > 3) {
    const std::size_t m = left.size();
    bool cut = false;
    for (std::size_t e = 0; e < m && !cut; ++e) {
      const std::size_t a = left[(e + m - 1) % m], b = left[e], d = left[(e + 1) % m];
      if (!(turn * turn2(c[a], c[b], c[d]) > 0)) continue;
      bool empty = true;
      for (const std::size_t v : left) {
        if (v == a || v == b || v == d) continue;
        if (turn * turn2(c[a], c[b], c[v]) >= 0 && turn * turn2(c[b], c[d], c[v]) >= 0 &&
            turn * turn2(c[d], c[a], c[v]) >= 0) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      triangle(a, b, d);
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(e));
      cut = true;
    }
    if (!cut) break;  // a polygon that crosses itself: the rest as a fan
  }
  for (std::size_t j = 1; j + 1 < left.size(); ++j) triangle(left[0], left[j], left[j + 1]);
}

// A convex polygon becomes parts with their planes: as it is when it is
// planar, else a fan of triangles, each judged on its own. What is seen edge
// on is left out.
void Visibility::prepare_convex(const Polygon& q, std::size_t item) {
  // The plane of the fan triangle of largest area, unit normal towards the
  // observer; false when the points span no plane or it is seen edge on.
  auto plane_of = [&](const std::vector<LR3::T>& c, HLR3::Plane& plane) {
    std::size_t best = 0;
    double largest = 0;
    for (std::size_t j = 1; j + 1 < c.size(); ++j) {
      const double a = LR3::NormSqr(LR3Extras::Cross(LR3::Sub(c[j], c[0]), LR3::Sub(c[j + 1], c[0])));
      if (a > largest) largest = a, best = j;
    }
    if (best == 0 || !std::isfinite(largest)) return false;
    plane = HLR3::PlaneFromThreePoints(HLR3::FromCartesian(c[0]), HLR3::FromCartesian(c[best]),
                                       HLR3::FromCartesian(c[best + 1]));
    const double length = LR3::Norm(LR3::T{plane.f[1], plane.f[2], plane.f[3]});
    if (!(length > 0) || !std::isfinite(length)) return false;
    plane.f = LR4::Scale((plane.f[3] < 0 ? -1.0 : 1.0) / length, plane.f);
    return plane.f[3] >= kEdgeOn;
  };
  auto add = [&](const std::vector<LR3::T>& c, const std::vector<std::uint8_t>& own, const HLR3::Plane& plane) {
    double area2 = 0;
    for (std::size_t j = 1; j + 1 < c.size(); ++j) area2 += turn2(c[0], c[j], c[j + 1]);
    if (area2 == 0 || !std::isfinite(area2)) return;
    const std::uint32_t i = push(c, own, item);
    parts_[i].plane = plane;
    parts_[i].turn = area2 > 0 ? 1 : -1;
  };
  const std::size_t k = q.corners.size();
  HLR3::Plane plane;
  bool flat = plane_of(q.corners, plane);
  for (std::size_t j = 0; j < k && flat; ++j) flat = std::abs(distance(q.corners[j], plane)) <= kFlat / kRelativeTolerance * eps_;
  if (flat) {
    add(q.corners, q.own, plane);
    return;
  }
  for (std::size_t j = 1; j + 1 < k; ++j) {
    const std::vector<LR3::T> t{q.corners[0], q.corners[j], q.corners[j + 1]};
    if (plane_of(t, plane)) add(t, {std::uint8_t(j == 1 ? q.own[0] : 0), q.own[j], std::uint8_t(j + 2 == k ? q.own[k - 1] : 0)}, plane);
  }
}

// Some side of a, every corner of b on its outer side (or on it).
bool Visibility::outside_an_edge(const Part& a, const Part& b) const {
  const LR3::T* pa = pts_.data() + a.first;
  const LR3::T* pb = pts_.data() + b.first;
  if (a.segment()) {
    const double ex = pa[1][0] - pa[0][0], ey = pa[1][1] - pa[0][1];
    const double tol = eps_ * l1(ex, ey);
    bool left = true, right = true;
    for (std::uint32_t j = 0; j < b.count; ++j) {
      const double s = ex * (pb[j][1] - pa[0][1]) - ey * (pb[j][0] - pa[0][0]);
      left = left && s >= -tol, right = right && s <= tol;
    }
    return left || right;
  }
  for (std::uint32_t i = 0; i < a.count; ++i) {
    const LR3::T& p = pa[i];
    double nx, ny, tol;
    outward(a, i, nx, ny, tol);
    bool out = true;
    for (std::uint32_t j = 0; j < b.count && out; ++j) out = nx * (pb[j][0] - p[0]) + ny * (pb[j][1] - p[1]) >= -tol;
    if (out) return true;
  }
  return false;
}

bool Visibility::separated(const Part& a, const Part& b) const {
  return outside_an_edge(a, b) || outside_an_edge(b, a);
}

// Which of two polygons whose boxes meet may be painted first.
Visibility::Order Visibility::order_pair(std::uint32_t ia, std::uint32_t ib) const {
  const Part &a = parts_[ia], &b = parts_[ib];
  if (separated(a, b)) return Order::None;
  // By the planes: a polygon wholly behind the other's plane, or the other
  // wholly in front of its plane, cannot cover the other.
  auto sides = [&](const Part& p, const HLR3::Plane& plane, bool& behind, bool& in_front) {
    behind = in_front = true;
    for (std::uint32_t j = 0; j < p.count; ++j) {
      const int s = side(distance(pts_[p.first + j], plane));
      behind = behind && s <= 0, in_front = in_front && s >= 0;
    }
  };
  bool a_behind, a_in_front, b_behind, b_in_front;
  sides(a, b.plane, a_behind, a_in_front);
  sides(b, a.plane, b_behind, b_in_front);
  const bool a_cannot_cover = a_behind || b_in_front, b_cannot_cover = b_behind || a_in_front;
  if (a_cannot_cover && b_cannot_cover) return Order::None;
  if (a_cannot_cover) return Order::FirstBehind;
  if (b_cannot_cover) return Order::SecondBehind;

  // By the depths over the overlap of the shadows: a cut down by each side
  // of b, and the two planes compared at its corners, the difference of
  // their depths being affine over it.
  std::vector<P2> region, next;
  for (std::uint32_t j = 0; j < a.count; ++j) region.push_back({pts_[a.first + j][0], pts_[a.first + j][1]});
  for (std::uint32_t i = 0; i < b.count && region.size() >= 3; ++i) {
    const LR3::T& p = pts_[b.first + i];
    double nx, ny, tol;
    outward(b, i, nx, ny, tol);
    auto out = [&](const P2& v) { return nx * (v[0] - p[0]) + ny * (v[1] - p[1]) - tol; };
    next.clear();
    for (std::size_t j = 0; j < region.size(); ++j) {
      const P2 &u = region[j], &v = region[(j + 1) % region.size()];
      const double su = out(u), sv = out(v);
      if (su <= 0) next.push_back(u);
      if ((su <= 0) != (sv <= 0)) {
        const double t = su / (su - sv);
        next.push_back({u[0] + t * (v[0] - u[0]), u[1] + t * (v[1] - u[1])});
      }
    }
    region.swap(next);
  }
  if (region.size() < 3) return Order::None;
  bool a_nearer = true, b_nearer = true;
  for (const P2& v : region) {
    const double dz = depth(b.plane, v[0], v[1]) - depth(a.plane, v[0], v[1]);
    if (dz < -eps_) b_nearer = false;
    if (dz > eps_) a_nearer = false;
  }
  if (a_nearer && b_nearer) return Order::None;
  if (b_nearer) return Order::FirstBehind;
  if (a_nearer) return Order::SecondBehind;
  return Order::Both;
}

// Each segment against the polygons its shadow meets: where it passes
// through the plane of one over the overlap, it is cut there, and its
// pieces are ordered instead.
void Visibility::order_segments(std::vector<std::uint32_t>& segments, const std::vector<std::uint32_t>& cell_start,
                                const std::vector<std::uint32_t>& cell_parts) {
  std::vector<std::uint32_t> seen(parts_.size(), kNone);
  std::vector<std::pair<double, std::uint32_t>> cuts;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
  std::vector<std::uint32_t> done;
  for (std::size_t n = 0; n < segments.size(); ++n) {
    const std::uint32_t s = segments[n];
    // The pieces of a cut, made in this loop, are not cut again: what their
    // rounding leaves undecided goes to the partition.
    const bool may_cut = s < seen.size();
    const Part seg = parts_[s];
    const LR3::T a = pts_[seg.first], b = pts_[seg.first + 1];
    cuts.clear(), found.clear();
    for (std::uint32_t y = row(seg.lo_y); y <= row(seg.hi_y); ++y)
      for (std::uint32_t x = column(seg.lo_x); x <= column(seg.hi_x); ++x) {
        const std::uint32_t cell = y * cols_ + x;
        for (std::uint32_t e = cell_start[cell]; e < cell_start[cell + 1]; ++e) {
          const std::uint32_t j = cell_parts[e];
          if (seen[j] == n) continue;
          seen[j] = static_cast<std::uint32_t>(n);
          const Part& f = parts_[j];
          if (f.lo_x > seg.hi_x || seg.lo_x > f.hi_x || f.lo_y > seg.hi_y || seg.lo_y > f.hi_y) continue;
          // The part of the segment over the polygon's shadow, t0 <= t <= t1.
          double t0 = 0, t1 = 1;
          for (std::uint32_t i = 0; i < f.count && t0 <= t1; ++i) {
            const LR3::T& p = pts_[f.first + i];
            double nx, ny, tol;
            outward(f, i, nx, ny, tol);
            const double at = nx * (a[0] - p[0]) + ny * (a[1] - p[1]) - tol;
            const double along = nx * (b[0] - a[0]) + ny * (b[1] - a[1]);
            if (along == 0) {
              if (at > 0) t1 = -1;
            } else if (along > 0) {
              t1 = std::min(t1, -at / along);
            } else {
              t0 = std::max(t0, -at / along);
            }
          }
          if (!(t0 < t1)) continue;
          const double da = distance(a, f.plane), db = distance(b, f.plane);
          const double g0 = da + t0 * (db - da), g1 = da + t1 * (db - da);
          if (g0 >= -eps_ && g1 >= -eps_) {
            found.push_back({j, s});
          } else if (g0 <= eps_ && g1 <= eps_) {
            found.push_back({s, j});
          } else if (may_cut) {
            cuts.push_back({da / (da - db), j});
          } else {
            found.push_back({j, s}), found.push_back({s, j});
          }
        }
      }
    if (cuts.empty()) {
      edges_.insert(edges_.end(), found.begin(), found.end());
      done.push_back(s);
      continue;
    }
    // The cut points, each where the line through a and b meets a plane.
    std::sort(cuts.begin(), cuts.end());
    const HLR3::Line line = HLR3::LineFromTwoPoints(HLR3::FromCartesian(a), HLR3::FromCartesian(b));
    LR3::T from = a;
    auto piece = [&](const LR3::T& to) {
      if (l1(to[0] - from[0], to[1] - from[1]) <= eps_) return;
      segments.push_back(push({from, to}, {1, 1}, seg.item));
      from = to;
    };
    for (const auto& [t, j] : cuts) piece(HLR3::ToCartesian(HLR3::PointFromLineAndPlane(line, parts_[j].plane)));
    piece(b);
    stats_.cut += cuts.size();
  }
  segments.swap(done);
}

// Cuts a polygon or a segment by the plane, s the sides of its corners:
// each side's polygon holds the corners on that side or on the plane, and the
// points where sides cross it, computed once for both. A point's edge to the
// next goes along a side of the polygon, or along the cut.
void Visibility::cut(const Polygon& p, const std::vector<int>& s, const HLR3::Plane& plane, Polygon& behind,
                     Polygon& in_front) const {
  const std::vector<LR3::T>& c = p.corners;
  auto cross = [&](std::size_t j, std::size_t k) {
    return HLR3::ToCartesian(HLR3::PointFromLineAndPlane(
        HLR3::LineFromTwoPoints(HLR3::FromCartesian(c[j]), HLR3::FromCartesian(c[k])), plane));
  };
  Polygon* out[2] = {&behind, &in_front};
  behind = {}, in_front = {};
  if (c.size() == 2) {
    const LR3::T x = cross(0, 1);
    *out[s[0] < 0 ? 0 : 1] = {{c[0], x}, {1, 1}};
    *out[s[0] < 0 ? 1 : 0] = {{x, c[1]}, {1, 1}};
    return;
  }
  for (std::size_t j = 0; j < c.size(); ++j) {
    const std::size_t k = (j + 1) % c.size();
    const bool crossing = s[j] * s[k] < 0;
    const LR3::T x = crossing ? cross(j, k) : LR3::T{};
    for (int h = 0; h < 2; ++h) {
      const int want = h == 0 ? -1 : 1;
      if (s[j] == want || s[j] == 0) {
        out[h]->corners.push_back(c[j]);
        out[h]->own.push_back(s[k] == -want ? (s[j] == 0 ? 0 : p.own[j]) : p.own[j]);
      }
      if (crossing) {
        out[h]->corners.push_back(x);
        out[h]->own.push_back(s[k] == want ? p.own[j] : 0);
      }
    }
  }
}

// Cuts part i by the plane into the parts behind it and in front of it.
void Visibility::split(std::uint32_t i, const HLR3::Plane& plane, std::uint32_t& behind, std::uint32_t& in_front) {
  const Part p = parts_[i];
  const Polygon whole{{pts_.begin() + p.first, pts_.begin() + p.first + p.count},
                      {own_.begin() + p.first, own_.begin() + p.first + p.count}};
  std::vector<int> s(p.count);
  for (std::uint32_t j = 0; j < p.count; ++j) s[j] = side(distance(whole.corners[j], plane));
  Polygon sides[2];
  cut(whole, s, plane, sides[0], sides[1]);
  std::uint32_t made[2];
  for (int h = 0; h < 2; ++h) {
    made[h] = kNone;
    if (sides[h].corners.size() < std::min<std::size_t>(p.count, 3)) continue;
    made[h] = push(sides[h].corners, sides[h].own, p.item);
    parts_[made[h]].plane = p.plane, parts_[made[h]].turn = p.turn;
  }
  behind = made[0], in_front = made[1];
}

// A binary space partition of a group that no order of whole parts
// paints right: cut by the plane of one of its polygons, the parts behind
// it first, then those in it, then those in front of it, each side in turn
// the same way.
void Visibility::partition(std::vector<std::uint32_t> group) {
  struct Task {
    std::vector<std::uint32_t> parts;
    bool paint;  // as they are: they cover nothing of each other
  };
  std::vector<Task> tasks;
  tasks.push_back({std::move(group), false});
  while (!tasks.empty()) {
    Task task = std::move(tasks.back());
    tasks.pop_back();
    std::vector<std::uint32_t> polygons;
    for (const std::uint32_t i : task.parts)
      if (!parts_[i].segment()) polygons.push_back(i);
    if (task.paint || polygons.empty()) {
      order_.insert(order_.end(), task.parts.begin(), task.parts.end());
      continue;
    }
    // Of a few candidates spread over the polygons, the plane that cuts
    // fewest.
    auto classify = [&](std::uint32_t i, const HLR3::Plane& plane) {
      const Part& q = parts_[i];
      int lo = 0, hi = 0;
      for (std::uint32_t j = 0; j < q.count; ++j) {
        const int sd = side(distance(pts_[q.first + j], plane));
        lo = std::min(lo, sd), hi = std::max(hi, sd);
      }
      return lo < 0 && hi > 0 ? 2 : lo < 0 ? -1 : hi > 0 ? 1 : 0;
    };
    constexpr std::size_t kCandidates = 8;
    std::uint32_t splitter = polygons[0];
    std::size_t fewest = std::numeric_limits<std::size_t>::max();
    const std::size_t step = std::max<std::size_t>(1, polygons.size() / kCandidates);
    for (std::size_t c = 0; c < polygons.size() && fewest > 0; c += step) {
      std::size_t cuts = 0;
      for (const std::uint32_t i : task.parts)
        if (i != polygons[c] && classify(i, parts_[polygons[c]].plane) == 2) ++cuts;
      if (cuts < fewest) fewest = cuts, splitter = polygons[c];
    }
    const HLR3::Plane plane = parts_[splitter].plane;
    Task behind{{}, false}, on{{splitter}, true}, in_front{{}, false};
    for (const std::uint32_t i : task.parts) {
      if (i == splitter) continue;
      switch (classify(i, plane)) {
        case -1: behind.parts.push_back(i); break;
        case 0: on.parts.push_back(i); break;
        case 1: in_front.parts.push_back(i); break;
        default: {
          std::uint32_t b, f;
          split(i, plane, b, f);
          ++stats_.cut;
          if (b != kNone) behind.parts.push_back(b);
          if (f != kNone) in_front.parts.push_back(f);
        }
      }
    }
    tasks.push_back(std::move(in_front));
    tasks.push_back(std::move(on));
    tasks.push_back(std::move(behind));
  }
}

void Visibility::solve(double lo_x, double lo_y, double hi_x, double hi_y) {
  order_.clear(), parts_.clear(), edges_.clear();
  stats_ = {};
  // First everything is cut to the window, at its sides (planes through the
  // line of sight, their positive sides inwards), with a tolerance of the
  // window's size: what lies outside is never seen.
  eps_ = kRelativeTolerance * std::max({hi_x - lo_x, hi_y - lo_y, std::numeric_limits<double>::min()});
  const HLR3::Plane window[4] = {{{-lo_x, 1, 0, 0}}, {{hi_x, -1, 0, 0}}, {{-lo_y, 0, 1, 0}}, {{hi_y, 0, -1, 0}}};
  std::vector<Polygon> kept, pieces;
  std::vector<std::size_t> kept_items;
  std::vector<int> s;
  for (const Part& r : raw_) {
    pieces.clear();
    if (r.segment()) pieces.push_back({{pts_[r.first], pts_[r.first + 1]}, {1, 1}});
    else convex_pieces(r, pieces);
    for (Polygon& q : pieces) {
      bool inside = true;
      for (const HLR3::Plane& bound : window) {
        s.assign(q.corners.size(), 0);
        int least = 1, most = -1;
        for (std::size_t j = 0; j < q.corners.size(); ++j) {
          s[j] = side(distance(q.corners[j], bound));
          least = std::min(least, s[j]), most = std::max(most, s[j]);
        }
        if (least >= 0) continue;
        if (most <= 0) {
          inside = false;
          break;
        }
        Polygon outside, in;
        cut(q, s, bound, outside, in);
        q = std::move(in);
      }
      if (inside) kept.push_back(std::move(q)), kept_items.push_back(r.item);
    }
  }
  // Then the tolerance of what is left.
  double lo[3], hi[3];
  for (int i = 0; i < 3; ++i) lo[i] = std::numeric_limits<double>::infinity(), hi[i] = -lo[i];
  for (const Polygon& q : kept)
    for (const LR3::T& p : q.corners)
      for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], p[i]), hi[i] = std::max(hi[i], p[i]);
  double extent = 0;
  for (int i = 0; i < 3; ++i) extent = std::max(extent, hi[i] - lo[i]);
  if (std::isfinite(extent) && extent > 0) eps_ = kRelativeTolerance * extent;
  for (std::size_t n = 0; n < kept.size(); ++n) {
    const Polygon& q = kept[n];
    if (q.corners.size() != 2) prepare_convex(q, kept_items[n]);
    else if (q.corners[0][0] != q.corners[1][0] || q.corners[0][1] != q.corners[1][1])  // not seen end on
      push(q.corners, q.own, kept_items[n]);
  }

  std::vector<std::uint32_t> polygons, segments;
  std::vector<double> sizes;
  for (std::uint32_t i = 0; i < parts_.size(); ++i) {
    const Part& p = parts_[i];
    if (p.segment()) {
      segments.push_back(i);
    } else {
      polygons.push_back(i);
      sizes.push_back(std::max(p.hi_x - p.lo_x, p.hi_y - p.lo_y));
    }
  }

  // The grid: cells about twice the median polygon's box, and not many more
  // cells than polygons.
  const double width = std::max(hi_x - lo_x, 0.0), height = std::max(hi_y - lo_y, 0.0);
  double median = 0;
  if (!sizes.empty()) {
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end());
    median = sizes[sizes.size() / 2];
  }
  grid_x_ = lo_x, grid_y_ = lo_y;
  cell_ = std::max({2 * median, std::max(width, height) / 4096, eps_});
  for (;;) {
    cols_ = static_cast<std::uint32_t>(std::max(1.0, std::ceil(width / cell_)));
    rows_ = static_cast<std::uint32_t>(std::max(1.0, std::ceil(height / cell_)));
    if (double(cols_) * double(rows_) <= 4.0 * double(polygons.size()) + 64) break;
    cell_ *= 1.5;
  }
  std::vector<std::uint32_t> cell_start(std::size_t(cols_) * rows_ + 1, 0), cell_parts;
  for (const std::uint32_t i : polygons) {
    const Part& p = parts_[i];
    for (std::uint32_t y = row(p.lo_y); y <= row(p.hi_y); ++y)
      for (std::uint32_t x = column(p.lo_x); x <= column(p.hi_x); ++x) ++cell_start[y * cols_ + x + 1];
  }
  for (std::size_t c = 1; c < cell_start.size(); ++c) cell_start[c] += cell_start[c - 1];
  cell_parts.resize(cell_start.back());
  {
    std::vector<std::uint32_t> fill(cell_start.begin(), cell_start.end() - 1);
    for (const std::uint32_t i : polygons) {
      const Part& p = parts_[i];
      for (std::uint32_t y = row(p.lo_y); y <= row(p.hi_y); ++y)
        for (std::uint32_t x = column(p.lo_x); x <= column(p.hi_x); ++x) cell_parts[fill[y * cols_ + x]++] = i;
    }
  }

  // Every pair of polygons whose boxes meet, once: in the cell that holds
  // the low corner of the boxes' overlap.
  for (std::uint32_t y = 0; y < rows_; ++y)
    for (std::uint32_t x = 0; x < cols_; ++x) {
      const std::uint32_t cell = y * cols_ + x;
      for (std::uint32_t e = cell_start[cell]; e < cell_start[cell + 1]; ++e)
        for (std::uint32_t g = e + 1; g < cell_start[cell + 1]; ++g) {
          const std::uint32_t i = cell_parts[e], j = cell_parts[g];
          const Part &a = parts_[i], &b = parts_[j];
          if (a.lo_x > b.hi_x || b.lo_x > a.hi_x || a.lo_y > b.hi_y || b.lo_y > a.hi_y) continue;
          if (column(std::max(a.lo_x, b.lo_x)) != x || row(std::max(a.lo_y, b.lo_y)) != y) continue;
          switch (order_pair(i, j)) {
            case Order::None: continue;
            case Order::FirstBehind: edges_.push_back({i, j}); break;
            case Order::SecondBehind: edges_.push_back({j, i}); break;
            case Order::Both: edges_.push_back({i, j}), edges_.push_back({j, i}); break;
          }
          ++stats_.pairs;
        }
    }
  order_segments(segments, cell_start, cell_parts);

  // The strongly connected parts of the graph (Tarjan's algorithm, without
  // recursion), which come out each after every part it must be painted
  // over: painted in the reverse order.
  std::vector<std::uint32_t> nodes = polygons;
  nodes.insert(nodes.end(), segments.begin(), segments.end());
  const std::size_t n = parts_.size();
  std::vector<std::uint32_t> first_edge(n + 1, 0), targets(edges_.size());
  for (const auto& [u, v] : edges_) ++first_edge[u + 1];
  for (std::size_t i = 1; i <= n; ++i) first_edge[i] += first_edge[i - 1];
  {
    std::vector<std::uint32_t> fill(first_edge.begin(), first_edge.end() - 1);
    for (const auto& [u, v] : edges_) targets[fill[u]++] = v;
  }
  std::vector<std::uint32_t> index(n, kNone), low(n, 0), stack, groups, group_start{0};
  std::vector<std::uint8_t> on_stack(n, 0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;  // node, next edge
  std::uint32_t counter = 0;
  for (const std::uint32_t root : nodes) {
    if (index[root] != kNone) continue;
    calls.push_back({root, first_edge[root]});
    index[root] = low[root] = counter++;
    stack.push_back(root), on_stack[root] = 1;
    while (!calls.empty()) {
      auto& [v, next] = calls.back();
      if (next < first_edge[v + 1]) {
        const std::uint32_t w = targets[next++];
        if (index[w] == kNone) {
          index[w] = low[w] = counter++;
          stack.push_back(w), on_stack[w] = 1;
          calls.push_back({w, first_edge[w]});
        } else if (on_stack[w]) {
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      const std::uint32_t done = v;
      calls.pop_back();
      if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
      if (low[done] == index[done]) {
        std::uint32_t w;
        do {
          w = stack.back();
          stack.pop_back(), on_stack[w] = 0;
          groups.push_back(w);
        } while (w != done);
        group_start.push_back(static_cast<std::uint32_t>(groups.size()));
      }
    }
  }
  for (std::size_t g = group_start.size() - 1; g-- > 0;) {
    const std::uint32_t from = group_start[g], to = group_start[g + 1];
    if (to - from == 1) {
      order_.push_back(groups[from]);
      continue;
    }
    ++stats_.groups;
    stats_.largest_group = std::max<std::size_t>(stats_.largest_group, to - from);
    partition(std::vector<std::uint32_t>(groups.begin() + from, groups.begin() + to));
  }
  stats_.pieces = order_.size();
}

}  // namespace renderer
