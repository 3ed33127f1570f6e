# Every dependency comes from Debian's packages (scripts/debian-packages.txt).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base)
# wxWidgets_DEFINITIONS and include dirs as interface targets: quarn_wxbase
# links the toolkit's base library alone (the library: a console tool loads
# no GUI), quarn_wx its GUI library too. Both compile alike, so that the
# library's types are the same on either side.
add_library(quarn_wxbase INTERFACE)
target_include_directories(quarn_wxbase SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(quarn_wxbase INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(quarn_wxbase INTERFACE ${wxWidgets_CXX_FLAGS})
set(_quarn_wxbase_libraries ${wxWidgets_LIBRARIES})
list(FILTER _quarn_wxbase_libraries EXCLUDE REGEX "_core-")
target_link_libraries(quarn_wxbase INTERFACE ${_quarn_wxbase_libraries})
add_library(quarn_wx INTERFACE)
target_link_libraries(quarn_wx INTERFACE quarn_wxbase ${wxWidgets_LIBRARIES})

find_package(Boost 1.74 REQUIRED COMPONENTS thread system regex)

pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1)
find_program(TOLUAPP tolua++5.1 REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)

find_package(GTest REQUIRED)

# tolua++ packages of the scripting API: the generator runs at build time
# (Debian ships its library as a static archive built position-independent).
find_library(TOLUAPP_LIBRARY NAMES tolua++5.1 REQUIRED)
# quarn_tolua_package(target package.pkg name hooks.lua [unit.pkg ...]):
# generates the package's binding unit into the build tree and compiles it
# into target. The generator runs in the package's folder, so that its
# $pfile units are named relative to it; the units are listed so that a
# change to one regenerates the package.
function(quarn_tolua_package target pkg name hooks)
  get_filename_component(_base ${pkg} NAME_WE)
  get_filename_component(_dir ${pkg} DIRECTORY)
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/tolua/${_base}Bind.cpp)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/tolua
    COMMAND ${TOLUAPP} -L ${hooks} -n ${name} -o ${_out} ${pkg}
    WORKING_DIRECTORY ${_dir}
    DEPENDS ${pkg} ${hooks} ${ARGN}
    COMMENT "tolua++ ${_base}.pkg"
    VERBATIM)
  target_sources(${target} PRIVATE ${_out})
  # The generated code is not ours to keep free of warnings.
  set_source_files_properties(${_out} PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON
    COMPILE_OPTIONS "-w")
  target_link_libraries(${target} PRIVATE ${TOLUAPP_LIBRARY})
endfunction()
