# Installation, desktop entry and the Debian package.
#
# Every program, libRedIviRe.so and all data the programs read go into one folder,
# <prefix>/lib/lumo, laid out as in build/bin: the programs look for OEM.xml,
# language files, help pages, the banner and the service data in their own folder
# (/proc/self/exe resolves symlinks), and libRedIviRe.so looks for service/ beside
# itself. The user-facing programs get relative symlinks in <prefix>/bin, so an
# installed tree still works after it is moved.

include(GNUInstallDirs)

set(LUMO_INSTALL_PROGRAM_DIR "lib/lumo" CACHE STRING
    "Folder under the prefix for the programs, libRedIviRe.so and their data")
foreach(dir LUMO_INSTALL_PROGRAM_DIR CMAKE_INSTALL_BINDIR CMAKE_INSTALL_DATADIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} must be relative to the prefix, not ${${dir}}")
  endif()
endforeach()

# The wizard names itself lumo_Wizard to the desktop (Wayland app id), so the
# entry and its icon carry that name.
set(LUMO_DESKTOP_ID lumo_Wizard)
# The programs in <prefix>/bin, each with the one line its manual page says about
# it ("program|description"); a new tool is one line here.
set(LUMO_USER_PROGRAMS
  "lumo_Wizard|set up a lumo TV-guide account for the TV application"
  "lumo-settings|show, change, check and reset the TV application's settings file"
  "oemtool|decrypt, encrypt and show the OEM configuration OEM.xml"
  "lumo-serviced|the lumo TV-guide service over HTTP"
  "lumo-channels|show, convert, check, import scans into and tidy the TV application's channel databases; look-ups"
  "lumo-channelmap|match the TV application's channels to the lumo guide's stations")
set(lumo_installed_targets)

# lumo_man_page(PROGRAM DESCRIPTION): PROGRAM.1.gz made from the program's --help
# at build time, into <prefix>/share/man/man1.
find_program(LUMO_HELP2MAN help2man)
function(lumo_man_page program description)
  if(NOT LUMO_HELP2MAN)
    message(WARNING "help2man not found: no manual page for ${program} (scripts/install-deps.sh installs it)")
    return()
  endif()
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    # No display and no user folders are needed to print the help.
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            ${LUMO_HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
            --name=${description} --output=${page} $<TARGET_FILE:${program}>
    COMMAND gzip -9nf ${page}
    DEPENDS ${program}
    COMMENT "Manual page of ${program}"
    VERBATIM)
  add_custom_target(${program}_man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(lumo_installed_targets ${lumo_installed_targets} ${program}_man PARENT_SCOPE)
endfunction()

# Programs: beside the library, found through $ORIGIN wherever the tree lands.
file(RELATIVE_PATH lumo_bin_to_programs "/p/${CMAKE_INSTALL_BINDIR}" "/p/${LUMO_INSTALL_PROGRAM_DIR}")
set(lumo_link_dir ${PROJECT_BINARY_DIR}/install-links)
file(REMOVE_RECURSE ${lumo_link_dir})
file(MAKE_DIRECTORY ${lumo_link_dir})
foreach(entry IN LISTS LUMO_USER_PROGRAMS)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} program)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${entry}" ${bar} -1 description)
  if(NOT TARGET ${program})
    continue()
  endif()
  set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${program} RUNTIME DESTINATION ${LUMO_INSTALL_PROGRAM_DIR})
  file(CREATE_LINK ${lumo_bin_to_programs}/${program} ${lumo_link_dir}/${program} SYMBOLIC)
  install(FILES ${lumo_link_dir}/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND lumo_installed_targets ${program})
  lumo_man_page(${program} "${description}")
endforeach()

# The copyright file in the machine-readable format Debian policy asks for.
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lumo-setup)

# Shared libraries: the trace log, the service library and its network module,
# each finding the others beside it.
foreach(library rv_trace RedIviRe RedIviRe_net)
  if(TARGET ${library})
    set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${library} LIBRARY DESTINATION ${LUMO_INSTALL_PROGRAM_DIR})
    list(APPEND lumo_installed_targets ${library})
  endif()
endforeach()

# Data, from the source folders the build copies it from. OEM.xml is the
# encrypted file the build makes.
if(TARGET lumo_oem_data)
  install(FILES ${LUMO_DATA_OUTPUT_DIR}/OEM.xml DESTINATION ${LUMO_INSTALL_PROGRAM_DIR})
  list(APPEND lumo_installed_targets lumo_oem_data)
endif()
file(GLOB lumo_language_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/lng/*.lng)
file(GLOB lumo_help_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/help/*.html
     ${PROJECT_SOURCE_DIR}/data/help/*.chm)
file(GLOB lumo_wizard_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/wizard/*.bmp)
file(GLOB lumo_service_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/service/*.xml)
install(FILES ${lumo_language_files} DESTINATION ${LUMO_INSTALL_PROGRAM_DIR})
if(TARGET lumo_Wizard)
  install(FILES ${lumo_help_files} ${lumo_wizard_pictures} DESTINATION ${LUMO_INSTALL_PROGRAM_DIR})
endif()
if(TARGET RedIviRe OR TARGET lumo-serviced)
  install(FILES ${lumo_service_files} ${LUMO_DATA_OUTPUT_DIR}/service/stations.xml
          DESTINATION ${LUMO_INSTALL_PROGRAM_DIR}/service)
  list(APPEND lumo_installed_targets lumo_station_data)
endif()
# The broadcaster and sort-order files: the resources folder is the programs' own.
file(GLOB lumo_broadcaster_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/broadcasters/*.xml)
install(FILES ${lumo_broadcaster_files} DESTINATION ${LUMO_INSTALL_PROGRAM_DIR})

# Desktop entry and icon, for the wizard only. Sized PNGs only when the build
# machine can render the SVG; every current desktop reads the scalable one.
if(TARGET lumo_Wizard)
  install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/${LUMO_DESKTOP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/invalid.lumo.Setup.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  set(lumo_icon_svg ${PROJECT_SOURCE_DIR}/data/desktop/${LUMO_DESKTOP_ID}.svg)
  install(FILES ${lumo_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  find_program(LUMO_RSVG_CONVERT rsvg-convert)
  if(LUMO_RSVG_CONVERT)
    set(lumo_icon_outputs)
    foreach(size 16 24 32 48 64 128 256)
      set(png ${PROJECT_BINARY_DIR}/icons/${size}x${size}/${LUMO_DESKTOP_ID}.png)
      add_custom_command(
        OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${LUMO_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${lumo_icon_svg}
        DEPENDS ${lumo_icon_svg}
        COMMENT "Rendering the ${size}x${size} icon"
        VERBATIM)
      install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
      list(APPEND lumo_icon_outputs ${png})
    endforeach()
    add_custom_target(lumo_icons ALL DEPENDS ${lumo_icon_outputs})
    list(APPEND lumo_installed_targets lumo_icons)
  endif()
endif()

# The Debian package. Library dependencies come from dpkg-shlibdeps, which skips
# libRedIviRe.so because the package carries it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumo-setup)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "lumo")
set(CPACK_PACKAGE_CONTACT "lumo maintainers <maintainers@lumo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "setup wizard of the lumo online TV-guide service")
set(CPACK_PACKAGE_DESCRIPTION
    "The wizard creates a lumo account or logs in to an existing one, chooses the\n\
service's country and an optional proxy, and stores the account for the TV\n\
application, which it notifies. Includes the service client library, the\n\
reference service lumo-serviced and the tools oemtool, lumo-settings and\n\
lumo-channels.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(TARGET lumo_Wizard)
  # Menus and icon caches are refreshed by the triggers of these packages.
  # The window icon is an SVG drawn by the Qt SVG plugins.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, hicolor-icon-theme, libqt6svg6")
endif()
# The libraries live in the package's private folder, so CPack's maintainer
# scripts that run ldconfig for anything below /usr/lib are replaced.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/data/debian/postinst
    ${PROJECT_SOURCE_DIR}/data/debian/postrm)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/")
include(CPack)

add_custom_target(packaging
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${PROJECT_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "Building the Debian package in ${CPACK_PACKAGE_DIRECTORY}"
  VERBATIM)
if(lumo_installed_targets)
  add_dependencies(packaging ${lumo_installed_targets})
endif()
