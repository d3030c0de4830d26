#!/usr/bin/env bash
# Installs the Debian package built in BUILD_FOLDER (make deb), checks what it put on the machine,
# removes it and checks that nothing of it is left: none of its files, and none of its classes in
# the machine-wide registry. The machine is left as it was whether the checks pass or not: the
# package is purged and /var/lib/corvane put back as it was found. Needs root, or sudo without a
# password; skipped with a message otherwise.
set -euo pipefail

build=${1:?usage: test-deb.sh BUILD_FOLDER}
state=/var/lib/corvane
registry=$state/registry.txt
# Lines of the registry that belong to a registration of the library: its ProgIDs and path, and
# the keys of classes, interfaces and type libraries, which are named by GUID.
registration='Corvane\.Zel|libcorvane|\\(CLSID|Interface|TypeLib)\\\{'

fail() {
  echo "test-deb: FAILED: $*" >&2
  exit 1
}

shopt -s nullglob
debs=("$build"/corvane_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one corvane_*.deb in $build, found ${#debs[@]}"
deb=$(realpath "${debs[0]}")
version=$(dpkg-deb -f "$deb" Version)

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
  else
    echo "test-deb: SKIPPED: installing the package needs root or sudo without a password"
    exit 0
  fi
fi
root() { "${as_root[@]}" "$@"; }

package_state() { dpkg-query -W -f='${db:Status-Status}' corvane 2>/dev/null || true; }
case "$(package_state)" in
  "" | not-installed) ;;
  *)
    echo "test-deb: SKIPPED: a corvane package is on this machine already ($(package_state)); the check would replace it"
    exit 0
    ;;
esac

saved=$(mktemp -d)
had_state=false
if [ -e "$state" ]; then
  had_state=true
  root cp -a "$state" "$saved/state"
fi
registered_before=0
[ -f "$registry" ] && registered_before=$(grep -cE "$registration" "$registry" || true)

put_back() {
  local status=$?
  trap - EXIT INT TERM
  case "$(package_state)" in
    "" | not-installed) ;;
    *) root dpkg --purge corvane >/dev/null 2>&1 || root dpkg --purge --force-all corvane >/dev/null 2>&1 || true ;;
  esac
  root rm -rf "$state"
  if $had_state; then root cp -a "$saved/state" "$state"; fi
  root rm -rf "$saved"
  exit $status
}
trap put_back EXIT
trap 'exit 130' INT TERM

echo "test-deb: installing $deb"
root env -u CORVANE_REGISTRY dpkg -i "$deb" >/dev/null

# What the package installed, as dpkg knows it (files only: folders such as /usr/bin are shared).
mapfile -t files < <(dpkg-query -L corvane | while IFS= read -r path; do [ -d "$path" ] || echo "$path"; done)
for expected in /usr/bin/corvane /usr/share/man/man1/corvane.1 /usr/share/bash-completion/completions/corvane \
  /usr/include/corvane/corvane.h /usr/include/corvane/interfaces_c.h /usr/share/corvane/ZelConfigurationStore_1-6.xsd; do
  [ -f "$expected" ] || fail "$expected is not installed"
done
compgen -G "/usr/lib/*/pkgconfig/corvane.pc" >/dev/null || fail "corvane.pc is not installed"
[ -d "$state" ] || fail "$state was not created"

said=$(env -u CORVANE_REGISTRY -u CORVANEDEFAULT corvane --version)
[ "$said" = "corvane $version" ] || fail "corvane --version says '$said', not 'corvane $version'"
if command -v man >/dev/null; then
  [ "$(man -w corvane)" = /usr/share/man/man1/corvane.1 ] || fail "man -w corvane finds '$(man -w corvane)'"
fi
bash --norc --noprofile -c 'source /usr/share/bash-completion/completions/corvane && complete -p corvane' >/dev/null ||
  fail "the completion does not load in a plain bash"

# The machine-wide registry holds every class with its ProgID and the type library, naming the
# installed library. where exits 1 here only because no master store is set up.
library=$(realpath "$(compgen -G '/usr/lib/*/libcorvane.so.1')")
report=$(env -u CORVANE_REGISTRY -u CORVANEDEFAULT corvane where 2>/dev/null || true)
grep -qxF "  library: $library" <<<"$report" || fail "where names another library: $report"
grep -qE '^  state: registered: [0-9]+ classes with their ProgIDs, and the type library$' <<<"$report" ||
  fail "the library is not registered: $report"

echo "test-deb: removing the package"
root dpkg -r corvane >/dev/null
for path in "${files[@]}"; do
  [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path is left after removal"
done
registered_after=0
[ -f "$registry" ] && registered_after=$(grep -cE "$registration" "$registry" || true)
[ "$registered_after" = "$registered_before" ] ||
  fail "the registry holds $registered_after lines of a registration after removal, $registered_before before installing"

echo "test-deb: passed (${#files[@]} files installed and removed, classes registered and unregistered)"
