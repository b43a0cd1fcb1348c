# Spoken numbers: the word recordings in <program folder>/Sounds and the tests
# of the speech queue and sound playback.

find_program(ESPEAK_NG espeak-ng)
if(ESPEAK_NG)
  set(SPEECH_SOUND_DIR ${CMAKE_BINARY_DIR}/Sounds)
  set(SPEECH_TOKENS 1 2 3 4 5 6 7 8 9 s j a b c d e f g h i k l m n o p q r t u v)
  set(SPEECH_SOUNDS)
  foreach(voice F M)
    list(APPEND SPEECH_SOUNDS ${SPEECH_SOUND_DIR}/SPEAK${voice}AM.WAV)
    foreach(token IN LISTS SPEECH_TOKENS)
      list(APPEND SPEECH_SOUNDS ${SPEECH_SOUND_DIR}/SPEAK${voice}_${token}.WAV)
    endforeach()
  endforeach()
  add_custom_command(
    OUTPUT ${SPEECH_SOUNDS}
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/make_speech_sounds.sh ${SPEECH_SOUND_DIR}
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/make_speech_sounds.sh
    COMMENT "Recording the spoken words into Sounds/"
    VERBATIM)
  add_custom_target(speech_sounds ALL DEPENDS ${SPEECH_SOUNDS})
else()
  message(STATUS "espeak-ng not found: no word recordings in Sounds/ (run scripts/setup)")
endif()

tarvex_test_dir(speech unit tarvex_program)
if(TARGET tests_speech AND TARGET speech_sounds)
  add_dependencies(tests_speech speech_sounds)
endif()
