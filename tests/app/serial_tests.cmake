# Read by ctest after the discovered tests of this folder (see CMakeLists.txt).
