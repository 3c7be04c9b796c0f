// A libFuzzer target: every entry of every interface table, called through
// the tables as a client calls them, with arguments taken from the fuzzer's
// bytes: any bits in every element and scalar (NaNs, infinities, subnormals),
// any index, any number format, short texts, a random source seeded from the
// input, a text writer. Built with AddressSanitizer and
// UndefinedBehaviorSanitizer (PLUMB_FUZZ, clang); what it finds is a crash, a
// sanitizer report or a hang. Faults go to a hook that records and returns.
//
// Each value buffer holds 64 elements, more than the largest record, so a
// sanitizer sees a read or write that leaves it, not one past the end of a
// smaller value.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "plumb/abi.h"
#include "plumb/platform.h"

namespace {

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // The next n bytes, cycling through the input (zeros for an empty one).
  void take(void* out, size_t n) {
    auto* o = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < n; ++i) o[i] = size_ == 0 ? 0 : data_[at_++ % size_];
  }
  template <class V>
  V take() {
    V v;
    take(&v, sizeof v);
    return v;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

constexpr size_t kElements = 64;
constexpr size_t kBuffers = 8;
constexpr size_t kTextChars = 8;

struct Arena {
  double d[kBuffers][kElements];
  float f[kBuffers][kElements];
  char text[kBuffers][kTextChars + 1];
  int signs[2];
  int next_value = 0;
  int next_text = 0;
};

void ignore_fault(const void*, int) {}

template <class A>
A argument(Bytes& in, Arena& arena, plumb::TextWr& wr, plumb::Xoshiro256& rnd) {
  if constexpr (std::is_same_v<A, plumb_Wr*>) {
    return &wr;
  } else if constexpr (std::is_same_v<A, plumb_RandomSource*>) {
    return &rnd;
  } else if constexpr (std::is_same_v<A, const char*>) {
    char* t = arena.text[arena.next_text++ % kBuffers];
    const size_t n = in.take<uint8_t>() % (kTextChars + 1);
    in.take(t, n);
    t[n] = '\0';
    return t;
  } else if constexpr (std::is_same_v<A, int*>) {
    return arena.signs;  // the Signs of a batch: at most two records
  } else if constexpr (std::is_pointer_v<A>) {
    using E = std::remove_cv_t<std::remove_pointer_t<A>>;
    const int k = arena.next_value++ % static_cast<int>(kBuffers);
    if constexpr (std::is_same_v<E, float>) {
      in.take(arena.f[k], sizeof arena.f[k]);
      return arena.f[k];
    } else {
      static_assert(std::is_same_v<E, double>);
      in.take(arena.d[k], sizeof arena.d[k]);
      return arena.d[k];
    }
  } else if constexpr (std::is_same_v<A, size_t>) {
    // a batch's record count: at most two records of the largest kind (a
    // PMap of space, 32 elements) fit in a value's buffer
    return in.take<uint8_t>() % 3;
  } else {
    // scalars, indices, number formats and alignments: any bits
    return in.take<A>();
  }
}

template <class R, class... A>
void call(Bytes& in, R (*f)(A...)) {
  if (f == nullptr) return;
  Arena arena;
  plumb::TextWr wr;
  plumb::Xoshiro256 rnd(in.take<uint64_t>());
  // Braced initialisation evaluates the arguments in order.
  std::tuple<A...> args{argument<A>(in, arena, wr, rnd)...};
  if constexpr (std::is_same_v<R, char*>) {
    std::free(std::apply(f, args));
  } else {
    std::apply(f, args);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool hooked = (plumb_set_fault_hook(&ignore_fault), true);
  (void)hooked;
  Bytes in(data, size);
#define PLUMB_FUZZ_ENTRY(name, result, params) call(in, MI.name);
#define PLUMB_FUZZ_TABLE(iface, family, precision, text)                                     \
  {                                                                                           \
    [[maybe_unused]] const auto& MI = MI_##iface;                                             \
    PLUMB_ENTRIES_##family(PLUMB_FUZZ_ENTRY, PLUMB_ELEM_##precision, PLUMB_FMT_##precision) \
  }
  PLUMB_TABLES(PLUMB_FUZZ_TABLE)
  return 0;
}
