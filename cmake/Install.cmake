# What an install holds, and the Debian package made of it (make package, see tools/package.sh).
#
#   bin/                     leksotron, leksotron-convert
#   share/leksotron/         the sample data (TEST.TXT, RAPORT, ZASADY.TXT) and their UTF-8 sources in src/
#   share/man/man1/          leksotron.1.gz, leksotron-convert.1.gz (English)
#   share/man/pl/man1/       the same pages in Polish
#   share/locale/LANG/LC_MESSAGES/leksotron.mo
#                            the command-line texts of both programs in each language of po/LINGUAS
#   share/doc/leksotron/     README.md, LICENSE, changelog.gz, copyright
#   share/applications/, share/icons/hicolor/scalable/apps/, share/metainfo/
#                            the menu entry, its icon and the AppStream metadata
#   share/bash-completion/completions/
#                            bash completion of both programs

set(LK_SAMPLE_DATA_DIR ${CMAKE_INSTALL_DATADIR}/leksotron)

# The Debian changelog names the version that is packaged: the two must not drift apart.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog lk_changelog_top LIMIT_COUNT 1)
if(NOT lk_changelog_top MATCHES "^leksotron \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with '${lk_changelog_top}', not with version ${PROJECT_VERSION}")
endif()

option(LK_PACKAGE "Build for the Debian package (tools/package.sh)" OFF)

install(TARGETS leksotron leksotron-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(LK_PACKAGE)
  # The .comment section holds the banners of the compilers that built the C runtime's objects;
  # Debian's packages leave it out. Taken from the installed copies, which CPack strips as well.
  find_program(LK_OBJCOPY objcopy REQUIRED)
  foreach(program leksotron leksotron-convert)
    install(CODE "execute_process(COMMAND ${LK_OBJCOPY} --remove-section=.comment
                  \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_BINDIR}/${program}\" COMMAND_ERROR_IS_FATAL ANY)")
  endforeach()
endif()
install(FILES data/TEST.TXT data/RAPORT data/ZASADY.TXT DESTINATION ${LK_SAMPLE_DATA_DIR})
install(DIRECTORY data/src/ DESTINATION ${LK_SAMPLE_DATA_DIR}/src)

# The message catalogues, compiled into the build folder as an install lays them out, so that the
# programs built here speak the language of the locale too (locale/Messages.h).
find_program(LK_MSGFMT msgfmt REQUIRED)
file(STRINGS ${PROJECT_SOURCE_DIR}/po/LINGUAS lk_languages REGEX "^[a-zA-Z_]+$")
set(lk_catalogues)
foreach(lang ${lk_languages})
  set(mo ${CMAKE_BINARY_DIR}/share/locale/${lang}/LC_MESSAGES/leksotron.mo)
  add_custom_command(
    OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/locale/${lang}/LC_MESSAGES
    COMMAND ${LK_MSGFMT} --check -o ${mo} ${PROJECT_SOURCE_DIR}/po/${lang}.po
    DEPENDS ${PROJECT_SOURCE_DIR}/po/${lang}.po
    COMMENT "Compiling the ${lang} message catalogue"
    VERBATIM)
  list(APPEND lk_catalogues ${mo})
  install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()
add_custom_target(lk_catalogues ALL DEPENDS ${lk_catalogues})
add_dependencies(leksotron lk_catalogues)
add_dependencies(leksotron-convert lk_catalogues)

# Manual pages and the changelog go compressed, without a name or a time stamp in the gzip header, so
# that two builds give the same bytes. The pages name the sample data where this install puts them.
set(lk_compressed)
foreach(source docs/man/leksotron.1 docs/man/leksotron-convert.1 docs/man/pl/leksotron.1
               docs/man/pl/leksotron-convert.1 packaging/changelog)
  get_filename_component(name ${source} NAME)
  get_filename_component(folder ${source} DIRECTORY)
  string(REGEX REPLACE "^docs/man" "man" folder ${folder})
  string(REGEX REPLACE "^packaging" "doc" folder ${folder})
  set(out ${CMAKE_BINARY_DIR}/share/${folder}/${name}.gz)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${source} -DOUT=${CMAKE_BINARY_DIR}/share/${folder}/${name}
            -DSAMPLE_DATA=${CMAKE_INSTALL_FULL_DATADIR}/leksotron -P ${PROJECT_SOURCE_DIR}/cmake/PlaceSampleData.cmake
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/share/${folder}/${name}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/cmake/PlaceSampleData.cmake
    COMMENT "Compressing ${source}"
    VERBATIM)
  list(APPEND lk_compressed ${out})
endforeach()
add_custom_target(lk_docs ALL DEPENDS ${lk_compressed})
install(FILES ${CMAKE_BINARY_DIR}/share/man/leksotron.1.gz ${CMAKE_BINARY_DIR}/share/man/leksotron-convert.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/share/man/pl/leksotron.1.gz ${CMAKE_BINARY_DIR}/share/man/pl/leksotron-convert.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/pl/man1)
install(FILES README.md LICENSE packaging/copyright ${CMAKE_BINARY_DIR}/share/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The menu entry, where desktops and software centres look for them.
install(FILES packaging/leksotron.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/leksotron.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES packaging/org.example.leksotron.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Bash completion, loaded by bash-completion when the program's name is first completed.
install(FILES packaging/completions/leksotron packaging/completions/leksotron-convert
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# What lintian reports on purpose, for a system install such as the package's.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME leksotron)
endif()

if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(LK_PACKAGE_MAINTAINER "Projekt Leksotron <leksotron@example.org>" CACHE STRING
    "Name and address in the Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME leksotron)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${LK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Polish spelling trainer for the terminal")
set(CPACK_PACKAGE_DESCRIPTION
    "Drills the three classic Polish spelling pairs u/ó, ch/h and rz/ż: every letter
of the chosen pair becomes a gap in a dictation text and the pupil types the
missing letters one by one, corrected at once, with hints, a result and a
tune for a faultless test. Also shows a paged text of spelling rules and lets
a teacher add and delete tests, in the trainer itself or with the companion
program leksotron-convert.
.
The screens are those of an 80x25 PC text screen in 16 colours with PC
speaker tones; the interface is in Polish.")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are those of the binaries, as dpkg-shlibdeps finds them. SDL2 (for the sound) and
# libxlsxwriter (for --xlsx) are loaded at run time, so no binary names them: the package asks here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0, libxlsxwriter4")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
