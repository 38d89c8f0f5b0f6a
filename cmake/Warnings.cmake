# Strict warnings for our own targets; call biorhythm_warnings(<target>).
function(biorhythm_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion)
    if(BIORHYTHM_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
