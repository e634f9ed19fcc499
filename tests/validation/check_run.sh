#!/usr/bin/env bash
# Runs one validation run: it passes when the program exits with 0, prints a line matching each
# summary pattern and leaves each named file in its validation folder (the --validation-dir= of
# the program's arguments). Usage: check_run.sh CHECK... -- PROGRAM ARGUMENT...
# A CHECK is a summary pattern, or "file=NAME" (a non-empty file), "file=NAME=PATTERN" (a file
# with a line matching the pattern) or "file=NAME=!PATTERN" (a file without one).
set -u
patterns=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do patterns+=("$1"); shift; done
shift
folder=validation
for argument in "$@"; do
  case "$argument" in --validation-dir=*) folder=${argument#--validation-dir=} ;; esac
done
output=$("$@")
code=$?
printf '%s\n' "$output"
if [ $code -ne 0 ]; then
  echo "validation run failed with exit code $code"
  exit 1
fi
for pattern in "${patterns[@]}"; do
  case "$pattern" in
    file=*)
      check=${pattern#file=}
      name=${check%%=*}
      path="$folder/$name"
      if [ ! -s "$path" ]; then
        echo "the run left no file $path"
        exit 1
      fi
      if [ "$check" != "$name" ]; then
        wanted=${check#*=}
        if [ "${wanted:0:1}" = "!" ]; then
          if grep -Eq -- "${wanted:1}" "$path"; then
            echo "$path has a line matching: ${wanted:1}"
            exit 1
          fi
        elif ! grep -Eq -- "$wanted" "$path"; then
          echo "no line of $path matches: $wanted"
          exit 1
        fi
      fi
      ;;
    *)
      if ! grep -Eq -- "$pattern" <<<"$output"; then
        echo "no summary line matches: $pattern"
        exit 1
      fi
      ;;
  esac
done
