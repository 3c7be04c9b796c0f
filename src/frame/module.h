// Module descriptors, built at compile time from a module's procedures.
//
// A descriptor is laid out as the host runtime expects it: an eleven-word
// header (word 0 the module name, word 5 the procedure list), the procedure
// table grouped by interface (extras group first, each group in entry order),
// the module's constants, the operation names, the procedure list (triples in
// the reverse of the definition order, ended by a null triple) and the module
// name. Everything is typed, so the whole descriptor is a constant
// initialiser: no code runs at load to build it.
#pragma once

#include <cstddef>
#include <string>
#include <tuple>
#include <utility>

#include "plumb/abi.h"

namespace plumb::frame {

template <std::size_t N>
struct Text {
  char c[N];
};

template <std::size_t N>
struct FixedString {
  char c[N];
  constexpr FixedString(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) c[i] = s[i];
  }
};

// An entry of a table family: the table's field, the same field of the
// family's procedure struct, and the operation name.
template <class T, class P, class F>
struct Ref {
  F T::*field;
  F P::*proc;
  const char* name;
};

// Family<Table>: the procedure struct P (the entries without the header) and
// refs(), the tuple of Refs in entry order.
template <class Table>
struct Family;

#define PLUMB_FRAME_REF(name, result, params) \
  , std::tuple{Ref<T, P, decltype(T::name)>{&T::name, &P::name, #name}}
#define PLUMB_FRAME_FAMILY(TABLE, LIST, E, F)                          \
  struct TABLE##_procs {                                               \
    LIST(PLUMB_FIELD, E, F)                                            \
  };                                                                   \
  template <>                                                          \
  struct Family<TABLE> {                                               \
    using T = TABLE;                                                   \
    using P = TABLE##_procs;                                           \
    static constexpr auto refs() { return std::tuple_cat(std::tuple<>{} LIST(PLUMB_FRAME_REF, E, F)); } \
  };

PLUMB_FRAME_FAMILY(plumb_VectorTable_f, PLUMB_VECTOR_ENTRIES, float, plumb_RealFmt)
PLUMB_FRAME_FAMILY(plumb_VectorTable_d, PLUMB_VECTOR_ENTRIES, double, plumb_LongRealFmt)
PLUMB_FRAME_FAMILY(plumb_Vector2ExtrasTable_f, PLUMB_VECTOR2_EXTRAS_ENTRIES, float, plumb_RealFmt)
PLUMB_FRAME_FAMILY(plumb_Vector2ExtrasTable_d, PLUMB_VECTOR2_EXTRAS_ENTRIES, double, plumb_LongRealFmt)
PLUMB_FRAME_FAMILY(plumb_Vector3ExtrasTable_f, PLUMB_VECTOR3_EXTRAS_ENTRIES, float, plumb_RealFmt)
PLUMB_FRAME_FAMILY(plumb_Vector3ExtrasTable_d, PLUMB_VECTOR3_EXTRAS_ENTRIES, double, plumb_LongRealFmt)
PLUMB_FRAME_FAMILY(plumb_Vector4ExtrasTable_f, PLUMB_VECTOR4_EXTRAS_ENTRIES, float, plumb_RealFmt)
PLUMB_FRAME_FAMILY(plumb_Vector4ExtrasTable_d, PLUMB_VECTOR4_EXTRAS_ENTRIES, double, plumb_LongRealFmt)
PLUMB_FRAME_FAMILY(plumb_MatrixTable_f, PLUMB_MATRIX_ENTRIES, float, plumb_RealFmt)
PLUMB_FRAME_FAMILY(plumb_MatrixTable_d, PLUMB_MATRIX_ENTRIES, double, plumb_LongRealFmt)
PLUMB_FRAME_FAMILY(plumb_Matrix2x2ExtrasTable_f, PLUMB_MATRIX2X2_EXTRAS_ENTRIES, float, plumb_RealFmt)
PLUMB_FRAME_FAMILY(plumb_Matrix2x2ExtrasTable_d, PLUMB_MATRIX2X2_EXTRAS_ENTRIES, double, plumb_LongRealFmt)
PLUMB_FRAME_FAMILY(plumb_Matrix3x3ExtrasTable_f, PLUMB_MATRIX3X3_EXTRAS_ENTRIES, float, plumb_RealFmt)
PLUMB_FRAME_FAMILY(plumb_Matrix3x3ExtrasTable_d, PLUMB_MATRIX3X3_EXTRAS_ENTRIES, double, plumb_LongRealFmt)
PLUMB_FRAME_FAMILY(plumb_H2Table_f, PLUMB_H2_ENTRIES, float, plumb_RealFmt)
PLUMB_FRAME_FAMILY(plumb_H2Table_d, PLUMB_H2_ENTRIES, double, plumb_LongRealFmt)
PLUMB_FRAME_FAMILY(plumb_H3Table_f, PLUMB_H3_ENTRIES, float, plumb_RealFmt)
PLUMB_FRAME_FAMILY(plumb_H3Table_d, PLUMB_H3_ENTRIES, double, plumb_LongRealFmt)

#undef PLUMB_FRAME_FAMILY
#undef PLUMB_FRAME_REF

// A family class names a table type T, its procedure struct P and refs(),
// the tuple of Refs of the entries a module fills, in entry order.
// Family<Table> is the whole table; a module that fills only some entries of
// a table has a family class of its own that lists those entries.

// The procedure struct of a whole-table family filled from the static member
// functions of Body that carry the operations' names.
#define PLUMB_FRAME_PROC(name, result, params) &Body::name,
#define PLUMB_PROCS(TABLE_TYPE, LIST, E, F, BodyType)                                   \
  [] {                                                                                  \
    using Body = BodyType;                                                              \
    return typename ::plumb::frame::Family<TABLE_TYPE>::P{LIST(PLUMB_FRAME_PROC, E, F)}; \
  }()

// A run of values laid out one after the other, in order.
template <class T, class... Ts>
struct Seq {
  T head;
  Seq<Ts...> rest;
};
template <class T>
struct Seq<T> {
  T head;
};

template <class T, class... Ts>
constexpr Seq<T, Ts...> make_seq(T t, Ts... ts) {
  if constexpr (sizeof...(Ts) == 0) {
    return {t};
  } else {
    return {t, make_seq(ts...)};
  }
}

template <class F>
struct Triple {
  F proc;
  const char* name;
  const F* slot;  // a word of a constant table, written by the binder only
};
struct EndTriple {
  const void* proc;
  const char* name;
  void* slot;
};
static_assert(sizeof(Triple<void (*)()>) == sizeof(plumb_ProcTriple));
static_assert(sizeof(EndTriple) == sizeof(plumb_ProcTriple));

// One interface that a module fills: its table and the module's procedures.
template <class Fam>
struct Group {
  const typename Fam::T* table;
  typename Fam::P procs;
};

template <class Fam>
constexpr std::size_t entry_count() {
  return std::tuple_size_v<decltype(Fam::refs())>;
}

template <class... Fams>
constexpr std::size_t names_size() {
  std::size_t n = 0;
  auto add = [&n](auto refs) {
    std::apply([&n](auto... r) { ((n += std::char_traits<char>::length(r.name) + 1), ...); }, refs);
  };
  (add(Fams::refs()), ...);
  return n;
}

template <class... Fams>
constexpr auto operation_names() {
  Text<names_size<Fams...>()> t{};
  std::size_t at = 0;
  auto add = [&](auto refs) {
    std::apply(
        [&](auto... r) {
          (
              [&] {
                for (const char* s = r.name; *s; ++s) t.c[at++] = *s;
                t.c[at++] = '\0';
              }(),
              ...);
        },
        refs);
  };
  (add(Fams::refs()), ...);
  return t;
}

// Every entry of every group in definition order, each with its table, the
// procedure that fills it and the offset of its name in the operation names.
// make_tuple, not deduction: a group of one entry would otherwise deduce the
// copy of its inner tuple instead of a tuple holding it.
template <class Fam>
constexpr auto bound_entries(const Group<Fam>& g) {
  return std::apply(
      [&](auto... r) {
        return std::make_tuple(std::make_tuple(r, g.table, g.procs.*(r.proc))...);
      },
      Fam::refs());
}

template <class All, std::size_t... I>
constexpr auto reversed_triples(const All& all, const char* names, std::index_sequence<I...>) {
  constexpr std::size_t K = sizeof...(I);
  // name offsets in definition order
  std::size_t offsets[K + 1] = {};
  std::size_t at = 0;
  std::size_t k = 0;
  std::apply(
      [&](const auto&... e) {
        ((offsets[k++] = at, at += std::char_traits<char>::length(std::get<0>(e).name) + 1), ...);
      },
      all);
  auto triple = [&](auto idx) {
    const auto& e = std::get<decltype(idx)::value>(all);
    const auto& ref = std::get<0>(e);
    return Triple<std::remove_cvref_t<decltype(std::get<2>(e))>>{
        std::get<2>(e), names + offsets[decltype(idx)::value], &(std::get<1>(e)->*(ref.field))};
  };
  return make_seq(triple(std::integral_constant<std::size_t, K - 1 - I>{})..., EndTriple{nullptr, nullptr, nullptr});
}

template <class... Fams>
constexpr auto procedure_list(const char* names, const Group<Fams>&... groups) {
  auto all = std::tuple_cat(bound_entries(groups)...);
  return reversed_triples(all, names, std::make_index_sequence<std::tuple_size_v<decltype(all)>>{});
}

struct NoConstants {};

// Module<"R3", Constants, extras family, vector family>: the families of the
// interfaces the module fills, in definition order, the extras interface first.
template <FixedString Name, class Constants, class... Fams>
struct Module {
  static constexpr std::size_t kProcedures = (entry_count<Fams>() + ...);
  using Names = decltype(operation_names<Fams...>());
  using List = decltype(procedure_list<Fams...>(nullptr, std::declval<Group<Fams>>()...));

  struct Descriptor {
    const char* name;
    const void* reserved_1_4[4];
    const void* procedures;
    const void* reserved_6_10[5];
    Seq<typename Fams::P...> procedure_table;
    [[no_unique_address]] Constants constants;
    Names operation_names;
    List procedure_list;
    Text<sizeof(Name.c)> module_name;
  };

  static constexpr Descriptor make(const Descriptor* self, Constants constants, Group<Fams>... groups) {
    Text<sizeof(Name.c)> module_name{};
    for (std::size_t i = 0; i < sizeof(Name.c); ++i) module_name.c[i] = Name.c[i];
    return Descriptor{
        self->module_name.c,
        {},
        &self->procedure_list,
        {},
        make_seq(groups.procs...),
        constants,
        operation_names<Fams...>(),
        procedure_list(self->operation_names.c, groups...),
        module_name,
    };
  }
};

}  // namespace plumb::frame
