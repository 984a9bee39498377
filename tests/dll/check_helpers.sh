# What the Windows checks share, sourced by each: a check that cannot run is skipped (ctest's
# status 77) unless TOVRIN_REQUIRE_WINDOWS_DLLS=1 makes it a failure; failures are counted, so
# that one run names them all.

skip() {
  if [ "${TOVRIN_REQUIRE_WINDOWS_DLLS:-0}" = 1 ]; then
    echo "FAIL: $*" >&2
    exit 1
  fi
  echo "SKIP: $*"
  exit 77
}

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
