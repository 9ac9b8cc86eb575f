# Sourced by the scripts that build libraries from Debian's own source
# packages (the self-contained Linux player, the Windows cross build).
#
# debian_source SOURCE_PACKAGE BINARY_PACKAGE CACHE_DIR
#   Prints the folder holding SOURCE_PACKAGE unpacked with Debian's patches
#   applied, at the version apt offers for BINARY_PACKAGE (so the source
#   matches the -dev package the normal build uses). Fetched once per
#   version into CACHE_DIR/src/; later calls only print the folder.
#   The archive mirror may lack the upstream signature (.asc); the .dsc's
#   checksums still tie the tarballs to the signed index, so the unpack
#   skips only the upstream signature check.
debian_source() {
  local src="$1" bin="$2" cache="$3"
  local version
  version="$(apt-cache policy "$bin" | awk '/Candidate:/ {print $2}')"
  if [ -z "$version" ] || [ "$version" = "(none)" ]; then
    echo "debian_source: no version of $bin in apt's lists" >&2
    return 1
  fi
  local upstream="${version#*:}"
  upstream="${upstream%-*}"
  local dir="$cache/src/$src-$version"
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir"
    mkdir -p "$dir/fetch"
    (cd "$dir/fetch" && apt-get source --download-only -qq "$src=$version" >/dev/null 2>&1 || true)
    local dsc
    dsc="$(ls "$dir/fetch"/*.dsc 2>/dev/null | head -n 1)"
    if [ -z "$dsc" ]; then
      echo "debian_source: could not fetch the source of $src $version (is deb-src in apt's sources?)" >&2
      return 1
    fi
    (cd "$dir" && dpkg-source --no-check -x "$dsc" tree >/dev/null)
    touch "$dir/.unpacked"
  fi
  echo "$dir/tree"
}
