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

bool HasMemoryHeadroom(std::size_t bytes) {
    // Kept in a volatile, so that the allocation is not optimised away with its free.
    void* volatile probe = std::malloc(bytes);
    if (probe == nullptr) {
        return false;
    }
    std::free(probe);
    return true;
}

void RequireMemoryHeadroom() {
    // Many times what one encode of a chart takes, for the drawers encoding at the same moment.
    constexpr std::size_t kHeadroom = std::size_t{16} << 20;
    if (!HasMemoryHeadroom(kHeadroom)) {
        throw OutOfMemoryError();
    }
}

void ThrowJpegFailure(int msgCode) {
    if (msgCode == JERR_OUT_OF_MEMORY) {
        throw OutOfMemoryError();
    }
    throw JpegError(msgCode);
}

}  // namespace bio
