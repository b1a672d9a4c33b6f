# Read by ctest after the entries of this folder (see CMakeLists.txt): each entry is a whole
# test suite, named after it. A suite that must run alone gets
#   set_tests_properties("Suite" PROPERTIES RUN_SERIAL TRUE)
