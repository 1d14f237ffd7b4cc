# Runs the application runner twice on one fresh data root, as a person does
# who ends the application and starts it again: the script's lines up to its
# first `app terminate` are the first run, the rest the second. A failed
# step of either run fails the test. Both runs write their pictures into one
# folder: the second must go on numbering, leaving the first run's as they
# were.
#
#
#   cmake -DRUNNER=lumora-app -DSCRIPT=relaunch.txt -DDEVICE=phone480
#         -DWORK=folder -P RunnerTwice.cmake
#
# Optional: OPTIONS, more of the runner's options for both runs, in one
# word ("--enterprise --set CODE=x"); BEFORE, a script whose lines run first
# in the first run, before the script's own (a walk of its own, carried on);
# REFUSE, a regular expression that no line of the second run's output may
# hold (what a person must not meet after the relaunch).
foreach(name RUNNER SCRIPT DEVICE WORK)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "RunnerTwice.cmake needs -D${name}=...")
  endif()
endforeach()
separate_arguments(options UNIX_COMMAND "${OPTIONS}")

set(root "${WORK}/data")
set(shots "${WORK}/shots")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

file(READ "${SCRIPT}" script)
set(marker "\napp terminate\n")
string(FIND "${script}" "${marker}" cut)
if(cut EQUAL -1)
  message(FATAL_ERROR "${SCRIPT} has no line `app terminate` to end its first run")
endif()
string(LENGTH "${marker}" markerLength)
math(EXPR firstEnd "${cut} + ${markerLength}")
string(SUBSTRING "${script}" 0 ${firstEnd} first)
string(SUBSTRING "${script}" ${firstEnd} -1 second)
if(DEFINED BEFORE)
  file(READ "${BEFORE}" before)
  set(first "${before}\n${first}")
endif()
file(WRITE "${WORK}/first.txt" "${first}")
file(WRITE "${WORK}/second.txt" "${second}")

function(run_once part)
  message("--- run ${part} on ${root}")
  execute_process(COMMAND "${RUNNER}" ${options} --device ${DEVICE} --data-root "${root}"
                          --script "${WORK}/${part}.txt" --shots "${shots}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ECHO_OUTPUT_VARIABLE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the ${part} run failed (status ${status})")
  endif()
  if(part STREQUAL "second" AND DEFINED REFUSE)
    string(REGEX MATCH "[^\n]*(${REFUSE})[^\n]*" refused "${output}")
    if(refused)
      message(FATAL_ERROR "the second run met what it must not: ${refused}")
    endif()
  endif()
endfunction()

run_once(first)
file(GLOB firstShots "${shots}/*.png")
set(firstSums "")
foreach(shot IN LISTS firstShots)
  file(SHA256 "${shot}" sum)
  list(APPEND firstSums "${shot}=${sum}")
endforeach()

run_once(second)
file(GLOB allShots "${shots}/*.png")
list(LENGTH firstShots firstCount)
list(LENGTH allShots allCount)
if(firstCount EQUAL 0 OR NOT allCount GREATER firstCount)
  message(FATAL_ERROR "the second run added no pictures beside the first run's ${firstCount}")
endif()
foreach(entry IN LISTS firstSums)
  string(REGEX REPLACE "=[0-9a-f]+$" "" shot "${entry}")
  string(REGEX REPLACE "^.*=" "" before "${entry}")
  file(SHA256 "${shot}" after)
  if(NOT before STREQUAL after)
    message(FATAL_ERROR "the second run wrote over ${shot}")
  endif()
endforeach()
message("--- both runs passed; ${firstCount} pictures of the first run kept, ${allCount} in all")
