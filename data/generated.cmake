# Character and language databases, generated at build time from Debian's
# unicode-data and liblangtag-common packages by the scripts in scripts/gen.
# The character files go to "CharacterDatabase", the language files to
# "LanguageRegistry" next to the program; the registry is also copied to the
# data folder itself, where the TBX writer's language list reads it.
find_package(Python3 COMPONENTS Interpreter REQUIRED)

set(QUARN_UNICODE_DIR /usr/share/unicode CACHE PATH "Folder of the Unicode Character Database")
set(QUARN_LANGTAG_XML /usr/share/liblangtag/language-subtag-registry.xml CACHE FILEPATH
    "The language subtag registry in XML")
set(_gen ${CMAKE_SOURCE_DIR}/scripts/gen)
set(_chardir ${QUARN_BIN_DIR}/CharacterDatabase)
set(_langdir ${QUARN_BIN_DIR}/LanguageRegistry)

# These two are copied into the registry folder below, not beside the program.
list(REMOVE_ITEM QUARN_DATA_FILES generated.cmake LanguageAliases.txt RightToLeft.txt)

set(_genouts)
if(EXISTS ${QUARN_UNICODE_DIR}/UnicodeData.txt AND EXISTS ${QUARN_UNICODE_DIR}/Unihan_IRGSources.txt.bz2)
  set(_charouts ${_chardir}/UnicodeDatabase.dat ${_chardir}/Blocks.txt ${_chardir}/Unihan.dat)
  add_custom_command(OUTPUT ${_charouts}
    COMMAND ${Python3_EXECUTABLE} ${_gen}/gen_chardata.py ${QUARN_UNICODE_DIR} ${_chardir}
    DEPENDS ${_gen}/gen_chardata.py ${QUARN_UNICODE_DIR}/UnicodeData.txt ${QUARN_UNICODE_DIR}/Blocks.txt
            ${QUARN_UNICODE_DIR}/Unihan_IRGSources.txt.bz2 ${QUARN_UNICODE_DIR}/Unihan_Readings.txt.bz2
    COMMENT "Generating the character database"
    VERBATIM)
  list(APPEND _genouts ${_charouts})
else()
  message(WARNING "Unicode data not found in ${QUARN_UNICODE_DIR} (package unicode-data): "
                  "the character database is not generated")
endif()

if(EXISTS ${QUARN_LANGTAG_XML})
  set(_regouts ${_langdir}/language-subtag-registry.txt ${QUARN_BIN_DIR}/language-subtag-registry.txt)
  add_custom_command(OUTPUT ${_regouts}
    COMMAND ${Python3_EXECUTABLE} ${_gen}/gen_langregistry.py ${QUARN_LANGTAG_XML} ${_regouts}
    DEPENDS ${_gen}/gen_langregistry.py ${QUARN_LANGTAG_XML}
    COMMENT "Generating the language subtag registry"
    VERBATIM)
  list(APPEND _genouts ${_regouts})
else()
  message(WARNING "${QUARN_LANGTAG_XML} not found (package liblangtag-common): "
                  "the language registry is not generated")
endif()

foreach(f LanguageAliases.txt RightToLeft.txt)
  add_custom_command(OUTPUT ${_langdir}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/${f} ${_langdir}/${f}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  list(APPEND _genouts ${_langdir}/${f})
endforeach()
add_custom_target(quarn_generated_data ALL DEPENDS ${_genouts})
