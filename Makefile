# The two entry points of the README. Both build inside a Debian 13 root
# when this machine lacks GTK >= 4.14 and libadwaita >= 1.5 (tools/devroot).
.PHONY: run check bench root clean

run:
	tools/devroot run tools/run-app

check:
	tools/devroot run tools/check

bench:
	tools/devroot run bash -c 'meson setup build-bench --buildtype=release >/dev/null 2>&1 || true; meson compile -C build-bench && meson test -C build-bench --benchmark --verbose'

root:
	tools/devroot ensure

clean:
	rm -rf build build-check build-bench
