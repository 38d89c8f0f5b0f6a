#pragma once

#include <cstddef>
#include <stdexcept>

namespace bio {

// The encoders' failures.

// Memory ran out while encoding. A class of its own so that the text the user sees is exactly
// "Out of memory" (std::bad_alloc's text is up to the library).
class OutOfMemoryError : public std::runtime_error {
  public:
    OutOfMemoryError() : std::runtime_error("Out of memory") {}
};

// Throws OutOfMemoryError unless a few megabytes could be had right now. Qt's image writers and
// painters are not safe against running out of memory inside them: a failed allocation there can
// leave Qt's own locks taken or a half-made object behind, and later calls from any thread hang
// or crash. A call into them is made only with room to spare, so that memory running out is
// found here, where it is one chart's error.
void RequireMemoryHeadroom();

// Whether `bytes` could be had right now; taken and given back.
bool HasMemoryHeadroom(std::size_t bytes);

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
