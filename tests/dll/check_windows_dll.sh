#!/usr/bin/env bash
# Static check of a cross-built Windows plug-in DLL, as the host will see it:
#   - the export table holds exactly the sixteen entry points, under their plain names;
#   - only DLLs that every Windows has are imported (no MinGW run-time DLL to ship along);
#   - a version resource is present;
#   - the file name says the bitness (tovrin_ats_x86.dll, tovrin_ats_x64.dll);
#   - on 32-bit, every export is __stdcall: each return pops exactly the bytes its caller
#     pushed. Elapse also pops the hidden pointer to the HandleCommand it returns, as the
#     callee does in Microsoft's __stdcall, so a host built with MSVC finds its stack intact.
# Usage: check_windows_dll.sh OBJDUMP DLL
# Exits 77 (skipped) when the DLL has not been built, unless TOVRIN_REQUIRE_WINDOWS_DLLS=1.
set -euo pipefail

objdump=$1
dll=$2

source "$(dirname "$0")/check_helpers.sh"
[ -f "$dll" ] || skip "$dll has not been built (see README: Windows DLLs)"
if ! command -v "$objdump" >/dev/null 2>&1; then
  echo "SKIP: $objdump is not installed"
  exit 77
fi

# Bytes each export's caller pushes: records by value at their full size, 4 per int or pointer.
declare -A stack_bytes=(
  [Load]=0 [Dispose]=0 [GetPluginVersion]=0 [SetVehicleSpec]=20 [Initialize]=4
  [Elapse]=52  # hidden HandleCommand pointer 4 + VehicleStateIn 40 + panel and sound pointers 8
  [SetPower]=4 [SetBrake]=4 [SetReverser]=4 [KeyDown]=4 [KeyUp]=4 [HornBlow]=4
  [DoorOpen]=0 [DoorClose]=0 [SetSignal]=4 [SetBeaconData]=16
)


headers=$("$objdump" -p "$dll")
format=$("$objdump" -f "$dll" | sed -n 's/.*file format \(.*\)$/\1/p')

# Export names: the lines after "[Ordinal/Name Pointer] Table" read "[   n] Name".
exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ {t = 1; next}
               t && /^[ \t]*\[ *[0-9]+\]/ {sub(/^[ \t]*\[ *[0-9]+\][ \t]*/, ""); print; next}
               t {t = 0}' <<<"$headers" | sort)
expected=$(printf '%s\n' "${!stack_bytes[@]}" | sort)
if [ "$exports" != "$expected" ]; then
  fail "export table differs from the sixteen entry points:"
  diff <(echo "$expected") <(echo "$exports") >&2 || true
fi

allowed='^(kernel32|user32|shlwapi|msvcrt|advapi32)\.dll$'
while read -r imported; do
  [ -n "$imported" ] || continue
  lower=$(tr '[:upper:]' '[:lower:]' <<<"$imported")
  [[ $lower =~ $allowed ]] || fail "imports $imported, which is not part of Windows"
done < <(sed -n 's/^[ \t]*DLL Name: //p' <<<"$headers")

"$objdump" -h "$dll" | grep -q ' \.rsrc ' || fail "no resource section (version resource)"

# Both DLLs share a vehicle folder, told apart by name: the name must say the right bitness.
case "$format" in
  pei-i386) bitness=x86 ;;
  pei-x86-64) bitness=x64 ;;
  *) bitness=unknown; fail "file format $format is neither pei-i386 nor pei-x86-64" ;;
esac
[ "$(basename "$dll")" = "tovrin_ats_$bitness.dll" ] ||
  fail "a $format DLL must be named tovrin_ats_$bitness.dll, not $(basename "$dll")"

if [ "$format" = pei-i386 ]; then
  disassembly=$("$objdump" -d --no-show-raw-insn "$dll")
  image_base=$(sed -n 's/^ImageBase[ \t]*//p' <<<"$headers")
  # "[   n] +base[...] RVA Export RVA" gives each ordinal's address; "[   n] Name" its name.
  declare -A address=()
  while read -r name addr; do address[$name]=$addr; done < <(awk -v base="$image_base" '
    function hex(s,   i, v) { v = 0; s = tolower(s)
      for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
      return v }
    /Export RVA$/ { o = $0; sub(/^[ \t]*\[ */, "", o); sub(/\].*/, "", o)
      r = $0; sub(/[ \t]+Export RVA$/, "", r); sub(/.*[ \t]/, "", r); rva[o + 0] = r; next }
    /\[Ordinal\/Name Pointer\] Table/ { t = 1; next }
    t && /^[ \t]*\[ *[0-9]+\]/ { o = $0; sub(/^[ \t]*\[ */, "", o); sub(/\].*/, "", o)
      n = $0; sub(/^[ \t]*\[ *[0-9]+\][ \t]*/, "", n)
      printf "%s %x\n", n, hex(base) + hex(rva[o + 0]); next }
    t { t = 0 }' <<<"$headers")
  # One pass over the disassembly: for each export, walk its body and every function it
  # leaves by a direct jump (a tail call returns to the host on the export's behalf), and
  # list the bytes each "ret" pops.
  starts=$(for name in "${!address[@]}"; do echo "$name ${address[$name]}"; done)
  declare -A pops=()
  while read -r name list; do pops[$name]=$list; done < <(awk -v starts="$starts" '
    BEGIN {
      n = split(starts, lines, "\n")
      for (i = 1; i <= n; i++) { split(lines[i], f, " "); export_at[f[2]] = f[1] }
    }
    /^[0-9a-f]+ <[^>]+>:$/ {
      cur = $2; sub(/^</, "", cur); sub(/>:$/, "", cur)
      a = $1; sub(/^0+/, "", a)
      if (a in export_at) root[export_at[a]] = cur
      next
    }
    cur != "" {
      line = $0
      if (line ~ /\tret[ \t]*$/) rets[cur] = rets[cur] " 0"
      else if (line ~ /\tret[ \t]+\$0x[0-9a-f]+/) {
        v = line; sub(/.*\tret[ \t]+\$0x/, "", v); sub(/[^0-9a-f].*/, "", v)
        rets[cur] = rets[cur] " 0x" v
      }
      else if (line ~ /\tjmp[ \t]+[0-9a-f]+ <[^>+]+>/) {
        t = line; sub(/.*\tjmp[ \t]+[0-9a-f]+ </, "", t); sub(/>.*/, "", t)
        jumps[cur] = jumps[cur] " " t
      }
    }
    END {
      for (a in export_at) {
        name = export_at[a]
        if (!(name in root)) { print name " missing"; continue }
        split("", seen); split("", queue)
        queue[1] = root[name]; seen[root[name]] = 1; head = 1; tail = 1; out = ""
        while (head <= tail) {
          fn = queue[head++]
          out = out rets[fn]
          k = split(jumps[fn], js, " ")
          for (i = 1; i <= k; i++) if (!(js[i] in seen)) { seen[js[i]] = 1; queue[++tail] = js[i] }
        }
        print name " " out
      }
    }' <<<"$disassembly")
  for name in "${!address[@]}"; do
    [ -n "${stack_bytes[$name]:-}" ] || continue  # not an entry point: reported above
    list=${pops[$name]:-}
    if [ "$list" = missing ]; then
      fail "$name: no symbol at its address ${address[$name]} (stripped DLL?), cannot check its returns"
      continue
    fi
    [ -n "${list// /}" ] || { fail "$name: no return instruction found"; continue; }
    for p in $list; do
      if [ $((p)) -ne "${stack_bytes[$name]}" ]; then
        fail "$name returns with ret $((p)); its caller pushed ${stack_bytes[$name]} bytes"
      fi
    done
  done
fi

if [ "$failures" -ne 0 ]; then
  echo "$dll: $failures problem(s)" >&2
  exit 1
fi
echo "$dll ($format): sixteen plain exports, system imports only, version resource$(
  [ "$format" = pei-i386 ] && echo ', __stdcall returns match')"
