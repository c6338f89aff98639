# murmo_generate_ringtone_test_models(<target> <folder>): the constant graphs
# that stand in for a ringtone network, generated into <folder>.
set(MURMO_MODEL_PYTHON /usr/bin/python3 CACHE FILEPATH
  "Python interpreter with the onnx package, for generating test models")

function(murmo_generate_ringtone_test_models target folder)
  set(script ${PROJECT_SOURCE_DIR}/tests/support/make_ringtone_test_models.py)
  set(onnx_files)
  foreach(name ringtone_at_threshold ringtone_above_threshold ringtone_low)
    list(APPEND onnx_files ${folder}/${name}.onnx)
  endforeach()
  add_custom_command(
    OUTPUT ${onnx_files}
    COMMAND ${MURMO_MODEL_PYTHON} ${script} ${folder}
    DEPENDS ${script}
    COMMENT "Generating ringtone test graphs in ${folder}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${onnx_files})
endfunction()
