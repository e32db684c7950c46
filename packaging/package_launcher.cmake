# CPack runs this after staging the installation: the launcher's fallback path must name where
# the package puts the game, not where the build was configured to install it.
include(${CMAKE_CURRENT_LIST_DIR}/launcher.cmake)

set(staged_prefix ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
halvoro_write_launcher(${staged_prefix}/${CPACK_HALVORO_BIN_DIR}/halvoro
                       ${CPACK_PACKAGING_INSTALL_PREFIX} ${CPACK_HALVORO_BIN_DIR}
                       ${CPACK_HALVORO_GAME_DIR} ${CPACK_HALVORO_EXECUTABLE_NAME})
