#!/usr/bin/env bash
# Runs one validation run: it passes when the program exits with 0 and prints a line matching
# each summary pattern. Usage: check_run.sh PATTERN... -- PROGRAM ARGUMENT...
set -u
patterns=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do patterns+=("$1"); shift; done
shift
output=$("$@")
code=$?
printf '%s\n' "$output"
if [ $code -ne 0 ]; then
  echo "validation run failed with exit code $code"
  exit 1
fi
for pattern in "${patterns[@]}"; do
  if ! grep -Eq -- "$pattern" <<<"$output"; then
    echo "no summary line matches: $pattern"
    exit 1
  fi
done
