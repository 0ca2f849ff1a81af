# Install rules and the .deb (scripts/package). The installed layout is
# the one the program recognises as installed: /usr/bin beside
# /usr/share/kestrova, the window-2 module in /usr/lib/kestrova/modules (the
# program's ../lib/kestrova/modules).

include(GNUInstallDirs)

# `cpack` builds only what the package holds (scripts/package builds those
# targets first), not the tests and benchmarks.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS kestrova kestrova-dataservice RUNTIME DESTINATION bin)
if(TARGET kestrova-watch)
  install(TARGETS kestrova-watch RUNTIME DESTINATION bin)
endif()
# One folder below /usr/lib/kestrova: cpack makes a package that has a
# shared object directly in a folder of /usr/lib run ldconfig at every
# install and removal, which a module no program links against never needs.
install(TARGETS kestrova_aiwindow LIBRARY DESTINATION lib/kestrova/modules)
install(FILES ${PROJECT_SOURCE_DIR}/src/aiwindow/welcome.html DESTINATION share/kestrova)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/kestrova)
install(FILES ${PROJECT_SOURCE_DIR}/docs/endpoints.ini.example DESTINATION share/doc/kestrova/examples)
# A user unit: `systemctl --user enable --now kestrova-watch` needs no copy.
install(FILES ${PROJECT_SOURCE_DIR}/docs/kestrova-watch.service DESTINATION lib/systemd/user)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kestrova.desktop DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/kestrova.svg DESTINATION share/icons/hicolor/scalable/apps)

# The PNG sizes are drawn at build time from the same shapes as the SVG.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(KESTROVA_ICON_FOLDER ${CMAKE_BINARY_DIR}/packaging/hicolor)
  add_custom_command(
    OUTPUT ${KESTROVA_ICON_FOLDER}/48x48/apps/kestrova.png
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/icons/make-icons ${KESTROVA_ICON_FOLDER}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/icons/make-icons
    COMMENT "Drawing the hicolor icons")
  add_custom_target(kestrova_icons DEPENDS ${KESTROVA_ICON_FOLDER}/48x48/apps/kestrova.png)
  install(DIRECTORY ${KESTROVA_ICON_FOLDER}/ DESTINATION share/icons/hicolor OPTIONAL)
endif()

# The manual pages are the programs' own --help texts, formatted by help2man
# (scripts/package installs it), so a page never tells other than the
# program does. Each program runs once at build time to print its help.
find_program(KESTROVA_HELP2MAN help2man)
if(KESTROVA_HELP2MAN)
  set(KESTROVA_MAN_FOLDER ${CMAKE_BINARY_DIR}/packaging/man)
  set(KESTROVA_MAN_PAGES)
  # Dated by the changelog's last entry, not the day of the build, so the
  # package stays reproducible.
  find_program(KESTROVA_PARSECHANGELOG dpkg-parsechangelog)
  set(KESTROVA_MAN_DATE)
  if(KESTROVA_PARSECHANGELOG)
    execute_process(COMMAND ${KESTROVA_PARSECHANGELOG} -l ${CMAKE_CURRENT_LIST_DIR}/changelog -STimestamp
                    OUTPUT_VARIABLE KESTROVA_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(KESTROVA_RELEASE_EPOCH)
      set(KESTROVA_MAN_DATE SOURCE_DATE_EPOCH=${KESTROVA_RELEASE_EPOCH})
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
  endif()
  set(kestrova_summary "desktop assistant for investors following ST stocks")
  set(kestrova-watch_summary "run Kestrova's monitors without a screen")
  set(kestrova-dataservice_summary "serve Kestrova desktops the ST list from public data")
  foreach(program IN ITEMS kestrova kestrova-watch kestrova-dataservice)
    if(TARGET ${program})
      set(page ${KESTROVA_MAN_FOLDER}/${program}.1)
      add_custom_command(
        OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTROVA_MAN_FOLDER}
        COMMAND ${CMAKE_COMMAND} -E env ${KESTROVA_MAN_DATE} ${KESTROVA_HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION}
                "--name=${${program}_summary}" "--source=Kestrova ${PROJECT_VERSION}"
                --include=${CMAKE_CURRENT_LIST_DIR}/man-see-also.h2m --output=${page} $<TARGET_FILE:${program}>
        COMMAND gzip -9nf ${page}
        DEPENDS ${program} ${CMAKE_CURRENT_LIST_DIR}/man-see-also.h2m
        COMMENT "Writing the manual page of ${program}"
        VERBATIM)
      list(APPEND KESTROVA_MAN_PAGES ${page}.gz)
    endif()
  endforeach()
  add_custom_target(kestrova_manpages DEPENDS ${KESTROVA_MAN_PAGES})
  install(FILES ${KESTROVA_MAN_PAGES} DESTINATION share/man/man1 OPTIONAL)
endif()

# Debian wants the copyright and a compressed changelog in the package's
# doc folder; gzip -n keeps the package byte-for-byte reproducible.
set(KESTROVA_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${KESTROVA_CHANGELOG}
  COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog > ${KESTROVA_CHANGELOG}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
add_custom_target(kestrova_changelog DEPENDS ${KESTROVA_CHANGELOG})
install(FILES ${KESTROVA_CHANGELOG} DESTINATION share/doc/kestrova OPTIONAL)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION share/doc/kestrova)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Kestrova maintainers <maintainers@users.noreply.c-seed-925b0988.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop assistant for investors following ST stocks")
# The synopsis is the summary above; this is the extended text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kestrova keeps a live list of China's A-share ST and *ST stocks, watches
their announcements and alerts by sound, desktop notification and Feishu,
gathers research on one company and shows a delisting-risk board. The
package also holds kestrova-dataservice, the data service on its own.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Every label and stock name is Chinese: without a CJK font they are boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Folders that belong to the system (usr, usr/bin, …) are 0755 in the package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
