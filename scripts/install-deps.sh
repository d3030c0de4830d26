#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when one is missing.
set -euo pipefail
pkgs=(cmake g++ make pkg-config libxml2-dev libicu-dev libacl1-dev libsqlite3-dev googletest libgtest-dev libgmock-dev
      libbenchmark-dev libxml2-utils libcli11-dev nlohmann-json3-dev scdoc clang-14 clang libclang-rt-14-dev
      python3-dev pybind11-dev python3-pybind11 python3-pytest python3-pyvisa python3-pyvisa-py
      libcpp-httplib-dev chromium chromium-driver python3-selenium
      libxml2 libicu72 libacl1 libsqlite3-0 libcpp-httplib0.11)  # the last line: what the Debian package depends on, for make test
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
