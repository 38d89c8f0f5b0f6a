# Run by CTest before the tests: lists the cases of a GoogleTest program and registers one test
# per suite, named after the suite, that runs the suite's cases in one process. Starting Qt and
# fontconfig once a case took most of the unit tests' time; once a suite, the cases still each
# run, and a failing case is named in the suite's output.
#
# Expects: binary, env (the environment list), labels, e2e_suites (suites labelled e2e instead),
# working_directory, out (the file of add_test calls to write).

# list(FIND) rather than if(IN_LIST): CTest reads this with no policies set.

if(NOT EXISTS "${binary}")
    # Not built (a target left out of a partial build): one test that fails saying so, and the
    # other programs' tests still run.
    get_filename_component(name "${binary}" NAME)
    file(WRITE "${out}" "add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])\n"
                        "set_tests_properties([==[${name}_NOT_BUILT]==] PROPERTIES"
                        " LABELS [==[${labels}]==])\n")
    return()
endif()

execute_process(COMMAND env ${env} "${binary}" --gtest_list_tests
                WORKING_DIRECTORY "${working_directory}"
                RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE errors
                TIMEOUT 60)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${binary} --gtest_list_tests failed (${status}): ${errors}")
endif()

# A case's parameter may hold a semicolon or a bracket, which would split or join the lines.
string(REGEX REPLACE "[][;]" " " listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(suites "")
foreach(line IN LISTS lines)
    # A suite's line starts in the first column and ends in a dot, a case's line is indented;
    # anything else (Qt's or the program's own output) is no suite.
    if(NOT line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
        continue()
    endif()
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    list(FIND e2e_suites "${suite}" e2e_at)
    if(e2e_at GREATER -1)
        set(suite_labels e2e)
    else()
        set(suite_labels "${labels}")
    endif()
    string(APPEND script
           "add_test([==[${suite}]==] [==[${binary}]==] [==[--gtest_filter=${suite}.*]==])\n"
           "set_tests_properties([==[${suite}]==] PROPERTIES"
           " WORKING_DIRECTORY [==[${working_directory}]==]"
           " LABELS [==[${suite_labels}]==] ENVIRONMENT [==[${env}]==])\n")
endforeach()
if(NOT suites)
    message(FATAL_ERROR "${binary} lists no test suite")
endif()
# A suite named for e2e that the program lacks is a misspelling, or a suite renamed: either way
# its cases would land in the fast loop unseen.
foreach(suite IN LISTS e2e_suites)
    list(FIND suites "${suite}" found_at)
    if(found_at EQUAL -1)
        message(FATAL_ERROR "${binary} has no suite ${suite} to label e2e")
    endif()
endforeach()
file(WRITE "${out}" "${script}")
