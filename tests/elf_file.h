// The parts of an ELF file that the tests read: its symbols (the dynamic
// symbol table and, where the file is not stripped, the full one) and its
// dynamic relocations.
#pragma once

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plumb::test {

class ElfFile {
 public:
  struct Symbol {
    std::string name;
    uint64_t value;
    unsigned char bind, type;
    bool defined;
  };
  struct Relocation {
    uint32_t type;
    std::string symbol;  // empty for none
  };

  explicit ElfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    file_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (file_.size() < sizeof(Elf64_Ehdr)) return;
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(file_.data());
    if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64) return;
    if (eh->e_shoff + std::size_t{eh->e_shnum} * sizeof(Elf64_Shdr) > file_.size()) return;
    sections_ = reinterpret_cast<const Elf64_Shdr*>(file_.data() + eh->e_shoff);
    count_ = eh->e_shnum;
  }
  bool valid() const { return count_ > 0; }

  // The symbols of the dynamic (SHT_DYNSYM) or the full (SHT_SYMTAB) table.
  std::vector<Symbol> symbols(uint32_t table = SHT_DYNSYM) const {
    std::vector<Symbol> out;
    for (int s = 0; s < count_; ++s) {
      if (sections_[s].sh_type != table) continue;
      const auto* syms = reinterpret_cast<const Elf64_Sym*>(file_.data() + sections_[s].sh_offset);
      const char* names = file_.data() + sections_[sections_[s].sh_link].sh_offset;
      for (std::size_t i = 0; i < sections_[s].sh_size / sizeof(Elf64_Sym); ++i) {
        out.push_back({names + syms[i].st_name, syms[i].st_value, static_cast<unsigned char>(ELF64_ST_BIND(syms[i].st_info)),
                       static_cast<unsigned char>(ELF64_ST_TYPE(syms[i].st_info)), syms[i].st_shndx != SHN_UNDEF});
      }
    }
    return out;
  }

  // The value of a defined symbol of the full table, or nothing.
  std::optional<uint64_t> address_of(const std::string& name) const {
    if (addresses_.empty()) {
      for (const Symbol& s : symbols(SHT_SYMTAB)) {
        if (s.defined) addresses_[s.name] = s.value;
      }
    }
    const auto it = addresses_.find(name);
    if (it == addresses_.end()) return std::nullopt;
    return it->second;
  }

  // Every dynamic relocation (of the SHT_RELA sections that the dynamic
  // symbol table links), with the name of the symbol it is against.
  std::vector<Relocation> dynamic_relocations() const {
    std::vector<Relocation> out;
    for (int s = 0; s < count_; ++s) {
      if (sections_[s].sh_type != SHT_RELA || sections_[sections_[s].sh_link].sh_type != SHT_DYNSYM) continue;
      const Elf64_Shdr& symtab = sections_[sections_[s].sh_link];
      const auto* syms = reinterpret_cast<const Elf64_Sym*>(file_.data() + symtab.sh_offset);
      const char* names = file_.data() + sections_[symtab.sh_link].sh_offset;
      const auto* rel = reinterpret_cast<const Elf64_Rela*>(file_.data() + sections_[s].sh_offset);
      for (std::size_t i = 0; i < sections_[s].sh_size / sizeof(Elf64_Rela); ++i) {
        const auto sym = static_cast<std::size_t>(ELF64_R_SYM(rel[i].r_info));
        out.push_back({static_cast<uint32_t>(ELF64_R_TYPE(rel[i].r_info)), sym == 0 ? "" : names + syms[sym].st_name});
      }
    }
    return out;
  }

 private:
  std::vector<char> file_;
  const Elf64_Shdr* sections_ = nullptr;
  int count_ = 0;
  mutable std::map<std::string, uint64_t> addresses_;
};

}  // namespace plumb::test
