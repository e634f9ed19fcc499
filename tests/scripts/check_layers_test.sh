#!/usr/bin/env bash
# Runs scripts/check-layers over a small tree: it passes the tree as it stands and fails on each
# way of writing an include against the layer order that is added to it.
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree/cmake" "$tree/src"/{model,files,studies,materials,volume,volume_engine,app,ui}
cat > "$tree/cmake/layers.cmake" <<'EOF'
set(PELK_MODEL_FOLDERS model)
set(PELK_ENGINE_FOLDERS files studies materials volume volume_engine)
set(PELK_GPU_FOLDERS render)
set(PELK_UI_FOLDERS app ui)
set(PELK_SHELL_FOLDERS shell)
EOF
echo '#pragma once' > "$tree/src/model/record.hpp"
printf '#include "model/record.hpp"\n' > "$tree/src/studies/study.hpp"
printf '#include "studies/study.hpp"\n' > "$tree/src/files/writer.cpp"
# Two steps of a ring through three engine folders; the third step is a case below.
printf '#include "volume_engine/stepper.hpp"\n' > "$tree/src/materials/raster.cpp"
printf '#include "volume/grid.hpp"\n' > "$tree/src/volume_engine/stepper.hpp"
printf '#include "app/state.hpp"\n#include "../app/state.hpp"\n#include "./panel.hpp"\n' \
  > "$tree/src/ui/panel.cpp"
printf '#include "model/record.hpp"\n// #include "ui/panel.hpp"\n' > "$tree/src/app/state.hpp"

failures=0
expect() {  # expect pass|fail NAME
  local outcome=pass
  bash "$script" "$tree" > "$tree/out" 2>&1 || outcome=fail
  if [[ $outcome != "$1" ]]; then
    echo "FAIL: $2: check-layers gave $outcome"
    cat "$tree/out"
    failures=$((failures + 1))
  fi
}

expect pass "the tree as it stands"
while IFS='|' read -r name file line; do
  printf '%s\n' "$line" > "$tree/src/$file"
  expect fail "$name"
  rm "$tree/src/$file"
done <<'EOF'
a plain include|app/plain.cpp|#include "ui/panel.hpp"
an indented include|app/indented.cpp|   #include "ui/panel.hpp"
a spaced directive|app/spaced.cpp|#  include "ui/panel.hpp"
a path from the own folder|app/relative.hpp|#include "../ui/panel.hpp"
angle brackets|app/brackets.cpp|#include <ui/panel.hpp>
an included fragment|app/fragment.inc|#include "ui/panel.hpp"
two engines that include each other|studies/reader.cpp|#include "files/writer.hpp"
three engines that include one another in a ring|volume/grid.hpp|#include "materials/raster.hpp"
EOF

if ((failures > 0)); then
  echo "check_layers_test: $failures case(s) failed"
  exit 1
fi
echo "check_layers_test: every case passed"
