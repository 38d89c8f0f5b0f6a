#pragma once

#include <stdexcept>

namespace bio {

// The encoders' failures.

// Memory ran out while encoding. A class of its own so that the text the user sees is exactly
// "Out of memory" (std::bad_alloc's text is up to the library).
class OutOfMemoryError : public std::runtime_error {
  public:
    OutOfMemoryError() : std::runtime_error("Out of memory") {}
};

// A fatal libjpeg error; the text is "JPEG error #N" with libjpeg's message code.
class JpegError : public std::runtime_error {
  public:
    explicit JpegError(int msgCode);
    int code() const { return code_; }

  private:
    int code_;
};

// Turns libjpeg's message code of a fatal error into the exception the caller sees: running out
// of memory becomes OutOfMemoryError, everything else JpegError.
[[noreturn]] void ThrowJpegFailure(int msgCode);

}  // namespace bio
