#pragma once

#include <stdexcept>

namespace bio {

// Memory ran out while encoding. A class of its own so that the text the user sees is exactly
// "Out of memory" (std::bad_alloc's text is up to the library).
class OutOfMemoryError : public std::runtime_error {
  public:
    OutOfMemoryError() : std::runtime_error("Out of memory") {}
};

}  // namespace bio
