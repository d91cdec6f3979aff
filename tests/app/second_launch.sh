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

for _ in $(seq 100); do
    [[ $(window_count) -ge 1 ]] && break
    sleep 0.1
done
[[ $(window_count) -eq 1 ]] || { echo "the first launch showed no window"; exit 1; }
sleep 0.5
import -window root "$shots/main-window.png"

timeout 20 "$bin"
second_status=$?
[[ $second_status -eq 0 ]] || { echo "second launch exited with $second_status"; exit 1; }
sleep 0.5
count=$(window_count)
[[ $count -eq 1 ]] || { echo "expected one window, found $count"; exit 1; }
kill -0 "$first" || { echo "the first instance ended"; exit 1; }
echo "one window after a second launch"
