#pragma once

#include <stdexcept>

#include "encode_errors.h"

namespace bio {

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
