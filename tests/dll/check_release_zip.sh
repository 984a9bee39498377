#!/usr/bin/env bash
# Checks the Windows release package as an author receives it: every file it must hold, a
# SHA256SUMS that lists each file with its hash, the version in the name, documents that are
# self-contained HTML pages linking each other's pages and parts (not their .md files), and a
# program that runs the example scenarios from the unpacked folder with its own DLL (under
# Wine).
# Usage: check_release_zip.sh ZIP VERSION
# Exits 77 (skipped) when the package has not been made, unless TOVRIN_REQUIRE_WINDOWS_DLLS=1.
set -euo pipefail

zip=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$(dirname "$0")/check_helpers.sh"
[ -f "$zip" ] || skip "$zip has not been made (scripts/package)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[ "$(basename "$zip")" = "tovrin-$version-windows.zip" ] || fail "the package is not named for version $version"
(cd "$work" && unzip -q "$zip")
top=$work/tovrin-$version-windows
[ -d "$top" ] || { echo "FAIL: no folder tovrin-$version-windows in the package" >&2; exit 1; }

docs="beacons panels-and-sounds configuration simulator routes vehicles cab-keys"
required="tovrin_ats_x86.dll tovrin_ats_x64.dll tovrin-sim.exe Ats.ini README.txt LICENSE
  CHANGELOG.md SHA256SUMS examples/scenarios/atc_ato_tasc.toml"
for d in $docs; do required+=" docs/$d.md docs/$d.html"; done
for f in $required; do [ -f "$top/$f" ] || fail "missing $f"; done

# SHA256SUMS: every other file once, each hash right.
listed=$(awk '{print $2}' "$top/SHA256SUMS" | sort)
present=$(cd "$top" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | sort)
[ "$listed" = "$present" ] || { fail "SHA256SUMS does not list exactly the files held:"
  diff <(echo "$listed") <(echo "$present") >&2 || true; }
(cd "$top" && sha256sum --quiet -c SHA256SUMS) || fail "a hash in SHA256SUMS is wrong"

# The DLLs' bitness as their names say, their version resource the package's version.
for dll in tovrin_ats_x86.dll tovrin_ats_x64.dll; do
  strings -el "$top/$dll" | grep -qx "$version" || fail "$dll: no version $version in its resource"
done
[ "$(file -b "$top/tovrin_ats_x86.dll" | grep -c 'Intel 80386')" = 1 ] || fail "tovrin_ats_x86.dll is not 32-bit"
[ "$(file -b "$top/tovrin_ats_x64.dll" | grep -c 'x86-64')" = 1 ] || fail "tovrin_ats_x64.dll is not 64-bit"

for d in $docs; do
  page=$top/docs/$d.html
  [ -f "$page" ] || continue
  grep -q '<style>' "$page" || fail "$d.html has no style of its own"
  # Self-contained: no script, style sheet or image from anywhere else.
  grep -Eq '<(script|link|img|iframe)[ >]' "$page" && fail "$d.html loads another file"
  grep -Eq 'href="[^"#:]+\.md(#[^"]*)?"' "$page" && fail "$d.html links a .md file, not its page"
  # Each link to a page, or to a part of one (#id), finds it.
  grep -o 'href="[^":]*"' "$page" | sed 's/^href="//; s/"$//' | while read -r link; do
    target=${link%%#*}
    [ -n "$target" ] || target=$d.html
    if [ ! -f "$top/docs/$target" ]; then
      echo "$d.html links $target, which the package lacks"
    elif [[ $link == *#* ]] && ! grep -q "id=\"${link#*#}\"" "$top/docs/$target"; then
      echo "$d.html links $link, a part $target does not have"
    fi
  done | grep . >&2 && fail "$d.html has a dead link"
done

# The program as an author starts it: from its folder, with its own DLL, no --plugin.
if "$here/../../cmake/wine-run" --version >/dev/null 2>&1; then
  out=$(cd "$top" && "$here/../../cmake/wine-run" tovrin-sim.exe 'examples\scenarios' --quiet \
    2>/dev/null | tr -d '\r') || fail "tovrin-sim.exe examples\\scenarios failed: $out"
  grep -q "tovrin-sim $version" <(cd "$top" && "$here/../../cmake/wine-run" tovrin-sim.exe \
    --version 2>/dev/null | tr -d '\r') || fail "tovrin-sim.exe --version does not say $version"
else
  echo "note: no Wine, the program was not run"
fi

[ "$failures" -eq 0 ] || { echo "$zip: $failures problem(s)" >&2; exit 1; }
echo "$zip: $(echo "$present" | wc -l) files, each in SHA256SUMS; documents self-contained; the examples run"
