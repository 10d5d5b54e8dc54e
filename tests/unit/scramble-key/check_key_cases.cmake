cmake_minimum_required(VERSION 3.25)
# Runs the scramble-key check on keys of every shape and fails when one is
# judged wrongly. Run with: cmake -DCHECK=<HwidCheckScrambleKey.cmake> -P this
set(good_keys "HWIDSCRAMBLEKEY7XQZ" "1ABCDEFGHIJKLMNOPQR" "ABCDEFGHIJKLMNOPQR9")
set(bad_keys
    ""                       # empty
    "HWIDSCRAMBLEKEYXQZA"    # no digit
    "HWIDSCRAMBLEKEY77QZ"    # two digits
    "HWIDSCRAMBLEKEY7XQ"     # 18 characters
    "HWIDSCRAMBLEKEY7XQZA"   # 20 characters
    "hwidscramblekey7xqz"    # lower case
    "HWIDSCRAMBLE-KEY7XQ"    # punctuation
    "HWIDSCRAMBLE KEY7XQ")   # space

set(failures 0)
foreach(expect good_keys bad_keys)
    foreach(key IN LISTS ${expect})
        file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/check_one_key.cmake"
             "include(\"${CHECK}\")\nhwid_check_scramble_key(\"${key}\")\n")
        execute_process(COMMAND ${CMAKE_COMMAND} -P "${CMAKE_CURRENT_BINARY_DIR}/check_one_key.cmake"
                        RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
        if((expect STREQUAL "good_keys") AND NOT result EQUAL 0)
            message(SEND_ERROR "key '${key}' was rejected: ${error}")
            math(EXPR failures "${failures} + 1")
        elseif((expect STREQUAL "bad_keys") AND result EQUAL 0)
            message(SEND_ERROR "key '${key}' was accepted")
            math(EXPR failures "${failures} + 1")
        elseif(expect STREQUAL "bad_keys" AND error MATCHES "${key}" AND NOT key STREQUAL "")
            message(SEND_ERROR "the message for a rejected key shows the key itself")
            math(EXPR failures "${failures} + 1")
        endif()
    endforeach()
endforeach()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} key(s) judged wrongly")
endif()
