#!/usr/bin/env bash
# The main job: a scripted session of the corvane tool on a registry and data folder of its own,
# so the machine's settings are never touched. Usage: demo.sh PATH_TO_CORVANE
set -euo pipefail
tool=$(realpath "$1")
scratch=$(mktemp -d /tmp/corvane-demo-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
export CORVANE_REGISTRY="$scratch/registry.txt"
unset CORVANEDEFAULT
cd "$scratch"

corvane() {
  local shown=""
  for word in "$@"; do
    if [[ "$word" =~ ^[A-Za-z0-9_./:=@#+-]+$ ]]; then shown+=" $word"; else shown+=" '$word'"; fi
  done
  printf '\n$ corvane%s\n' "$shown"
  "$tool" "$@"
}

corvane --version
corvane register
corvane init --data-dir "$scratch/data"
corvane add api Dmm MajorVersion=4 MinorVersion=1 Type=COM
corvane add module ACME34401 ProgID=ACME34401.ACME34401.1 ModulePath64=/opt/acme/lib/libacme34401.so \
  ModulePath32=/opt/acme/lib32/libacme34401.so Prefix=acme34401 'SupportedInstrumentModels=34401A, 34410A'
corvane add api Dmm MajorVersion=4 MinorVersion=1 Type=COM --in SoftwareModules/ACME34401
corvane add integer Timeout Value=2000 Units=ms UsedInSession=Required --in SoftwareModules/ACME34401
corvane add string TriggerSource Value=Immediate UsedInSession=Optional --in SoftwareModules/ACME34401
corvane add structure 'Configurable Initial Settings' --in SoftwareModules/ACME34401 \
  --member '{"Kind": "Real", "Name": "Range", "Value": 10, "Units": "V", "UsedInSession": "Required"}' \
  --member '{"Kind": "Boolean", "Name": "AutoZero", "Value": true, "UsedInSession": "Optional"}'
corvane add physical-name Front RCName=front --in SoftwareModules/ACME34401
corvane add physical-name Channel RCName=channel --in SoftwareModules/ACME34401
corvane add physical-range Bank Min=101 Max=108 --in SoftwareModules/ACME34401/PhysicalNames/Channel
corvane add asset 'Bench DMM' IOResourceDescriptor=GPIB0::22::INSTR
corvane add driver-session BenchDmmSession Simulate=true DriverSetup=Model=34401A
corvane bind BenchDmmSession --module ACME34401 --asset 'Bench DMM'
corvane add virtual-name Input MapTo=Front --in DriverSessions/BenchDmmSession
corvane add virtual-name Scan MapTo=Channel --in DriverSessions/BenchDmmSession
corvane add virtual-range Bank Min=1 Max=8 StartingPhysicalIndex=101 \
  --in DriverSessions/BenchDmmSession/VirtualNames/Scan
corvane add logical-name DMM1 Session=BenchDmmSession
corvane show
corvane resolve DMM1
corvane validate "$scratch/data/ZelConfigurationStore.xml"
corvane check --strict
