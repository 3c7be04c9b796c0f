// The parts of a PE file (a Windows DLL) that the tests read: its named
// exports and, where the linker kept it (GNU ld and lld for mingw do unless
// told to strip), its COFF symbol table. Addresses are relative to the
// image's base, as the loaded module's handle is.
#pragma once

#include <windows.h>
#undef interface  // the COM headers' keyword; a plain name here

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace plumb::test {

class PeFile {
 public:
  struct Export {
    std::string name;
    bool data;  // in a section that holds no code
  };

  explicit PeFile(const std::string& path) : path_(path) {
    std::ifstream in(path, std::ios::binary);
    file_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    IMAGE_DOS_HEADER dos;
    read(0, dos);
    nt_at_ = static_cast<std::size_t>(dos.e_lfanew);
    read(nt_at_, nt_);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || nt_.Signature != IMAGE_NT_SIGNATURE ||
        nt_.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
      throw std::runtime_error(path + ": not a 64-bit PE file");
    }
    sections_.resize(nt_.FileHeader.NumberOfSections);
    const std::size_t at = nt_at_ + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt_.FileHeader.SizeOfOptionalHeader;
    std::memcpy(sections_.data(), bytes(at, sections_.size() * sizeof(IMAGE_SECTION_HEADER)),
                sections_.size() * sizeof(IMAGE_SECTION_HEADER));
  }

  // The named exports: the export directory of the optional header, its
  // names and their addresses, and the section each address lies in.
  std::vector<Export> exports() const {
    std::vector<Export> out;
    const IMAGE_DATA_DIRECTORY& dir = nt_.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.Size == 0) return out;
    IMAGE_EXPORT_DIRECTORY ed;
    read(file_offset(dir.VirtualAddress), ed);
    for (DWORD i = 0; i < ed.NumberOfNames; ++i) {
      DWORD name_rva, address;
      WORD ordinal;
      read(file_offset(ed.AddressOfNames) + 4 * std::size_t{i}, name_rva);
      read(file_offset(ed.AddressOfNameOrdinals) + 2 * std::size_t{i}, ordinal);
      read(file_offset(ed.AddressOfFunctions) + 4 * std::size_t{ordinal}, address);
      out.push_back({text_at(file_offset(name_rva)), (section_of(address).Characteristics & IMAGE_SCN_MEM_EXECUTE) == 0});
    }
    return out;
  }

  // The address (relative to the image's base) of a symbol of the COFF
  // symbol table defined in a section, or nothing.
  std::optional<uint64_t> address_of(const std::string& name) const {
    if (addresses_.empty()) {
      const std::size_t table = nt_.FileHeader.PointerToSymbolTable;
      const std::size_t count = nt_.FileHeader.NumberOfSymbols;
      const std::size_t strings = table + count * IMAGE_SIZEOF_SYMBOL;
      for (std::size_t i = 0; table != 0 && i < count; ++i) {
        IMAGE_SYMBOL symbol;
        read(table + i * IMAGE_SIZEOF_SYMBOL, symbol);
        const std::size_t aux = symbol.NumberOfAuxSymbols;
        if (symbol.SectionNumber > 0 && static_cast<std::size_t>(symbol.SectionNumber) <= sections_.size()) {
          // A name of up to eight bytes is in place, a longer one in the
          // string table after the symbols.
          const std::string symbol_name =
              symbol.N.Name.Short != 0
                  ? std::string(reinterpret_cast<const char*>(symbol.N.ShortName),
                                strnlen(reinterpret_cast<const char*>(symbol.N.ShortName), 8))
                  : text_at(strings + symbol.N.Name.Long);
          addresses_[symbol_name] = uint64_t{sections_[static_cast<std::size_t>(symbol.SectionNumber) - 1].VirtualAddress} +
                                    symbol.Value;
        }
        i += aux;
      }
    }
    const auto it = addresses_.find(name);
    if (it == addresses_.end()) return std::nullopt;
    return it->second;
  }

 private:
  const char* bytes(std::size_t offset, std::size_t size) const {
    if (offset > file_.size() || size > file_.size() - offset) throw std::out_of_range(path_);
    return file_.data() + offset;
  }
  template <class T>
  void read(std::size_t offset, T& value) const {
    std::memcpy(&value, bytes(offset, sizeof value), sizeof value);
  }
  std::string text_at(std::size_t offset) const {
    const char* start = bytes(offset, 1);
    return std::string(start, strnlen(start, file_.size() - offset));
  }
  const IMAGE_SECTION_HEADER& section_of(DWORD rva) const {
    for (const IMAGE_SECTION_HEADER& section : sections_) {
      if (rva >= section.VirtualAddress && rva - section.VirtualAddress < section.Misc.VirtualSize) return section;
    }
    throw std::out_of_range(path_ + ": an address outside every section");
  }
  std::size_t file_offset(DWORD rva) const {
    const IMAGE_SECTION_HEADER& section = section_of(rva);
    return static_cast<std::size_t>(rva - section.VirtualAddress + section.PointerToRawData);
  }

  std::string path_;
  std::vector<char> file_;
  std::size_t nt_at_ = 0;
  IMAGE_NT_HEADERS64 nt_{};
  std::vector<IMAGE_SECTION_HEADER> sections_;
  mutable std::map<std::string, uint64_t> addresses_;
};

}  // namespace plumb::test
