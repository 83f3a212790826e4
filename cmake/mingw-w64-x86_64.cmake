# Cross toolchain for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, which
# std::thread and Qt need). Used by the third-party builds and by the windows-release preset.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NMIRBTO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NMIRBTO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NMIRBTO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${NMIRBTO_MINGW_PREFIX}-windres)
set(CMAKE_AR ${NMIRBTO_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${NMIRBTO_MINGW_PREFIX}-ranlib CACHE FILEPATH "")

# The third-party prefix (Qt, libpq, OpenSSL, SQLite, GoogleTest) that scripts/windows-deps.sh
# builds: given, or the one its versions and options name. The third-party builds themselves
# pass none.
if(NOT DEFINED NMIRBTO_WINDOWS_DEPS)
  if(DEFINED ENV{NMIRBTO_WINDOWS_DEPS})
    set(NMIRBTO_WINDOWS_DEPS "$ENV{NMIRBTO_WINDOWS_DEPS}")
  elseif(EXISTS "${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json" AND NOT NMIRBTO_THIRD_PARTY_BUILD)
    execute_process(COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows-deps.sh" --prefix
                    OUTPUT_VARIABLE NMIRBTO_WINDOWS_DEPS OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${NMIRBTO_MINGW_PREFIX})
if(NMIRBTO_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${NMIRBTO_WINDOWS_DEPS}")
  list(APPEND CMAKE_PREFIX_PATH "${NMIRBTO_WINDOWS_DEPS}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
