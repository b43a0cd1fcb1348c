# The program folder is the build folder: the help file goes beside the program,
# as Sounds/ and CapDLLs/ do.
configure_file(${CMAKE_SOURCE_DIR}/Standard/resources/TARVEX20.mht ${CMAKE_BINARY_DIR}/TARVEX20.mht
               COPYONLY)
