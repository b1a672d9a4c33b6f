# Read by ctest after the entries of this folder (see CMakeLists.txt): each entry is a whole
# test suite, named after it.
set_tests_properties("LiveTextLayout" PROPERTIES RUN_SERIAL TRUE)
