// What a client without the platform's C++ runtime uses (plumb/abi.h): writers
// and random sources made from plain C callbacks, and plumb_free for the
// texts the library allocates. Through the tables, against the C++ objects
// they stand beside.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "plumb/abi.h"
#include "plumb/random.h"
#include "plumb/text.h"
#include "support.h"

namespace {

using plumb::test::bits;

// put_text's context: the text so far, the pieces taken, and the piece
// after which it refuses (-1: never).
struct Collected {
  std::string text;
  int pieces = 0;
  int refuse_after = -1;
};

int collect(void* context, const char* text, size_t length) {
  auto* c = static_cast<Collected*>(context);
  if (c->pieces == c->refuse_after) return 1;
  c->text.append(text, length);
  ++c->pieces;
  return 0;
}

TEST(CWriter, PrintWritesTheTextOfTheCxxWriter) {
  const double m[9] = {1, -0.0, 2.5, 1e-300, 3, 4, 5, 6, 1.0 / 3};
  const float v[4] = {0.1f, -2, 1e30f, 7};
  const std::string long_separator(3000, ';');  // more than one piece
  Collected c;
  plumb_CWriter w{collect, &c, 7, {}};
  plumb_Wr* wr = plumb_c_writer(&w);
  EXPECT_EQ(w.failed, 0);
  MI_LR3x3.Print(wr, m, "<", "\n", ">", "[", " ", "]", {PLUMB_FMT_SCIENTIFIC, 3}, PLUMB_ALIGN_POINT);
  MI_R4.Print(wr, v, "(", long_separator.c_str(), ")", {PLUMB_FMT_SHORTEST, 0});
  plumb::TextWr expected;
  MI_LR3x3.Print(&expected, m, "<", "\n", ">", "[", " ", "]", {PLUMB_FMT_SCIENTIFIC, 3}, PLUMB_ALIGN_POINT);
  MI_R4.Print(&expected, v, "(", long_separator.c_str(), ")", {PLUMB_FMT_SHORTEST, 0});
  EXPECT_EQ(c.text, expected.text());
  EXPECT_GT(c.pieces, 2);
  EXPECT_EQ(w.failed, 0);
}

TEST(CWriter, ARefusedPieceMarksTheWriterFailedAndPrintReturns) {
  const float v[2] = {1, 2};
  const std::string long_separator(3000, ',');
  Collected c;
  c.refuse_after = 1;
  plumb_CWriter w{collect, &c, 0, {}};
  plumb_Wr* wr = plumb_c_writer(&w);
  MI_R2.Print(wr, v, "(", long_separator.c_str(), ")", {PLUMB_FMT_SHORTEST, 0});
  EXPECT_EQ(w.failed, 1);
  EXPECT_EQ(c.pieces, 1);  // nothing is offered after the refusal
  MI_R2.Print(wr, v, "(", ",", ")", {PLUMB_FMT_SHORTEST, 0});
  EXPECT_EQ(c.pieces, 1);
  // Made again, the writer takes text again.
  c.refuse_after = -1;
  wr = plumb_c_writer(&w);
  MI_R2.Print(wr, v, "(", ",", ")", {PLUMB_FMT_SHORTEST, 0});
  EXPECT_EQ(w.failed, 0);
  EXPECT_TRUE(c.text.ends_with("(1,2)")) << c.text;
}

uint64_t xoshiro_bits(void* context) { return static_cast<plumb::Xoshiro256*>(context)->Next64(); }

// A C source of the seeded generator's bits draws what the generator draws:
// the uniform draws are made from the bits the same way.
TEST(CRandom, DrawsWhatTheSeededSourceOfTheSameBitsDraws) {
  plumb::Xoshiro256 bits_of_c(42), reference(42);
  plumb_CRandom c{xoshiro_bits, &bits_of_c, {}};
  plumb_RandomSource* source = plumb_c_random(&c);
  for (int round = 0; round < 50; ++round) {
    float got_f[3], want_f[3];
    double got_d[4], want_d[4];
    MI_R3.URandom(source, -1.5, 2.0, got_f);
    MI_R3.URandom(&reference, -1.5, 2.0, want_f);
    MI_LR4.NRandom(source, 10.0, 0.5, got_d);
    MI_LR4.NRandom(&reference, 10.0, 0.5, want_d);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bits(got_f[i]), bits(want_f[i]));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bits(got_d[i]), bits(want_d[i]));
    EXPECT_EQ(bits(MI_RandomReal.UnitLongReal(source)), bits(MI_RandomReal.UnitLongReal(&reference)));
    EXPECT_EQ(bits(MI_GaussRandom.NormalReal(source)), bits(MI_GaussRandom.NormalReal(&reference)));
  }
}

// The uniform draw's guard at the upper end: a draw that rounds up to max
// becomes the element just below it, also for a max of zero (below it: the
// smallest negative subnormal).
uint64_t all_ones(void*) { return ~uint64_t{0}; }

TEST(CRandom, ADrawThatRoundsUpToTheUpperEndIsTheElementBelowIt) {
  plumb_CRandom c{all_ones, nullptr, {}};
  plumb_RandomSource* source = plumb_c_random(&c);
  struct Case {
    double min, max;  // single elements
    uint32_t expected;
  };
  const Case cases[] = {
      {1.0, 2.0, 0x3fffffffu},            // just below 2
      {-1.0, -0.5, 0xbf000001u},          // just below -0.5
      {-0x1p-149, 0.0, 0x80000001u},      // a draw of -0 is +0's: just below, -denorm_min
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.max));
    float r[2];
    MI_R2.URandom(source, k.min, k.max, r);
    EXPECT_EQ(bits(r[0]), k.expected);
  }
  double d[2];
  MI_LR2.URandom(source, 1.0, 2.0, d);
  EXPECT_EQ(bits(d[0]), 0x3fffffffffffffffull);
}

TEST(PlumbFree, FreesTheTextsOfToTextAndTakesNull) {
  const double v[3] = {1, 2.5, -0.0};
  char* text = MI_LR3.ToText(v);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "(1, 2.5, -0)");
  plumb_free(text);
  plumb_free(nullptr);
}

}  // namespace
