# murmo_generate_df_test_models(<target> <folder>)
#
# Generates the ONNX graphs that stand in for the DeepFilterNet network in
# <folder> of the build tree; <target> builds them all.

set(MURMO_MODEL_PYTHON /usr/bin/python3 CACHE FILEPATH
  "Python interpreter with the onnx package, for generating test models")

function(murmo_generate_df_test_models target folder)
  set(script ${PROJECT_SOURCE_DIR}/tests/frame_processors/deepfilternet/make_df_test_models.py)
  set(names df_identity df_state_echo df_one_output df_wrong_features df_open_input df_int_state
            df_state_mismatch df_missing_state df_long_mask)
  set(onnx_files)
  foreach(name IN LISTS names)
    list(APPEND onnx_files ${folder}/${name}.onnx)
  endforeach()
  add_custom_command(
    OUTPUT ${onnx_files}
    COMMAND ${MURMO_MODEL_PYTHON} ${script} ${folder}
    DEPENDS ${script}
    COMMENT "Generating DeepFilterNet test graphs in ${folder}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${onnx_files})
endfunction()
