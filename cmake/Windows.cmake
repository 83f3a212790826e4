# The Windows build (the windows-release preset, cross-built with MinGW-w64): the third-party
# prefix of scripts/windows-deps.sh, the hardening Windows knows, and what the Windows linker
# needs told that the ELF one does by default.

# libpq as the Linux build's pkg-config target names it, from the third-party prefix: its .pc
# file holds the prefix it was built in, so it is not read.
find_path(NMIRBTO_LIBPQ_INCLUDE libpq-fe.h REQUIRED)
find_library(NMIRBTO_LIBPQ_LIBRARY NAMES pq libpq REQUIRED)
add_library(PkgConfig::LIBPQ INTERFACE IMPORTED)
target_include_directories(PkgConfig::LIBPQ INTERFACE ${NMIRBTO_LIBPQ_INCLUDE})
target_link_libraries(PkgConfig::LIBPQ INTERFACE ${NMIRBTO_LIBPQ_LIBRARY})

# Address space layout randomization (64-bit), no execution of data pages.
add_link_options(LINKER:--dynamicbase,--nxcompat,--high-entropy-va)
# Wide-character Windows calls by default, as the platform layer writes them.
add_compile_definitions(UNICODE _UNICODE NOMINMAX)

# The tests run under Wine, with the build's own DLLs (libveltra, the module) on their path.
set(NMIRBTO_WINE ${PROJECT_SOURCE_DIR}/scripts/windows-wine.sh)
set(CMAKE_CROSSCOMPILING_EMULATOR ${NMIRBTO_WINE} --path ${PROJECT_BINARY_DIR}/bin)

# Called after the targets exist.
function(nmirbto_windows_targets)
  # libveltra exports all of itself, as the ELF build's default visibility does. GNU ld does that
  # unasked only while no object marks a symbol for export, and CMake's WINDOWS_EXPORT_ALL_SYMBOLS
  # is for Microsoft's tools alone: the linker is told.
  target_link_options(veltra PRIVATE LINKER:--export-all-symbols)
  # The twelve entries are the module's only exports (marked in platform/win/WinDefs.h); no
  # "lib" prefix on the DLL or its import library.
  set_target_properties(CNmIRbto PROPERTIES IMPORT_PREFIX "")
endfunction()
