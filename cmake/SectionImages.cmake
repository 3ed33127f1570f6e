# Images of the section window, copied from Debian's tango-icon-theme at
# build time (never kept in the repository): the notebook page images
# Images/F1.png to F7.png and the entry buttons' Images/Menu/NewEntry.png
# and Dustbin.png. Without the theme the window shows blank page images and
# text-only buttons.
set(QUARN_TANGO_16 /usr/share/icons/Tango/16x16 CACHE PATH "16-pixel folder of the Tango icon theme")
set(_section_images
  "F1.png=actions/document-properties.png"
  "F2.png=actions/format-justify-left.png"
  "F3.png=actions/edit-find.png"
  "F4.png=apps/preferences-desktop-font.png"
  "F5.png=actions/edit-find-replace.png"
  "F6.png=apps/accessories-text-editor.png"
  "F7.png=mimetypes/text-x-generic.png"
  "Menu/NewEntry.png=actions/document-new.png"
  "Menu/Dustbin.png=places/user-trash.png")
set(_section_image_outs)
foreach(_pair ${_section_images})
  string(REPLACE "=" ";" _parts ${_pair})
  list(GET _parts 0 _target)
  list(GET _parts 1 _source)
  if(EXISTS ${QUARN_TANGO_16}/${_source})
    set(_out ${QUARN_BIN_DIR}/Images/${_target})
    add_custom_command(OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUARN_TANGO_16}/${_source} ${_out}
      DEPENDS ${QUARN_TANGO_16}/${_source})
    list(APPEND _section_image_outs ${_out})
  endif()
endforeach()
if(_section_image_outs)
  add_custom_target(quarn_section_images ALL DEPENDS ${_section_image_outs})
else()
  message(WARNING "Tango icons not found in ${QUARN_TANGO_16} (package tango-icon-theme): "
                  "the section window's images are not copied")
endif()
