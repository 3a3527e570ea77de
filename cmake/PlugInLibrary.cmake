# A host plug-in library: a DLL named NAME.pdl whose only export is InitPlugInLib at ordinal 1.
function(add_plugin_library NAME)
  add_library(${NAME} SHARED ${ARGN} ${CMAKE_CURRENT_SOURCE_DIR}/${NAME}.def)
  set_target_properties(${NAME} PROPERTIES PREFIX "" SUFFIX ".pdl")
  target_link_options(${NAME} PRIVATE -Wl,--exclude-all-symbols -Wl,--enable-stdcall-fixup)
endfunction()
