#!/usr/bin/env bash
# tools/examples/resolve.c, built as C, against a store the corvane tool writes on a scratch
# registry: what it prints for DMM1, for a logical name whose session is not a driver session,
# for a missing name and for a missing file, to the byte, with its exit status.
#
# resolve_example_test.sh CORVANE RESOLVE
set -euo pipefail
corvane=$1 resolve=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export CORVANE_REGISTRY=$scratch/registry.txt
unset CORVANEDEFAULT
failed=0

run() { "$corvane" -q "$@" >/dev/null || { echo "FAILED: corvane $*" >&2; exit 1; }; }
run init --data-dir "$scratch/data"
run add module ACME34401 ProgID=ACME34401.ACME34401.1 ModulePath64=/opt/acme/lib/libacme34401.so \
  ModulePath32=/opt/acme/lib32/libacme34401.so Prefix=acme34401
run add module Scope5000 ProgID=Scope5000.Scope5000.1 ModulePath64=/opt/scope/libscope5000.so Prefix=scope5000
run add asset 'Bench DMM' IOResourceDescriptor=GPIB0::22::INSTR
run add asset 'Scope' IOResourceDescriptor=TCPIP0::192.168.1.20::INSTR
run add driver-session BenchDmmSession Simulate=true
run bind BenchDmmSession --module ACME34401 --asset 'Bench DMM'
run add driver-session ScopeSession
run bind ScopeSession --module Scope5000 --asset Scope
run add session PlainSession
run bind PlainSession --module Scope5000 --asset Scope
run add logical-name DMM1 Session=BenchDmmSession
run add logical-name PLAIN Session=PlainSession
store=$scratch/data/ZelConfigurationStore.xml

# expect NAME STATUS STDOUT STDERR -- ARGS... (the store's descriptions end with a blank)
expect() {
  local name=$1 status=$2 out=$3 err=$4
  shift 5
  local said_status=0
  "$resolve" "$@" >"$scratch/out" 2>"$scratch/err" || said_status=$?
  local said_out said_err
  said_out=$(cat "$scratch/out")
  said_err=$(cat "$scratch/err")
  if [ "$said_status" != "$status" ] || [ "$said_out" != "$out" ] || [ "$said_err" != "$err" ]; then
    printf 'FAILED: %s\n  exit %s, expected %s\n  stdout:\n%s\n  expected:\n%s\n  stderr:\n%s\n  expected:\n%s\n' \
      "$name" "$said_status" "$status" "$said_out" "$out" "$said_err" "$err" >&2
    failed=1
  fi
}

expect "DMM1 by default" 0 "session: BenchDmmSession
module path: /opt/acme/lib/libacme34401.so
ProgID: ACME34401.ACME34401.1
prefix: acme34401
resource: GPIB0::22::INSTR" "" -- "$store"
expect "a driver session by its own name" 0 "session: ScopeSession
module path: /opt/scope/libscope5000.so
ProgID: Scope5000.Scope5000.1
prefix: scope5000
resource: TCPIP0::192.168.1.20::INSTR" "" -- "$store" ScopeSession
expect "a missing name" 1 "" "resolve: GetDriverSession failed (0x80041203): Corvane.ZelConfigStore.1: GetDriverSession failed.  The specified name or logical name DMM9 can not be resolved to a DriverSession. " -- "$store" DMM9
expect "a session that is not a driver session" 1 "" "resolve: GetDriverSession failed (0x80041203): Corvane.ZelConfigStore.1: GetDriverSession failed.  The specified name or logical name PLAIN can not be resolved to a DriverSession. " -- "$store" PLAIN
expect "a missing store file" 1 "" "resolve: Deserialize failed (0x80041200): Corvane.ZelConfigStore.1: Deserialize failed.  Can not open the deserialization file: $scratch/none.xml  " -- "$scratch/none.xml "
expect "no store file named" 2 "" "usage: $resolve STORE-FILE [NAME]" --

[ "$failed" = 0 ] && echo "passed"
exit "$failed"
