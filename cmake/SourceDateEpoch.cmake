# The moment a release is stamped with, in seconds since 1970 (the reproducible-builds
# SOURCE_DATE_EPOCH convention): the variable itself when set; else the last commit's date; else,
# in a source tarball, the commit date `git archive` wrote into cmake/source-date-epoch; else the
# date of CMakeLists.txt, so that an unpacked copy without either still builds the same package
# from the same files. The manual pages take their date from it, the package its file times.
function(biorhythm_source_date_epoch source_dir out)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
            message(FATAL_ERROR "SOURCE_DATE_EPOCH must be whole seconds since 1970, "
                                "not '$ENV{SOURCE_DATE_EPOCH}'")
        endif()
        set(${out} $ENV{SOURCE_DATE_EPOCH} PARENT_SCOPE)
        return()
    endif()
    if(EXISTS ${source_dir}/.git)
        find_program(GIT_EXECUTABLE git)
        if(GIT_EXECUTABLE)
            execute_process(
                COMMAND ${GIT_EXECUTABLE} -C ${source_dir} log -1 --format=%ct
                OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE status ERROR_QUIET)
            if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
                set(${out} ${epoch} PARENT_SCOPE)
                return()
            endif()
        endif()
    endif()
    # In the repository this file holds git's placeholder, which `git archive` replaces.
    file(READ ${source_dir}/cmake/source-date-epoch epoch)
    string(STRIP "${epoch}" epoch)
    if(epoch MATCHES "^[0-9]+$")
        set(${out} ${epoch} PARENT_SCOPE)
        return()
    endif()
    file(TIMESTAMP ${source_dir}/CMakeLists.txt epoch "%s" UTC)
    message(STATUS "No SOURCE_DATE_EPOCH, git history or release date: using the date of "
                   "CMakeLists.txt, ${epoch}")
    set(${out} ${epoch} PARENT_SCOPE)
endfunction()
