# The Debian package (make package): the bundles and programs of this build, installed under /usr,
# with a launcher, an icon, manual pages and the copyright. `make install` copies the same bundles
# into the user's home instead.

set(BREWLINGER_PACKAGE_MAINTAINER "Thornvale Audio <packages@thornvale.audio>")
set(BREWLINGER_HOMEPAGE "https://thornvale.audio/plugins/brewlinger")
set(BREWLINGER_ICON_SIZE 256)
set(BREWLINGER_PACKAGING_DIR "${CMAKE_CURRENT_SOURCE_DIR}/packaging")
set(BREWLINGER_PACKAGING_BUILD_DIR "${CMAKE_CURRENT_BINARY_DIR}/packaging")

get_target_property(BREWLINGER_VST3_BUNDLE Brewlinger_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(BREWLINGER_LV2_BUNDLE Brewlinger_LV2 JUCE_PLUGIN_ARTEFACT_FILE)

# What users install is linked without its symbol table in release builds, so the per-user
# install and the package carry the very same files, and every binary in the package alike.
foreach(shipped Brewlinger_VST3 Brewlinger_LV2 Brewlinger_Standalone brewlinger-render)
    target_link_options(${shipped} PRIVATE $<$<CONFIG:Release,MinSizeRel>:LINKER:--strip-all>)
endforeach()

# ---------------------------------------------------------------------------------------------
# Files made at build time: the icon (drawn by the art tool), the manual pages with the version
# filled in and the Debian changelog, compressed the way Debian ships them.
set(BREWLINGER_ICON "${BREWLINGER_PACKAGING_BUILD_DIR}/brewlinger.png")
add_custom_command(OUTPUT "${BREWLINGER_ICON}"
    COMMAND brewlinger-art --icon ${BREWLINGER_ICON_SIZE} "${BREWLINGER_ICON}"
    DEPENDS brewlinger-art
    COMMENT "Drawing the application icon"
    VERBATIM)

string(TIMESTAMP BREWLINGER_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
# The package's version has no Debian revision (a native package), so its changelog is changelog.gz.
configure_file("${BREWLINGER_PACKAGING_DIR}/changelog.in" "${BREWLINGER_PACKAGING_BUILD_DIR}/changelog" @ONLY)

set(BREWLINGER_COMPRESSED_DOCS)
foreach(page brewlinger.1 brewlinger-render.1)
    configure_file("${BREWLINGER_PACKAGING_DIR}/${page}" "${BREWLINGER_PACKAGING_BUILD_DIR}/${page}" @ONLY)
endforeach()
foreach(document brewlinger.1 brewlinger-render.1 changelog)
    set(plain "${BREWLINGER_PACKAGING_BUILD_DIR}/${document}")
    add_custom_command(OUTPUT "${plain}.gz"
        COMMAND gzip -9 -n -k -f "${plain}"
        DEPENDS "${plain}"
        VERBATIM)
    list(APPEND BREWLINGER_COMPRESSED_DOCS "${plain}.gz")
endforeach()

add_custom_target(brewlinger-package-files ALL DEPENDS "${BREWLINGER_ICON}" ${BREWLINGER_COMPRESSED_DOCS})

# ---------------------------------------------------------------------------------------------
# Installed files: programs 0755, everything else 0644, folders 0755, whatever the umask.
set(BREWLINGER_FOLDER_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(BREWLINGER_DATA_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${BREWLINGER_FOLDER_PERMISSIONS})

# The bundles are copied whole from the build's artefacts, as `make install` copies them.
install(DIRECTORY "${BREWLINGER_VST3_BUNDLE}" DESTINATION lib/vst3
    FILE_PERMISSIONS ${BREWLINGER_DATA_PERMISSIONS} DIRECTORY_PERMISSIONS ${BREWLINGER_FOLDER_PERMISSIONS})
install(DIRECTORY "${BREWLINGER_LV2_BUNDLE}" DESTINATION lib/lv2
    FILE_PERMISSIONS ${BREWLINGER_DATA_PERMISSIONS} DIRECTORY_PERMISSIONS ${BREWLINGER_FOLDER_PERMISSIONS})

# The standalone app is named like every other command (lower case, after the package) and the
# launcher, the icon and the manual page follow that name.
install(PROGRAMS "$<TARGET_FILE:Brewlinger_Standalone>" DESTINATION bin RENAME brewlinger)
install(PROGRAMS "$<TARGET_FILE:brewlinger-render>" DESTINATION bin)

install(FILES "${BREWLINGER_PACKAGING_DIR}/brewlinger.desktop" DESTINATION share/applications)
install(FILES "${BREWLINGER_ICON}" DESTINATION share/icons/hicolor/${BREWLINGER_ICON_SIZE}x${BREWLINGER_ICON_SIZE}/apps)
install(FILES "${BREWLINGER_PACKAGING_BUILD_DIR}/brewlinger.1.gz" "${BREWLINGER_PACKAGING_BUILD_DIR}/brewlinger-render.1.gz"
    DESTINATION share/man/man1)
install(FILES
        "${CMAKE_CURRENT_SOURCE_DIR}/README.md"
        "${BREWLINGER_PACKAGING_DIR}/copyright"
        "${BREWLINGER_PACKAGING_BUILD_DIR}/changelog.gz"
    DESTINATION share/doc/brewlinger)

# ---------------------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brewlinger)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Thornvale Audio")
set(CPACK_PACKAGE_CONTACT "${BREWLINGER_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tempo-synchronised rhythmic effects plug-in (LV2, VST3, standalone)")
# Debian shows the description as written: lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Brewlinger splits every bar into 16 steps that follow the host's tempo and"
    "song position, and whenever it hears a hit in a drum loop it fires the effect"
    "of the current step: echo, space, scatter, reverse, stutter, crush, filter or"
    "gate. Ten macro controls shape every effect at once, 40 recipes brew new"
    "patterns, and ReCycle renders a captured bar through the effects into a WAV"
    "file."
    ""
    "This package holds the LV2 and VST3 plug-ins, the standalone application and"
    "brewlinger-render, which runs the processor over audio files from the command"
    "line.")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_CURRENT_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${CMAKE_CURRENT_SOURCE_DIR}/README.md")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${BREWLINGER_FOLDER_PERMISSIONS})
set(CPACK_STRIP_FILES OFF)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BREWLINGER_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${BREWLINGER_HOMEPAGE}")
# dpkg-shlibdeps finds the libraries the binaries link; JUCE opens the X11 libraries (for every
# window) and JACK (an optional audio driver of the standalone app) at run time, where it cannot.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack0")

include(CPack)

# ---------------------------------------------------------------------------------------------
# The package's tests: its contents, and installing and removing it where the machine allows.
if(BREWLINGER_BUILD_TESTS)
    set(BREWLINGER_PACKAGE_TEST "${CMAKE_CURRENT_SOURCE_DIR}/tests/packaging/package-test.sh")
    add_test(NAME PackageContents
        COMMAND bash "${BREWLINGER_PACKAGE_TEST}" contents "${CMAKE_CURRENT_BINARY_DIR}" "${PROJECT_VERSION}"
                "${BREWLINGER_VST3_BUNDLE}" "${BREWLINGER_LV2_BUNDLE}"
                "$<TARGET_FILE:Brewlinger_Standalone>" "$<TARGET_FILE:brewlinger-render>")
    add_test(NAME PackageInstall
        COMMAND bash "${BREWLINGER_PACKAGE_TEST}" install "${CMAKE_CURRENT_BINARY_DIR}" "${PROJECT_VERSION}"
                "${BREWLINGER_LV2_URI}")
    set_tests_properties(PackageContents PROPERTIES FIXTURES_SETUP brewlinger_deb TIMEOUT 600)
    set_tests_properties(PackageInstall PROPERTIES FIXTURES_REQUIRED brewlinger_deb TIMEOUT 600 SKIP_RETURN_CODE 77)
endif()
