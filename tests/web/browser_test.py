#!/usr/bin/python3
"""The game in a real browser: headless Chromium, driven through the DevTools protocol, loads the page from a local
static file server, waits for the house, drags the apple from the counter onto the kitchen table with real mouse
events and the banana and the bread together with two fingers, reads the page's dump (the headless runner's JSON), takes a screenshot, switches storey, reloads and checks
that the storey choice and the moved apple survived in the browser's storage; hides the page (the data is copied
at once) and presses Escape in a room (back to the house).
    browser_test.py SITE_DIR [--screenshot FILE]"""
import argparse
import functools
import http.server
import os
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "web"))
import cdp  # noqa: E402

W, H = 1280, 720


def serve(site):
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def find(dump, path):
    return next((o for o in dump["objects"] if o["path"] == path), None)


def css(screen):
    # The game's screen pixels have their origin at the bottom left; the page's at the top left.
    return screen[0], H - screen[1]


def tap(b, x, y):
    b.mouse("mouseMoved", x, y, buttons=0)
    b.mouse("mousePressed", x, y)
    time.sleep(0.05)
    b.mouse("mouseReleased", x, y)


def wait_for_house(b):
    b.wait_for("window.dollhouse && dollhouse.stats() && dollhouse.stats().houseFrameMs > 0", 90, "the house")
    # The start-up cover stands over the first house frames; on every second launch it waits for an app-open ad,
    # which a child closes with its close button (top right). Play starts when the cover has gone.
    state = ("(() => { const d = window.dollhouse && dollhouse.dump(); if (!d) return 'loading';"
             " if (!d.scenes.some(s => s.name === '02_Main' && s.active) ||"
             " !d.objects.some(o => o.path.endsWith('/Apple'))) return 'loading';"
             " return d.objects.some(o => o.activeInHierarchy && o.path.startsWith('StartupCanvas/Loading'))"
             " ? 'covered' : 'ready'; })()")
    deadline = time.time() + 90
    since = None
    closed = False
    while True:
        try:
            now = b.evaluate(state)
        except RuntimeError:
            now = "loading"  # navigating
        if now == "ready":
            break
        if time.time() > deadline:
            raise TimeoutError(f"the house stayed {now}; page console:\n" + "\n".join(b.console[-30:]))
        if now == "covered":
            since = since or time.time()
            if not closed and time.time() - since > 3:
                tap(b, W - 54, 54)  # the app-open ad's close button
                closed = True
        time.sleep(0.2)
    time.sleep(0.5)
    return b.evaluate("dollhouse.dump()")


def check(condition, message, b):
    if not condition:
        raise AssertionError(message + "\npage console:\n" + "\n".join(b.console[-30:]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("site")
    ap.add_argument("--screenshot", default="")
    a = ap.parse_args()
    server = serve(a.site)
    url = f"http://127.0.0.1:{server.server_address[1]}/?seed=1"
    b = cdp.Browser(W, H)
    try:
        b.navigate(url)
        dump = wait_for_house(b)
        check(any(s["name"] == "02_Main" and s["active"] for s in dump["scenes"]), f"house not active: {dump['scenes']}", b)
        apple = find(dump, "House/DownStairs/Counter/Apple")
        check(apple is not None, "no apple on the counter", b)

        # A drag with real pointer events: press on the apple, move in steps, release over the kitchen table.
        # The apple's position is its pivot at the bottom of the picture: press a little above it.
        x0, y0 = css([apple["screen"][0], apple["screen"][1] + 27])
        x1, y1 = css([1120, 320])
        b.mouse("mouseMoved", x0, y0, buttons=0)
        b.mouse("mousePressed", x0, y0)
        steps = 24
        for i in range(1, steps + 1):
            time.sleep(0.03)
            b.mouse("mouseMoved", x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)
        time.sleep(0.1)
        b.mouse("mouseReleased", x1, y1)
        b.wait_for("(() => { const d = dollhouse.dump(); const a = d.objects.find(o => o.path.endsWith('/Apple'));"
                   " return a && a.parent === 'House/DownStairs/Table'; })()", 20, "the apple on the table")

        # Two fingers at once: the banana and the bread from the counter onto the table, each finger its own drag.
        banana = find(dump, "House/DownStairs/Counter/Banana")
        bread = find(dump, "House/DownStairs/Counter/Bread")
        check(banana is not None and bread is not None, "no banana and bread on the counter", b)
        starts = [css([banana["screen"][0], banana["screen"][1] + 27]), css([bread["screen"][0], bread["screen"][1] + 27])]
        ends = [css([1060, 320]), css([1140, 320])]
        b.touch("touchStart", [(1, *starts[0]), (2, *starts[1])])
        for i in range(1, steps + 1):
            time.sleep(0.03)
            b.touch("touchMove", [(f + 1, starts[f][0] + (ends[f][0] - starts[f][0]) * i / steps,
                                   starts[f][1] + (ends[f][1] - starts[f][1]) * i / steps) for f in range(2)])
        time.sleep(0.1)
        b.touch("touchEnd", [])
        b.wait_for("(() => { const d = dollhouse.dump(); const on = n => d.objects.some(o =>"
                   " o.path === 'House/DownStairs/Table/' + n); return on('Banana') && on('Bread'); })()", 20,
                   "the banana and the bread on the table")
        time.sleep(1.0)  # let them settle for the picture
        if a.screenshot:
            b.screenshot(a.screenshot)

        # The canvas follows the window and the pixel ratio, but its drawing buffer is never larger than what shows
        # the 1280x720 frame 1:1 in its letterbox.
        # Each step changes the window's size: a change of the pixel ratio alone is not a resize to the page.
        for width, height, ratio, canvas in [(960, 720, 2, [1280, 960]), (1920, 1080, 1, [1280, 720]),
                                             (640, 360, 1, [640, 360]), (800, 450, 1.5, [1200, 675]),
                                             (W, H, 2, [1280, 720])]:
            b.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=ratio,
                   mobile=False)
            b.wait_for(f"Module.canvas.width === {canvas[0]} && Module.canvas.height === {canvas[1]}", 20,
                       f"a {canvas[0]}x{canvas[1]} canvas in a {width}x{height} window at pixel ratio {ratio}")

        # The page keeps no picture cache: none is made in the data folder, and one an earlier visit stored there is
        # dropped at the next start (planted here, it is copied into IndexedDB with the storey choice below).
        check(b.evaluate("!Module.FS.analyzePath('/data/cache/pictures').exists"), "a picture cache in the page", b)
        b.evaluate("Module.FS.mkdirTree('/data/cache/pictures'), Module.FS.writeFile('/data/cache/pictures/old.rgba',"
                   " 'pixels'), true")

        # The storey, chosen at pixel ratio 2 (a tap lands where it is aimed): the up button (top right) stores the
        # choice; the page copies it into IndexedDB.
        before = b.evaluate("dollhouse.persisted()")
        tap(b, W - 68, 68)
        b.wait_for("dollhouse.dump().prefs.Downstairs === 1", 20, "the upstairs choice")
        b.wait_for(f"dollhouse.persisted() > {before}", 20, "the choice saved into IndexedDB")
        # A copy already running when the choice was made can be the one counted above; the page looks for changes
        # once a second and queues a second copy behind a running one: wait for that look, then for no copy pending.
        time.sleep(1.2)
        b.wait_for("!Module.dollhouseSyncing && !Module.dollhouseSyncAgain", 20, "every copy into IndexedDB done")
        b.call("Emulation.setDeviceMetricsOverride", width=W, height=H, deviceScaleFactor=1, mobile=False)

        b.reload()
        dump = wait_for_house(b)
        check(dump["prefs"].get("Downstairs") == 1, f"the storey choice was lost: {dump['prefs']}", b)
        check(b.evaluate("!Module.FS.analyzePath('/data/cache/pictures').exists"),
              "an earlier visit's picture cache was kept", b)
        # The house is kept too (house.json in the same folder): the apple is still on the table.
        moved = find(dump, "House/DownStairs/Table/Apple")
        check(moved is not None, "the apple is not on the table after the reload", b)
        up = find(dump, "House/UpStairs")
        down = find(dump, "House/DownStairs")
        check(up and up["active"] and down and not down["active"], "the house did not open upstairs", b)
        errors = [line for line in dump["log"] if "error" in line.lower()]
        check(not errors, f"error lines in the page's log: {errors}", b)

        # Hidden, the page pauses and copies the data folder at once; shown again, it resumes.
        before = b.evaluate("dollhouse.persisted()")
        b.evaluate("(() => { Object.defineProperty(document, 'hidden', {value: true, configurable: true});"
                   " Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});"
                   " document.dispatchEvent(new Event('visibilitychange')); return true; })()")
        b.wait_for(f"dollhouse.persisted() > {before}", 20, "the data copied when the page was hidden")
        b.evaluate("(() => { delete document.hidden; delete document.visibilityState;"
                   " document.dispatchEvent(new Event('visibilitychange')); return true; })()")

        # Escape is the back key: from a room it leads back to the house.
        b.navigate(url + "&scene=05_Room")
        b.wait_for("(() => { const d = dollhouse.dump(); return d && d.time > 1 &&"
                   " d.scenes.some(s => s.name === '05_Room' && s.active); })()", 60, "the room")
        for kind in ("keyDown", "keyUp"):
            b.call("Input.dispatchKeyEvent", type=kind, key="Escape", code="Escape", windowsVirtualKeyCode=27,
                   nativeVirtualKeyCode=27)
        b.wait_for("dollhouse.dump().scenes.some(s => s.name === '02_Main' && s.active)", 30,
                   "the house after Escape in the room")
        print("browser test: house, mouse and two-finger drags, dump, screenshot, storey and house kept across a reload,"
              " hidden page saved, Escape back from a room, canvas sizes and a tap at pixel ratio 2, no picture cache: ok")
    finally:
        b.close()
        server.shutdown()


if __name__ == "__main__":
    main()
