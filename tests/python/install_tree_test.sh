#!/usr/bin/env bash
# The Python package as `cmake --install` writes it, seen from outside the build: installed into a
# scratch DESTDIR, PREFIX/lib/python3/dist-packages/corvane holds the package, its compiled module
# and stubs, and the module imports with the installed library, found without LD_LIBRARY_PATH.
#
# install_tree_test.sh CMAKE PYTHON BUILD_FOLDER PREFIX LIBDIR VERSION
set -euo pipefail
cmake=$1 python=$2 build=$3 prefix=$4 libdir=$5 version=$6

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
export CORVANE_REGISTRY=$stage/registry.txt
unset CORVANEDEFAULT LD_LIBRARY_PATH
DESTDIR=$stage "$cmake" --install "$build" >/dev/null

package=$stage$prefix/lib/python3/dist-packages/corvane
for file in __init__.py __init__.pyi _errors.py pyvisa.py pyvisa.pyi py.typed; do
  [ -f "$package/$file" ] || fail "$package/$file is not installed"
done
compgen -G "$package/_corvane.*.so" >/dev/null || fail "the compiled module is not installed in $package"

# The library the module runs with is the installed one, found from the module's own folder; a
# module installed for a prefix the loader searches anyway has no search path, and is shown the
# stage as the loader would be shown the installed tree.
search=()
readelf -d "$package"/_corvane.*.so | grep -q RUNPATH || search=("LD_LIBRARY_PATH=$stage$libdir")
loaded=$(cd "$stage" && env "${search[@]}" PYTHONPATH=$stage$prefix/lib/python3/dist-packages "$python" -c '
import corvane
print(corvane.__file__)
print(next(line.split()[-1] for line in open("/proc/self/maps") if "libcorvane.so" in line))
print(corvane.Store().revision)') || fail "the installed package does not import"
expected="$package/__init__.py
$stage$libdir/libcorvane.so.$version
$version"
[ "$loaded" = "$expected" ] || fail "the installed package runs with: $loaded"
echo "passed"
