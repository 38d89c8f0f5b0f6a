# Writes the AppStream metainfo from its template: the screenshots and the project's links go
# in only for the addresses given, as a software centre needs web addresses for both and the
# project has none of its own yet. Included by packaging/CMakeLists.txt, or run as
#   cmake -DIN=T -DOUT=F [-DHOMEPAGE=U] [-DBUGTRACKER=U] [-DHELP=U] [-DSCREENSHOTS=U] -P Metainfo.cmake
# where SCREENSHOTS is the address that docs/window-input.png and docs/window-chart.png are
# served under.
function(biorhythm_write_metainfo in out homepage bugtracker help screenshots)
    set(BIORHYTHM_METAINFO_SCREENSHOTS "")
    if(NOT screenshots STREQUAL "")
        string(REGEX REPLACE "/+$" "" base "${screenshots}")
        string(CONCAT BIORHYTHM_METAINFO_SCREENSHOTS
            "  <screenshots>\n"
            "    <screenshot type=\"default\">\n"
            "      <caption>A birth date, a name and the month to draw</caption>\n"
            "      <caption xml:lang=\"sk\">Dátum narodenia, meno a mesiac na nakreslenie</caption>\n"
            "      <image type=\"source\">${base}/window-input.png</image>\n"
            "    </screenshot>\n"
            "    <screenshot>\n"
            "      <caption>The chart of the month with its daily values</caption>\n"
            "      <caption xml:lang=\"sk\">Graf mesiaca s dennými hodnotami</caption>\n"
            "      <image type=\"source\">${base}/window-chart.png</image>\n"
            "    </screenshot>\n"
            "  </screenshots>\n")
    endif()
    set(BIORHYTHM_METAINFO_URLS "")
    foreach(kind homepage bugtracker help)
        if(NOT "${${kind}}" STREQUAL "")
            string(APPEND BIORHYTHM_METAINFO_URLS "  <url type=\"${kind}\">${${kind}}</url>\n")
        endif()
    endforeach()
    configure_file(${in} ${out} @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    biorhythm_write_metainfo("${IN}" "${OUT}" "${HOMEPAGE}" "${BUGTRACKER}" "${HELP}"
                             "${SCREENSHOTS}")
endif()
