#!/usr/bin/env bash
# Builds the Debian package of the build directory $1 into a scratch folder and checks it:
# its name, Depends worked out from the libraries the program links (no build or test
# package among them), and no error from lintian. Exit 77 (skipped) without the tools.
set -euo pipefail
build="$1"
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
shopt -s nullglob
packages=("$scratch"/kelmar_3.3-*_*.deb)
if [ ${#packages[@]} -ne 1 ]; then
  echo "expected one kelmar_3.3-*.deb, found: $(ls "$scratch")"
  exit 1
fi
package="${packages[0]}"
depends="$(dpkg-deb -f "$package" Depends)"
echo "Depends: $depends"
for needed in libc6 libsdl2-2.0-0 libvterm0 libcairo2 libcups2 fonts-dejavu-core; do
  if ! grep -q "\\b$needed\\b" <<<"$depends"; then
    echo "Depends lacks $needed"
    exit 1
  fi
done
if grep -Eq -- '-dev\b|gtest|gmock|benchmark|clang|cmake|lintian' <<<"$depends"; then
  echo "a build or test package among the Depends"
  exit 1
fi
contents="$(dpkg-deb -c "$package")"
if ! grep -q ' \./usr/bin/kelmar$' <<<"$contents"; then
  echo "no /usr/bin/kelmar in the package"
  exit 1
fi
# The packaged program runs from where the package puts it.
dpkg-deb -x "$package" "$scratch/root"
if [ "$("$scratch/root/usr/bin/kelmar" --version | head -n 1)" != "kelmar 3.3" ]; then
  echo "the packaged kelmar --version does not answer"
  exit 1
fi
# It finds its modules there too: a PDF printout loads the renderer from usr/libexec/kelmar/.
mkdir "$scratch/print"
printf 'Apple pie                    Dessert          Grandma                     7\r\n' \
  >"$scratch/print/kelmar.idx"
printf 'key Space\nkey Alt+P\nkey i\n' >"$scratch/print.script"
(cd "$scratch/print" && HOME="$scratch/print" XDG_STATE_HOME="$scratch/state" \
  "$scratch/root/usr/bin/kelmar" --headless --printer pdf:out.pdf --script ../print.script)
if [ "$(head -c 5 "$scratch/print/out.pdf" 2>/dev/null)" != "%PDF-" ]; then
  echo "the packaged kelmar made no PDF"
  exit 1
fi
# lintian ends with a failure on any error; warnings are shown.
lintian --tag-display-limit 0 "$package" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$package" >/dev/null 2>&1
