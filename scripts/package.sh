#!/usr/bin/env bash
# Builds the Debian package pellaro_<version>_<arch>.deb: installs what is missing, brings the
# build tree up to date (nothing is built twice: the package is made from the same tree the
# run and test commands use) and packs it with CPack, then checks the package with lintian,
# which must report no error. The package's path is the last line printed.
#
# Environment: BUILD_DIR (the build tree; default build/), PELLARO_PACKAGE_DIR (where the
# package goes; default the build tree), PELLARO_SKIP_BOOTSTRAP=1 (the tree is up to date:
# pack and check only).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$here/build}"
out="${PELLARO_PACKAGE_DIR:-$build}"

[ "${PELLARO_SKIP_BOOTSTRAP:-0}" = 1 ] || bash "$here/scripts/bootstrap.sh"
[ -f "$build/CPackConfig.cmake" ] || { echo "package: no configured build tree in $build" >&2; exit 1; }
command -v lintian >/dev/null || { echo "package: lintian is missing (scripts/bootstrap.sh installs it)" >&2; exit 1; }

mkdir -p "$out"
work=$(mktemp -d "$out/.cpack-XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "package: cpack failed" >&2
  exit 1
fi
debs=("$work"/pellaro_*.deb)
[ -f "${debs[0]}" ] || { cat "$work/cpack.log" >&2; echo "package: cpack made no package" >&2; exit 1; }
deb="$out/$(basename "${debs[0]}")"
mv -f "${debs[0]}" "$deb"

# Errors fail the build; warnings are printed for the maintainer to read.
lintian --fail-on error --tag-display-limit 0 "$deb" || { echo "package: lintian found errors in $deb" >&2; exit 1; }
echo "$deb"
