# The serial tests that run a whole indicator document need its constructor,
# which comes with the document's start; until it is in they report a skip.
set(TARVEX_DOCUMENT_START 0)
file(GLOB _indicator_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Standard/indicator/*.cpp)
foreach(src IN LISTS _indicator_sources)
  file(STRINGS ${src} _constructor REGEX "^CTessmarkDoc::CTessmarkDoc\\(")
  if(_constructor)
    set(TARVEX_DOCUMENT_START 1)
  endif()
endforeach()
# A source property, so the order in which the topic files make their targets does not matter.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/tests/threads/serial_document_test.cpp APPEND
             PROPERTY COMPILE_DEFINITIONS TARVEX_DOCUMENT_START=${TARVEX_DOCUMENT_START})
