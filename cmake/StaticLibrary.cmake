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
set(PLUMB_WHOLE_OBJECT ${PROJECT_BINARY_DIR}/plumb_whole.o)
if(CMAKE_INTERPROCEDURAL_OPTIMIZATION OR "${CMAKE_CXX_FLAGS}" MATCHES "-flto")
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
target_link_libraries(plumb_static PUBLIC plumb_platform_static m)
set_target_properties(plumb_static PROPERTIES OUTPUT_NAME plumb EXPORT_NAME plumb_static LINKER_LANGUAGE CXX)
set_target_properties(plumb_platform_static PROPERTIES OUTPUT_NAME plumb_platform EXPORT_NAME platform_static)
list(APPEND PLUMB_INSTALL_TARGETS plumb_static plumb_platform_static)
