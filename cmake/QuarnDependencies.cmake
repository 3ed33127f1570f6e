# Every dependency comes from Debian's packages (scripts/debian-packages.txt).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base)
# wxWidgets_DEFINITIONS and include dirs as an interface target.
add_library(quarn_wx INTERFACE)
target_include_directories(quarn_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(quarn_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(quarn_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(quarn_wx INTERFACE ${wxWidgets_LIBRARIES})

find_package(Boost 1.74 REQUIRED COMPONENTS thread system regex)

pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1)
find_program(TOLUAPP tolua++5.1 REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)

find_package(GTest REQUIRED)
