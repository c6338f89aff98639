# Locates every dependency and exposes it as an imported target.
# scripts/install-deps.sh installs them all.

find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)

if(MURMO_BUILD_TESTS OR MURMO_BUILD_FUZZERS)
  find_package(GTest REQUIRED)
endif()
if(MURMO_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

# OpenBLAS, linked in, from the project-local prefix that the install script
# builds: serial, so it starts no threads of its own and every product runs on
# its caller's thread, and built with USE_LOCKING, so that callers on several
# threads at once may share it. The library carries its own copy, so a host
# that has already loaded another OpenBLAS cannot stand in for it.
set(MURMO_OPENBLAS_ROOT "${PROJECT_SOURCE_DIR}/third_party/openblas" CACHE PATH "OpenBLAS prefix")
find_path(OPENBLAS_INCLUDE_DIR cblas.h PATHS "${MURMO_OPENBLAS_ROOT}/include" NO_DEFAULT_PATH REQUIRED)
find_library(OPENBLAS_STATIC_LIBRARY libopenblas.a PATHS "${MURMO_OPENBLAS_ROOT}/lib" NO_DEFAULT_PATH REQUIRED)
add_library(murmo::openblas STATIC IMPORTED)
set_target_properties(murmo::openblas PROPERTIES
  IMPORTED_LOCATION "${OPENBLAS_STATIC_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${OPENBLAS_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "m")

# KISS FFT, float build.
find_path(KISSFFT_INCLUDE_DIR kiss_fftr.h PATH_SUFFIXES kissfft REQUIRED)
find_library(KISSFFT_LIBRARY kissfft-float REQUIRED)
add_library(murmo::kissfft UNKNOWN IMPORTED)
set_target_properties(murmo::kissfft PROPERTIES
  IMPORTED_LOCATION "${KISSFFT_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${KISSFFT_INCLUDE_DIR}"
  INTERFACE_COMPILE_DEFINITIONS "kiss_fft_scalar=float")

# libresample.
find_path(RESAMPLE_INCLUDE_DIR libresample.h REQUIRED)
find_library(RESAMPLE_LIBRARY resample REQUIRED)
add_library(murmo::resample UNKNOWN IMPORTED)
set_target_properties(murmo::resample PROPERTIES
  IMPORTED_LOCATION "${RESAMPLE_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${RESAMPLE_INCLUDE_DIR}")

# ONNX Runtime, from the project-local prefix that the install script fills.
set(MURMO_ONNXRUNTIME_ROOT "${PROJECT_SOURCE_DIR}/third_party/onnxruntime" CACHE PATH "ONNX Runtime prefix")
find_path(ONNXRUNTIME_INCLUDE_DIR onnxruntime_cxx_api.h
  PATHS "${MURMO_ONNXRUNTIME_ROOT}/include/onnxruntime" NO_DEFAULT_PATH REQUIRED)
find_library(ONNXRUNTIME_LIBRARY NAMES onnxruntime.so.1 onnxruntime
  PATHS "${MURMO_ONNXRUNTIME_ROOT}/lib" NO_DEFAULT_PATH REQUIRED)
add_library(murmo::onnxruntime SHARED IMPORTED)
set_target_properties(murmo::onnxruntime PROPERTIES
  IMPORTED_LOCATION "${ONNXRUNTIME_LIBRARY}"
  IMPORTED_SONAME "libonnxruntime.so.1"
  INTERFACE_INCLUDE_DIRECTORIES "${ONNXRUNTIME_INCLUDE_DIR}")
# Everything we build finds libonnxruntime.so.1 in the prefix at run time;
# installed, the library finds the copy installed beside it.
set(CMAKE_BUILD_RPATH "${MURMO_ONNXRUNTIME_ROOT}/lib")
set(CMAKE_INSTALL_RPATH "$ORIGIN")
