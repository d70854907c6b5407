# Makes one manual page: runs PROGRAM --man LANGUE into OUTPUT (roff), then OUTPUT.gz
# compressed as Debian wants it (best compression, no name or time stamp inside).
#   cmake -DPROGRAM=... -DLANGUE=0 -DOUTPUT=.../ziv8o5.1 -DGZIP=gzip -P ManPage.cmake
# The program runs at build time: a sanitizer build must not fail it on what Qt keeps
# until the process ends.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
set(ENV{QT_QPA_PLATFORM} "offscreen")
get_filename_component(dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${PROGRAM} --man ${LANGUE} OUTPUT_FILE ${OUTPUT}.tmp ERROR_VARIABLE error
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "${PROGRAM} --man ${LANGUE} failed (${result}): ${error}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
set(INPUT ${OUTPUT})
set(OUTPUT ${OUTPUT}.gz)
include(${CMAKE_CURRENT_LIST_DIR}/Gzip.cmake)
