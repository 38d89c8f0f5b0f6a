#include "output/encode_errors.h"

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <jerror.h>

#include <cstdlib>
#include <string>

namespace bio {

namespace {

std::string JpegErrorText(int msgCode) {
    char text[32];
    std::snprintf(text, sizeof text, "JPEG error #%d", msgCode);
    return text;
}

}  // namespace

JpegError::JpegError(int msgCode) : std::runtime_error(JpegErrorText(msgCode)), code_(msgCode) {}

void RequireMemoryHeadroom() {
    // Many times what one encode of a chart takes, for the drawers encoding at the same moment.
    constexpr std::size_t kHeadroom = std::size_t{16} << 20;
    // Kept in a volatile, so that the allocation is not optimised away with its free.
    void* volatile probe = std::malloc(kHeadroom);
    if (probe == nullptr) {
        throw OutOfMemoryError();
    }
    std::free(probe);
}

void ThrowJpegFailure(int msgCode) {
    if (msgCode == JERR_OUT_OF_MEMORY) {
        throw OutOfMemoryError();
    }
    throw JpegError(msgCode);
}

}  // namespace bio
