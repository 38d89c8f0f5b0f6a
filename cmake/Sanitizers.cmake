# Address and undefined-behaviour sanitizers for the whole check build. Any UB finding is fatal,
# signed overflow included.
if(BIORHYTHM_SANITIZE)
    set(BIORHYTHM_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                                  -fno-omit-frame-pointer)
    add_compile_options(${BIORHYTHM_SANITIZER_FLAGS})
    add_link_options(${BIORHYTHM_SANITIZER_FLAGS})
endif()
