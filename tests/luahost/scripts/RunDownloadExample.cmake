# Runs examples/download.lua with lunaris on a file of its own: the copy
# must be byte for byte the source, and the list must show the task.
# -DLUNARIS=... -DEXAMPLE=... -DWORK_DIR=...
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/kernel ${WORK_DIR}/common ${WORK_DIR}/user)
string(REPEAT "0123456789abcdef" 20000 content)
file(WRITE ${WORK_DIR}/source.bin "${content}")
set(ENV{TESSARY_COMMON_DATA} ${WORK_DIR}/common)
set(ENV{TESSARY_USER_DATA} ${WORK_DIR}/user)
set(ENV{TESSARY_NAMESPACE} lunaris-download-example-)
execute_process(COMMAND ${LUNARIS} --timeout 100 ${EXAMPLE} ${WORK_DIR}/kernel file://${WORK_DIR}/source.bin
                RESULT_VARIABLE status OUTPUT_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lunaris ${EXAMPLE} exited with ${status}:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/source.bin ${WORK_DIR}/kernel/source.bin
                RESULT_VARIABLE different)
if(NOT different EQUAL 0)
  message(FATAL_ERROR "the downloaded copy differs from its source")
endif()
if(NOT output MATCHES "stored tasks:\n  [0-9]+  succeeded +source.bin in ")
  message(FATAL_ERROR "the task list lacks the download:\n${output}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
