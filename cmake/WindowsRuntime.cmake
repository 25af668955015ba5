# What a Windows program of a cross build needs to run on this machine: the folders of the DLLs it
# loads (the SDK's, MinGW's C++ runtime, zlib) and Wine as the emulator through which ctest runs
# the test programs. scripts/build-windows copies from the same folders into dist/.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE korvel_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(korvel_gcc_runtime_dir "${korvel_libstdcxx}" DIRECTORY)
set(KORVEL_WINDOWS_DLL_DIRS
    ${KORVEL_WINDOWS_SDK_PREFIX}/qt6/bin ${KORVEL_WINDOWS_SDK_PREFIX}/curl/bin
    ${KORVEL_WINDOWS_SDK_PREFIX}/openssl/bin ${korvel_gcc_runtime_dir} ${KORVEL_MINGW_SYSROOT}/lib)
set(KORVEL_WINDOWS_PLUGIN_DIR ${KORVEL_WINDOWS_SDK_PREFIX}/qt6/plugins)
# For the shell scripts: a bash array and a string.
list(JOIN KORVEL_WINDOWS_DLL_DIRS "' '" korvel_dll_dirs_words)
file(WRITE ${CMAKE_BINARY_DIR}/windows-runtime.env
     "KORVEL_WINDOWS_DLL_DIRS=('${korvel_dll_dirs_words}')\n"
     "KORVEL_WINDOWS_PLUGIN_DIR='${KORVEL_WINDOWS_PLUGIN_DIR}'\n")

# One Wine prefix per build folder, made on first use by the wrapper.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/lib/wine-run
    --prefix ${CMAKE_BINARY_DIR}/wine-prefix --runtime ${CMAKE_BINARY_DIR}/windows-runtime.env)
