# Printing: the spooler calls go to CUPS (libcups; Debian ships no pkg-config file
# for it), drawn pages come from Qt's print support.
find_path(CUPS_INCLUDE_DIR cups/cups.h REQUIRED)
find_library(CUPS_LIBRARY cups REQUIRED)
target_include_directories(tarvex_platform PRIVATE ${CUPS_INCLUDE_DIR})
target_link_libraries(tarvex_platform PUBLIC ${CUPS_LIBRARY})
if(TARGET tarvex_platform_qt)
  find_package(Qt6 COMPONENTS PrintSupport REQUIRED)
  target_link_libraries(tarvex_platform_qt PUBLIC Qt6::PrintSupport)
endif()
# The tests' print server runs the real scheduler with a capture backend.
tarvex_test_dir(print service tarvex_program)
if(TARGET tarvex_platform_qt)
  tarvex_test_dir(print_qt service tarvex_program tarvex_platform_qt)
endif()
