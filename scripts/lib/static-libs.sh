# Sourced by the scripts that build static libraries from Debian's source
# packages. The caller sets, before calling static_lib:
#   STATIC_CACHE       folder for sources (src/) and build trees (build/)
#   STATIC_PREFIX      where the libraries and headers are installed
#   STATIC_CMAKE_ARGS  array: generator, toolchain, build type and the like,
#                      given to every CMake configure
#   STATIC_RECIPES     the file holding the static_recipe_NAME functions
#                      (its contents take part in the cache key)
# A recipe static_recipe_NAME SOURCE_DIR BUILD_DIR configures, builds and
# installs one library into STATIC_PREFIX.
# shellcheck source=debian-source.sh
source "$(dirname "${BASH_SOURCE[0]}")/debian-source.sh"

# static_cmake SOURCE_DIR BUILD_DIR [CMAKE ARGS...]: the common CMake steps.
static_cmake() {
  local src="$1" build="$2"
  shift 2
  cmake -S "$src" -B "$build" "${STATIC_CMAKE_ARGS[@]}" -DCMAKE_INSTALL_PREFIX="$STATIC_PREFIX" \
        -DCMAKE_PREFIX_PATH="$STATIC_PREFIX" -DBUILD_SHARED_LIBS=OFF "$@" >"$build.log" 2>&1 ||
    { tail -n 30 "$build.log" >&2; return 1; }
  cmake --build "$build" --target install -j "${KALINDRO_JOBS:-2}" >>"$build.log" 2>&1 ||
    { tail -n 30 "$build.log" >&2; return 1; }
}

# static_lib NAME SOURCE_PACKAGE BINARY_PACKAGE
#   Builds NAME from SOURCE_PACKAGE at the version apt offers for
#   BINARY_PACKAGE, unless the same source, recipes and settings were built
#   into STATIC_PREFIX already (a stamp per library holds that key).
static_lib() {
  local name="$1" src_pkg="$2" bin_pkg="$3"
  local src
  src="$(debian_source "$src_pkg" "$bin_pkg" "$STATIC_CACHE")" || return 1
  local key
  key="$(basename "$(dirname "$src")") $( (cat "$STATIC_RECIPES"; printf '%s\n' "${STATIC_CMAKE_ARGS[@]}") |
                                            sha256sum | cut -c1-16)"
  local stamp="$STATIC_PREFIX/stamps/$name"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
    echo "  $name: cached ($key)"
    return 0
  fi
  local build="$STATIC_CACHE/build/$name"
  rm -rf "$build"
  mkdir -p "$build" "$STATIC_PREFIX/stamps"
  local start=$SECONDS
  echo "  $name: building $(basename "$(dirname "$src")")"
  "static_recipe_$name" "$src" "$build" || { echo "static_lib: $name failed (log: $build.log)" >&2; return 1; }
  echo "$key" >"$stamp"
  echo "  $name: built in $((SECONDS - start)) s"
}
