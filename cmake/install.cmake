# Installing Tarvex as a desktop program: `cmake --install BUILD --prefix P`, and
# its Debian package (`cpack -G DEB` in the build folder, or scripts/package).
#
#   P/bin/tarvex, tarvex-dde, tarvex-sim, tarvex-example-config
#   P/lib/tarvex/          the program folder: CapDLLs/ (plug-ins, office module),
#                          Sounds/ (word recordings), the user guide
#   P/share/applications/tarvex.desktop, P/share/icons/hicolor/scalable/apps/tarvex.svg
#   P/share/man/man1/*.1.gz, P/share/doc/tarvex/
#
# The program finds P/lib/tarvex/ from its own file in P/bin/ (ProgramFolderOf),
# so P can be moved. The plug-ins and modules are registered by other topic
# files, so their rules are made once every file has been read.
set(TARVEX_INSTALL_PROGRAM_DIR lib/tarvex)
set(TARVEX_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

# Manual pages and the changelog, compressed as Debian wants them; the version
# is the program's own.
set(TARVEX_MAN_PAGES tarvex tarvex-dde tarvex-sim tarvex-example-config)
set(man_out ${CMAKE_BINARY_DIR}/man)
set(compressed_pages)
foreach(page IN LISTS TARVEX_MAN_PAGES)
  configure_file(${TARVEX_PACKAGING_DIR}/man/${page}.1 ${man_out}/${page}.1 @ONLY)
  list(APPEND compressed_pages ${man_out}/${page}.1.gz)
endforeach()
configure_file(${TARVEX_PACKAGING_DIR}/changelog.in ${man_out}/changelog @ONLY)
set(compressed_docs ${compressed_pages} ${man_out}/changelog.gz)
foreach(compressed IN LISTS compressed_docs)
  string(REGEX REPLACE "\\.gz$" "" plain ${compressed})
  add_custom_command(OUTPUT ${compressed}
                     COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${plain} ${compressed}
                     DEPENDS ${plain} VERBATIM)
endforeach()
add_custom_target(tarvex_docs ALL DEPENDS ${compressed_docs})

install(FILES ${compressed_pages} DESTINATION share/man/man1)
install(FILES ${man_out}/changelog.gz ${TARVEX_PACKAGING_DIR}/copyright
        DESTINATION share/doc/tarvex)
install(FILES ${TARVEX_PACKAGING_DIR}/tarvex.desktop DESTINATION share/applications)
install(FILES ${TARVEX_PACKAGING_DIR}/tarvex.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/TARVEX20.mht DESTINATION ${TARVEX_INSTALL_PROGRAM_DIR})

function(tarvex_install_setup)
  if(TARGET Tarvex)
    # The build tree keeps "Tarvex" (scripts/run, the tests); installed commands
    # are lower case.
    install(TARGETS Tarvex RUNTIME DESTINATION bin)
    install(CODE "file(RENAME \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/Tarvex\"
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/tarvex\")")
  endif()
  foreach(tool tarvex-dde tarvex-sim tarvex-example-config)
    if(TARGET ${tool})
      install(TARGETS ${tool} RUNTIME DESTINATION bin)
    endif()
  endforeach()
  get_property(plugins GLOBAL PROPERTY TARVEX_PLUGINS)
  get_property(modules GLOBAL PROPERTY TARVEX_PROGRAM_MODULES)
  if(plugins OR modules)
    install(TARGETS ${plugins} ${modules} LIBRARY DESTINATION ${TARVEX_INSTALL_PROGRAM_DIR}/CapDLLs)
  endif()
  if(TARGET tarvex_office)
    # Installed, the office module takes no search path into the office's
    # folder: the program loads the office's libraries from there before it
    # (office_module.cpp).
    set_target_properties(tarvex_office PROPERTIES INSTALL_REMOVE_ENVIRONMENT_RPATH ON)
  endif()
  if(TARGET speech_sounds)
    install(DIRECTORY ${CMAKE_BINARY_DIR}/Sounds/ DESTINATION ${TARVEX_INSTALL_PROGRAM_DIR}/Sounds
            FILES_MATCHING PATTERN "*.WAV")
  endif()

  # Building the program builds every plug-in and module it loads; with the
  # Ninja generator that is checked on the build graph itself.
  if(TARGET Tarvex AND CMAKE_GENERATOR STREQUAL "Ninja")
    set(files)
    foreach(target IN LISTS plugins modules)
      string(APPEND files "$<TARGET_FILE:${target}>|")
    endforeach()
    add_test(NAME BuildGraph.TheProgramTargetBuildsEveryPlugin
             COMMAND ${CMAKE_COMMAND} -DNINJA=${CMAKE_MAKE_PROGRAM} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                     -DTARGET=Tarvex "-DFILES=${files}"
                     -P ${CMAKE_SOURCE_DIR}/tests/build_graph/target_builds_files.cmake)
    set_tests_properties(BuildGraph.TheProgramTargetBuildsEveryPlugin PROPERTIES LABELS "unit")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tarvex_install_setup)

# --- the Debian package ---------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tarvex developers <tarvex@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "weighing-scale indicator reader for the desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarvex collects live readings from industrial weighing-scale indicators on a
serial line, over TCP, or as files dropped into a folder, cuts each indicator's
byte stream into weight frames and print tickets, and hands the values on: to
a DDE-like live data server, to text-file, spreadsheet and database outputs, to
printed tickets, speech, a hot key and a small TCP server. It runs as a tray
program on an X11 desktop.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends come from the libraries the binaries link, the office module's aside
# (packaging/shlibdeps); what only some outputs need is recommended or suggested.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libreoffice-calc, cups, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libsqliteodbc, odbc-postgresql")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)
file(WRITE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake
     "set(SHLIBDEPS_EXECUTABLE \"${TARVEX_PACKAGING_DIR}/shlibdeps\" CACHE FILEPATH \"\" FORCE)\n")
include(CPack)

# The installed program's tests (tests/installed), run by scripts/test's package
# stage on an unpacked package and on a moved install prefix.
if(TARGET tarvex_platform_qt)
  tarvex_test_dir(installed installed tarvex_program tarvex_platform_qt)
  target_sources(tests_installed PRIVATE ${CMAKE_SOURCE_DIR}/tests/dialogs/dialog_driver.cpp)
endif()

# scripts/package's help says how to call it and nothing of its code.
add_test(NAME scripts_package_help COMMAND ${CMAKE_SOURCE_DIR}/scripts/package --help)
set_tests_properties(scripts_package_help PROPERTIES
  LABELS unit
  PASS_REGULAR_EXPRESSION "scripts/package \\[--build DIR\\]"
  FAIL_REGULAR_EXPRESSION "set -euo|root=|(^|\n)#")
