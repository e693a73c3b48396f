# Installation and packages: what `cmake --install` puts in place and what `cpack -G DEB` packs.
#   bin/yv                                  the command-line host
#   lib/yv210std.so, lib/libyvhost.so       the library (loaded by its file name) and the host
#   lib/libyvhost_{icu,zip}.so              the host's modules, loaded beside libyvhost.so on use
#   include/yv210std/{abi,yvhost}/          host ABI headers and the substitute host's API
#   lib/pkgconfig/yv210std.pc               pkg-config (relocatable through ${pcfiledir})
#   lib/cmake/yv210std/                     find_package(yv210std): imported targets
#   share/man/man1/yv.1.gz, share/bash-completion/completions/yv
#   share/doc/yv210std/{copyright,changelog.gz}
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# yv finds libyvhost.so in the lib folder next to its own once installed, and beside itself in
# the build tree; libyvhost.so finds yv210std.so beside itself (Host::DefaultLibraryPath).  One
# run path serves both places, so that nothing is rewritten at installation: CMake pads a build
# run path that it will rewrite with empty entries, which the loader reads as the current folder
# (a library planted there would be loaded).
file(RELATIVE_PATH yv_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set_target_properties(yv PROPERTIES BUILD_WITH_INSTALL_RPATH ON
                                    INSTALL_RPATH "$ORIGIN/${yv_bin_to_lib};$ORIGIN")

# The substitute host is a shared library that programs link: versioned, with the usual links
# (libyvhost.so -> libyvhost.so.MAJOR -> libyvhost.so.VERSION).  yv210std.so is loaded by its
# file name and keeps it.
set_target_properties(yvhost PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
install(TARGETS yv210std yvhost yvhost_icu yvhost_zip LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
install(TARGETS yv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/src/abi/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/yv210std/abi
        COMPONENT runtime FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/host/include/yvhost/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/yv210std/yvhost COMPONENT runtime
        FILES_MATCHING PATTERN "*.h")

# pkg-config: the prefix is found from the .pc file's own place, so that the same file serves
# `cmake --install --prefix P` and the Debian package.
file(RELATIVE_PATH yv_pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" yv_pc_to_prefix "${yv_pc_to_prefix}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/yv210std.pc.in ${CMAKE_BINARY_DIR}/packaging/yv210std.pc
               @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/yv210std.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT runtime)

set(yv_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/yv210std)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/yv210stdConfig.cmake.in
  ${CMAKE_BINARY_DIR}/packaging/yv210stdConfig.cmake
  INSTALL_DESTINATION ${yv_cmake_dir}
  PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/yv210stdConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/packaging/yv210stdConfig.cmake
              ${CMAKE_BINARY_DIR}/packaging/yv210stdConfigVersion.cmake
        DESTINATION ${yv_cmake_dir} COMPONENT runtime)

# The man page, made from `yv --help` by help2man (run through the emulator in a cross build).
find_program(YV_HELP2MAN help2man REQUIRED)
find_program(YV_GZIP gzip REQUIRED)
set(yv_man ${CMAKE_BINARY_DIR}/packaging/yv.1)
add_custom_command(
  OUTPUT ${yv_man}.gz
  COMMAND ${CMAKE_COMMAND} -E env YV_LIBRARY=$<TARGET_FILE:yv210std> LC_ALL=C.UTF-8
          ${YV_HELP2MAN} --no-info --locale=C.UTF-8 --version-string=${PROJECT_VERSION}
          "--name=call the functions of the yv210std library"
          "--include=${CMAKE_SOURCE_DIR}/packaging/yv.h2m"
          --output=${yv_man} ${CMAKE_BINARY_DIR}/packaging/help/yv
  COMMAND ${YV_GZIP} -9nf ${yv_man}
  DEPENDS yv ${CMAKE_SOURCE_DIR}/packaging/yv.h2m ${CMAKE_BINARY_DIR}/packaging/help/yv
  COMMENT "Generating the yv man page")
# help2man runs a program by its path: a small launcher that goes through the emulator when
# there is one, and writes the usage lines in the form help2man takes for the synopsis
# ("Usage: yv ..." then "   or: yv ...").
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " yv_emulator)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/packaging/help/yv
     CONTENT "#!/bin/sh\n${yv_emulator} \"$<TARGET_FILE:yv>\" \"$@\" | sed -e 's/^usage: /Usage: /' -e 's/^       yv /   or: yv /'\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                      WORLD_EXECUTE)
add_custom_target(yv_manpage ALL DEPENDS ${yv_man}.gz)
install(FILES ${yv_man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/yv.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME yv
        COMPONENT runtime)

# The package's copyright and change log, where Debian tools look for them.
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog
               @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${YV_GZIP} -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  COMMENT "Compressing the change log")
add_custom_target(yv_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)

# ---------------------------------------------------------------- Debian package
set(CPACK_PACKAGE_NAME yv210std)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "yv210std maintainers")
set(CPACK_PACKAGE_CONTACT "yv210std maintainers <maintainers@users.noreply.c-seed-e2cc4381.example>")
# Debian wants a synopsis under 80 characters and description lines under 80.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "built-in function library of the Tovrin runtime, substitute host, yv command")
set(CPACK_PACKAGE_DESCRIPTION
    "yv210std.so is the library of built-in functions a Tovrin host virtual\n\
machine loads (dates, numbers, files, compression, encryption, processes...).\n\
The package also holds libyvhost.so, a substitute host with a C++ API, the yv\n\
command that calls any function from the shell, the host ABI headers, a\n\
pkg-config file and a CMake package configuration.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Run-time dependencies (libc, libstdc++, ICU, libzip, zlib) from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The linker cache is refreshed through dpkg's ldconfig trigger (CPack's maintainer scripts
# still call ldconfig too: replacing them would only leave empty scripts).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
endif()
set(CPACK_GENERATOR DEB)
include(CPack)

# ---------------------------------------------------------------- test of the installed files
# Installs into a scratch prefix and builds the example host against it: native builds only
# (a sanitizer or cross build would need the same flags and emulator in the example's build).
if(NOT CMAKE_CROSSCOMPILING AND NOT YV_SANITIZE AND NOT YV_FUZZ)
  add_test(NAME packaging.install
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/packaging/install_test.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_SOURCE_DIR} ${CMAKE_CXX_COMPILER})
  set_tests_properties(packaging.install PROPERTIES TIMEOUT 300)
endif()
