# Builds one include probe (TARGET in the build folder BUILD of the sources SOURCE) and checks the
# outcome: it compiles when COMPILES is true; otherwise it fails, and the compiler's reason is that
# HEADER is not found.
# The compiler's reason is read in English, whatever the locale of the suite.
# A header that is in no folder would fail to be seen from anywhere, and prove nothing: after a move
# the case must follow the header.
if(NOT EXISTS ${SOURCE}/src/${HEADER})
  message(FATAL_ERROR "${HEADER} is in no folder of src/: the case names a header that is not there")
endif()
set(ENV{LC_ALL} C)
set(ENV{LANGUAGE} C)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${TARGET} RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(COMPILES)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${HEADER} should be seen, but the probe did not build:\n${output}")
  endif()
  return()
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "${HEADER} should not be seen, but the probe built")
endif()
string(REPLACE "." "\\." pattern "${HEADER}")
# GCC: "fatal error: a/B.h: No such file or directory"; Clang: "fatal error: 'a/B.h' file not found".
if(NOT output MATCHES "${pattern}'?: No such file or directory" AND NOT output MATCHES "'${pattern}' file not found")
  message(FATAL_ERROR "The probe of ${HEADER} failed for another reason:\n${output}")
endif()
