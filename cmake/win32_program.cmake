# The Windows program's resources (icon, version information, manifest) and
# its two packages: the zip and the NSIS installer (target win32_packages).
# Included by app/ once the lumarind target exists.
enable_language(RC)

file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE LUMARIND_COPYRIGHT REGEX "^Copyright" LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) [0-9]+ " "" LUMARIND_PUBLISHER "${LUMARIND_COPYRIGHT}")
set(LUMARIND_ICON ${PROJECT_SOURCE_DIR}/data/icons/lumarind.ico)
set(LUMARIND_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/lumarind.manifest)
configure_file(${PROJECT_SOURCE_DIR}/packaging/win32/lumarind.manifest.in ${LUMARIND_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/win32/lumarind.rc.in ${CMAKE_CURRENT_BINARY_DIR}/lumarind.rc @ONLY)
set(LUMARIND_WIN32_RESOURCES ${CMAKE_CURRENT_BINARY_DIR}/lumarind.rc CACHE INTERNAL
    "The program's resource script; the backend tests carry it too")
# The resource compiler's own includes are not tracked.
set_source_files_properties(${LUMARIND_WIN32_RESOURCES} PROPERTIES OBJECT_DEPENDS
                            "${LUMARIND_ICON};${LUMARIND_MANIFEST};${PROJECT_SOURCE_DIR}/platform/win32_resources.h")
target_sources(lumarind PRIVATE ${LUMARIND_WIN32_RESOURCES})
# Terminal-server aware, as the installer is: on a Remote Desktop server the
# system then leaves the program's view of the Windows folder and of its INI
# files alone instead of mapping them per user.
target_link_options(lumarind PRIVATE -Wl,--tsaware)

# Packages, into packages/ of the build tree.
find_program(LUMARIND_MAKENSIS makensis)
find_file(LUMARIND_FONT_LICENSE copyright PATHS /usr/share/doc/fonts-dejavu-core NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(NOT LUMARIND_DEFAULT_FONT OR NOT LUMARIND_FONT_LICENSE OR NOT LUMARIND_MAKENSIS)
  message(WARNING "No Windows packages: they need DejaVuSans.ttf and its licence (fonts-dejavu-core) and "
                  "makensis (nsis)")
  return()
endif()
set(package_dir ${CMAKE_BINARY_DIR}/packages)
set(package_name lumarind-${PROJECT_VERSION}-win64)
add_custom_target(win32_packages
                  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:lumarind> -DFONT=${LUMARIND_DEFAULT_FONT}
                          -DFONT_LICENSE=${LUMARIND_FONT_LICENSE} -DSOURCE=${PROJECT_SOURCE_DIR}
                          -DOUTPUT=${package_dir} -DNAME=${package_name} -DVERSION=${PROJECT_VERSION}
                          "-DSCULPTURES=${examples_source}"
                          "-DPUBLISHER=${LUMARIND_PUBLISHER}" -DMAKENSIS=${LUMARIND_MAKENSIS}
                          -P ${PROJECT_SOURCE_DIR}/cmake/win32_packages.cmake
                  DEPENDS lumarind ${examples_source}
                  BYPRODUCTS ${package_dir}/${package_name}.zip ${package_dir}/${package_name}-setup.exe
                  COMMENT "Packing ${package_name}.zip and ${package_name}-setup.exe"
                  VERBATIM)
