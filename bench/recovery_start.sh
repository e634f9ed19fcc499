#!/usr/bin/env bash
# Start-up time of the program behind a recovery folder of large copies:
#   bash bench/recovery_start.sh PROGRAM [COPIES] [MIB] [RUNS]
# Makes COPIES (16) recovery copies of a project of MIB (64) MiB, a combined field of that many
# 12-number samples kept in its workspace, in a private state folder, with the marker of an ended
# run so that the start offers them; then starts PROGRAM in normal mode RUNS (3) times under a
# private virtual X server and prints the seconds from its start until its window shows, and the
# same without the copies. Needs Xvfb, xdotool and python3.
set -euo pipefail
program=$(realpath "$1")
copies=${2:-16}
mib=${3:-64}
runs=${4:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/pelk-recovery-start-XXXXXX")
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

python3 - "$work/copy.pelk" "$mib" "$(dirname "$0")/../examples/showcase/01-apartment.pelk" <<'EOF'
import json, sys
target, mib, sample = sys.argv[1], int(sys.argv[2]), sys.argv[3]
project = json.load(open(sample))
project.pop("workspace", None)
head = json.dumps(project, separators=(",", ":"), sort_keys=True)[:-1]
sample_text = "[" + ",".join("%.6g" % (0.001 * k - 0.004) for k in range(12)) + "]"
count = (mib << 20) // (len(sample_text) + 1)
with open(target, "w") as out:
    out.write(head + ',"workspace":{"local":{"field":{"fields":[')
    out.write(",".join([sample_text] * count))
    out.write(']}},"version":1}}')
EOF

Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1600x1000x24 3>"$work/display" 2>/dev/null &
server=$!
for _ in $(seq 1 100); do grep -q '^[0-9]' "$work/display" && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"

# Seconds from the start until the program's window is mapped, then the program is ended.
start_once() {
  local state=$1 begin end pid
  rm -rf "$work/home" && mkdir -p "$work/home/config" "$work/home/runtime"
  chmod 700 "$work/home/runtime"
  begin=$(date +%s.%N)
  # Folders of its own: no other copy of the program that runs here is asked to show itself.
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_STATE_HOME="$state" \
    XDG_RUNTIME_DIR="$work/home/runtime" \
    XDG_CACHE_HOME="$work/home/cache" XDG_DATA_HOME="$work/home/data" \
    "$program" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || { echo "the program ended before its window showed" >&2; return 1; }
    sleep 0.02
  done
  end=$(date +%s.%N)
  kill -9 "$pid" && wait "$pid" 2>/dev/null || true
  echo "$end - $begin" | bc
}

folder="$work/state/PELK-1.2/Recovery"
empty="$work/empty"
for run in $(seq 1 "$runs"); do
  rm -rf "$work/state" "$empty" && mkdir -p "$folder" "$empty" && chmod 700 "$folder"
  for n in $(seq 1 "$copies"); do
    cp "$work/copy.pelk" "$folder/recovery-00000000-0000-4000-8000-0000000000$(printf %02d "$n")-1.pelk"
  done
  echo -n 4194321 >"$folder/00000000-0000-4000-8000-000000000001.active"
  with=$(start_once "$work/state")
  without=$(start_once "$empty")
  echo "run $run: $copies copies of $(du -m "$work/copy.pelk" | cut -f1) MB: ${with} s; none: ${without} s"
done
