# Third-party libraries. The Windows lane has no libcurl, OpenSSL, brotli or Qt: only the platform
# layer and the parts of the core it needs are built there.
if(WIN32)
    # nlohmann compiles with mingw only when its own folder (never /usr/include) is on the path.
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/nlohmann-include)
    file(COPY /usr/include/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/nlohmann-include)
    add_library(nlohmann_json INTERFACE)
    target_include_directories(nlohmann_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/nlohmann-include)
    add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    # Its own CMake files define the GTest:: names.
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
    find_package(nlohmann_json 3.11 REQUIRED)
    find_package(GTest REQUIRED)
    find_package(CURL REQUIRED)
    find_package(OpenSSL REQUIRED)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
    pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
    # International domain names in their ASCII form (libcurl's own conversion is not exposed).
    pkg_check_modules(IDN2 REQUIRED IMPORTED_TARGET libidn2)
    # Debian ships cpp-httplib as a compiled library described by pkg-config only.
    pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
    add_library(httplib::httplib ALIAS PkgConfig::HTTPLIB)
endif()
