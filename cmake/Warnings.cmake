# Strict warnings for our own targets; call biorhythm_warnings(<target>).
function(biorhythm_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion)
    # GCC 12 reports std::string concatenation at -O3 as overlapping memcpy (GCC bug 105329);
    # the warning is false there, so it cannot be an error.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(BIORHYTHM_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
