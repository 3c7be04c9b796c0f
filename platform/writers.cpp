// The text writers of the platform layer.
#include <ios>
#include <ostream>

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

}  // namespace plumb
