# The outside libraries the engine and the player use, each behind one
# interface target kalindro::NAME. A target marked with
# kalindro_self_contained() links the static form of every one of them (and
# libstdc++ and libgcc), so it names only libraries every Linux desktop has;
# every other target (the tool, tests, sanitizer and fuzz trees) links the
# system's shared libraries. The choice follows the target being linked, so
# the engine's objects are compiled once for both.
#
# KALINDRO_SELF_CONTAINED=ON needs KALINDRO_DEPS_PREFIX, the folder
# scripts/build-release-deps installs SDL2 and libmpg123 into; the other
# static archives are Debian's own.
option(KALINDRO_SELF_CONTAINED "Link the player and its modules against static libraries" OFF)
set(KALINDRO_DEPS_PREFIX "" CACHE PATH "Static SDL2 and libmpg123 (scripts/build-release-deps)")

find_package(SDL2 CONFIG REQUIRED)
# The static SDL of the Windows build comes as SDL2::SDL2-static only.
if(NOT TARGET SDL2::SDL2 AND TARGET SDL2::SDL2-static)
  add_library(SDL2::SDL2 ALIAS SDL2::SDL2-static)
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET GLOBAL libmpg123)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(OpenJPEG CONFIG REQUIRED)
# libGL.so.1 (GL and GLX in one) rather than libOpenGL.so.0 and libGLX.so.0:
# every desktop has the former, while the latter come in a package of their
# own that a desktop may lack.
set(OpenGL_GL_PREFERENCE LEGACY)
if(WIN32)
  find_package(OpenGL REQUIRED)
else()
  find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
  find_package(X11 REQUIRED)
  # Debian's FLTK CMake package names its libraries with an unexpanded
  # multiarch variable, so the library and headers are found directly.
  # (The Windows dialogs are the system's own controls: no FLTK there.)
  find_path(FLTK_INCLUDE_DIR FL/Fl.H REQUIRED)
  find_library(FLTK_LIBRARY fltk REQUIRED)
endif()

set(_self_contained "$<BOOL:$<TARGET_PROPERTY:KALINDRO_SELF_CONTAINED>>")

# kalindro_library(NAME SHARED items... [STATIC items...]): kalindro::NAME
# links the SHARED items, or the STATIC ones in a self-contained target.
function(kalindro_library name)
  cmake_parse_arguments(KL "" "" "SHARED;STATIC" ${ARGN})
  add_library(kalindro_lib_${name} INTERFACE)
  add_library(kalindro::${name} ALIAS kalindro_lib_${name})
  if(NOT KALINDRO_SELF_CONTAINED)
    target_link_libraries(kalindro_lib_${name} INTERFACE ${KL_SHARED})
    return()
  endif()
  foreach(item IN LISTS KL_SHARED)
    target_link_libraries(kalindro_lib_${name} INTERFACE "$<$<NOT:${_self_contained}>:${item}>")
    # Headers come from the system's -dev packages in both forms (the static
    # SDL2 and libmpg123 are built from the same Debian sources).
    if(TARGET ${item})
      target_include_directories(kalindro_lib_${name} SYSTEM INTERFACE
                                 "$<${_self_contained}:$<TARGET_PROPERTY:${item},INTERFACE_INCLUDE_DIRECTORIES>>")
    endif()
  endforeach()
  foreach(item IN LISTS KL_STATIC)
    target_link_libraries(kalindro_lib_${name} INTERFACE "$<${_self_contained}:${item}>")
  endforeach()
endfunction()

# _kalindro_static(VAR NAME): the full path of the static archive libNAME.a.
function(_kalindro_static var name)
  find_library(${var} NAMES lib${name}.a NO_CACHE REQUIRED)
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

if(KALINDRO_SELF_CONTAINED)
  if(NOT EXISTS "${KALINDRO_DEPS_PREFIX}/lib/libSDL2.a" OR NOT EXISTS "${KALINDRO_DEPS_PREFIX}/lib/libmpg123.a")
    message(FATAL_ERROR "KALINDRO_SELF_CONTAINED needs KALINDRO_DEPS_PREFIX with SDL2 and libmpg123 "
                        "(scripts/build-release-deps)")
  endif()
  set(_deps_lib ${KALINDRO_DEPS_PREFIX}/lib)
  # SDL opens its window-system and sound backends at run time.
  set(_sdl2_static ${_deps_lib}/libSDL2.a m dl pthread rt)
  set(_mpg123_static ${_deps_lib}/libmpg123.a m)
  _kalindro_static(_png png16)
  _kalindro_static(_jpeg jpeg)
  _kalindro_static(_openjp2 openjp2)
  _kalindro_static(_glu GLU)
  _kalindro_static(_fltk fltk)
  find_package(Fontconfig REQUIRED)
  # zlib stays shared: every desktop has it.
  set(_png_static ${_png} ZLIB::ZLIB m)
  set(_openjp2_static ${_openjp2} m pthread)
  set(_glu_static ${_glu} OpenGL::GL)
  set(_fltk_static ${_fltk} X11::Xrender X11::Xcursor X11::Xfixes X11::Xext X11::Xft Fontconfig::Fontconfig
                   X11::Xinerama X11::X11 pthread m dl)
endif()

kalindro_library(sdl2 SHARED SDL2::SDL2 STATIC ${_sdl2_static})
kalindro_library(mpg123 SHARED PkgConfig::MPG123 STATIC ${_mpg123_static})
kalindro_library(png SHARED PNG::PNG STATIC ${_png_static})
kalindro_library(jpeg SHARED JPEG::JPEG STATIC ${_jpeg})
kalindro_library(openjp2 SHARED openjp2 STATIC ${_openjp2_static})
kalindro_library(glu SHARED OpenGL::GLU STATIC ${_glu_static})
if(NOT WIN32)
  kalindro_library(fltk SHARED ${FLTK_LIBRARY} X11::X11 STATIC ${_fltk_static})
  target_include_directories(kalindro_lib_fltk SYSTEM INTERFACE ${FLTK_INCLUDE_DIR})
endif()

# kalindro_self_contained(TARGET): links TARGET against the static forms
# above and libstdc++ and libgcc statically, keeping their symbols out of
# its dynamic symbol table (modules loaded into the player find only the
# engine's). Does nothing unless KALINDRO_SELF_CONTAINED is on.
function(kalindro_self_contained target)
  if(NOT KALINDRO_SELF_CONTAINED)
    return()
  endif()
  set_target_properties(${target} PROPERTIES KALINDRO_SELF_CONTAINED ON)
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--as-needed
                      -Wl,--exclude-libs,libstdc++.a:libgcc.a:libgcc_eh.a:libSDL2.a:libmpg123.a:libpng16.a:libjpeg.a:libopenjp2.a:libGLU.a:libfltk.a)
  target_link_libraries(${target} PRIVATE kalindro_glibc_floor)
endfunction()
