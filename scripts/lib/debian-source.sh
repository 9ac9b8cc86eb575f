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
#   A mirror may also lag behind its index for the newest security upload
#   (the .dsc answers 404): then the newest other Debian revision of the same
#   upstream version that can be fetched is used, and a note says so.
debian_source() {
  local src="$1" bin="$2" cache
  cache="$(mkdir -p "$3" && cd "$3" && pwd)"
  local version
  version="$(apt-cache policy "$bin" | awk '/Candidate:/ {print $2}')"
  if [ -z "$version" ] || [ "$version" = "(none)" ]; then
    echo "debian_source: no version of $bin in apt's lists" >&2
    return 1
  fi
  local upstream="${version#*:}"
  upstream="${upstream%-*}"
  # The wanted version first, then the other revisions of that upstream
  # version, newest first.
  local candidates
  candidates="$(printf '%s\n' "$version";
                apt-cache showsrc "$src" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -u |
                  while read -r v; do
                    u="${v#*:}"; u="${u%-*}"
                    if [ "$u" = "$upstream" ] && [ "$v" != "$version" ]; then echo "$v"; fi
                  done | sort -rV)"
  local v dir
  for v in $candidates; do
    dir="$cache/src/$src-${v//:/_}"
    if [ -f "$dir/.unpacked" ]; then
      echo "$dir/tree"
      return 0
    fi
  done
  for v in $candidates; do
    dir="$cache/src/$src-${v//:/_}"
    rm -rf "$dir"
    mkdir -p "$dir/fetch"
    (cd "$dir/fetch" && apt-get source --download-only -qq "$src=$v" >/dev/null 2>&1 || true)
    local dsc
    dsc="$(ls "$dir/fetch"/*.dsc 2>/dev/null | head -n 1)"
    if [ -z "$dsc" ] || ! (cd "$dir" && dpkg-source --no-check -x "$dsc" tree >/dev/null 2>&1); then
      rm -rf "$dir"
      continue
    fi
    if [ "$v" != "$version" ]; then
      echo "debian_source: $src $version could not be fetched; using $v (same upstream version)" >&2
    fi
    touch "$dir/.unpacked"
    echo "$dir/tree"
    return 0
  done
  echo "debian_source: could not fetch the source of $src $version (is deb-src in apt's sources?)" >&2
  return 1
}
