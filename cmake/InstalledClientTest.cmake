# Installs the kernel to a fresh prefix, builds the native clients of
# examples/ against that prefix alone (through tessary.pc) and runs them. A
# header or entry point a host needs that the install lacks fails here.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DLIBDIR=lib -DCXX_COMPILER=... -DSANITIZE=ON|OFF -P InstalledClientTest.cmake

set(work ${BUILD_DIR}/installed-client)
file(REMOVE_RECURSE ${work})
set(prefix ${work}/prefix)

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed: ${result}")
  endif()
endfunction()

run_step("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# A sanitized kernel needs its runtime loaded first, so the client is built
# with the same sanitizers.
set(flags "")
if(SANITIZE)
  set(flags "-fsanitize=address,undefined")
endif()
# Only the prefix is searched, never the build tree's own tessary.pc.
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_LIBDIR} "${prefix}/${LIBDIR}/pkgconfig:/usr/lib/x86_64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
run_step("configure" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples -B ${work}/build -G Ninja
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_CXX_FLAGS=${flags} -DCMAKE_BUILD_TYPE=Debug)
run_step("build" ${CMAKE_COMMAND} --build ${work}/build)
run_step("run" ${work}/build/tessary_demo)
run_step("run the category client" ${work}/build/tessary_category_demo)
# The installed lunaris runs the download example against the kernel beside it.
run_step("installed lunaris" ${CMAKE_COMMAND} -DLUNARIS=${prefix}/${LIBDIR}/tessary/lunaris
  -DEXAMPLE=${SOURCE_DIR}/examples/download.lua -DWORK_DIR=${work}/lunaris
  -P ${SOURCE_DIR}/tests/luahost/scripts/RunDownloadExample.cmake)
file(REMOVE_RECURSE ${work})
