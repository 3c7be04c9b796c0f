// The text writers of the platform layer.
#include <ios>
#include <new>
#include <ostream>
#include <string_view>

#include "plumb/platform.h"

namespace plumb {

Wr::~Wr() = default;

// A stream that raises on failure itself (its exception mask set) raises
// std::ios_base::failure; the writer turns that into its own Failure too, so
// that its callers meet one exception whatever the stream's settings.
void StreamWr::PutText(std::string_view text) {
  try {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  } catch (const std::ios_base::failure& e) {
    throw Failure(e.what());
  }
  if (!out_) throw Failure("the output stream cannot take more text");
}

// Running out of memory is the writer's failure to take more text, which
// Print passes to its caller like any writer's.
void TextWr::PutText(std::string_view text) {
  try {
    text_.append(text);
  } catch (const std::bad_alloc&) {
    throw Failure("no memory left for the text");
  } catch (const std::length_error&) {
    throw Failure("the text is longer than a string can be");
  }
}

namespace {

// The writer of a C client's callbacks, made in its plumb_CWriter. It never
// raises: a refused piece marks the writer failed and the rest is dropped.
class CWr final : public Wr {
 public:
  explicit CWr(plumb_CWriter* owner) noexcept : owner_(owner) {}
  void PutText(std::string_view text) override {
    if (owner_->failed != 0) return;
    if (owner_->put_text == nullptr || owner_->put_text(owner_->context, text.data(), text.size()) != 0) {
      owner_->failed = 1;
    }
  }

 private:
  plumb_CWriter* owner_;
};

static_assert(sizeof(CWr) <= sizeof(plumb_CWriter::object) && alignof(CWr) <= alignof(void*));

}  // namespace

}  // namespace plumb

extern "C" plumb_Wr* plumb_c_writer(plumb_CWriter* writer) {
  if (writer == nullptr) return nullptr;
  writer->failed = 0;
  return new (writer->object) plumb::CWr(writer);
}
