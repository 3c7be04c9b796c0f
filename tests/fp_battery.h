// A battery that calls every numeric entry of every table on the same
// pseudo-random arguments and folds the bits of every result into a digest.
// The library promises the same bits whatever compiler and flags built it, so
// every build of the suite (g++, clang++, sanitizers, -O3 -march=native, LTO)
// must arrive at the same digest.
//
// What it covers: every entry of every table of the registry, those that take
// a random source (a seeded source of the platform's) or a writer (a writer
// that keeps the text) too; arguments with infinities, NaNs of both signs and
// several payloads, subnormals of both precisions, signed zeros and huge
// values among ordinary ones; every index, out of range too, under a fault
// scope whose reports fold into the digest; and every fourth round a result
// stored over an argument of its own type.
//
// What it compares: every bit of every result that is not a NaN; for a NaN,
// that it is one; the sign and payload of a NaN only where the entry copies
// elements (copy_entry below). IEEE 754 leaves the sign and payload of a NaN
// made by arithmetic open, and machines differ there.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>

#include "plumb/abi.h"
#include "plumb/platform.h"
#include "support.h"

namespace plumb::test {

// Entries whose results are copies of elements (or constants), whose NaNs
// keep sign and payload: these fold every bit of a NaN too.
inline bool copy_entry(const std::string& entry) {
  static const std::set<std::string> copies = {"Zero", "All", "Axis", "Get", "Set", "Null", "Identity",
                                               "ToReal", "ToLongReal", "FromReal", "FromLongReal"};
  return copies.count(entry) != 0;
}

// The floating-point environment the battery calls each entry under: set()
// just before the call, then unchanged() right after it, which also restores
// the default environment in which the battery makes arguments and digests.
struct CallEnvironment {
  virtual void set() const = 0;
  virtual bool unchanged() const = 0;

 protected:
  ~CallEnvironment() = default;
};

struct BatteryDigests {
  uint64_t every_entry;       // all entries, in registry order
  int environment_changes;    // calls after which the caller's environment differed
};

class Battery {
 public:
  explicit Battery(const CallEnvironment* environment = nullptr) : environment_(environment) {}

  template <class R, class... A>
  void call(const std::string& table, const std::string& entry, R (*f)(A...)) {
    if (f == nullptr) return;
    const bool copies = copy_entry(entry);
    for (int round = 0; round < kRounds; ++round) {
      Buffers buffers;
      int next = 0;
      plumb::Xoshiro256 source(state_);
      plumb::TextWr writer;
      auto args = std::tuple<A...>{argument<A>(buffers, next, source, writer)...};
      if (round % 4 == 3) alias_result(args);
      Fold fold{*this, copies};
      if (environment_ != nullptr) environment_->set();
      if constexpr (std::is_void_v<R>) {
        std::apply(f, args);
        after_call();
      } else if constexpr (std::is_same_v<R, char*>) {
        char* text = std::apply(f, args);
        after_call();
        fold.bytes(text, std::strlen(text));
        std::free(text);
      } else {
        const R r = std::apply(f, args);
        after_call();
        fold.value(r);
      }
      for (int b = 0; b < next; ++b) {
        for (double d : buffers.d[b]) fold.value(d);
        for (float x : buffers.f[b]) fold.value(x);
      }
      if constexpr ((std::is_same_v<A, int*> || ...)) fold.bytes(buffers.signs, sizeof buffers.signs);
      fold.bytes(writer.text().data(), writer.text().size());
      fold_faults(fold);
    }
    // PLUMB_BATTERY_TRACE=1 shows the digest after each entry, so that two
    // builds that disagree can be compared line by line.
    if (std::getenv("PLUMB_BATTERY_TRACE") != nullptr)
      std::printf("%s.%s %016llx\n", table.c_str(), entry.c_str(), static_cast<unsigned long long>(every_));
  }

  BatteryDigests digests() const { return {every_, environment_changes_}; }

 private:
  static constexpr int kRounds = 24;
  static constexpr int kSize = 36;  // the largest value: a 6x6 matrix
  struct Buffers {
    double d[8][kSize];
    float f[8][kSize];
    int signs[kSize];  // the result of a batch of Signs
  };

  struct Fold {
    Battery& battery;
    bool copies;
    void bytes(const void* p, std::size_t n) {
      battery.every_ = fnv(battery.every_, p, n);
    }
    // A NaN of arithmetic folds as the one quiet NaN; a copy folds all its bits.
    template <class V>
    void value(V v) {
      if constexpr (std::is_floating_point_v<V>) {
        if (std::isnan(v) && !copies) v = std::numeric_limits<V>::quiet_NaN();
      }
      bytes(&v, sizeof v);
    }
  };
  static uint64_t fnv(uint64_t h, const void* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 0x100000001b3ull;
    return h;
  }

  void after_call() {
    if (environment_ != nullptr && !environment_->unchanged()) ++environment_changes_;
  }

  // The faults of the call: how many (as 64 bits on every machine, 32-bit
  // WebAssembly too), and the first one's module and code.
  void fold_faults(Fold& fold) {
    const uint64_t count = faults_.count();
    fold.bytes(&count, sizeof count);
    if (auto f = faults_.first()) {
      fold.bytes(f->module_name, std::strlen(f->module_name));
      fold.bytes(&f->code, sizeof f->code);
    }
    faults_.clear();
  }

  uint64_t next_state() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }

  // Values that IEEE arithmetic treats apart, drawn one time in sixteen.
  static double special(uint64_t x) {
    const double specials[] = {
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::bit_cast<double>(uint64_t{0x7FF8000000000000}),  // the quiet NaN
        std::bit_cast<double>(uint64_t{0xFFF8000000000001}),  // negative, with a payload
        std::bit_cast<double>(uint64_t{0x7FFC0000DEADBEEF}),  // a payload a single keeps in part
        0.0,
        -0.0,
        std::numeric_limits<double>::denorm_min(),
        -std::ldexp(1.0, -1070),                              // a double subnormal
        std::ldexp(1.0, -140),                                // a single subnormal, a double normal
        -static_cast<double>(std::numeric_limits<float>::denorm_min()),
        std::numeric_limits<double>::max(),
        1e300,
        -1e-300,
        static_cast<double>(std::numeric_limits<float>::max()),
        std::ldexp(1.0, -1022),                               // the least double normal
    };
    return specials[x % 16];
  }

  double draw() {
    const uint64_t x = next_state();
    switch (x % 16) {
      case 0: case 1: return static_cast<double>(static_cast<int>(x >> 8) % 7);  // small integers
      case 2: case 3: return std::ldexp(static_cast<double>(x >> 11), -53) - 0.5;  // [-0.5, 0.5)
      case 4: case 5: return std::ldexp(static_cast<double>(x >> 11), -49) - 8.0;  // [-8, 8)
      case 6: case 7: return std::ldexp(static_cast<double>((x >> 11) | 1), -53 + static_cast<int>(x >> 59) * 8);
      case 15: return special(x >> 8);
      default: return std::ldexp(static_cast<double>(x >> 11), -52) - 1.0;  // [-1, 1)
    }
  }

  template <class A>
  A argument(Buffers& b, int& next, plumb::Xoshiro256& source, plumb::TextWr& writer) {
    if constexpr (std::is_same_v<A, double>) {
      return draw();
    } else if constexpr (std::is_same_v<A, uint8_t>) {
      // an index (or a Print alignment): in range mostly, out of range too
      const uint64_t x = next_state();
      return static_cast<uint8_t>(x % 16 == 0 ? 255 : x % 8);
    } else if constexpr (std::is_same_v<A, std::size_t>) {
      return 1;  // the count of a batch: one record of each buffer
    } else if constexpr (std::is_same_v<A, plumb_RandomSource*>) {
      return &source;
    } else if constexpr (std::is_same_v<A, plumb_Wr*>) {
      return &writer;
    } else if constexpr (std::is_same_v<A, const char*>) {
      static const char* const pieces[] = {"(", ", ", ")", "", "\n", "[", "  ", "]"};
      return pieces[next_state() % 8];
    } else if constexpr (std::is_same_v<A, int*>) {
      for (int& x : b.signs) x = 7;  // not a Sign: a result left unwritten shows
      return b.signs;
    } else if constexpr (std::is_same_v<A, plumb_RealFmt> || std::is_same_v<A, plumb_LongRealFmt>) {
      const uint64_t x = next_state();
      return A{static_cast<uint8_t>(x % 4), static_cast<uint8_t>((x >> 8) % 20)};
    } else {
      // a vector, matrix or record: fresh values; a result buffer is filled
      // too, so that a result that writes nothing still folds the same bits
      const int k = next++;
      for (int i = 0; i < kSize; ++i) {
        b.d[k][i] = draw();
        b.f[k][i] = static_cast<float>(b.d[k][i]);
      }
      using E = std::remove_cv_t<std::remove_pointer_t<A>>;
      if constexpr (std::is_same_v<E, float>) {
        std::memset(b.d[k], 0, sizeof b.d[k]);
        return b.f[k];
      } else {
        std::memset(b.f[k], 0, sizeof b.f[k]);
        return b.d[k];
      }
    }
  }

  // Stores the result over the first argument of the result's element type:
  // a result (the last parameter, a pointer to elements) may be one of the
  // arguments.
  template <class... A>
  static void alias_result(std::tuple<A...>& args) {
    constexpr std::size_t last = sizeof...(A) - 1;
    using R = std::tuple_element_t<last, std::tuple<A...>>;
    if constexpr (std::is_pointer_v<R> && !std::is_const_v<std::remove_pointer_t<R>> &&
                  std::is_floating_point_v<std::remove_pointer_t<R>>) {
      using In = const std::remove_pointer_t<R>*;
      constexpr std::size_t at = [] {
        constexpr bool is_input[] = {std::is_same_v<A, In>...};
        std::size_t i = 0;
        while (i < last && !is_input[i]) ++i;
        return i;
      }();
      if constexpr (at < last) std::get<last>(args) = const_cast<R>(std::get<at>(args));
    }
  }

  const CallEnvironment* environment_;
  plumb::FaultScope faults_;  // every fault of the battery: recorded, folded
  int environment_changes_ = 0;
  uint64_t state_ = 0x9E3779B97F4A7C15ull;
  uint64_t every_ = 0xcbf29ce484222325ull;
};

// The digests of the whole battery, every table in turn.
inline BatteryDigests battery_digests(const CallEnvironment* environment = nullptr) {
  Battery battery(environment);
#define PLUMB_BATTERY_ENTRY(name, result, params, records) battery.call(table, #name, MI.name);
#define PLUMB_BATTERY_TABLE(iface, family, precision, n, text)                                     \
  {                                                                                            \
    const std::string table = #iface;                                                          \
    [[maybe_unused]] const auto& MI = MI_##iface;                                              \
    PLUMB_ENTRIES_##family(PLUMB_BATTERY_ENTRY, PLUMB_ELEM_##precision, PLUMB_FMT_##precision) \
  }
  PLUMB_TABLES(PLUMB_BATTERY_TABLE)
#undef PLUMB_BATTERY_TABLE
#undef PLUMB_BATTERY_ENTRY
  return battery.digests();
}

// The digest every build must give, of every entry: no step of any entry
// depends on the C library (hypot, sin and cos are the library's own).
inline uint64_t battery_digest() { return battery_digests().every_entry; }

// Recorded from the default build; every other build must agree. A change
// of the arithmetic of any entry changes it, and must be made on purpose
// (recorded again when the batch tables joined the registry, again when
// the exact predicates did, and when the quaternion tables did).
inline constexpr uint64_t kBatteryDigest = 0xad7bf95a66af4bab;

}  // namespace plumb::test
