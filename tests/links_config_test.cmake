# cmake -DCASE=N -P links_config_test.cmake: one configured pair of links per
# run, since a rejected pair ends the script. Run with CASE unset, it runs
# every case in a child cmake and checks which are accepted.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/CorvunaLinks.cmake)

set(cases
  "ok|http://www.example.com/|feedback@example.com"
  "ok|http://example.org:8080/|first.last+corvuna@mail.example.org"
  "bad|https://example.org/|feedback@example.com"
  "bad|http://www.example.com|feedback@example.com"
  "bad|http://www.example.com/path|feedback@example.com"
  "bad|ftp://example.com/|feedback@example.com"
  "bad|javascript:alert(1)//|feedback@example.com"
  "bad|http://x.com/ && xterm|feedback@example.com"
  "bad|http://x.com/$(xterm)/|feedback@example.com"
  "bad|http://-x.com/|feedback@example.com"
  "bad|http://www.example.com/|feedback"
  "bad|http://www.example.com/|a@b.com?cc=evil@c.com"
  "bad|http://www.example.com/|a%40b@example.com"
  "bad|http://www.example.com/|a b@example.com"
  "bad|http://www.example.com/|")

if(DEFINED CASE)
  list(GET cases ${CASE} entry)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 1 home)
  list(LENGTH fields count)
  set(email "")
  if(count GREATER 2)
    list(GET fields 2 email)
  endif()
  corvuna_check_links("${home}" "${email}")
  return()
endif()

set(index 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -DCASE=${index} -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(result EQUAL 0)
    set(actual ok)
  else()
    set(actual bad)
  endif()
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "links '${entry}': ${actual}, expected ${expected}")
  endif()
  math(EXPR index "${index} + 1")
endforeach()
message(STATUS "${index} link settings checked")
