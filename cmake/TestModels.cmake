# murmo_generate_test_models(<target> <folder> SCRIPT <script> MODELS <names...> COMMENT <text>)
#
# Runs <script> <folder> with the model Python, which writes <folder>/<name>.onnx
# for every name; <target> builds them all.

include_guard(GLOBAL)

set(MURMO_MODEL_PYTHON /usr/bin/python3 CACHE FILEPATH
  "Python interpreter with the onnx package, for generating test models")

function(murmo_generate_test_models target folder)
  cmake_parse_arguments(ARG "" "SCRIPT;COMMENT" "MODELS" ${ARGN})
  set(onnx_files)
  foreach(name IN LISTS ARG_MODELS)
    list(APPEND onnx_files ${folder}/${name}.onnx)
  endforeach()
  add_custom_command(
    OUTPUT ${onnx_files}
    COMMAND ${MURMO_MODEL_PYTHON} ${ARG_SCRIPT} ${folder}
    DEPENDS ${ARG_SCRIPT}
    COMMENT "${ARG_COMMENT} in ${folder}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${onnx_files})
endfunction()
