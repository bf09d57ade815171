#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every tracked source file (C++, JavaScript, shell, CMake, Python) opens with
# the licence's SPDX line, after the #! line where there is one.
#   check_spdx.sh SOURCE_DIR
set -u
cd "$1" || exit 1
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "skipped: $1 is not a git checkout"
  exit 77
fi
id='SPDX-License-Identifier: GPL-3.0-or-later'
fail=0 count=0
while IFS= read -r -d '' f; do
  [ -f "$f" ] || continue  # deleted, not yet committed
  case "$f" in
    *.cpp | *.h | *.js) want="// $id" ;;
    *) want="# $id" ;;
  esac
  line=$(head -n 1 "$f")
  [[ "$line" == '#!'* ]] && line=$(sed -n 2p "$f")
  count=$((count + 1))
  if [ "$line" != "$want" ]; then
    echo "FAIL: $f does not open with '$want'"
    fail=1
  fi
done < <(git ls-files -z -- '*.cpp' '*.h' '*.js' '*.sh' '*.bash' '*.cmake' '*.py' '*CMakeLists.txt')
[ "$count" -gt 0 ] || { echo "FAIL: no source files found"; fail=1; }
exit $fail
