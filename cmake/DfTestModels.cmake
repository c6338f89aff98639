# murmo_generate_df_test_models(<target> <folder>)
#
# Generates the ONNX graphs that stand in for the DeepFilterNet network in
# <folder> of the build tree; <target> builds them all.

include(${CMAKE_CURRENT_LIST_DIR}/TestModels.cmake)

function(murmo_generate_df_test_models target folder)
  murmo_generate_test_models(${target} ${folder}
    SCRIPT ${PROJECT_SOURCE_DIR}/tests/frame_processors/deepfilternet/make_df_test_models.py
    MODELS df_identity df_state_echo df_one_output df_wrong_features df_open_input df_int_state
           df_state_mismatch df_missing_state df_long_mask df_treble_fault
    COMMENT "Generating DeepFilterNet test graphs")
endfunction()
