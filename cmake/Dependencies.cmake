# What scripts/setup installs, as imported targets.

find_package(Threads REQUIRED)
find_package(asmjit REQUIRED)

if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)

  set(wxWidgets_CONFIG_EXECUTABLE "${KAZO_DEPENDENCIES}/bin/wx-config")
  find_package(wxWidgets REQUIRED COMPONENTS core base)
  add_library(wxWidgets INTERFACE IMPORTED)
  target_include_directories(wxWidgets INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(wxWidgets INTERFACE ${wxWidgets_DEFINITIONS})
  target_link_libraries(wxWidgets INTERFACE ${wxWidgets_LIBRARIES})

  # There is no Windows binary of GoogleTest, but Debian ships its source.
  set(BUILD_GMOCK OFF CACHE BOOL "")
  set(INSTALL_GTEST OFF CACHE BOOL "")
  enable_language(C)
  add_subdirectory(/usr/src/googletest googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)

  # A second implementation of the ARM processor, for tests and benchmarks only.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(unicorn REQUIRED IMPORTED_TARGET unicorn)
endif()

find_package(ZLIB REQUIRED)
