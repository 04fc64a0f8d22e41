#!/usr/bin/python3
"""Measures the page against the desktop build in one run:
  - the download: dollhouse.js, .wasm, .data and index.html, raw and gzip-compressed (level 9);
  - the time to the house's first frame: the page opened with ?scene=02_Main in a fresh headless Chromium (cold cache)
    until the first frame drawn with the house active, against the desktop executable started headless with
    --scene 02_Main for one frame (process start to exit), each several times;
  - a scripted minute of play in the page: drags of items and of the background, every frame's time measured in the
    page (input, step and drawing), the longest frame and how many took over 33 ms.
    measure.py SITE_DIR DESKTOP_EXECUTABLE CONTENT_DIR [--runs N] [--seconds S] [--json FILE]"""
import argparse
import gzip
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "web"))
import cdp  # noqa: E402
from browser_test import css, find, serve, wait_for_house, W, H  # noqa: E402


def sizes(site):
    out = {}
    for name in ["index.html", "dollhouse.js", "dollhouse.wasm", "dollhouse.data"]:
        data = open(os.path.join(site, name), "rb").read()
        out[name] = {"bytes": len(data), "gzip": len(gzip.compress(data, 9))}
    out["total"] = {k: sum(v[k] for v in out.values()) for k in ("bytes", "gzip")}
    return out


def page_first_house_frame(base):
    b = cdp.Browser(W, H)
    try:
        b.navigate(base + "?scene=02_Main")
        return b.wait_for("window.dollhouse && dollhouse.stats() && dollhouse.stats().houseFrameMs > 0 &&"
                          " dollhouse.stats().houseFrameMs", 120, "the house")
    finally:
        b.close()


def desktop_cold_start(exe, content):
    with tempfile.TemporaryDirectory() as data:
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
        start = time.perf_counter()
        subprocess.run([exe, "--headless", "--content", content, "--data-dir", data, "--scene", "02_Main",
                        "--frames", "1"], env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return (time.perf_counter() - start) * 1000


def drag(b, x0, y0, x1, y1, seconds):
    steps = max(2, int(seconds / 0.016))
    b.mouse("mouseMoved", x0, y0, buttons=0)
    b.mouse("mousePressed", x0, y0)
    for i in range(1, steps + 1):
        time.sleep(seconds / steps)
        b.mouse("mouseMoved", x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)
    b.mouse("mouseReleased", x1, y1)


def scripted_play(base, seconds):
    b = cdp.Browser(W, H)
    try:
        b.navigate(base + "?seed=1")
        wait_for_house(b)
        b.evaluate("dollhouse.resetStats()")
        end = time.time() + seconds
        drags = 0
        while time.time() < end:
            dump = b.evaluate("dollhouse.dump()")
            apple = next((o for o in dump["objects"] if o["path"].endswith("/Apple")), None)
            if apple and 60 < apple["screen"][0] < W - 200:
                x, y = css([apple["screen"][0], apple["screen"][1] + 27])
                target = css([1120, 320]) if apple["screen"][0] < 640 else css([216, 305])
                drag(b, x, y, target[0], target[1], 0.8)
            # The background: a sideways scroll and back.
            drag(b, 640, 200, 340, 200, 0.6)
            drag(b, 340, 200, 640, 200, 0.6)
            drags += 3
            time.sleep(0.3)
        stats = b.evaluate("dollhouse.stats()")
        stats["drags"] = drags
        stats["seconds"] = seconds
        return stats
    finally:
        b.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("site")
    ap.add_argument("desktop")
    ap.add_argument("content")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--json", default="")
    a = ap.parse_args()
    server = serve(a.site)
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    result = {"download": sizes(a.site)}
    page = [page_first_house_frame(base) for _ in range(a.runs)]
    desktop = [desktop_cold_start(a.desktop, a.content) for _ in range(a.runs)]
    result["firstHouseFrameMs"] = {"page": page, "desktop": desktop, "pageMedian": statistics.median(page),
                                   "desktopMedian": statistics.median(desktop),
                                   "ratio": statistics.median(page) / statistics.median(desktop)}
    result["play"] = scripted_play(base, a.seconds)
    server.shutdown()
    d = result["download"]
    print("download (gzip): " + ", ".join(f"{k} {v['gzip'] / 1024:.0f} KiB" for k, v in d.items()) +
          f" (raw total {d['total']['bytes'] / 1024:.0f} KiB)")
    f = result["firstHouseFrameMs"]
    print(f"first house frame: page {f['pageMedian']:.0f} ms, desktop cold start {f['desktopMedian']:.0f} ms,"
          f" ratio {f['ratio']:.2f} (medians of {a.runs})")
    p = result["play"]
    print(f"scripted play {p['seconds']:.0f} s, {p['drags']} drags: {p['frames']} frames, longest {p['maxFrameMs']:.1f} ms,"
          f" median {p['medianFrameMs']:.1f} ms, 99th percentile {p['p99FrameMs']:.1f} ms, {p['framesOver33ms']} over 33 ms"
          f" (longest step {p['maxStepMs']:.1f} ms, longest drawing {p['maxPresentMs']:.1f} ms), longest gap between frames"
          f" {p['maxIntervalMs']:.1f} ms, {p['gapsOver33ms']} gaps over 33 ms")
    if a.json:
        with open(a.json, "w") as out:
            json.dump(result, out, indent=1)


if __name__ == "__main__":
    main()
