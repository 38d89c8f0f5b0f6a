#include "output/jpeg/jpeg_memory_dest.h"

#include <cstdlib>

#include <jerror.h>

namespace bio {

namespace {

// One chart at quality 90 fits in well under this; larger images grow the buffer.
constexpr std::size_t kInitialCapacity = 256 * 1024;

JpegMemoryDest* DestOf(j_compress_ptr cinfo) {
    return reinterpret_cast<JpegMemoryDest*>(cinfo->dest);
}

void Grow(j_compress_ptr cinfo, std::size_t new_capacity) {
    JpegMemoryDest* dest = DestOf(cinfo);
    auto* grown = static_cast<unsigned char*>(std::realloc(dest->data, new_capacity));
    if (grown == nullptr) {
        // The old buffer is still ours and still in dest->data.
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    }
    const std::size_t used = dest->capacity - dest->pub.free_in_buffer;
    dest->data = grown;
    dest->capacity = new_capacity;
    dest->pub.next_output_byte = grown + used;
    dest->pub.free_in_buffer = new_capacity - used;
}

// Internal linkage: C language linkage alone would export these names.
extern "C" {

static void InitMemoryDest(j_compress_ptr cinfo) {
    JpegMemoryDest* dest = DestOf(cinfo);
    dest->size = 0;
    if (dest->data == nullptr) {
        dest->capacity = 0;
        dest->pub.free_in_buffer = 0;
        Grow(cinfo, kInitialCapacity);
    }
    dest->pub.next_output_byte = dest->data;
    dest->pub.free_in_buffer = dest->capacity;
}

static boolean EmptyMemoryDest(j_compress_ptr cinfo) {
    // libjpeg calls this only with the buffer full.
    JpegMemoryDest* dest = DestOf(cinfo);
    if (dest->capacity > static_cast<std::size_t>(-1) / 2) {
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    }
    Grow(cinfo, dest->capacity * 2);
    return TRUE;
}

static void TermMemoryDest(j_compress_ptr cinfo) {
    JpegMemoryDest* dest = DestOf(cinfo);
    dest->size = dest->capacity - dest->pub.free_in_buffer;
}

}  // extern "C"

}  // namespace

void UseJpegMemoryDest(j_compress_ptr cinfo, JpegMemoryDest* dest) {
    dest->pub.init_destination = InitMemoryDest;
    dest->pub.empty_output_buffer = EmptyMemoryDest;
    dest->pub.term_destination = TermMemoryDest;
    dest->pub.next_output_byte = nullptr;
    dest->pub.free_in_buffer = 0;
    dest->size = 0;
    cinfo->dest = &dest->pub;
}

}  // namespace bio
