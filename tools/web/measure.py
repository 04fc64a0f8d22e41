#!/usr/bin/python3
"""Measures the page against the desktop build in one run:
  - the download: dollhouse.js, .wasm, .data and index.html, raw and gzip-compressed (level 9);
  - the time to the house's first frame: the page opened with ?scene=02_Main in a fresh headless Chromium (cold cache)
    until the first frame drawn with the house active, against the desktop executable started headless with
    --scene 02_Main for one frame (process start to exit) with a fresh picture cache folder, each several times
    (and the desktop again with that cache filled);
  - a scripted minute of play in the page: drags of items and of the background, every frame's time measured in the
    page (input, step and drawing), the longest frame and how many took over 33 ms; and the time between frames as
    the page's own requestAnimationFrame clock sees it (the browser's pacing, which includes its drawing);
  - a shorter play with the page's WebGL calls counted per frame, and optionally a play at a higher pixel ratio.
    measure.py SITE_DIR DESKTOP_EXECUTABLE CONTENT_DIR [--runs N] [--seconds S] [--gl-seconds S] [--scale R]
               [--play-only] [--baseline OTHER_SITE_DIR] [--json FILE]
With --baseline, another build of the page is measured in the same run: its first frames alternate with these, and
its plays run at the same time as these, each in its own browser."""
import argparse
import gzip
import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading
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


def page_first_house_frame(base, revisit=False):
    # The first house frame, and the steps before it (page times from navigation): each file downloaded, the
    # program running, the saved data read, the first scene loaded. With `revisit`, the page is opened once, its
    # data copied into IndexedDB, and the second opening (the browser's caches and storage kept) is measured.
    b = cdp.Browser(W, H)
    ready = "window.dollhouse && dollhouse.stats() && dollhouse.stats().houseFrameMs > 0"
    try:
        b.navigate(base + "?scene=02_Main")
        b.wait_for(ready, 120, "the house")
        if revisit:
            b.wait_for("dollhouse.persisted() > 0", 60, "the data copied into IndexedDB")
            b.navigate(base + "?scene=02_Main&again=1")
            time.sleep(0.5)
            b.wait_for(ready, 120, "the house again")
        return b.evaluate("(() => { const s = dollhouse.stats(); const r = {house: s.houseFrameMs, main: s.mainMs,"
                          " dataReady: s.dataReadyMs, firstLoad: s.firstLoadMs};"
                          " for (const e of performance.getEntriesByType('resource'))"
                          "   r[e.name.split('/').pop().split('?')[0]] = e.responseEnd;"
                          " return r; })()")
    finally:
        b.close()


def desktop_cold_start(exe, content, cache):
    # A fresh data folder; the picture cache folder is `cache` (a fresh one for a cold start, as in a new page).
    with tempfile.TemporaryDirectory() as data:
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", DOLLHOUSE_CACHE_DIR=cache)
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


# Installed before the page's own scripts. A requestAnimationFrame chain beside the game's (both run in the same
# frames) records when each frame starts: the browser's frame pacing as the page sees it. With counting on, the
# WebGL calls the page makes are counted too (and the bytes it uploads into textures).
PAGE_CLOCK = """(() => {
  const p = window.__pace = {on: false, frames: [], gl: {}, uploadBytes: 0};
  const tick = () => { if (p.on) p.frames.push(performance.now()); requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  if (!COUNT) return;
  const names = ['drawArrays', 'drawElements', 'bindFramebuffer', 'texImage2D', 'texSubImage2D', 'clear',
                 'readPixels', 'bufferData', 'bufferSubData', 'useProgram', 'flush'];
  for (const proto of [window.WebGLRenderingContext, window.WebGL2RenderingContext].map(g => g && g.prototype)) {
    if (!proto) continue;
    for (const n of names) {
      const f = proto[n];
      if (!f) continue;
      proto[n] = function(...a) {
        if (p.on) {
          p.gl[n] = (p.gl[n] || 0) + 1;
          if (n === 'texSubImage2D' && a.length >= 9) p.uploadBytes += a[4] * a[5] * 4;
          if (n === 'texImage2D' && a.length >= 9 && a[8]) p.uploadBytes += a[3] * a[4] * 4;
        }
        return f.apply(this, a);
      };
    }
  }
})();"""


def percentile(values, q):
    return sorted(values)[int(q * (len(values) - 1))] if values else 0.0


def scripted_play(base, seconds, count_gl=False, scale=1):
    b = cdp.Browser(W, H, scale=scale)
    try:
        b.on_new_document(PAGE_CLOCK.replace("COUNT", "true" if count_gl else "false"))
        b.navigate(base + "?seed=1")
        wait_for_house(b)
        b.evaluate("dollhouse.resetStats(); __pace.on = true")
        end = time.time() + seconds
        drags = 0
        while time.time() < end:
            # Reading the dump stalls the page; the page clock is off meanwhile and its gap is not counted.
            dump = b.evaluate("__pace.on = false, __pace.frames.push(null), dollhouse.dump()")
            b.evaluate("__pace.on = true")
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
        page = b.evaluate("__pace.on = false, {frames: __pace.frames, gl: __pace.gl, uploadBytes: __pace.uploadBytes,"
                          " canvas: [Module.canvas.width, Module.canvas.height],"
                          " attributes: Module.ctx && Module.ctx.getContextAttributes()}")
        stats = b.evaluate("dollhouse.stats()")
        gaps = [t1 - t0 for t0, t1 in zip(page["frames"], page["frames"][1:]) if t0 is not None and t1 is not None]
        frames = sum(1 for t in page["frames"] if t is not None)
        stats["pace"] = {"frames": frames, "gaps": len(gaps), "medianGapMs": percentile(gaps, 0.5),
                         "p99GapMs": percentile(gaps, 0.99), "gapsOver33ms": sum(1 for g in gaps if g > 33),
                         "longestGapMs": max(gaps, default=0.0)}
        stats["canvas"] = page["canvas"]
        stats["contextAttributes"] = page["attributes"]
        if count_gl:
            stats["glPerFrame"] = {k: v / max(1, frames) for k, v in sorted(page["gl"].items())}
            stats["uploadBytesPerFrame"] = page["uploadBytes"] / max(1, frames)
        stats["drags"] = drags
        stats["seconds"] = seconds
        stats["scale"] = scale
        return stats
    finally:
        b.close()


def report_play(p):
    g = p["pace"]
    print(f"scripted play {p['seconds']:.0f} s at device pixel ratio {p['scale']}, canvas {p['canvas'][0]}x"
          f"{p['canvas'][1]}, {p['drags']} drags: {p['frames']} frames, longest {p['maxFrameMs']:.1f} ms,"
          f" median {p['medianFrameMs']:.1f} ms, 99th percentile {p['p99FrameMs']:.1f} ms, {p['framesOver33ms']} over"
          f" 33 ms (longest step {p['maxStepMs']:.1f} ms, longest drawing {p['maxPresentMs']:.1f} ms)")
    print(f"  between frames (page clock, {g['gaps']} gaps): median {g['medianGapMs']:.1f} ms, 99th percentile"
          f" {g['p99GapMs']:.1f} ms, {g['gapsOver33ms']} over 33 ms, longest {g['longestGapMs']:.1f} ms;"
          f" the game's own count: {p['gapsOver33ms']} over 33 ms, longest {p['maxIntervalMs']:.1f} ms"
          " (dump reads included)")
    if "glPerFrame" in p:
        print("  WebGL calls per frame: " + ", ".join(f"{k} {v:.1f}" for k, v in p["glPerFrame"].items()) +
              f"; texture upload {p['uploadBytesPerFrame'] / 1024:.1f} KiB per frame")


def first_frames(base, desktop_exe, content, runs, baseline=None):
    # Page and desktop runs alternate (and the baseline's page among them), so a change of the machine's load
    # falls on all of them alike.
    steps, steps_before, desktop, warm, again, again_before = [], [], [], [], [], []
    with tempfile.TemporaryDirectory() as warm_cache:
        desktop_cold_start(desktop_exe, content, warm_cache)
        for _ in range(runs):
            steps.append(page_first_house_frame(base))
            again.append(page_first_house_frame(base, revisit=True)["house"])
            if baseline:
                steps_before.append(page_first_house_frame(baseline))
                again_before.append(page_first_house_frame(baseline, revisit=True)["house"])
            with tempfile.TemporaryDirectory() as cache:
                desktop.append(desktop_cold_start(desktop_exe, content, cache))
            warm.append(desktop_cold_start(desktop_exe, content, warm_cache))

    def summary(steps):
        page = [s["house"] for s in steps]
        return {"page": page, "pageMedian": statistics.median(page),
                "pageSteps": {k: statistics.median(s[k] for s in steps if s.get(k) is not None) for k in steps[0]}}

    out = summary(steps)
    out.update({"pageAgain": again, "pageAgainMedian": statistics.median(again)})
    out.update({"desktop": desktop, "desktopMedian": statistics.median(desktop),
                "ratio": out["pageMedian"] / statistics.median(desktop), "desktopWarmCache": warm,
                "desktopWarmCacheMedian": statistics.median(warm)})
    if baseline:
        out["baseline"] = summary(steps_before)
        out["baseline"].update({"pageAgain": again_before, "pageAgainMedian": statistics.median(again_before)})
    return out


def play_both(base, baseline, seconds, **kwargs):
    # The page and the baseline's page played at the same time, each in its own browser, under the same load.
    results = {}

    def run(key, url):
        results[key] = scripted_play(url, seconds, **kwargs)

    threads = [threading.Thread(target=run, args=("new", base))]
    if baseline:
        threads.append(threading.Thread(target=run, args=("baseline", baseline)))
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if "new" not in results or (baseline and "baseline" not in results):
        raise RuntimeError("a scripted play did not finish")
    return results


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("site")
    ap.add_argument("desktop")
    ap.add_argument("content")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--json", default="")
    ap.add_argument("--gl-seconds", type=float, default=15, help="a shorter play with the WebGL calls counted")
    ap.add_argument("--scale", type=float, default=0, help="also play at this device pixel ratio")
    ap.add_argument("--play-only", action="store_true", help="skip the download and first-frame measurements")
    ap.add_argument("--baseline", default="", help="another build's site, measured in the same run")
    a = ap.parse_args()
    servers = [serve(a.site)] + ([serve(a.baseline)] if a.baseline else [])
    urls = [f"http://127.0.0.1:{s.server_address[1]}/" for s in servers]
    base, before = urls[0], (urls[1] if a.baseline else None)
    result = {"download": sizes(a.site)}
    if a.baseline:
        result["baselineDownload"] = sizes(a.baseline)
    if not a.play_only:
        result["firstHouseFrameMs"] = first_frames(base, a.desktop, a.content, a.runs, before)
    plays = [("play", {}), ("playCounted", {"count_gl": True}), ("playScaled", {"scale": a.scale})]
    for key, kwargs in plays:
        seconds = a.gl_seconds if key == "playCounted" else a.seconds
        if seconds <= 0 or (key == "playScaled" and not a.scale):
            continue
        both = play_both(base, before, seconds, **kwargs)
        result[key] = both["new"]
        if "baseline" in both:
            result[key + "Baseline"] = both["baseline"]
    for s in servers:
        s.shutdown()

    def download(d, name):
        print(f"download of {name} (gzip): " + ", ".join(f"{k} {v['gzip'] / 1024:.0f} KiB" for k, v in d.items()) +
              f" (raw total {d['total']['bytes'] / 1024:.0f} KiB)")

    download(result["download"], "the page")
    if a.baseline:
        download(result["baselineDownload"], "the baseline")
    if "firstHouseFrameMs" in result:
        f = result["firstHouseFrameMs"]
        print(f"first house frame: page {f['pageMedian']:.0f} ms, desktop cold start {f['desktopMedian']:.0f} ms,"
              f" ratio {f['ratio']:.2f} (medians of {a.runs}); desktop with its picture cache filled"
              f" {f['desktopWarmCacheMedian']:.0f} ms")
        for name, g in [("page", f)] + ([("baseline", f["baseline"])] if "baseline" in f else []):
            print(f"  {name}: first visit {g['pageMedian']:.0f} ms, second visit {g['pageAgainMedian']:.0f} ms;"
                  " first visit's steps (ms from navigation, medians): " +
                  ", ".join(f"{k} {v:.0f}" for k, v in sorted(g["pageSteps"].items(), key=lambda kv: kv[1])))
    for key, _ in plays:
        for suffix, name in [("", "page"), ("Baseline", "baseline")]:
            if key + suffix in result:
                print(f"{name}: ", end="")
                report_play(result[key + suffix])
    if a.json:
        with open(a.json, "w") as out:
            json.dump(result, out, indent=1)


if __name__ == "__main__":
    main()
