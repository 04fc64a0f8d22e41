#!/usr/bin/env bash
# The desktop install and the Debian package: `cmake --install` into a scratch root (DESTDIR), and the package from
# cpack unpacked into another; in each, the menu entry validates, the icons are there at every size, and the
# installed executable, started headless from an unrelated directory with no content flag, draws the house.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scratch="$build/package-test"
rm -rf "$scratch"
mkdir -p "$scratch"

fail() { echo "package test: $*" >&2; exit 1; }

check_root() {
    local root=$1 name=$2
    local entry="$root/usr/share/applications/dollhouse.desktop"
    [ -x "$root/usr/bin/dollhouse" ] || fail "$name: no executable at usr/bin/dollhouse"
    [ -f "$root/usr/share/dollhouse/content/scenes/02_Main.json" ] || fail "$name: no content under usr/share/dollhouse"
    [ -f "$entry" ] || fail "$name: no menu entry"
    desktop-file-validate "$entry" || fail "$name: desktop-file-validate rejects the menu entry"
    grep -qx 'Exec=dollhouse' "$entry" || fail "$name: the entry does not start dollhouse"
    for size in 16 24 32 48 64 128 256 512; do
        local icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/dollhouse.png"
        python3 - "$icon" "$size" <<'PY' || fail "$name: icon $size"
import struct, sys
data = open(sys.argv[1], "rb").read()
size = int(sys.argv[2])
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
w, h = struct.unpack(">II", data[16:24])
assert (w, h) == (size, size), f"{w}x{h}"
PY
    done

    # From another directory, with no content flag and no content folder in sight; preferences go to the XDG folder.
    local run="$scratch/$name-run"
    mkdir -p "$run/elsewhere" "$run/xdg" "$run/home"
    printf 'wait 3\nshot house\n' >"$run/shot.txt"
    (cd "$run/elsewhere" && env -u DOLLHOUSE_CONTENT_DIR -u DOLLHOUSE_DATA_DIR XDG_DATA_HOME="$run/xdg" \
        HOME="$run/home" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
        timeout 120 "$root/usr/bin/dollhouse" --headless --scene 02_Main --script "$run/shot.txt" \
        --shots "$run/shots" --dump "$run/house.json") >"$run/out.log" 2>&1 ||
        { cat "$run/out.log"; fail "$name: the installed executable failed"; }
    [ -f "$run/xdg/dollhouse/prefs.json" ] || fail "$name: no preferences in the XDG data folder"
    python3 - "$run/house.json" "$run/shots/house.png" <<'PY' || fail "$name: the frame"
import json, struct, sys
dump = json.load(open(sys.argv[1]))
assert "02_Main" in json.dumps(dump["scenes"]), dump["scenes"]
assert len(dump["objects"]) > 100, len(dump["objects"])
bad = [l for l in dump["log"] if "placeholder" in l or "silent" in l or "cannot" in l]
assert not bad, bad
png = open(sys.argv[2], "rb").read()
assert png[:8] == b"\x89PNG\r\n\x1a\n"
assert struct.unpack(">II", png[16:24]) == (1280, 720), struct.unpack(">II", png[16:24])
# A frame of the drawn house compresses far worse than a blank or single-colour one.
assert len(png) > 50000, len(png)
PY
}

DESTDIR="$scratch/install-root" cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; fail "cmake --install failed"; }
check_root "$scratch/install-root" install

(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/cpack") >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$(ls "$scratch"/cpack/dollhouse_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-mixer-2.0-0 libsdl2-ttf-2.0-0 libbox2d2 libcurl4 fonts-dejavu-core; do
    [[ "$depends" == *"$lib"* ]] || fail "the package does not depend on $lib: $depends"
done
dpkg-deb -x "$deb" "$scratch/deb-root"
check_root "$scratch/deb-root" deb
echo "package test: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB), depends: $depends"
