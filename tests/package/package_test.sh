#!/usr/bin/env bash
# Builds the Debian package of the source tree $1 as its README says, from a build of the
# release preset in the folder $2 (kept from run to run, so that only what changed is built
# again), and checks it: its name, Depends worked out from the libraries the program links (no
# build or test package among them), the hardening of every binary in it, lintian with nothing
# but what its overrides name, the AppStream release of this version, and the same bytes from a
# second package with the program compiled and linked again. Exit 77 (skipped) without the
# tools.
set -euo pipefail
export TZ=UTC
source="$1"
build="$2"
for tool in cmake cpack ninja dpkg-deb dpkg-shlibdeps dpkg-parsechangelog lintian \
  hardening-check; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "$*"
  exit 1
}

(cd "$source" && cmake --preset release -B "$build" -DKELMAR_TESTS=OFF -DKELMAR_BENCH=OFF) \
  >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; exit 1; }
# Brings the build up to date and packages it into the folder $1. A few compilers at a time:
# the suite runs beside it, on a machine that others may share.
jobs=$(nproc)
[ "$jobs" -le 4 ] || jobs=4
package_into() {
  cmake --build "$build" --parallel "$jobs" >"$scratch/build.log" 2>&1 ||
    { cat "$scratch/build.log"; exit 1; }
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$1" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; exit 1; }
}
package_into "$scratch/first"

shopt -s nullglob
packages=("$scratch"/first/kelmar_3.3-*_*.deb)
[ ${#packages[@]} -eq 1 ] || fail "expected one kelmar_3.3-*.deb, found: $(ls "$scratch/first")"
package="${packages[0]}"

depends="$(dpkg-deb -f "$package" Depends)"
echo "Depends: $depends"
for needed in libc6 libsdl2-2.0-0 libvterm0 libcairo2 libcups2 fonts-dejavu-core; do
  grep -q "\\b$needed\\b" <<<"$depends" || fail "Depends lacks $needed"
done
if grep -Eq -- '-dev\b|gtest|gmock|benchmark|clang|cmake|lintian' <<<"$depends"; then
  fail "a build or test package among the Depends"
fi
contents="$(dpkg-deb -c "$package")"
grep -q ' \./usr/bin/kelmar$' <<<"$contents" || fail "no /usr/bin/kelmar in the package"

# The packaged program runs from where the package puts it.
dpkg-deb -x "$package" "$scratch/root"
[ "$("$scratch/root/usr/bin/kelmar" --version | head -n 1)" = "kelmar 3.3" ] ||
  fail "the packaged kelmar --version does not answer"

# Every binary hardened as Debian's own: PIE, stack protector, fortified functions, RELRO and
# BIND_NOW. Control flow protection is not asked: Debian 12's C library start files carry no
# CET property, so no program linked on it (its own ls neither) has the note. A utility whose
# every libc call the compiler proves in bounds has no checked call to show, which the lintian
# overrides say.
grep -q -- '-D_FORTIFY_SOURCE=' "$build/compile_commands.json" || fail "built without fortify"
if grep -v -- '-D_FORTIFY_SOURCE=' "$build/compile_commands.json" | grep -q '"command"'; then
  fail "a source compiled without the hardening flags"
fi
# It finds its modules there too: a PDF printout loads the renderer from usr/libexec/kelmar/.
mkdir "$scratch/print"
printf 'Apple pie                    Dessert          Grandma                     7\r\n' \
  >"$scratch/print/kelmar.idx"
printf 'key Space\nkey Alt+P\nkey i\n' >"$scratch/print.script"
(cd "$scratch/print" && HOME="$scratch/print" XDG_STATE_HOME="$scratch/state" \
  "$scratch/root/usr/bin/kelmar" --headless --printer pdf:out.pdf --script ../print.script)
[ "$(head -c 5 "$scratch/print/out.pdf" 2>/dev/null)" = "%PDF-" ] ||
  fail "the packaged kelmar made no PDF"

binaries=("$scratch/root/usr/bin/kelmar" "$scratch/root/usr/libexec/kelmar/"*.exe
  "$scratch/root/usr/libexec/kelmar/"*.so)
[ ${#binaries[@]} -eq 11 ] ||
  fail "expected the program, seven utilities and three modules: ${binaries[*]}"
for binary in "${binaries[@]}"; do
  report="$(hardening-check --nocfprotection --quiet "$binary")" && continue
  unprotected_only=" Fortify Source functions: no, only unprotected functions found!"
  failures="$(tail -n +2 <<<"$report" | grep -v '(ignored)$' || true)"
  if [[ "$binary" != */libexec/* ]] || [ "$failures" != "$unprotected_only" ]; then
    echo "$report"
    fail "$binary is not hardened"
  fi
done

# lintian at its most demanding says nothing but what the package's overrides name.
[ -f "$scratch/root/usr/share/lintian/overrides/kelmar" ] || fail "no lintian overrides"
set +e
lintian --pedantic -I -E --tag-display-limit 0 \
  --fail-on error,warning,info,pedantic,experimental "$package" >"$scratch/lintian.log" 2>&1
lintian_status=$?
set -e
grep -v 'running with root privileges' "$scratch/lintian.log" || true
[ $lintian_status -eq 0 ] || fail "lintian: exit status $lintian_status"
if grep -Eq '^[EWIPX]: ' "$scratch/lintian.log"; then fail "lintian tags"; fi

# The software centre's release is this version, on the day of its changelog entry.
metainfo="$scratch/root/usr/share/metainfo/org.kelmar.kelmar.metainfo.xml"
changelog="$source/desktop/changelog.Debian"
version="$(dpkg-parsechangelog -l "$changelog" -SVersion)"
day="$(date -u -d "@$(dpkg-parsechangelog -l "$changelog" -STimestamp)" +%Y-%m-%d)"
grep -q "<release version=\"${version%-*}\" date=\"$day\"/>" "$metainfo" ||
  fail "the AppStream release is not ${version%-*} of $day"

# Every file of the package bears the last commit's time.
if commit_time="$(git -C "$source" log -1 --format=%ct 2>/dev/null)"; then
  stamp="$(date -u -d "@$commit_time" '+%Y-%m-%d %H:%M')"
  if dpkg-deb -c "$package" | grep -v " $stamp " | grep -q .; then
    dpkg-deb -c "$package" | head -n 3
    fail "files in the package are not of the last commit's time, $stamp"
  fi
fi

# Packaged again later, with the program compiled from its source and linked anew: the same
# bytes, since nothing in them depends on when or how often it was built.
rm -f "$build/app/kelmar" "$build/app/CMakeFiles/kelmar.dir/main.cpp.o"
sleep 1
package_into "$scratch/second"
cmp "$package" "$scratch/second/$(basename "$package")" ||
  fail "a second build of the same tree gives another package"
