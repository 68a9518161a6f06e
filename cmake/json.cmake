# nlohmann's JSON header (Debian's nlohmann-json3-dev), for the reading of a
# sculpture file. It is header-only, so every build takes the host's copy:
# the native one, the arm64 cross build and the static Win32 build. A cross
# build must not search all of the host's /usr/include, so the build tree
# holds a folder with a link to the header's own folder alone, and that
# folder is the only one given to the compiler. Elsewhere (MSYS2 on Windows:
# mingw-w64-x86_64-nlohmann-json) -DLUMARIND_JSON_INCLUDE_DIR names the folder
# that holds nlohmann/json.hpp.
find_path(LUMARIND_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include /usr/local/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(NOT LUMARIND_JSON_INCLUDE_DIR)
  message(FATAL_ERROR "Lumarind: nlohmann/json.hpp not found in /usr/include (package nlohmann-json3-dev; "
                      "scripts/install-deps.sh installs it; -DLUMARIND_JSON_INCLUDE_DIR=DIR names another place)")
endif()
# The reading relies on the SAX parser of 3.11 (its events and its error ids).
file(STRINGS "${LUMARIND_JSON_INCLUDE_DIR}/nlohmann/detail/abi_macros.hpp" json_version_lines
     REGEX "#define NLOHMANN_JSON_VERSION_(MAJOR|MINOR) ")
string(REGEX REPLACE ".*MAJOR ([0-9]+).*" "\\1" json_major "${json_version_lines}")
string(REGEX REPLACE ".*MINOR ([0-9]+).*" "\\1" json_minor "${json_version_lines}")
if(NOT json_major EQUAL 3 OR json_minor LESS 11)
  message(FATAL_ERROR "Lumarind: ${LUMARIND_JSON_INCLUDE_DIR}/nlohmann is version ${json_major}.${json_minor}; "
                      "the sculpture file's reading needs 3.11 or a later 3.x")
endif()
set(json_include ${CMAKE_BINARY_DIR}/include/json)
file(MAKE_DIRECTORY ${json_include})
file(CREATE_LINK ${LUMARIND_JSON_INCLUDE_DIR}/nlohmann ${json_include}/nlohmann SYMBOLIC COPY_ON_ERROR)
add_library(lumarind_json INTERFACE)
target_include_directories(lumarind_json SYSTEM INTERFACE ${json_include})
# No streams: the program reads its bytes itself.
target_compile_definitions(lumarind_json INTERFACE JSON_NO_IO=1 JSON_USE_IMPLICIT_CONVERSIONS=0)
