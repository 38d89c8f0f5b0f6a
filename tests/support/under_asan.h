#pragma once

// BIORHYTHM_UNDER_ASAN is 1 in the AddressSanitizer build, whose shadow memory and own threads
// do not fit the resource limits some tests set.
#if defined(__SANITIZE_ADDRESS__)
#define BIORHYTHM_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BIORHYTHM_UNDER_ASAN 1
#endif
#endif
