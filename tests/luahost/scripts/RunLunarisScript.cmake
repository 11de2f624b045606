# Runs one script with lunaris in a fresh folder of its own under the build
# tree: the script's argument 1, and the process's TESSARY_* folders.
# -DLUNARIS=... -DSCRIPT=... -DWORK_DIR=...
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/kernel ${WORK_DIR}/common ${WORK_DIR}/user)
get_filename_component(name ${SCRIPT} NAME_WE)
set(ENV{TESSARY_COMMON_DATA} ${WORK_DIR}/common)
set(ENV{TESSARY_USER_DATA} ${WORK_DIR}/user)
set(ENV{TESSARY_NAMESPACE} lunaris-${name}-)
execute_process(COMMAND ${LUNARIS} --timeout 60 ${SCRIPT} ${WORK_DIR}/kernel RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lunaris ${SCRIPT} exited with ${status}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
