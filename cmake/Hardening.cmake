# Debian's hardening flags (stack protector, fortified libc calls, read-only relocations bound at
# start), as `dpkg-buildflags` gives them, so that the binaries of the .deb are built as Debian
# builds its own. The build type keeps its own -O and -g. _FORTIFY_SOURCE needs an optimising
# build, and the sanitizer builds bring their own instrumentation, so both go without.
set(BIORHYTHM_HARDENING_DEFAULT OFF)
if(NOT BIORHYTHM_SANITIZE AND NOT BIORHYTHM_FUZZ
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    find_program(DPKG_BUILDFLAGS_EXECUTABLE dpkg-buildflags)
    if(DPKG_BUILDFLAGS_EXECUTABLE)
        set(BIORHYTHM_HARDENING_DEFAULT ON)
    endif()
endif()
option(BIORHYTHM_HARDENING "Compile and link with Debian's hardening flags (dpkg-buildflags)"
       ${BIORHYTHM_HARDENING_DEFAULT})

# Reads one flag variable of dpkg-buildflags into `out`, as a list of single flags.
function(biorhythm_dpkg_buildflags variable out)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all"
                ${DPKG_BUILDFLAGS_EXECUTABLE} --get ${variable}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${variable} failed: ${status}")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g|O.*)$")
    set(${out} ${flags} PARENT_SCOPE)
endfunction()

if(BIORHYTHM_HARDENING)
    find_program(DPKG_BUILDFLAGS_EXECUTABLE dpkg-buildflags REQUIRED)
    biorhythm_dpkg_buildflags(CPPFLAGS BIORHYTHM_HARDENING_CPPFLAGS)
    biorhythm_dpkg_buildflags(CXXFLAGS BIORHYTHM_HARDENING_CXXFLAGS)
    biorhythm_dpkg_buildflags(LDFLAGS BIORHYTHM_HARDENING_LDFLAGS)
    add_compile_options(${BIORHYTHM_HARDENING_CPPFLAGS} ${BIORHYTHM_HARDENING_CXXFLAGS})
    add_link_options(${BIORHYTHM_HARDENING_LDFLAGS})
    list(JOIN BIORHYTHM_HARDENING_CPPFLAGS " " cppflags)
    list(JOIN BIORHYTHM_HARDENING_CXXFLAGS " " cxxflags)
    list(JOIN BIORHYTHM_HARDENING_LDFLAGS " " ldflags)
    message(STATUS "Hardening: ${cppflags} ${cxxflags}; linking: ${ldflags}")
endif()
