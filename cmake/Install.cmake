# The sample themes, the icons and the installation.
#
# In the build directory the program finds the samples beside itself, with the
# starting settings as "Env.ini.start", which it copies to "Env.ini" on its
# first start. An installed copy finds them in share/kuvelo/ and copies them
# into the user's own program directory.

include(GNUInstallDirs)

set(kuvelo_themes_source ${CMAKE_SOURCE_DIR}/data/themes)
set(kuvelo_share ${CMAKE_INSTALL_DATADIR}/kuvelo)

# The pictures are drawn by code; the generator writes them at build time.
add_library(kuvelo_sample_pictures STATIC
  ${kuvelo_themes_source}/SamplePictures.cpp ${kuvelo_themes_source}/SamplePictures.h)
target_include_directories(kuvelo_sample_pictures PUBLIC ${kuvelo_themes_source})
target_link_libraries(kuvelo_sample_pictures PUBLIC kuvelo_data)

add_executable(MakeSampleThemes ${kuvelo_themes_source}/MakeSampleThemes.cpp)
target_link_libraries(MakeSampleThemes PRIVATE kuvelo_sample_pictures kuvelo_platform)

# The names SamplePictures() gives its pictures; SampleThemesTest holds the two
# lists and the starting Env.ini to each other.
set(kuvelo_sample_picture_names
  rabbit.bmp kungfu.bmp standard.bmp mini.bmp cow.bmp snow.bmp couple.bmp cat.bmp)
list(TRANSFORM kuvelo_sample_picture_names PREPEND ${CMAKE_BINARY_DIR}/ OUTPUT_VARIABLE kuvelo_sample_pictures)

add_custom_command(
  OUTPUT ${kuvelo_sample_pictures}
  COMMAND MakeSampleThemes ${CMAKE_BINARY_DIR}
  DEPENDS MakeSampleThemes
  COMMENT "Drawing the sample theme pictures"
  VERBATIM)

file(GLOB kuvelo_hand_sources CONFIGURE_DEPENDS ${kuvelo_themes_source}/*.hnd)
set(kuvelo_hands)
foreach(source ${kuvelo_hand_sources})
  get_filename_component(name ${source} NAME)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${CMAKE_BINARY_DIR}/${name}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND kuvelo_hands ${CMAKE_BINARY_DIR}/${name})
endforeach()

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/Env.ini.start
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${kuvelo_themes_source}/Env.ini ${CMAKE_BINARY_DIR}/Env.ini.start
  DEPENDS ${kuvelo_themes_source}/Env.ini
  VERBATIM)

add_custom_target(kuvelo_sample_themes ALL
  DEPENDS ${kuvelo_sample_pictures} ${kuvelo_hands} ${CMAKE_BINARY_DIR}/Env.ini.start)
add_dependencies(kuvelo kuvelo_sample_themes)

install(TARGETS kuvelo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${kuvelo_sample_pictures} ${kuvelo_hand_sources} DESTINATION ${kuvelo_share})
install(FILES ${kuvelo_themes_source}/Env.ini DESTINATION ${kuvelo_share} RENAME Env.ini.start)
# The help document lies beside the program in the build directory too.
configure_file(${CMAKE_SOURCE_DIR}/data/help/Kuvelo.html ${CMAKE_BINARY_DIR}/Kuvelo.html COPYONLY)
install(FILES ${CMAKE_SOURCE_DIR}/data/help/Kuvelo.html DESTINATION ${kuvelo_share})

# The desktop entry and the AppStream metainfo share the application's id.
set(kuvelo_app_id io.github.kuvelo.Kuvelo)
install(FILES ${CMAKE_SOURCE_DIR}/data/${kuvelo_app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/${kuvelo_app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/data/kuvelo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Rendered from the SVG master by data/icons/render.sh and committed.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
