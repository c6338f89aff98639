# murmo_generate_onnx_test_models(<target> <folder>)
#
# Generates the graph-runtime test models in <folder> of the build tree: the
# script writes ONNX models, the converter turns each into the runtime's own
# format. <target> builds them all.

include(${CMAKE_CURRENT_LIST_DIR}/TestModels.cmake)

function(murmo_generate_onnx_test_models target folder)
  set(script ${PROJECT_SOURCE_DIR}/tests/inference-engine/onnx/make_onnx_test_models.py)
  set(names add state dynamic bool_input sequence_input sequence_output huge_input over_budget)

  set(onnx_files)
  set(ort_files)
  foreach(name IN LISTS names)
    list(APPEND onnx_files ${folder}/${name}.onnx)
    list(APPEND ort_files ${folder}/${name}.ort)
  endforeach()

  add_custom_command(
    OUTPUT ${onnx_files}
    COMMAND ${MURMO_MODEL_PYTHON} ${script} ${folder}
    DEPENDS ${script}
    COMMENT "Generating ONNX test models in ${folder}"
    VERBATIM)

  # The converter is an instrumented program in a sanitizer build; leaks that
  # ONNX Runtime keeps for the life of the process are not ours to report.
  foreach(name IN LISTS names)
    add_custom_command(
      OUTPUT ${folder}/${name}.ort
      COMMAND ${CMAKE_COMMAND} -E env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp"
              $<TARGET_FILE:murmo_onnx_to_ort> ${folder}/${name}.onnx ${folder}/${name}.ort
      DEPENDS murmo_onnx_to_ort ${folder}/${name}.onnx
      COMMENT "Converting ${name}.onnx to the ORT format"
      VERBATIM)
  endforeach()

  add_custom_target(${target} DEPENDS ${onnx_files} ${ort_files})
endfunction()
