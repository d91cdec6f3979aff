#!/bin/bash
# A second launch must present the running instance's window, not open another.
set -euo pipefail
bin=${QUENDRY_BINARY:?}
shots=${QUENDRY_SCREENSHOT_DIR:?}
mkdir -p "$shots"

"$bin" &
first=$!
trap 'kill $first 2>/dev/null || true' EXIT

window_count() { xdotool search --onlyvisible --name '^Quendry$' 2>/dev/null | wc -l; }

# A busy machine with sanitizers can take a long time to map the first window.
deadline=$((SECONDS + 40 * ${QUENDRY_TIMEOUT_MULTIPLIER:-1}))
until [[ $(window_count) -ge 1 ]]; do
    (( SECONDS < deadline )) || break
    sleep 0.1
done
[[ $(window_count) -eq 1 ]] || { echo "the first launch showed no window"; exit 1; }
import -window root "$shots/main-window.png"

timeout 20 "$bin"
second_status=$?
[[ $second_status -eq 0 ]] || { echo "second launch exited with $second_status"; exit 1; }
# The second launch returns once the running instance has handled its
# activation; a window it wrongly opened would map within a few frames, so
# watch for one for a while, longer on a machine given more patience. A
# slow machine can only make this pass late, never fail it.
for _ in $(seq $((20 * ${QUENDRY_TIMEOUT_MULTIPLIER:-1}))); do
    count=$(window_count)
    [[ $count -eq 1 ]] || { echo "expected one window, found $count"; exit 1; }
    sleep 0.1
done
kill -0 "$first" || { echo "the first instance ended"; exit 1; }
echo "one window after a second launch"
