// The C++ front of the exact predicates: each call is its table's entry, the
// Sign converted; the batches check their sizes as the other batches do.
#include <stdexcept>
#include <vector>

#include "prelude.h"

namespace {
using namespace plumb::test::prelude;
using plumb::HLR2Exact;
using plumb::HR3Exact;
using plumb::LR2Exact;
using plumb::LR2ExactBatch;
using plumb::R3Exact;
using plumb::R3ExactBatch;

TEST(FrontExact, CallsTheTables) {
  const LR2::T a{0, 0}, b{1, 0}, c{0, 1};
  EXPECT_EQ(LR2Exact::Orient(a, b, c), Sign::Positive);
  // The circle through (0,0), (1,0) and (0,1) has centre (0.5, 0.5), and (1,1) lies exactly on it,
  // so the sign is Zero.
  EXPECT_EQ(LR2Exact::InCircle(a, b, c, LR2::T{1, 1}), Sign::Zero);
  // Swapping b and c makes the triangle clockwise, which flips the sign: its centre, though
  // inside, gives Negative.
  EXPECT_EQ(LR2Exact::InCircle(a, c, b, LR2::T{0.5, 0.5}), Sign::Negative);
  const R3::T o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  EXPECT_EQ(R3Exact::Orient(o, x, y, z), Sign::Positive);
  EXPECT_EQ(R3Exact::InSphere(o, x, y, z, R3::T{0.5, 0.5, 0.5}), Sign::Positive);
  const auto p = plumb::HLR2::Point::FromCartesian(0, 0), q = plumb::HLR2::Point::FromCartesian(2, 2);
  // One unit in the last place above the line y = x: the determinant is 2(1 + 2^-52) - 2 = 2^-51,
  // tiny but positive.
  const auto r = plumb::HLR2::Point::FromCartesian(1, 1 + 0x1p-52);
  EXPECT_EQ(HLR2Exact::Orient(p, q, r), Sign::Positive);
  EXPECT_EQ(HLR2Exact::Side(r, plumb::HLR2::Join(p, q)), plumb::HLR2Exact::Orient(p, q, r));
  const auto ho = plumb::HR3::Point::FromCartesian(0, 0, 0), hx = plumb::HR3::Point::FromCartesian(1, 0, 0);
  const auto hy = plumb::HR3::Point::FromCartesian(0, 1, 0), hz = plumb::HR3::Point::FromCartesian(0, 0, 1);
  EXPECT_EQ(HR3Exact::Orient(ho, hx, hy, hz), Sign::Positive);
  // The order of the three points orients the plane z = 0, so that hz lies on its positive side.
  EXPECT_EQ(HR3Exact::Side(hz, plumb::HR3::PlaneFromThreePoints(ho, hx, hy)), Sign::Positive);
}

TEST(FrontExact, BatchesCheckTheirSizes) {
  // The second triple is the first with b and c exchanged, so the two results must differ in sign.
  const std::vector<LR2::T> a = {{0, 0}, {0, 0}}, b = {{1, 0}, {0, 1}}, c = {{0, 1}, {1, 0}};
  std::vector<Sign> s(2);
  LR2ExactBatch::Orient(a, b, c, s);
  EXPECT_EQ(s, (std::vector<Sign>{Sign::Positive, Sign::Negative}));
  // Room for one sign where the inputs hold two triples.
  std::vector<Sign> short_result(1, Sign::Zero);
  EXPECT_THROW(LR2ExactBatch::Orient(a, b, c, short_result), std::length_error);
  const std::vector<R3::T> one = {{0, 0, 0}};
  std::vector<Sign> r(1);
  // Here an input is at fault: the fourth is empty while the others and the result hold one.
  EXPECT_THROW(R3ExactBatch::Orient(one, one, one, std::vector<R3::T>{}, r), std::length_error);
}

}  // namespace
