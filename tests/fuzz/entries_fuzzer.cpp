// A libFuzzer target: every entry of every interface table, called through
// the tables as a client calls them, with arguments taken from the fuzzer's
// bytes: any bits in every element and scalar (NaNs, infinities, subnormals),
// any index, any number format, short texts, a random source seeded from the
// input, a text writer. Built with AddressSanitizer and
// UndefinedBehaviorSanitizer (PLUMB_FUZZ, clang); what it finds is a crash, a
// sanitizer report, a hang, or a batch entry whose element differs from the
// single entry's result on that element (an abort). Faults go to a hook that
// records and returns.
//
// Every record argument is a buffer of exactly the record's size, as the
// registry gives it (PLUMB_RECORD_<record>(n) elements, count of them for a
// batch), on the heap: a sanitizer sees any read or write past it. The
// process runs the variant PLUMB_VARIANT chose; the suite runs it once per
// variant (tests/CMakeLists.txt).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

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

constexpr size_t kTextChars = 8;
constexpr size_t kMaxCount = 5;  // records of a batch: enough for a tail after any lane count but the widest

// The record of each parameter, from the registry's list "(vec, count, vecs)".
std::vector<std::string> records_of(std::string_view list) {
  std::vector<std::string> out;
  std::string word;
  for (char c : list) {
    if (c == ',' || c == ')') {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else if (c != '(' && c != ' ') {
      word += c;
    }
  }
  return out;
}

// Elements of one record of a table of shape n, as the registry counts them
// (PLUMB_RECORDS, PLUMB_RECORD_<record>); 0 for no record (_, count, view).
size_t record_size(const std::string& r, int n) {
#define PLUMB_FUZZ_RECORD_SIZE(record, per_element) \
  if (r == #record) return static_cast<size_t>(PLUMB_RECORD_##record(n));
  PLUMB_RECORDS(PLUMB_FUZZ_RECORD_SIZE)
#undef PLUMB_FUZZ_RECORD_SIZE
  return 0;
}
// Whether a batch entry takes count of the record.
bool each(const std::string& r) {
#define PLUMB_FUZZ_RECORD_EACH(record, per_element) \
  if (r == #record) return (per_element) != 0;
  PLUMB_RECORDS(PLUMB_FUZZ_RECORD_EACH)
#undef PLUMB_FUZZ_RECORD_EACH
  return false;
}

// One argument of a call, kept for the single entries a batch is held to.
struct Argument {
  std::string record;
  void* data = nullptr;  // a record buffer
  size_t elements = 0;   // of one record
  double scalar = 0;     // a scalar's value
};

// The buffers of one call: each exactly its size.
struct Arena {
  std::vector<std::unique_ptr<unsigned char[]>> buffers;
  std::vector<std::unique_ptr<char[]>> texts;
  std::vector<Argument> arguments;
  template <class E>
  E* buffer(size_t elements) {
    buffers.emplace_back(new unsigned char[elements * sizeof(E) + 1]);
    return reinterpret_cast<E*>(buffers.back().get());
  }
};

std::vector<std::pair<const void*, int>> faults;
void record_fault(const void* module, int code) { faults.emplace_back(module, code); }

template <class A>
A argument(Bytes& in, Arena& arena, plumb::TextWr& wr, plumb::Xoshiro256& rnd, const std::string& record, int n,
           size_t count) {
  Argument kept{record};
  A value{};
  if constexpr (std::is_same_v<A, plumb_Wr*>) {
    value = &wr;
  } else if constexpr (std::is_same_v<A, plumb_RandomSource*>) {
    value = &rnd;
  } else if constexpr (std::is_same_v<A, const char*>) {
    const size_t k = in.take<uint8_t>() % (kTextChars + 1);
    arena.texts.emplace_back(new char[k + 1]);
    in.take(arena.texts.back().get(), k);
    arena.texts.back()[k] = '\0';
    value = arena.texts.back().get();
  } else if constexpr (std::is_pointer_v<A>) {
    using E = std::remove_cv_t<std::remove_pointer_t<A>>;
    static_assert(std::is_same_v<E, float> || std::is_same_v<E, double> || std::is_same_v<E, int>);
    kept.elements = record_size(record, n);
    const size_t elements = kept.elements * (each(record) ? count : 1);
    E* data = arena.buffer<E>(elements);
    in.take(data, elements * sizeof(E));
    kept.data = data;
    value = data;
  } else if constexpr (std::is_same_v<A, size_t>) {
    value = count;
  } else {
    // scalars, indices, number formats and alignments: any bits
    value = in.take<A>();
    if constexpr (std::is_floating_point_v<A>) kept.scalar = static_cast<double>(value);
  }
  arena.arguments.push_back(kept);
  return value;
}

// ---- batches against their single entries ------------------------------------

// A single entry, callable with the records of element i of a batch's
// arguments: the per-element records at element i, the shared ones whole,
// the scalars as the batch got them.
struct Single {
  const char* name = nullptr;
  std::string records;
  // Calls the entry on element i; a record result into out (its elements),
  // a scalar result into *scalar. False if it reported a fault.
  bool (*call)(const void* word, const std::vector<Argument>& batch, size_t i, void* out, double* scalar) = nullptr;
  const void* word = nullptr;
};

template <class R, class... A>
bool call_on_element(const void* word, const std::vector<Argument>& batch, size_t i, void* out, double* scalar) {
  auto f = reinterpret_cast<R (*)(A...)>(const_cast<void*>(word));
  size_t at = 0;
  auto next = [&]<class P>(std::type_identity<P>) -> P {
    while (at < batch.size() && batch[at].record == "count") ++at;
    const Argument& a = batch[at++];
    if constexpr (std::is_pointer_v<P>) {
      if (!std::is_const_v<std::remove_pointer_t<P>> && &a == &batch.back()) return static_cast<P>(out);
      return static_cast<P>(a.data) + (each(a.record) ? i * a.elements : 0);
    } else {
      return static_cast<P>(a.scalar);
    }
  };
  faults.clear();
  std::tuple<A...> args{next(std::type_identity<A>{})...};
  if constexpr (std::is_same_v<R, void>) {
    std::apply(f, args);
  } else {
    *scalar = static_cast<double>(std::apply(f, args));
  }
  return faults.empty();
}

template <class R, class... A>
Single single(const char* name, const char* records, R (*f)(A...)) {
  Single s;
  s.name = name;
  s.records = records;
  s.word = reinterpret_cast<const void*>(f);
  if constexpr ((std::is_void_v<R> || std::is_arithmetic_v<R>) && ((std::is_pointer_v<A> || std::is_arithmetic_v<A>) && ...)) {
    s.call = &call_on_element<R, A...>;
  }
  return s;
}

// The single entries of the table of a batch table's name without "Batch",
// or of its extras (the vector batches' Cross).
const Single* single_of(const std::string& batch_table, const std::string& entry) {
  static const std::vector<std::pair<std::string, Single>> singles = [] {
    std::vector<std::pair<std::string, Single>> v;
#define PLUMB_FUZZ_SINGLE(name, result, params, records) v.emplace_back(table, single(#name, #records, MI.name));
#define PLUMB_FUZZ_SINGLES(iface, family, precision, n, text)                                  \
  {                                                                                           \
    [[maybe_unused]] const std::string table = #iface;                                        \
    [[maybe_unused]] const auto& MI = MI_##iface;                                             \
    PLUMB_ENTRIES_##family(PLUMB_FUZZ_SINGLE, PLUMB_ELEM_##precision, PLUMB_FMT_##precision) \
  }
    PLUMB_TABLES(PLUMB_FUZZ_SINGLES)
#undef PLUMB_FUZZ_SINGLES
#undef PLUMB_FUZZ_SINGLE
    return v;
  }();
  const std::string base = batch_table.substr(0, batch_table.size() - 5);
  for (const std::string& table : {base, base + "Extras"}) {
    for (const auto& [t, s] : singles) {
      if (t == table && entry == s.name && s.word != nullptr) return &s;
    }
  }
  return nullptr;
}

// Two elements agree: the same bits, or both NaN (a NaN's sign and payload
// are not part of the promise).
template <class E>
bool same(E a, E b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

template <class E>
void hold_to_single(const std::string& table, const char* entry, const std::vector<Argument>& batch, size_t count) {
  const Single* s = single_of(table, entry);
  if (s == nullptr || s->call == nullptr) return;
  const Argument& result = batch.back();
  std::vector<E> out(result.elements == 0 ? 1 : result.elements);
  for (size_t i = 0; i < count; ++i) {
    double scalar = 0;
    if (!s->call(s->word, batch, i, out.data(), &scalar)) continue;  // a fault: the batch element is NaN
    bool agree = true;
    if (result.record == "reals") {
      agree = same(static_cast<const double*>(result.data)[i], scalar);
    } else if (result.record == "signs") {
      agree = static_cast<const int*>(result.data)[i] == static_cast<int>(scalar);
    } else {
      const E* got = static_cast<const E*>(result.data) + i * result.elements;
      for (size_t k = 0; k < result.elements; ++k) agree = agree && same(got[k], out[k]);
    }
    if (!agree) {
      std::fprintf(stderr, "fuzz: %s.%s: element %zu of %zu differs from the single entry's result\n",
                   table.c_str(), entry, i, count);
      std::abort();
    }
  }
}

template <class R, class... A>
void call(Bytes& in, const char* table, const char* entry, const char* records, int n, R (*f)(A...)) {
  if (f == nullptr) return;
  Arena arena;
  plumb::TextWr wr;
  plumb::Xoshiro256 rnd(in.take<uint64_t>());
  const std::vector<std::string> list = records_of(records);
  const size_t count = in.take<uint8_t>() % (kMaxCount + 1);
  // Braced initialisation evaluates the arguments in order.
  size_t k = 0;
  std::tuple<A...> args{argument<A>(in, arena, wr, rnd, list[k++], n, count)...};
  if constexpr (std::is_same_v<R, char*>) {
    std::free(std::apply(f, args));
  } else {
    std::apply(f, args);
  }
  const std::string name = table;
  if (name.size() > 5 && name.ends_with("Batch") && !arena.arguments.empty() && arena.arguments.back().data) {
    // The result array, read back element by element: a batch holds its
    // elements to the single entry on each.
    using Last = std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>;
    using Out = std::remove_pointer_t<Last>;
    if constexpr (std::is_pointer_v<Last> && !std::is_const_v<Out> && std::is_arithmetic_v<Out>) {
      const std::string& last = arena.arguments.back().record;
      if (last == "reals" || last == "signs") {
        hold_to_single<double>(name, entry, arena.arguments, count);
      } else {
        hold_to_single<Out>(name, entry, arena.arguments, count);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool hooked = (plumb_set_fault_hook(&record_fault), true);
  (void)hooked;
  Bytes in(data, size);
#define PLUMB_FUZZ_ENTRY(name, result, params, records) call(in, table, #name, #records, n, MI.name);
#define PLUMB_FUZZ_TABLE(iface, family, precision, shape, text)                                \
  {                                                                                           \
    [[maybe_unused]] const char* table = #iface;                                              \
    [[maybe_unused]] const int n = shape;                                                     \
    [[maybe_unused]] const auto& MI = MI_##iface;                                             \
    PLUMB_ENTRIES_##family(PLUMB_FUZZ_ENTRY, PLUMB_ELEM_##precision, PLUMB_FMT_##precision) \
  }
  PLUMB_TABLES(PLUMB_FUZZ_TABLE)
  return 0;
}
