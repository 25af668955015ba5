# Cross build for 64-bit Windows with Debian's MinGW-w64 (the -posix thread model, which the C++
# runtime of the SDK's Qt was built with). The SDK folder (the one holding korvel-win/) comes from
# KORVEL_WINDOWS_SDK_ROOT, as a CMake variable or in the environment.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

if(NOT KORVEL_WINDOWS_SDK_ROOT AND DEFINED ENV{KORVEL_WINDOWS_SDK_ROOT})
  set(KORVEL_WINDOWS_SDK_ROOT "$ENV{KORVEL_WINDOWS_SDK_ROOT}")
endif()
if(NOT KORVEL_WINDOWS_SDK_ROOT OR NOT EXISTS "${KORVEL_WINDOWS_SDK_ROOT}/korvel-win/qt6")
  message(FATAL_ERROR "KORVEL_WINDOWS_SDK_ROOT must name the unpacked Windows SDK "
                      "(the folder that holds korvel-win/), not '${KORVEL_WINDOWS_SDK_ROOT}'")
endif()
# try_compile projects read the toolchain file again without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVEL_WINDOWS_SDK_ROOT)
set(ENV{KORVEL_WINDOWS_SDK_ROOT} "${KORVEL_WINDOWS_SDK_ROOT}")

set(KORVEL_WINDOWS_SDK_PREFIX "${KORVEL_WINDOWS_SDK_ROOT}/korvel-win")
set(KORVEL_MINGW_SYSROOT /usr/x86_64-w64-mingw32)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH ${KORVEL_MINGW_SYSROOT} ${KORVEL_WINDOWS_SDK_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_PREFIX_PATH
    ${KORVEL_WINDOWS_SDK_PREFIX}/qt6 ${KORVEL_WINDOWS_SDK_PREFIX}/curl
    ${KORVEL_WINDOWS_SDK_PREFIX}/openssl)
set(OPENSSL_ROOT_DIR ${KORVEL_WINDOWS_SDK_PREFIX}/openssl)

# Qt's own tools (moc, rcc, uic) run on this machine: Debian's Qt of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
