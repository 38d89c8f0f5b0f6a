#include "jpeg_errors.h"

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <jerror.h>

#include <string>

namespace bio {

namespace {

std::string JpegErrorText(int msg_code) {
    char text[32];
    std::snprintf(text, sizeof text, "JPEG error #%d", msg_code);
    return text;
}

}  // namespace

JpegError::JpegError(int msg_code) : std::runtime_error(JpegErrorText(msg_code)), code_(msg_code) {}

void ThrowJpegFailure(int msg_code) {
    if (msg_code == JERR_OUT_OF_MEMORY) {
        throw OutOfMemoryError();
    }
    throw JpegError(msg_code);
}

}  // namespace bio
