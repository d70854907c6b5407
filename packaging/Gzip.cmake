# Compresses INPUT into OUTPUT as Debian wants it: best compression, no name or time stamp.
#   cmake -DINPUT=... -DOUTPUT=....gz -DGZIP=gzip -P Gzip.cmake
execute_process(COMMAND ${GZIP} -9 -n -c ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${GZIP} ${INPUT} failed (${result})")
endif()
