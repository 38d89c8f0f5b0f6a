#include "encode_errors.h"

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <jerror.h>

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

void ThrowJpegFailure(int msgCode) {
    if (msgCode == JERR_OUT_OF_MEMORY) {
        throw OutOfMemoryError();
    }
    throw JpegError(msgCode);
}

}  // namespace bio
