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

# A recipe's steps run under `set -e` in a subshell of their own, so any
# failing step fails the library; its output goes to BUILD_DIR.log.

# static_configure SOURCE_DIR BUILD_DIR [CMAKE ARGS...]: the common configure.
static_configure() {
  local src="$1" build="$2"
  shift 2
  cmake -S "$src" -B "$build" "${STATIC_CMAKE_ARGS[@]}" -DCMAKE_INSTALL_PREFIX="$STATIC_PREFIX" \
        -DCMAKE_PREFIX_PATH="$STATIC_PREFIX" -DBUILD_SHARED_LIBS=OFF "$@"
}
# static_cmake SOURCE_DIR BUILD_DIR [CMAKE ARGS...]: configure, build, install.
static_cmake() {
  static_configure "$@"
  cmake --build "$2" --target install -j "${KALINDRO_JOBS:-2}"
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
  local errexit=0 rc=0
  case $- in *e*) errexit=1 ;; esac
  set +e
  (set -eo pipefail; "static_recipe_$name" "$src" "$build") >"$build.log" 2>&1
  rc=$?
  [ "$errexit" = 1 ] && set -e
  if [ "$rc" != 0 ]; then
    tail -n 30 "$build.log" >&2
    echo "static_lib: $name failed (log: $build.log)" >&2
    return 1
  fi
  echo "$key" >"$stamp"
  echo "  $name: built in $((SECONDS - start)) s"
}
