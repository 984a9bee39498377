#!/usr/bin/env bash
# Runs the emulated 32-bit DLL test, or says why it cannot run.
# Usage: run_emulated_dll_test.sh TEST_PROGRAM DLL (TEST_PROGRAM empty: not built)
# Exits 77 (skipped) without the emulator or the DLL, unless TOVRIN_REQUIRE_WINDOWS_DLLS=1.
set -euo pipefail

program=$1
dll=$2

source "$(dirname "$0")/check_helpers.sh"

[ -n "$program" ] || skip "the x86 emulator library is missing (libunicorn-dev; scripts/deps windows installs it), reconfigure after installing it"
[ -f "$dll" ] || skip "$dll has not been built (see README: Windows DLLs)"
TOVRIN_WIN32_DLL=$dll exec "$program"
