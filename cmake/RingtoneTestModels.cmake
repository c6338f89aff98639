# murmo_generate_ringtone_test_models(<target> <folder>): the constant graphs
# that stand in for a ringtone network, generated into <folder>.

include(${CMAKE_CURRENT_LIST_DIR}/TestModels.cmake)

function(murmo_generate_ringtone_test_models target folder)
  murmo_generate_test_models(${target} ${folder}
    SCRIPT ${PROJECT_SOURCE_DIR}/tests/support/make_ringtone_test_models.py
    MODELS ringtone_at_threshold ringtone_above_threshold ringtone_low
    COMMENT "Generating ringtone test graphs")
endfunction()
