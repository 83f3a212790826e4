# Each layer and module subsystem shows its headers through a folder of its own in the build tree
# (build/include/<name>/) that holds one link, named as the includes spell it, to the source
# folder. A target's include path then holds the folders of exactly the targets it links, so an
# include of any other layer does not compile, whatever "#include "layer/File.h"" it writes.

# Gives target the include folder build/include/<view>/ holding a link <link> to <source>: a
# source folder (link "rtl") or a single header (link "veltra/SessionGlobals.h").
function(nmirbto_expose target scope view link source)
  set(dir ${PROJECT_BINARY_DIR}/include/${view})
  get_filename_component(parent ${dir}/${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(IS_SYMLINK ${dir}/${link})
    file(READ_SYMLINK ${dir}/${link} _old)
    if(NOT _old STREQUAL source)
      file(REMOVE ${dir}/${link})
    endif()
  endif()
  if(NOT IS_SYMLINK ${dir}/${link})
    file(CREATE_LINK ${source} ${dir}/${link} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${dir})
endfunction()

# An object library of every *.cpp and *.h in <folder>, named <target>, whose own headers are
# included as "<name>/File.h".
function(nmirbto_layer target name folder)
  file(GLOB _src CONFIGURE_DEPENDS ${folder}/*.cpp)
  file(GLOB _hdr CONFIGURE_DEPENDS ${folder}/*.h)
  add_library(${target} OBJECT ${_src} ${_hdr})
  nmirbto_expose(${target} PUBLIC ${name} ${name} ${folder})
endfunction()
