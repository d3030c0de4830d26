#!/usr/bin/env bash
# The tree `cmake --install` writes, seen from outside the build: installed into a scratch DESTDIR,
# it holds the tool, its manual page and completion, the headers and the package files; a tiny
# client compiles and links with the flags pkg-config gives for corvane.pc and nothing else; and
# the installed tool runs with the installed library beside it, without LD_LIBRARY_PATH; and the
# C example resolve.c builds as strict C11 with the same flags and runs.
#
# install_tree_test.sh CMAKE PKG_CONFIG BUILD_FOLDER PREFIX LIBDIR INCLUDEDIR VERSION CXX CLIENT CC C_CLIENT [FLAG...]
set -euo pipefail
cmake=$1 pkg_config=$2 build=$3 prefix=$4 libdir=$5 includedir=$6 version=$7 cxx=$8 client=$9
cc=${10} c_client=${11}
shift 11

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
export CORVANE_REGISTRY=$stage/registry.txt
unset CORVANEDEFAULT LD_LIBRARY_PATH
DESTDIR=$stage "$cmake" --install "$build" >/dev/null

for file in "$prefix/bin/corvane" "$prefix/share/man/man1/corvane.1" \
  "$prefix/share/bash-completion/completions/corvane" "$prefix/share/corvane/ZelConfigurationStore_1-6.xsd" \
  "$libdir/pkgconfig/corvane.pc" "$libdir/cmake/Corvane/CorvaneConfig.cmake" "$includedir/corvane/corvane.h" \
  "$includedir/corvane/interfaces_c.h" "$includedir/platform/platform_c.h"; do
  [ -f "$stage$file" ] || fail "$file is not installed"
done

# The file names the folders the tree is installed for; a sysroot puts them below the stage.
export PKG_CONFIG_LIBDIR=$stage$libdir/pkgconfig
for variable in prefix libdir includedir; do
  declare -n want=$variable
  said=$("$pkg_config" --variable=$variable corvane)
  [ "$said" = "$want" ] || fail "corvane.pc has $variable=$said, not $want"
done
export PKG_CONFIG_SYSROOT_DIR=$stage
[ "$("$pkg_config" --modversion corvane)" = "$version" ] || fail "corvane.pc has version $("$pkg_config" --modversion corvane)"
read -r flags <<<"$("$pkg_config" --cflags --libs corvane)"  # pkgconf ends it with a blank
[ "$flags" = "-I$stage$includedir -L$stage$libdir -lcorvane -lcvplatform" ] || fail "pkg-config gives: $flags"

# shellcheck disable=SC2086 # the flags are words
"$cxx" -std=c++20 "$@" "$client" $flags -o "$stage/client" || fail "the client does not build with: $flags"
said=$(LD_LIBRARY_PATH=$stage$libdir "$stage/client") || fail "the client exits with $?"
[ "$said" = "$version" ] || fail "the client prints '$said'"

# The C view: the example compiles with nothing but the package's flags and reaches the library
# (no store is set up here, so reading one fails with the store's own status).
c_strict=(-std=c11 -Wall -Wextra -Werror -pedantic)
if [ $# -eq 0 ]; then
  # shellcheck disable=SC2086 # the flags are words
  "$cc" "${c_strict[@]}" "$c_client" $flags -o "$stage/resolve" || fail "resolve.c does not build as C with: $flags"
else
  # Sanitized libraries need the sanitizers' C++ runtimes, which only the C++ driver links.
  # shellcheck disable=SC2046 # the flags are words
  { "$cc" "${c_strict[@]}" "$@" -c "$c_client" $("$pkg_config" --cflags corvane) -o "$stage/resolve.o" &&
    "$cxx" "$@" "$stage/resolve.o" $("$pkg_config" --libs corvane) -o "$stage/resolve"; } ||
    fail "resolve.c does not build as C with: $flags"
fi
said=$(LD_LIBRARY_PATH=$stage$libdir "$stage/resolve" "$stage/none.xml" 2>&1) && fail "resolve finds a store that is not there"
[[ $said == "resolve: Deserialize failed (0x80041200): "* ]] || fail "resolve says '$said'"

tool=$stage$prefix/bin/corvane
said=$("$tool" --version) || fail "the installed tool does not run"
[ "$said" = "corvane $version" ] || fail "the installed tool says '$said'"
# The library the tool runs with is the one installed beside it.
# (where exits 1 here only because no store is set up.)
report=$("$tool" where 2>/dev/null || true)
grep -qxF "  library: $stage$libdir/libcorvane.so.$version" <<<"$report" ||
  fail "the installed tool runs with another library: $report"
echo "passed"
