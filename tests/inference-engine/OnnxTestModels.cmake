# Generates the graph-runtime test models in the build tree: the script writes
# ONNX models, the converter turns each into the runtime's own format.
# Defines the target onnx_test_models and the folder MURMO_ONNX_TEST_MODEL_DIR.

set(MURMO_MODEL_PYTHON /usr/bin/python3 CACHE FILEPATH
  "Python interpreter with the onnx package, for generating test models")

set(MURMO_ONNX_TEST_MODEL_DIR ${CMAKE_CURRENT_BINARY_DIR}/onnx-models)
set(model_script ${CMAKE_CURRENT_SOURCE_DIR}/make_onnx_test_models.py)
set(model_names add state dynamic bool_input sequence_input)

set(onnx_files)
set(ort_files)
foreach(name IN LISTS model_names)
  list(APPEND onnx_files ${MURMO_ONNX_TEST_MODEL_DIR}/${name}.onnx)
  list(APPEND ort_files ${MURMO_ONNX_TEST_MODEL_DIR}/${name}.ort)
endforeach()

add_custom_command(
  OUTPUT ${onnx_files}
  COMMAND ${MURMO_MODEL_PYTHON} ${model_script} ${MURMO_ONNX_TEST_MODEL_DIR}
  DEPENDS ${model_script}
  COMMENT "Generating ONNX test models"
  VERBATIM)

# The converter is an instrumented program in a sanitizer build; leaks that
# ONNX Runtime keeps for the life of the process are not ours to report.
foreach(name IN LISTS model_names)
  add_custom_command(
    OUTPUT ${MURMO_ONNX_TEST_MODEL_DIR}/${name}.ort
    COMMAND ${CMAKE_COMMAND} -E env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp"
            $<TARGET_FILE:murmo_onnx_to_ort>
            ${MURMO_ONNX_TEST_MODEL_DIR}/${name}.onnx ${MURMO_ONNX_TEST_MODEL_DIR}/${name}.ort
    DEPENDS murmo_onnx_to_ort ${MURMO_ONNX_TEST_MODEL_DIR}/${name}.onnx
    COMMENT "Converting ${name}.onnx to the ORT format"
    VERBATIM)
endforeach()

add_custom_target(onnx_test_models DEPENDS ${onnx_files} ${ort_files})
