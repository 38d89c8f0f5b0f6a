#pragma once

// A libjpeg destination that collects the compressed stream in one malloc'ed buffer which the
// caller owns at every moment, also after a fatal error in the middle of a write. jpeg_mem_dest
// cannot promise that: when it grows its buffer it frees the one the caller was given and keeps
// the new one private until jpeg_finish_compress, so after an error the caller holds a dangling
// pointer and the grown buffer leaks.
//
// Plain C-style code: it runs inside libjpeg's frames and never throws.

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <cstddef>

namespace bio {

struct JpegMemoryDest {
    jpeg_destination_mgr pub;  // first member: libjpeg sees only this part
    unsigned char* data;       // malloc'ed; free() it when done, whatever happened
    std::size_t capacity;
    std::size_t size;  // bytes of finished output, valid after jpeg_finish_compress
};

// Points cinfo->dest at `dest`. Allocation failures end in libjpeg's JERR_OUT_OF_MEMORY.
void UseJpegMemoryDest(j_compress_ptr cinfo, JpegMemoryDest* dest);

}  // namespace bio
