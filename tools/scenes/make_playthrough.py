#!/usr/bin/env python3
"""Writes tests/system/playthrough.txt: a scripted headless play of the whole game (splash, every room behind
the doors, the piano, the parents' area, both storeys of the house) that uses every kind of prop.

Targets are given in world units and turned into screen pixels for a 1280 x 720 screen, where the fitted
camera shows 13 units across; the script tracks where the camera stands, so each step aims at the object.
Shots named here become docs/screenshots when the script runs with --shots.
    python3 tools/scenes/make_playthrough.py
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
W, H = 1280, 720
PPU = W / 13.0
HALF_H = H / 2 / PPU


class Play:
    def __init__(self):
        self.lines = []
        self.cam = (32.5, 2.25)
        self.seconds = 0.0

    def say(self, text):
        self.lines.append("# " + text)

    def screen(self, wx, wy):
        sx = (wx - self.cam[0]) * PPU + W / 2
        sy = (wy - self.cam[1]) * PPU + H / 2
        assert 0 <= sx <= W and 0 <= sy <= H, (wx, wy, self.cam)
        return round(sx), round(sy)

    def wait(self, s):
        self.lines.append("wait %g" % s)
        self.seconds += s

    def tap(self, wx, wy, then=0.8):
        self.lines.append("tap %d %d" % self.screen(wx, wy))
        self.seconds += 2 / 60
        self.wait(then)

    def tap_screen(self, sx, sy, then=0.8):
        self.lines.append("tap %d %d" % (sx, sy))
        self.seconds += 2 / 60
        self.wait(then)

    def inside_band(self, x):
        # A held item in the outer tenth of the screen scrolls the house; the script keeps clear of it.
        assert 0.1 * W < x < 0.9 * W, x

    def drag(self, a, b, s=0.8, then=0.8, item=True):
        x1, y1 = self.screen(*a)
        x2, y2 = self.screen(*b)
        if item:
            self.inside_band(x1)
            self.inside_band(x2)
        self.lines.append("drag %d %d %d %d %g" % (x1, y1, x2, y2, s))
        self.seconds += s + 2 / 60
        self.wait(then)

    def hold(self, a, b, s, hold):
        """Carries an item to b and keeps it there for `hold` seconds before letting go."""
        x1, y1 = self.screen(*a)
        x2, y2 = self.screen(*b)
        self.inside_band(x1)
        self.inside_band(x2)
        self.lines.append("down %d %d" % (x1, y1))
        steps = 20
        for i in range(1, steps + 1):
            self.lines.append("move %d %d" % (round(x1 + (x2 - x1) * i / steps), round(y1 + (y2 - y1) * i / steps)))
        self.wait(hold)
        self.lines.append("up %d %d" % (x2, y2))
        self.seconds += (steps + 2) / 60
        self.wait(0.8)

    def scroll_to_limit(self, direction, storey_y):
        """Gentle background drags near the middle until the camera rests at the left (-1) or right (+1) end;
        the release past a limit brings it back one unit inside."""
        y = H - 60
        for _ in range(3):
            if direction < 0:
                self.lines.append("drag 365 %d 915 %d 1.0" % (y, y))
            else:
                self.lines.append("drag 915 %d 365 %d 1.0" % (y, y))
            self.seconds += 1.0
            self.wait(0.5)
        self.wait(0.6)
        self.cam = (6.5 if direction < 0 else 32.5, storey_y)

    def scroll_by(self, dx_units, storey_y):
        # A background drag moves the camera 0.02 units per pixel, against the finger.
        px = round(dx_units / 0.02)
        y = H - 60
        x1 = 640 + px // 2
        x2 = 640 - px // 2
        self.lines.append("drag %d %d %d %d 1.0" % (x1, y, x2, y))
        self.seconds += 1.0
        self.wait(1.5)
        self.cam = (self.cam[0] + dx_units, storey_y)

    def shot(self, name):
        self.lines.append("shot " + name)

    def dump(self, name):
        self.lines.append("dump " + name)


def load(name):
    return json.load(open(os.path.join(ROOT, "content", "scenes", name + ".json"), encoding="utf-8"))


SCENES = {}


def at(path, scene="02_Main"):
    """World position of the object at `path` (names joined by '/')."""
    doc = SCENES.setdefault(scene, load(scene))
    parts = path.split("/")
    nodes = doc["objects"]
    x = y = 0.0
    for part in parts:
        o = next(n for n in nodes if n["name"] == part)
        x += o["transform"]["position"][0]
        y += o["transform"]["position"][1]
        nodes = o.get("children", [])
    return x, y


def grab(path, scene="02_Main", up=0.22):
    x, y = at(path, scene)
    return x, y + up


def main():
    p = Play()
    D = "House/DownStairs/"
    U = "House/UpStairs/"
    R = "Rooms/"

    def mouth(who, scene="02_Main"):
        return at(who + "/Mouth", scene)

    def hand(who, scene="02_Main"):
        return at(who + "/Hand", scene)

    p.say("Splash: the logo and its jingle, then the house loads behind it.")
    p.wait(0.8)
    p.shot("01_splash")
    p.wait(3.7)
    p.say("The start-up cover holds the buttons for two seconds.")
    p.wait(2.2)
    p.cam = (6.5, 2.25)
    p.say("The house opens in the kitchen; over to the hall and its doors.")
    p.scroll_to_limit(+1, 2.25)
    p.shot("02_downstairs_hall")

    def through_door(door, shot_cover=False):
        x, _ = at(D + door)
        p.tap(x, 1.6, then=0.3)
        if shot_cover:
            p.shot("08_transition_cover")
        p.wait(2.0)
        p.cam = (6.5, 2.25)

    def back_home(button=None, key=None, screen=None):
        if key:
            p.lines.append("key " + key)
            p.wait(2.3)
        elif screen:
            p.tap_screen(*screen, then=2.3)
        else:
            x, y = button or (12.0, 1.6)
            p.tap(x, y, then=2.3)
        # The house comes back where the child left it: at the hall's doors.
        p.cam = (32.5, 2.25)
        p.scroll_to_limit(+1, 2.25)

    p.say("Garden: feed the boy, water the flowers, throw the ball.")
    through_door("GardenDoor", shot_cover=True)
    p.shot("05_room_garden")
    g = R + "Garden/"
    p.tap(*grab(g + "Boy", "05_Room", up=1.0))
    p.drag(grab(g + "Strawberry", "05_Room"), mouth(g + "Boy", "05_Room"), then=1.5)
    p.drag(grab(g + "WateringCan", "05_Room"), (5.6, 1.8))
    p.drag(grab(g + "Ball", "05_Room"), (8.0, 3.5), then=1.5)
    p.drag(grab(g + "Sunflower", "05_Room", up=0.5), (2.5, 2.0), then=1.2)
    back_home()

    p.say("Garage: grandpa takes the hammer in his hand.")
    through_door("GarageDoor")
    p.shot("05_room_garage")
    g = R + "Garage/"
    p.drag(grab(g + "Hammer", "05_Room"), hand(g + "Grandpa", "05_Room"), then=1.2)
    p.drag(grab(g + "ToyCar", "05_Room"), (3.0, 1.7))
    p.tap(*grab(g + "Grandpa", "05_Room", up=1.3))
    back_home()

    p.say("Music room: the girl holds the maraca, the drum goes on the floor.")
    through_door("MusicDoor")
    g = R + "MusicRoom/"
    p.drag(grab(g + "Maraca", "05_Room", up=0.5), hand(g + "Girl", "05_Room"), then=1.2)
    p.drag(grab(g + "Drum", "05_Room"), (6.0, 2.5))
    p.tap(*grab(g + "Girl", "05_Room", up=1.0))
    p.shot("05_room_music")
    p.say("The back key leaves this room.")
    back_home(key="Escape")

    p.say("Piano: a finger slides over the keys, then taps a few notes.")
    through_door("PianoDoor")
    p.wait(0.3)
    p.drag((0.9, 0.6), (12.1, 0.6), s=2.5, then=0.1, item=False)
    p.shot("06_piano")
    p.wait(0.6)
    for x in (1.3, 2.1, 3.7, 4.5, 5.3):
        p.tap(x, 2.4, then=0.35)
    p.drag((12.1, 0.6), (0.9, 0.6), s=2.5, then=0.8, item=False)
    back_home(screen=(1212, 652))  # the back arrow, top right

    p.say("Parents' area: the gate, a year of birth, the panel with its links, then closed.")
    p.tap_screen(70, 650, then=0.8)
    p.shot("07_parents_gate")
    for x, y in ((440, 290), (740, 190), (640, 190), (840, 190)):
        p.tap_screen(x, y, then=0.3)
    p.wait(0.8)
    p.shot("07_parents_panel")
    p.tap_screen(1006, 646, then=1.0)
    p.say("The cross-promotion button asks the parents' gate, then opens its store page.")
    p.tap_screen(190, 650, then=0.5)
    p.shot("11_exit_gate")
    for x, y in ((440, 290), (740, 190), (640, 190), (840, 190)):
        p.tap_screen(x, y, then=0.3)
    p.wait(0.2)

    p.say("Hall: ring the bell and the boy comes down; greet him, change the plant, hand him the cap, move him.")
    p.tap(*at(D + "Doorbell"), then=2.5)
    p.shot("12_doorbell_boy_came_in")
    # He walks in to the middle of the view and stays in the floor band there.
    bx, by = p.cam[0], 2.25 - 6.5 * 720 / 1280 + 0.1 * 13 * 720 / 1280
    boy_x, boy_y = at(U + "Boy")
    hx, hy = at(U + "Boy/Hand")
    p.tap(bx, by + 1.0)
    p.tap(*grab(D + "HallPlant", up=0.0))
    p.tap(*grab(D + "HallPlant", up=0.0))
    p.drag(grab(D + "Cap"), (bx + hx - boy_x, by + hy - boy_y), then=1.2)
    p.drag(grab(D + "Shoes"), (37.0, 3.0))
    p.drag((bx, by + 1.6), (31.0, 1.8), s=1.0, then=1.5)

    p.say("Living room: lamp and television, a cookie for grandpa, tidy up.")
    p.scroll_by(-13, 2.25)
    p.tap(*at(D + "LampSwitch"))
    p.tap(*grab(D + "Remote", up=0.4))
    p.drag(grab(D + "Cookie"), mouth(D + "Grandpa"), then=1.5)
    p.drag(grab(D + "Teddy"), (19.4, 1.25))
    p.drag(grab(D + "BookRed", up=0.4), (24.4, 2.0))
    p.drag(grab(D + "Ball"), (16.8, 0.5))
    p.tap(*grab(D + "Grandpa", up=1.2))
    p.shot("03_living_room")
    p.hold(grab(D + "Guitar", up=0.6), (18.5, 3.5), 0.6, 0.6)
    p.tap(*at(D + "LampSwitch"))

    p.say("Kitchen: open the fridge, cook on the pan, feed mum, use the bin.")
    p.scroll_to_limit(-1, 2.25)
    fx, _ = at(D + "Fridge")
    p.tap(fx, 1.5)
    p.shot("10_fridge_open")
    p.drag(grab(D + "Fridge/Inside/Cheese", up=0.3), (11.0, 2.0))
    p.tap(fx, 0.5)
    pan = at(D + "Stove/Pan")
    p.drag(grab(D + "Fish"), (pan[0] - 0.2, 2.5), then=0.3)
    p.drag(grab(D + "FriedEgg", up=0.15), (pan[0] + 0.4, 2.5), then=0.3)
    sx, _ = at(D + "Stove")
    p.tap(sx, 1.0, then=4.0)
    p.shot("09_food_cooking")
    p.tap(sx, 1.0)
    p.drag(grab(D + "Apple"), mouth(D + "Mum"), then=1.5)
    # An item caught mid-drag for the screenshot.
    a = p.screen(*grab(D + "Bread"))
    b = p.screen(7.0, 3.4)
    p.lines.append("down %d %d" % a)
    for i in range(1, 21):
        p.lines.append("move %d %d" % (round(a[0] + (b[0] - a[0]) * i / 20), round(a[1] + (b[1] - a[1]) * i / 20)))
    p.seconds += 22 / 60
    p.wait(0.4)
    p.shot("04_item_dragged")
    p.lines.append("up %d %d" % b)
    p.wait(0.8)
    bx, _ = at(D + "Bin")
    p.drag(grab(D + "Banana"), (bx, 1.0))

    p.say("Upstairs from the hall.")
    p.scroll_to_limit(+1, 2.25)
    p.tap(*at(D + "UpArrow"), then=1.0)
    p.cam = (28.5, 9.75)

    p.say("Nursery: blocks into the toy box, the bottle to the cot.")
    p.scroll_by(4.0, 9.75)
    tx, ty = at(U + "ToyBox")
    for blk in ("BlockA", "BlockB"):
        p.drag(grab(U + blk), (tx, 8.2))
    p.drag(grab(U + "BabyBottle"), (31.6, 9.1))
    p.drag(grab(U + "Robot"), (32.8, 9.5))
    p.shot("02_upstairs_nursery")

    p.say("Bedroom: the lamp, the wardrobe, a hat on the bed.")
    p.scroll_by(-13, 9.75)
    p.tap(*grab(U + "BedLamp", up=0.0))
    wx, _ = at(U + "Wardrobe")
    p.tap(wx, 7.5 + 2.9)
    p.drag(grab(U + "Wardrobe/Inside/Dress", up=0.4), (17.0, 9.3))
    p.tap(wx + 1.1, 7.5 + 2.0)
    p.drag(grab(U + "SunHat"), (16.6, 9.5))
    p.say("The girl goes to bed: put down on it, she lies down and sleeps.")
    gx, gy = at(U + "Girl")
    p.drag((gx, gy + 1.0), (18.2, 9.6), then=1.2)
    p.shot("13_bedroom_girl_asleep")

    p.say("Bathroom: wash the duck and the soap in the bath, the towel into the basket.")
    p.scroll_to_limit(-1, 9.75)
    bathx, _ = at(U + "Bath")
    p.hold(grab(U + "Duck"), (bathx - 0.4, 7.5 + 1.5), 0.4, 2.5)
    p.hold(grab(U + "Soap"), (bathx + 0.4, 7.5 + 1.4), 0.4, 1.0)
    p.drag(grab(U + "Towel"), (at(U + "Basket")[0], 7.5 + 1.3))
    p.shot("02_upstairs_bathroom")

    p.say("Back downstairs and a last look round the house.")
    p.scroll_to_limit(+1, 9.75)
    p.tap(*at(U + "DownArrow"), then=1.0)
    p.cam = (28.5, 2.25)  # a storey change keeps the view at the stairs
    p.wait(3.0)
    p.dump("house_end")

    header = ["# Generated by tools/scenes/make_playthrough.py: a whole-game headless play (%.0f s of game time)."
              % p.seconds]
    path = os.path.join(ROOT, "tests", "system", "playthrough.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(header + p.lines) + "\n")
    print("%s: %.1f s" % (path, p.seconds))


if __name__ == "__main__":
    main()
