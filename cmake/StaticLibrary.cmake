# The static libraries: libplumb.a and libplumb_platform.a, the same objects as
# the shared ones, for clients linked with -static or against the archives.
#
# libplumb.a holds the whole library as one relocatable object, so that a
# client that names any table gets every table, every descriptor and the
# binder with it. The object's hidden symbols stay hidden, not local: the
# inline functions it shares with its clients sit in COMDAT groups, which the
# final link may take from the client's copy. The binder's constructor gets
# the earliest initialisation priority a program may use: in a static link the library's constructor runs among the
# client's own, and the client's constructors must find the tables filled.
# An LTO build holds compiler IR in its objects, which neither step can
# touch; there the archive holds the objects as they are.
#
# PE, Mach-O and WebAssembly objects do not link into one relocatable object
# here (binutils' ld -r keeps the unwind tables of the inline functions it
# drops, whose relocations then fail to fit; Apple's linker has no such step
# for a static archive): there libplumb.a holds the objects as they are and
# its clients load the whole archive (--whole-archive, -force_load), which
# the CMake target plumb_static and pkg-config --static ask for; the binder's constructor has the earliest
# priority in its source (src/frame/tables.cpp).
set(PLUMB_WHOLE_OBJECT ${PROJECT_BINARY_DIR}/plumb_whole.o)
set(PLUMB_STATIC_WHOLE_ARCHIVE OFF)
if(WIN32 OR APPLE OR EMSCRIPTEN)
  set(PLUMB_STATIC_WHOLE_ARCHIVE ON)
  # (wasm-ld, like GNU ld, loads an archive whole between these.)
  if(EMSCRIPTEN AND NOT CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED)
    foreach(lang C CXX)
      set(CMAKE_${lang}_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
      set(CMAKE_${lang}_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
    endforeach()
  endif()
  add_library(plumb_static_objects STATIC ${plumb_objects_OBJECTS})
  set_target_properties(plumb_static_objects PROPERTIES OUTPUT_NAME plumb EXPORT_NAME static_objects)
  add_library(plumb_static INTERFACE)
  # (CMake's export does not rename a target inside $<LINK_LIBRARY>: the
  # installed package names the archive by its imported name.)
  target_link_libraries(plumb_static INTERFACE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,$<BUILD_INTERFACE:plumb_static_objects>$<INSTALL_INTERFACE:plumb::static_objects>>")
  list(APPEND PLUMB_INSTALL_TARGETS plumb_static_objects)
elseif(CMAKE_INTERPROCEDURAL_OPTIMIZATION OR "${CMAKE_CXX_FLAGS}" MATCHES "-flto")
  message(STATUS "plumb: LTO build; libplumb.a holds the objects unlinked, the binder at default priority")
  add_library(plumb_static STATIC ${plumb_objects_OBJECTS})
else()
  add_custom_command(OUTPUT ${PLUMB_WHOLE_OBJECT}
    COMMAND ${CMAKE_LINKER} -r -o ${PLUMB_WHOLE_OBJECT} ${plumb_objects_OBJECTS}
    COMMAND ${CMAKE_OBJCOPY} --rename-section .init_array=.init_array.00101
            ${PLUMB_WHOLE_OBJECT}
    DEPENDS ${plumb_objects_OBJECTS}
    COMMENT "Linking the library into one object for libplumb.a"
    COMMAND_EXPAND_LISTS VERBATIM)
  add_library(plumb_static STATIC ${PLUMB_WHOLE_OBJECT})
endif()
add_library(plumb_platform_static STATIC $<TARGET_OBJECTS:plumb_platform_objects>)

plumb_client_interface(plumb_static)
plumb_client_interface(plumb_platform_static)
if(PLUMB_STATIC_WHOLE_ARCHIVE)
  target_link_libraries(plumb_static INTERFACE plumb_platform_static m)
  set_target_properties(plumb_static PROPERTIES EXPORT_NAME plumb_static)
else()
  target_link_libraries(plumb_static PUBLIC plumb_platform_static m)
  set_target_properties(plumb_static PROPERTIES OUTPUT_NAME plumb EXPORT_NAME plumb_static LINKER_LANGUAGE CXX)
endif()
set_target_properties(plumb_platform_static PROPERTIES OUTPUT_NAME plumb_platform EXPORT_NAME platform_static)
# A Windows client of the static libraries declares the boundary without
# __declspec(dllimport) (plumb/abi.h).
target_compile_definitions(plumb_platform_static INTERFACE $<$<PLATFORM_ID:Windows>:PLUMB_STATIC>)
list(APPEND PLUMB_INSTALL_TARGETS plumb_static plumb_platform_static)
