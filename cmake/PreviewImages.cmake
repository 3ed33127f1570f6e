# Images of the section preview: the status and dashboard icons copied from
# Debian's tango-icon-theme at build time, and the check-out status images
# drawn at build time by a small helper (never kept in the repository).
set(_preview_images
  "Menu/Tag.png=actions/bookmark-new.png"
  "Search.png=actions/system-search.png"
  "Columns.png=actions/format-justify-fill.png"
  "Menu/Filter.png=actions/edit-find.png"
  "Menu/Next.png=actions/go-next.png"
  "Menu/Fullscreen.png=actions/view-fullscreen.png")
set(_preview_image_outs)
foreach(_pair ${_preview_images})
  string(REPLACE "=" ";" _parts ${_pair})
  list(GET _parts 0 _target)
  list(GET _parts 1 _source)
  if(EXISTS ${QUARN_TANGO_16}/${_source})
    set(_out ${QUARN_BIN_DIR}/Images/${_target})
    add_custom_command(OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUARN_TANGO_16}/${_source} ${_out}
      DEPENDS ${QUARN_TANGO_16}/${_source})
    list(APPEND _preview_image_outs ${_out})
  endif()
endforeach()

add_executable(quarn_draw_status_images ${CMAKE_SOURCE_DIR}/cmake/DrawStatusImages.cpp)
target_link_libraries(quarn_draw_status_images PRIVATE quarn_wx)
set(_status_gifs ${QUARN_BIN_DIR}/Images/CheckedIn.gif ${QUARN_BIN_DIR}/Images/CheckedOutSelf.gif
  ${QUARN_BIN_DIR}/Images/CheckedOutOther.gif)
add_custom_command(OUTPUT ${_status_gifs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUARN_BIN_DIR}/Images
  COMMAND quarn_draw_status_images ${QUARN_BIN_DIR}/Images
  DEPENDS quarn_draw_status_images)
add_custom_target(quarn_preview_images ALL DEPENDS ${_preview_image_outs} ${_status_gifs})
