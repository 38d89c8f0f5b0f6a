# CPack post-build step: rebuilds each .deb CPack wrote so that the same commit gives the same
# bytes in any folder at any time. CPack (3.25) stores the files' own times and its tar order;
# dpkg-deb sorts the members, writes root as owner and takes the ar and tar times from
# SOURCE_DATE_EPOCH, once every file time is clamped to it.
include(${CPACK_BIORHYTHM_SOURCE_DIR}/cmake/SourceDateEpoch.cmake)
biorhythm_source_date_epoch(${CPACK_BIORHYTHM_SOURCE_DIR} epoch)
find_program(DPKG_DEB_EXECUTABLE dpkg-deb REQUIRED)
find_program(TOUCH_EXECUTABLE touch REQUIRED)

function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${what} failed (${status}): ${error}")
    endif()
endfunction()

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(folder ${deb} DIRECTORY)
    set(root ${folder}/reproducible-root)
    file(REMOVE_RECURSE ${root})
    run("dpkg-deb -R ${deb}" ${DPKG_DEB_EXECUTABLE} --raw-extract ${deb} ${root})
    file(GLOB_RECURSE paths LIST_DIRECTORIES TRUE ${root}/*)
    foreach(path IN LISTS paths ITEMS ${root})
        file(TIMESTAMP ${path} mtime "%s" UTC)
        if(mtime GREATER epoch)
            run("touch ${path}" ${TOUCH_EXECUTABLE} --no-dereference --date=@${epoch} ${path})
        endif()
    endforeach()
    run("dpkg-deb --build ${deb}" ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
        ${DPKG_DEB_EXECUTABLE} --root-owner-group -Zxz --build ${root} ${deb}.new)
    file(RENAME ${deb}.new ${deb})
    file(REMOVE_RECURSE ${root})
    message(STATUS "Package ${deb} rebuilt with times clamped to ${epoch}")
endforeach()
