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

# Qt Core alone, for the layers that may use nothing more of Qt. Qt6::Core puts Qt's base include
# folder on the path, through which <QtWidgets/QWidget> or <QtGui/QPainter> would still compile;
# this target shows the base folder through a view holding QtCore alone, and links the library
# without the rest of its usage requirements.
function(nmirbto_qt_core_only target)
  add_library(${target} INTERFACE)
  get_target_property(_dirs Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
  set(_coreDir)
  foreach(d IN LISTS _dirs)
    if(d MATCHES "/QtCore$")
      set(_coreDir ${d})
    endif()
  endforeach()
  if(NOT _coreDir)
    message(FATAL_ERROR "Qt6::Core names no QtCore include folder: ${_dirs}")
  endif()
  get_target_property(_platformDirs Qt6::Platform INTERFACE_INCLUDE_DIRECTORIES)
  set(_mkspecs)
  foreach(d IN LISTS _platformDirs)
    if(d MATCHES "/mkspecs/")
      list(APPEND _mkspecs ${d})
    endif()
  endforeach()
  nmirbto_expose(${target} INTERFACE qt-core QtCore ${_coreDir})
  target_include_directories(${target} SYSTEM INTERFACE ${PROJECT_BINARY_DIR}/include/qt-core
                                                        ${_coreDir} ${_mkspecs})
  get_target_property(_defs Qt6::Core INTERFACE_COMPILE_DEFINITIONS)
  target_compile_definitions(${target} INTERFACE ${_defs})
  target_compile_features(${target} INTERFACE cxx_std_17)
  target_link_libraries(${target} INTERFACE $<LINK_ONLY:Qt6::Core>)
  set_target_properties(${target} PROPERTIES INTERFACE_QT_MAJOR_VERSION 6)
endfunction()
