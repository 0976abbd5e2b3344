# Runs PROGRAM with FAULT and passes only when the run fails with REPORT in its output: proof
# that a sanitizer report fails a test of this build.
execute_process(COMMAND "${PROGRAM}" "${FAULT}" RESULT_VARIABLE code OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
string(FIND "${out}${err}" "${REPORT}" found)
if(code EQUAL 0)
  message(FATAL_ERROR "${FAULT}: the run succeeded despite the fault\n${out}${err}")
endif()
if(found EQUAL -1)
  message(FATAL_ERROR "${FAULT}: exit ${code} without \"${REPORT}\"\n${out}${err}")
endif()
message(STATUS "${FAULT}: exit ${code} with \"${REPORT}\"")
