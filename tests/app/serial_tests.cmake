# Read by ctest after the discovered tests of this folder (see CMakeLists.txt).
set_tests_properties("LiveTextLayout.EveryWindowOfTheTourShowsReadableTextsInsideTheirBoxes" PROPERTIES RUN_SERIAL TRUE)
