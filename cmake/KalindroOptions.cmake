# Project-wide compile settings, applied through one interface target so every
# engine folder, tool, module and test gets the same warnings and sanitizers.
add_library(kalindro_options INTERFACE)
target_compile_options(kalindro_options INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Werror=return-type)
target_include_directories(kalindro_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
if(WIN32)
  # Our programs keep their own main(); the static OpenJPEG is not a DLL.
  target_compile_definitions(kalindro_options INTERFACE SDL_MAIN_HANDLED OPJ_STATIC)
endif()

if(KALINDRO_SANITIZE)
  set(KALINDRO_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${KALINDRO_SAN_FLAGS})
  add_link_options(${KALINDRO_SAN_FLAGS})
endif()

if(KALINDRO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KALINDRO_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  # Everything is instrumented for coverage; only the fuzz programs link
  # libFuzzer's main.
  set(KALINDRO_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                          -fno-omit-frame-pointer)
  add_compile_options(${KALINDRO_FUZZ_FLAGS})
  add_link_options(-fsanitize=address,undefined)
  # Limits meant for fuzzing only (the picture size) apply in this tree.
  add_compile_definitions(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
endif()

# kalindro_folder(name SOURCES ... DEPENDS ...): one engine folder as an object
# library (an interface library for a folder of headers only); the engine
# archive is assembled from all of them.
set_property(GLOBAL PROPERTY KALINDRO_ENGINE_FOLDERS "")
function(kalindro_folder name)
  cmake_parse_arguments(KF "" "" "SOURCES;DEPENDS" ${ARGN})
  if(KF_SOURCES)
    add_library(kalindro_${name} OBJECT ${KF_SOURCES})
    target_link_libraries(kalindro_${name} PUBLIC kalindro_options ${KF_DEPENDS})
  else()
    add_library(kalindro_${name} INTERFACE)
    target_link_libraries(kalindro_${name} INTERFACE kalindro_options ${KF_DEPENDS})
  endif()
  set_property(GLOBAL APPEND PROPERTY KALINDRO_ENGINE_FOLDERS kalindro_${name})
endfunction()

# kalindro_tool_folder(name SOURCES ... DEPENDS ...): one folder above the
# engine, used by the command-line tool, as a static library kalindro_<name>.
# DEPENDS names what it may use (kalindro_engine for the whole engine);
# scripts/check-layers holds its includes to that.
function(kalindro_tool_folder name)
  cmake_parse_arguments(KF "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(kalindro_${name} STATIC ${KF_SOURCES})
  target_link_libraries(kalindro_${name} PUBLIC kalindro_options ${KF_DEPENDS})
endfunction()
