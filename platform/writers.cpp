// The text writers of the platform layer.
#include <ostream>

#include "plumb/platform.h"

namespace plumb {

Wr::~Wr() = default;

void StreamWr::PutText(std::string_view text) {
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out_) throw Failure("the output stream cannot take more text");
}

}  // namespace plumb
