#!/usr/bin/env python3
"""Writes the game's scene files (content/scenes/01_Splash.json, 02_Main.json, 05_Room.json) and the parents'
gate inside the hand-made ParentsPanel.json and RatePrompt.json (their "Persistent" object).

The scenes are data; this script only keeps their many objects consistent: positions come from the sprite
table in content/sprites/README.md (sizes and pivots), so that every item stands on what it rests on.
Run it after changing the layout:  python3 tools/scenes/make_scenes.py
"""
import json
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CONTENT = os.path.join(ROOT, "content")

# ---------------------------------------------------------------- sprite table

SPRITES = {}
for line in open(os.path.join(CONTENT, "sprites", "README.md"), encoding="utf-8"):
    m = re.match(r"\|\s*([a-z0-9_]+)\.svg\s*\|\s*([\d.]+) x ([\d.]+)\s*\|\s*\(([\d.]+), ([\d.]+)\)", line)
    if m:
        SPRITES[m.group(1)] = (float(m.group(2)), float(m.group(3)), float(m.group(4)), float(m.group(5)))


def size(name):
    return SPRITES[name][0], SPRITES[name][1]


def centre_offset(name):
    """Offset from the sprite's pivot to its centre (sprites are drawn centred on their object)."""
    w, h, px, py = SPRITES[name]
    return (0.5 - px) * w, (0.5 - py) * h


def r(v):
    return round(v, 4)


def P(path):
    return "sprites/%s.svg" % path


def S(name):
    return "sounds/%s.wav" % name


def obj(name, pos=(0, 0), components=None, children=None, layer=None, active=None, scale=None, z=0):
    o = {"name": name, "transform": {"position": [r(pos[0]), r(pos[1]), z]}}
    if scale is not None:
        o["transform"]["scale"] = [scale, scale, 1]
    if layer:
        o["layer"] = layer
    if active is not None:
        o["active"] = active
    o["components"] = components or []
    if children:
        o["children"] = children
    return o


def sr(sprite, layer, order, **extra):
    c = {"type": "SpriteRenderer", "sprite": P(sprite), "sortingLayerName": layer, "sortingOrder": order}
    c.update(extra)
    return c


def listener(target, component, operation, argument=None):
    l = {"target": target, "component": component, "operation": operation}
    if argument is not None:
        l["argument"] = argument
    return l


# ---------------------------------------------------------------- building blocks

class Builder:
    """Collects the objects of one storey or room; `base` is the path of the object they go under."""

    def __init__(self, base):
        self.base = base
        self.objects = []
        self.names = set()
        self.order = 0

    def unique(self, name):
        n, i = name, 2
        while n in self.names:
            n = "%s%d" % (name, i)
            i += 1
        self.names.add(n)
        return n

    def next_order(self, step=10):
        self.order += step
        return self.order

    def path(self, name):
        return self.base + "/" + name

    # A piece of scenery drawn at its pivot point.
    def decor(self, sprite, x, y, layer="Furniture", name=None, components=None, children=None, order=None):
        name = self.unique(name or sprite.title().replace("_", ""))
        ox, oy = centre_offset(sprite)
        o = obj(name, (x + ox, y + oy), [sr(sprite, layer, order if order is not None else self.next_order())]
                + (components or []), children)
        self.objects.append(o)
        return o

    # Furniture whose top (height `top` above the pivot) catches dropped items.
    # `kind` is the Surface's type: a character put down on a "Seat" sits, on a "Bed" it lies down.
    def surface(self, sprite, x, y, top, width=None, name=None, components=None, children=None, tags=None,
                drag_background=True, collider=None, kind=None):
        w, h = size(sprite)
        ox, oy = centre_offset(sprite)
        width = width or w * 0.9
        comps = [{"type": "Surface", "surfaceType": kind} if kind else {"type": "Surface"},
                 # A thin strip whose upper edge is the resting height; offsets are from the sprite's centre.
                 collider or {"type": "BoxCollider2D", "size": [r(width), 0.3], "offset": [r(-ox), r(top - 0.15 - oy)]}]
        if tags:
            comps.append({"type": "InteractionsTags", "_InteractionsTags": tags})
        if drag_background:
            comps.append({"type": "LetDragBackground"})
        o = self.decor(sprite, x, y, name=name, components=comps + (components or []), children=children)
        o["layer"] = "Shelf"
        return o

    # A movable item resting with its pivot (bottom middle) on (x, y).
    def item(self, sprite, x, y, food=False, cookable=False, name=None, extra=None, tags=None, drop_events=None,
             surfaces=None, child_components=None):
        name = self.unique(name or sprite.title().replace("_", ""))
        w, h = size(sprite)
        ox, oy = centre_offset(sprite)
        layers = surfaces or (["Floor", "Shelf", "Arms", "Mouth"] if food else ["Floor", "Shelf", "Arms"])
        drag = {"type": "Draggable", "Surfaces": layers, "liftShadow": self.path(name) + "/Shadow"}
        if drop_events:
            drag["dropEvents"] = drop_events
        order = self.next_order(2)
        # The item's object stands at its resting point (the sprite's bottom middle); the picture is a child.
        # An invisible renderer on the object itself lets pointer hits rank it by the item's drawing order.
        comps = [{"type": "SpriteRenderer", "sprite": P("ui_white"), "color": [1, 1, 1, 0], "sortingLayerName": "Items",
                  "sortingOrder": order},
                 {"type": "BoxCollider2D", "size": [r(max(w * 0.9, TOUCH)), r(max(h * 0.95, TOUCH))],
                  "offset": [0, r(h / 2)]}, drag]
        if tags:
            comps.append({"type": "InteractionsTags", "_InteractionsTags": tags})
        comps += extra or []
        sprite_comps = [sr(sprite, "Items", order + 1)]
        if cookable:
            sprite_comps.append({"type": "InteractionsTags", "_InteractionsTags": ["Cookable"]})
        sprite_comps += child_components or []
        o = obj(name, (x, y + 0.02), comps, [obj("Sprite", (ox, oy), sprite_comps), lift_shadow(w)])
        self.objects.append(o)
        return o


# The smallest touch area, world units: 9 mm on a 6.1-inch 19.5:9 phone, where 13 units span the long side
# (10.8 mm a unit). Small items are padded to it beyond their art.
TOUCH = 0.86

CHARACTER_SCALE = {"girl": 0.8, "boy": 0.8, "mum": 1.0, "grandpa": 1.0}


def lift_shadow(width):
    """A soft shadow under a carried object (its Draggable shows it while carried): over the house, under whatever
    is carried (the "Dragging" layer)."""
    return obj("Shadow", (0, -0.12), [sr("shadow", "Foreground", 900, color=[1, 1, 1, 0.6])], active=False,
               scale=r(max(width, 0.5) / 1.2))


def character(b, who, x, y, flip=False):
    """A skeleton character: tap to greet, drag anywhere, feed through the mouth, hand items to the right hand."""
    s = CHARACTER_SCALE[who]
    name = b.unique(who.title())
    path = b.path(name)
    mouth_y = (0.8 - 0.06 + 0.84 + 0.27) * s
    hand = (0.42 * s, (0.8 - 0.06 + 0.76 - 0.46 - 0.4) * s)
    if flip:
        # A flipped skeleton mirrors its bones: the right hand is then on the left.
        hand = (-hand[0], hand[1])
    voices = [S("voice_%s_%s" % (who, v)) for v in ("hey", "ooh", "yay")]
    comps = [
        {"type": "SkeletonRenderer", "skeletonDataAsset": "skeletons/%s.json" % who, "initialFlipX": flip},
        {"type": "MeshRenderer", "sortingLayerName": "Character", "sortingOrder": 0},
        {"type": "Animator", "runtimeAnimatorController": "controllers/character.json"},
        {"type": "BoxCollider2D", "size": [r(1.1 * s), r(2.5 * s)], "offset": [0, r(1.3 * s)]},
        {"type": "InteractionsTags", "_InteractionsTags": ["Character"]},
        {"type": "Draggable", "Surfaces": ["Floor", "Shelf"], "_skeletonRenderer": path, "_meshRenderer": path,
         "BeginDragClip": S("pickup"), "bounceFall": True, "liftShadow": path + "/Shadow"},
        {"type": "Character", "clips": voices, "_MeshRenderer": path},
    ]
    children = [
        # Mouth and hand follow their bones, so they stay on the figure when it sits or lies down.
        obj("Mouth", (0, mouth_y), [{"type": "CircleCollider2D", "radius": r(0.32 * s)},
                                    {"type": "Mouth", "characterAnimator": path, "CharacterRenderer": path,
                                     "eatClip": S("eat")},
                                    {"type": "BoneFollower", "skeletonRenderer": path, "boneName": "mouth",
                                     "followBoneRotation": False, "followZPosition": False},
                                    # Food let go at the mouth sparkles.
                                    {"type": "OveringInteraction",
                                     "OnDrop": [listener(path + "/Mouth/Sparkle", "ParticleSystem", "Play")]}],
            layer="Mouth", children=[particles("Sparkle", (0, 0), "particle_sparkle", burst=8, size_=0.35)]),
        obj("Hand", hand, [{"type": "CircleCollider2D", "radius": r(0.3 * s)},
                           {"type": "Arm", "CharacterSkeleton": path, "boneName": "hand_r"},
                           {"type": "BoneFollower", "skeletonRenderer": path, "boneName": "hand_r",
                            "followBoneRotation": False, "followZPosition": False}],
            layer="Arms"),
        lift_shadow(1.1 * s),
    ]
    o = obj(name, (x, y + 0.02), comps, children)
    b.objects.append(o)
    return o


def floor(b, width=39, x0=0):
    """The storey's floor band: items resting on it draw in front of or behind each other by height."""
    o = obj("Floor", (x0 + width / 2, -0.6), [
        {"type": "BoxCollider2D", "size": [width, 1.2]},
        {"type": "SpriteRenderer", "sprite": P("ui_white"), "color": [1, 1, 1, 0], "sortingLayerName": "Background",
         "sortingOrder": -10},
    ], layer="Floor")
    b.objects.append(o)
    return o


def background(b, sprite, x, name):
    b.objects.append(obj(name, (x, 2.25), [sr(sprite, "Background", 0)], z=1))


def instrument(b, sprite, x, y, sound, name=None):
    """A toy instrument: carried like any item, and a tap plays it with a puff of notes."""
    h = size(sprite)[1]
    o = b.item(sprite, x, y, name=name)
    o["components"].append({"type": "Trigger", "clickClip": S(sound), "OnTrigger": [
        listener(b.path(o["name"]) + "/Notes", "ParticleSystem", "Play")]})
    o["children"].append(particles("Notes", (0, r(h)), "particle_note", burst=6, gravity=-0.25, speed=1.2,
                                   size_=0.35))
    return o


def particles(name, pos, sprite, burst=12, loop=False, rate=0, gravity=-0.2, speed=1.5, life=1.2, size_=0.45,
              play=False, layer_order=None):
    c = {"type": "ParticleSystem", "sprite": P(sprite), "duration": 1.0, "loop": loop, "playOnAwake": play,
         "startLifetime": life, "startSpeed": speed, "startSize": size_, "endSize": size_ * 0.4,
         "gravityModifier": gravity, "spreadAngle": 70, "emissionRate": rate, "burstCount": burst,
         "maxParticles": 60, "sortingLayerName": "Effects"}
    return obj(name, pos, [c])


# ---------------------------------------------------------------- the persistent root

def screen_cover(name, active=None):
    """A cover over the whole screen whatever its shape: a plain ground in the art's own colour that takes every
    touch, the art centred on it at its own proportions."""
    return obj(name, active=active, components=[
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5], "sizeDelta": [0, 0]},
        {"type": "Image", "sprite": P("ui_white"), "color": [1, 0.827, 0.431, 1]}], children=[
        obj("Art", components=[
            {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
             "sizeDelta": [1300, 750]},
            {"type": "Image", "sprite": P("ui_loading_cover"), "raycastTarget": False}])])


def persistent_root():
    managers = obj("Managers", components=[
        {"type": "EventManager"},
        {"type": "AudioManager", "defaultBeginDragClip": S("pickup"), "defaultDropClip": S("drop"),
         "defaultClickClip": S("click")},
        {"type": "GameManager"},
        {"type": "GameTextsContainerParental"},
        {"type": "AndroidRate"},
        {"type": "AdmobAdsManager", "m_testMode": True, "m_useBanner": True, "m_useInterstitial": False,
         "m_useRewarded": False, "m_useRewardedInterstitial": False, "m_useAppOpenAd": True,
         "m_tagForChildDirectedTreatment": "True"},
        {"type": "FirebaseManager"},
        {"type": "RemoteConfigManager", "m_defaultCrossPromoImage_Android": P("ui_crosspromo"),
         "m_defaultCrossPromoImage_iOS": P("ui_crosspromo"),
         "m_defaultCrossPromoLink_Android": "market://details?id=com.tavrin.puzzles",
         "m_defaultCrossPromoLink_iOS": "https://tavrin.example/puzzles"},
    ])
    cover = obj("Mask", components=[
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
        children=[screen_cover("Cover")])
    transition = obj("TransitionCanvas", components=[
        {"type": "Canvas", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5, "sortingOrder": 100},
        {"type": "RectTransform"},
        {"type": "Transition", "transitionSpeed": 0.5, "background": "Persistent/TransitionCanvas/Mask/Cover",
         "mask": "Persistent/TransitionCanvas/Mask",
         "spriteMasks": [P("mask_heart"), P("mask_star"), P("mask_circle")]},
    ], children=[cover])
    return obj("Persistent", components=[{"type": "DDOL"}], children=[managers, transition, exit_gate()])


def exit_gate():
    """The parents' gate before every way out of the game: the panel's own backdrop and year pad, over everything,
    answering to ExitGate instead of the panel."""
    doc = json.load(open(os.path.join(CONTENT, "scenes", "ParentsPanel.json"), encoding="utf-8"))
    canvas = next(o for o in doc["objects"] if o["name"] == "ParentsCanvas")
    panel = next(o for o in canvas["children"] if o["name"] == "Parents")
    parts = {o["name"]: json.loads(json.dumps(o)) for o in panel["children"] if o["name"] in ("Backdrop", "Numeros")}
    here = "Persistent/GateCanvas"

    def retarget(o):
        for c in o.get("components", []):
            for l in c.get("onClick", []):
                l["target"] = here
                l["component"] = "ExitGate"
                l["operation"] = "PutChar" if l["operation"] == "PutChar" else "Close"
        for ch in o.get("children", []):
            retarget(ch)
    for o in parts.values():
        retarget(o)
    gate = obj("Gate", active=False, components=[
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5], "sizeDelta": [0, 0]}],
        children=[parts["Backdrop"], parts["Numeros"]])
    return obj("GateCanvas", components=[
        {"type": "Canvas", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5, "sortingOrder": 200},
        {"type": "RectTransform"},
        {"type": "ExitGate", "numeros": here + "/Gate", "solution": here + "/Gate/Numeros/Solution/Digits",
         "_animNumeros": here + "/Gate/Numeros"}], children=[gate])


def music(clip):
    """The scene's quiet background loop, far under the effects; it holds while the game is paused."""
    return obj("Music", components=[{"type": "BackgroundMusic", "clip": S(clip), "volume": 0.22}])


def camera(x, y, drag=True, scene_height=0):
    fit = {"type": "MatchWidth", "sceneWidth": 13}
    if scene_height:
        # A storey is 7.5 units high: a screen that would show more above the banner is fitted to the height.
        fit["sceneHeight"] = scene_height
    comps = [{"type": "Camera", "orthographicSize": 3.65625, "backgroundColor": [0.99, 0.93, 0.82, 1]}, fit]
    if drag:
        pass
    return obj("Main Camera", (x, y), comps, z=-10)


# ---------------------------------------------------------------- interface

def rect(anchor, pos, sz, pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": list(pivot),
            "sizeDelta": list(sz), "anchoredPosition": list(pos)}


# Every button of the play screens clicks: the shared manager plays its default click.
CLICK = listener("Persistent/Managers", "AudioManager", "PlayClick")


def button(name, anchor, pos, sz, sprite, on_click, extra=None, children=None):
    return obj(name, components=[rect(anchor, pos, sz), {"type": "Image", "sprite": P(sprite)},
                                 {"type": "Button", "onClick": on_click + [CLICK]}] + (extra or []), children=children)


def safe_area(children):
    """A panel over the canvas that keeps its children inside the device's safe area."""
    return obj("SafeArea", components=[
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5], "sizeDelta": [0, 0]},
        {"type": "SafeAreaParental"}], children=children)


def hud(extra_buttons=None, banner=True):
    buttons = [
        button("ParentsButton", (0, 1), (70, -70), (96, 96), "ui_parents_button",
               [listener("ParentsCanvas/Parents", "ActivateObject", "Activate")]),
        button("CrossPromo", (0, 1), (190, -70), (96, 96), "ui_crosspromo",
               [listener("HUD/SafeArea/CrossPromo", "RemoteButton", "PressButton")],
               extra=[{"type": "RemoteButton", "img": "HUD/SafeArea/CrossPromo"}]),
    ] + (extra_buttons or [])
    kids = [safe_area(buttons)]
    if banner:
        kids.append(obj("BannerPlace", components=[
            rect((0.5, 0), (0, 0), (728, 56), pivot=(0.5, 0)),
            {"type": "Image", "sprite": P("ui_white"), "color": [1, 1, 1, 0.35], "raycastTarget": False}]))
    return obj("HUD", components=[
        {"type": "Canvas", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5, "sortingOrder": 5},
        {"type": "RectTransform"}, {"type": "ActivateObject"}], children=kids)


def storey_buttons():
    """Up and down in the top-right corner, kept inside the device's safe area."""
    return obj("StoreyButtons", components=[
        {"type": "Canvas", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5, "sortingOrder": 6},
        {"type": "RectTransform"}], children=[safe_area([
            button("UpButton", (1, 1), (-68, -68), (96, 96), "ui_arrow_up",
                   [listener("House", "Main", "GoUp")]),
            button("DownButton", (1, 1), (-68, -180), (96, 96), "ui_arrow_down",
                   [listener("House", "Main", "GoDown")])])])


def parents_panel():
    """The parents' area from its own scene file, closed until the parents' button opens it."""
    doc = json.load(open(os.path.join(CONTENT, "scenes", "ParentsPanel.json"), encoding="utf-8"))
    canvas = next(o for o in doc["objects"] if o["name"] == "ParentsCanvas")
    canvas = json.loads(json.dumps(canvas))
    for c in canvas["components"]:
        if c["type"] == "Canvas":
            c["sortingOrder"] = 20
    for child in canvas.get("children", []):
        if child["name"] == "Parents":
            child["active"] = False
            child["components"].append({"type": "ActivateObject", "target": "ParentsCanvas/Parents"})
    return canvas


def rate_prompt():
    """The rating prompt from its own scene file; it decides on its first frame whether to show."""
    doc = json.load(open(os.path.join(CONTENT, "scenes", "RatePrompt.json"), encoding="utf-8"))
    canvas = json.loads(json.dumps(next(o for o in doc["objects"] if o["name"] == "RateCanvas")))
    for child in canvas.get("children", []):
        # The review client lives under the persistent root.
        child["components"] = [c for c in child["components"] if c["type"] != "AndroidRate"]
    return canvas


def startup_cover():
    """The start-up cover: holds the play screen's buttons until it goes, and takes every touch meanwhile."""
    return obj("StartupCanvas", components=[
        {"type": "Canvas", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5, "sortingOrder": 50},
        {"type": "RectTransform"},
        {"type": "AppOpenAdLoading", "m_loadingObject": "StartupCanvas/Loading",
         "m_StopApp": [listener("HUD", "ActivateObject", "Deactivate")],
         "m_InitApp": [listener("HUD", "ActivateObject", "Activate")]},
    ], children=[screen_cover("Loading", active=False)])


# ---------------------------------------------------------------- the house

def hidden_surface(b, name, x, top, width, kind=None):
    """A place to put things down on something painted in the background: a strip whose upper edge is at `top`."""
    comps = [{"type": "Surface", "surfaceType": kind} if kind else {"type": "Surface"},
             {"type": "BoxCollider2D", "size": [r(width), 0.3], "offset": [0, -0.15]}, {"type": "LetDragBackground"}]
    o = obj(b.unique(name), (x, top), comps, layer="Shelf")
    b.objects.append(o)
    return o


def tap_area(prop, size_, offset, switch_path):
    """A tap on a prop works the switch that drives it (the TV its remote, a lamp its wall switch), so the two
    never disagree; the switch makes the sound. An invisible renderer just above the prop gives the tap its rank."""
    order = prop["components"][0]["sortingOrder"] + 1
    prop.setdefault("children", []).append(obj("TapArea", offset, [
        {"type": "SpriteRenderer", "sprite": P("ui_white"), "color": [1, 1, 1, 0], "sortingLayerName": "Furniture",
         "sortingOrder": order},
        {"type": "BoxCollider2D", "size": [r(size_[0]), r(size_[1])]},
        {"type": "Trigger", "playClick": False, "OnTrigger": [listener(switch_path, "Switch", "SwitchState", -1)]}]))


FOOD = dict(food=True)


def kitchen(b):
    background(b, "bg_kitchen", 6.5, "KitchenBackground")
    pan_path = b.path("Stove/Pan")

    bin_ = b.surface("bin", 1.4, 0, 1.1, width=0.8, name="Bin", drag_background=False,
                     collider={"type": "BoxCollider2D", "size": [0.9, 1.1], "offset": [0, -0.1]},
                     components=[{"type": "SpriteMask", "sprite": P("bin_mask")}, {"type": "Bin"},
                                 {"type": "OveringInteraction",
                                  "OnDrop": [listener(b.path("Bin/Sparkle"), "ParticleSystem", "Play"),
                                             listener("Persistent/Managers", "AudioManager", "PlayDrop")]}],
                     children=[particles("Sparkle", (0, 0.6), "particle_sparkle", burst=10)])
    # The worktop's top starts short of its left end, where the bin stands in front of it: food let go over the
    # bin's opening is nearer the bin than the worktop's corner.
    b.surface("counter", 3.0, 0, 1.42, name="Counter", collider={
        "type": "BoxCollider2D", "size": [2.35, 0.3], "offset": [0.125, r(1.42 - 0.15 - centre_offset("counter")[1])]})
    stove = b.surface("stove", 5.6, 0, 2.12, name="Stove", drag_background=False)
    # The pan sits on the hob, a small surface of its own that cooks what it holds.
    pw, ph = size("pan")
    pox, poy = centre_offset("pan")
    so = centre_offset("stove")
    stove["children"] = [
        obj("Pan", (-0.3 + pox - so[0], 2.12 + poy - so[1]), [
            sr("pan", "Furniture", stove["components"][0]["sortingOrder"] + 5),
            {"type": "BoxCollider2D", "size": [1.0, 0.2], "offset": [r(-pox + 0.02), r(0.3 - 0.1 - poy)]},
            {"type": "Surface"},
            # Golden brown when done (6 s on a hot hob), and no further.
            {"type": "CookChilds", "cookTime": 0.6, "cookSpeed": 0.05, "cookedColor": [0.86, 0.6, 0.36, 1]},
            # Food put into the pan sparkles (a zone without tags takes everything).
            {"type": "OveringInteraction",
             "OnDrop": [listener(b.path("Stove/PanSparkle"), "ParticleSystem", "Play")]}],
            layer="Shelf"),
        particles("PanSparkle", (-0.3 - so[0], 2.5 - so[1]), "particle_sparkle", burst=8),
        particles("Steam", (-0.3 - so[0], 2.6 - so[1]), "particle_steam", burst=0, loop=True, rate=4,
                  gravity=-0.05, speed=0.6, life=1.4),
        # The oven front and its knobs switch the hob on and off; an invisible renderer gives the tap its rank.
        obj("Knobs", (0, 1.1 - so[1]), [
            {"type": "SpriteRenderer", "sprite": P("ui_white"), "color": [1, 1, 1, 0], "sortingLayerName": "Furniture",
             "sortingOrder": stove["components"][0]["sortingOrder"] + 1},
            {"type": "BoxCollider2D", "size": [2.0, 1.6]},
            {"type": "Switch", "State1": [listener(pan_path, "CookChilds", "StopCooking"),
                                          listener(b.path("Stove/Steam"), "ParticleSystem", "Stop")],
             "State2": [listener(pan_path, "CookChilds", "Cook"),
                        listener(b.path("Stove/Steam"), "ParticleSystem", "Play")],
             "click1Clip": S("switch"), "click2Clip": S("sizzle")}]),
    ]
    fridge = b.decor("fridge_closed", 7.9, 0, name="Fridge")
    fo = centre_offset("fridge_closed")
    fridge["components"] += [
        {"type": "BoxCollider2D", "size": [1.7, 2.96], "offset": [0, r(1.48 - fo[1])]},
        {"type": "Opneable", "OpenSprite": P("fridge_open"), "CloseSprite": P("fridge_closed"),
         "Inside": b.path("Fridge/Inside"), "OpenClip": S("cupboard_open"), "CloseClip": S("cupboard_close")}]
    fridge_items = []
    fb = Builder(b.path("Fridge/Inside"))
    fb.names = b.names
    fb.order = 200
    for i, hy in enumerate((0.8, 1.4, 2.1)):
        fridge_items.append(obj("Shelf%d" % (i + 1), (0, hy - fo[1]), [
            {"type": "BoxCollider2D", "size": [1.4, 0.2], "offset": [0, -0.1]}, {"type": "Surface"}], layer="Shelf"))
    # Only food short enough for the gap between two shelves.
    fb.item("cheese", -0.35, 2.1 - fo[1], **FOOD)
    fb.item("donut", 0.4, 2.1 - fo[1], **FOOD)
    fb.item("orange", -0.35, 1.4 - fo[1], **FOOD)
    fb.item("tomato", 0.4, 1.4 - fo[1], **FOOD)
    fb.item("watermelon", 0, 0.8 - fo[1], **FOOD)
    fridge["children"] = [obj("Inside", (0, 0), [], fridge_items + fb.objects)]
    # Clear of the right edge of the view (its outer tenth scrolls the house), with a shelf above.
    b.surface("table", 10.5, 0, 1.6, name="Table")
    b.surface("shelf", 10.5, 2.65, 0.52, name="TableShelf")

    # Food and dishes.
    b.item("apple", 2.2, 1.42, **FOOD)
    b.item("banana", 3.0, 1.42, **FOOD)
    b.item("bread", 3.85, 1.42, **FOOD)
    # Already on the pan: it cooks when the stove goes on (its first-frame fall must not start the cooking).
    b.item("sausage", 5.3, 2.42, cookable=True, **FOOD)
    # A raw egg: in a hot pan it fries (its picture turns into a fried egg once cooked).
    b.item("egg", 1.95, 3.52, cookable=True, name="Egg", child_components=[
        {"type": "ImageCollection", "_spriteRenderer": b.path("Egg/Sprite"), "_sprites": [P("egg"), P("egg_fried")]}],
        **FOOD)
    b.item("cup", 2.7, 3.52)
    b.item("teapot", 3.45, 3.52)
    b.item("bowl", 4.05, 3.52)
    b.surface("shelf", 3.0, 3.0, 0.52, name="KitchenShelf")
    # Mum stands in front of the table: what is on it stays clear of her (nothing hides behind her), the plate is
    # beside the pizza rather than under it, and the milk, the plate and the spoon are up on the shelf.
    b.item("pizza", 10.75, 1.6, **FOOD)
    b.item("cupcake", 11.25, 1.6, **FOOD)
    b.item("milk", 9.6, 3.17, **FOOD)
    b.item("plate", 10.4, 3.17)
    b.item("spoon", 11.2, 3.17)
    b.item("fried_egg", 4.0, 0, cookable=True, **FOOD)
    b.item("glass", 6.9, 0, name="Glass")
    b.item("carrot", 8.4, 0, **FOOD)
    b.item("fish", 11.15, 0, cookable=True, **FOOD)
    character(b, "mum", 9.8, 0)


def living_room(b):
    """Left to right: the floor lamp and its wall switch, the TV on its cabinet, the sofa, a side table and the
    bookcase. The side table stands beside the sofa, not in front of it, so a release over the seat lands on it."""
    background(b, "bg_living_room", 19.5, "LivingBackground")
    lamp = b.decor("lamp_off", 14.0, 0, name="Lamp")
    lamp["components"].append({"type": "Opneable", "OpenSprite": P("lamp_on"), "CloseSprite": P("lamp_off")})
    tap_area(lamp, (1.1, 2.3), (0, 0), b.path("LampSwitch"))
    sw = b.decor("light_switch_off", 14.4, 2.95, name="LampSwitch")
    sw["components"] += [{"type": "BoxCollider2D", "size": [0.9, 1.0]},
                         {"type": "Opneable", "OpenSprite": P("light_switch_on"),
                          "CloseSprite": P("light_switch_off")},
                         {"type": "Switch",
                          "State1": [listener(b.path("Lamp"), "Opneable", "Close"),
                                     listener(b.path("LampSwitch"), "Opneable", "Close")],
                          "State2": [listener(b.path("Lamp"), "Opneable", "Open"),
                                     listener(b.path("LampSwitch"), "Opneable", "Open")],
                          "click1Clip": S("switch"), "click2Clip": S("switch")}]
    b.surface("tv_cabinet", 16.2, 0, 0.82, name="TvCabinet")
    tvo = b.decor("tv_off", 16.0, 0.82, name="Tv")
    tvo["components"].append({"type": "Opneable", "OpenSprite": P("tv_on"), "CloseSprite": P("tv_off")})
    b.item("remote", 17.3, 0.82, extra=[
        {"type": "Switch", "State1": [listener(b.path("Tv"), "Opneable", "Close")],
         "State2": [listener(b.path("Tv"), "Opneable", "Open")], "click1Clip": S("switch"),
         "click2Clip": S("switch"), "_draggableFamiliar": None}],
        name="Remote")
    b.objects[-1]["components"][-1].pop("_draggableFamiliar")
    tap_area(tvo, (2.2, 1.5), (0, 0), b.path("Remote"))
    b.surface("sofa", 19.5, 0, 0.9, name="Sofa", tags=["bed"], kind="Seat")
    b.surface("table_small", 22.25, 0, 0.92, width=1.5, name="CoffeeTable")
    case = b.decor("bookcase", 24.0, 0, name="Bookcase")
    bo = centre_offset("bookcase")
    case["components"].append({"type": "LetDragBackground"})
    shelves = [obj("Shelf%d" % (i + 1), (0, hy - bo[1]), [
        {"type": "BoxCollider2D", "size": [1.5, 0.2], "offset": [0, -0.1]}, {"type": "Surface"}], layer="Shelf")
        for i, hy in enumerate((0.96, 1.76, 2.54))]
    case["children"] = shelves
    b.item("book_red", 23.65, 0.96)
    b.item("book_blue", 24.25, 0.96)
    b.item("clock", 24.0, 2.54)
    # Too tall for a gap between two shelves: it stands on the side table.
    b.item("plant_leafy", 22.6, 0.92)
    b.item("mug", 21.8, 0.92)
    b.item("book_open", 20.6, 0.9)
    b.item("teddy", 18.35, 0.9)
    b.item("ball", 15.0, 0)
    instrument(b, "guitar", 18.2, 0, "guitar")
    b.item("cookie", 21.2, 0, **FOOD)
    # Grandpa has a seat on the sofa.
    character(b, "grandpa", 19.45, 0.9)


def stairs_arrow(b, sprite, x, y, name, go, storey, arrival):
    """The arrow by the stairs: a tap shows the other storey; a character or item let go over it goes there too."""
    b.decor(sprite, x, y, layer="Foreground", name=name, components=[
        {"type": "CircleCollider2D", "radius": 0.55},
        {"type": "Trigger", "OnTrigger": [listener("House", "Main", go)], "clickClip": S("whoosh")},
        {"type": "CarryToStorey", "storey": "House/" + storey, "arrival": "House/" + arrival,
         "OnCarry": [listener("House", "Main", go)]}])


def hall(b):
    background(b, "bg_hall", 32.5, "HallBackground")
    b.decor("stairs", 28.2, 0, name="Stairs", layer="Furniture", components=[{"type": "LetDragBackground"}])
    stairs_arrow(b, "ui_arrow_up", 28.6, 2.2 - 0.55, "UpArrow", "GoUp", "UpStairs", "UpArrival")
    # Ring and whoever is away (the boy, upstairs at first) walks in.
    b.decor("doorbell", 29.7, 2.4, layer="Furniture", name="Doorbell", components=[
        {"type": "CircleCollider2D", "radius": 0.42},
        {"type": "Trigger", "clickClip": S("doorbell"), "OnTrigger": [
            listener("House/UpStairs/Boy", "Character", "Call")]}])
    plant = b.decor("plant_flowers", 29.95, 0, name="HallPlant", components=[
        {"type": "BoxCollider2D", "size": [0.9, 1.0], "offset": [0, 0]},
        {"type": "ImageCollection", "_spriteRenderer": b.path("HallPlant"),
         "_sprites": [P("plant_flowers"), P("plant_leafy"), P("cactus"), P("sunflower")]},
    ])
    plant["components"].append({"type": "Trigger", "OnTrigger": [
        listener(b.path("HallPlant"), "ImageCollection", "NextSprite")], "clickClip": S("pop")})
    for i, (sprite, x) in enumerate((("door_garden", 31.0), ("door_garage", 33.2), ("door_music", 35.4),
                                     ("door_piano", 37.6))):
        d = b.decor(sprite, x, 0, name=["GardenDoor", "GarageDoor", "MusicDoor", "PianoDoor"][i])
        do = centre_offset(sprite)
        d["components"] += [{"type": "BoxCollider2D", "size": [1.4, 3.0]}, {"type": "RoomDoor", "RoomNumber": i},
                            {"type": "AudioSource", "clip": S("door")}]
    b.item("shoes", 36.1, 0)
    b.item("cap", 37.05, 0)


def bathroom(b):
    background(b, "bg_bathroom", 6.5, "BathroomBackground")
    bath_path = b.path("Bath")
    # The soap is what washes: the bath's zone takes items sharing a tag with it (the soap carries Holdable).
    b.surface("bath", 3.0, 0, 1.4, width=2.6, name="Bath", drag_background=False, tags=["container", "Holdable"],
              collider={"type": "BoxCollider2D", "size": [2.8, 1.2], "offset": [0, r(0.75 - 0.85)]},
              components=[
                  {"type": "SpriteMask", "sprite": P("bath_mask")},
                  {"type": "Progress", "minValue": 0, "maxValue": 1,
                   "OnValueMax": [listener(bath_path + "/Bubbles", "ParticleSystem", "Play"),
                                  listener(bath_path + "/Bubbles", "AudioSource", "Play"),
                                  listener(bath_path, "Progress", "ResetValue")]},
                  {"type": "OveringInteraction",
                   "OnHold": [listener(bath_path, "Progress", "AddValue", 0.02)],
                   "OnDrop": [listener(bath_path + "/Bubbles", "ParticleSystem", "Play"),
                              listener(bath_path + "/Bubbles", "AudioSource", "Play")]}],
              children=[particles("Bubbles", (0, 0.7), "particle_bubble", burst=14, gravity=-0.3, speed=1.2)])
    b.objects[-1]["children"][0]["components"].append({"type": "AudioSource", "clip": S("bubbles")})
    b.item("duck", 3.0, 0.85, name="Duck")
    # Things are put down on the basin's rim and on the toilet's lid (a character put on it sits).
    b.surface("sink", 6.4, 0, 1.6, width=1.3, name="Sink", kind="Flat")
    b.surface("toilet", 8.2, 0, 0.8, width=1.1, name="Toilet", kind="Seat")
    b.surface("shelf", 6.4, 3.2, 0.52, name="BathShelf")
    b.item("toothbrush", 6.0, 3.72)
    b.item("soap", 6.8, 3.72, name="Soap", tags=["Holdable"])
    b.surface("laundry_basket", 10.3, 0, 0.85, width=1.0, name="Basket")
    b.item("tshirt", 10.3, 0.85)
    b.item("towel", 9.2, 0)
    b.item("socks", 11.25, 0)


def bedroom(b):
    background(b, "bg_bedroom", 19.5, "BedroomBackground")
    b.decor("lamp_off", 14.5, 0, name="BedLamp", components=[
        {"type": "BoxCollider2D", "size": [0.9, 2.3]},
        {"type": "Opneable", "OpenSprite": P("lamp_on"), "CloseSprite": P("lamp_off"), "OpenClip": S("switch"),
         "CloseClip": S("switch")}])
    b.surface("bed", 17.5, 0, 1.3, width=3.4, name="Bed", tags=["bed"], kind="Bed")
    b.item("pillow", 16.4, 1.3)
    b.item("sun_hat", 18.6, 1.3)
    wardrobe = b.decor("wardrobe_closed", 22.0, 0, name="Wardrobe")
    wo = centre_offset("wardrobe_closed")
    wardrobe["components"] += [
        {"type": "BoxCollider2D", "size": [2.4, 3.2], "offset": [0, r(1.6 - wo[1])]},
        {"type": "Opneable", "OpenSprite": P("wardrobe_open"), "CloseSprite": P("wardrobe_closed"),
         "Inside": b.path("Wardrobe/Inside"), "OpenClip": S("cupboard_open"), "CloseClip": S("cupboard_close")}]
    wb = Builder(b.path("Wardrobe/Inside"))
    wb.names = b.names
    wb.order = 300
    wshelves = [obj("Shelf%d" % (i + 1), (0, hy - wo[1]), [
        {"type": "BoxCollider2D", "size": [2.0, 0.2], "offset": [0, -0.1]}, {"type": "Surface"}], layer="Shelf")
        for i, hy in enumerate((0.3, 1.30, 2.24))]
    wb.item("dress", -0.4, 0.3 - wo[1])
    wb.item("scarf", 0.5, 0.3 - wo[1])
    wb.item("book_green", 0.0, 2.24 - wo[1])
    wardrobe["children"] = [obj("Inside", (0, 0), [], wshelves + wb.objects)]
    b.surface("chair", 24.6, 0, 0.8, width=0.9, name="Chair", kind="Seat")
    character(b, "girl", 20.2, 0)
    b.surface("shelf", 19.0, 3.4, 0.52, name="BedroomShelf")
    b.item("phone", 18.6, 3.92)
    b.item("plant_flowers", 19.5, 3.92, name="ShelfFlowers")


def nursery(b):
    background(b, "bg_nursery", 32.5, "NurseryBackground")
    b.decor("stairs_top", 27.9, 0, name="StairsTop", layer="Foreground")
    stairs_arrow(b, "ui_arrow_down", 27.9, 2.6 - 0.55, "DownArrow", "GoDown", "DownStairs", "DownArrival")
    b.surface("cot", 31.0, 0, 1.0, width=2.3, name="Cot", tags=["bed"], kind="Bed")
    character(b, "boy", 29.95, 0, flip=True)
    b.item("baby_bottle", 30.5, 1.0, **FOOD)
    instrument(b, "drum", 31.5, 1.0, "drum")
    toy_box = b.surface("toy_box", 34.2, 0, 0.9, width=1.5, name="ToyBox", tags=["container"], drag_background=False,
                        collider={"type": "BoxCollider2D", "size": [1.5, 0.9], "offset": [0, r(0.45 - 0.55)]},
                        components=[{"type": "SpriteMask", "sprite": P("toy_box_mask")}])
    # A toy put away sparkles. The zone is a child without tags (so it takes every toy) on the default layer (so it
    # is no surface); its invisible renderer ranks it just above the box.
    box_path = b.path("ToyBox")
    toy_box["children"] = [
        obj("Zone", (0, r(0.45 - 0.55)), [
            {"type": "SpriteRenderer", "sprite": P("ui_white"), "color": [1, 1, 1, 0], "sortingLayerName": "Furniture",
             "sortingOrder": toy_box["components"][0]["sortingOrder"] + 1},
            {"type": "BoxCollider2D", "size": [1.5, 0.9]},
            {"type": "OveringInteraction", "OnDrop": [listener(box_path + "/Sparkle", "ParticleSystem", "Play"),
                                                      listener(box_path + "/Sparkle", "AudioSource", "Play")]}]),
        particles("Sparkle", (0, 0.5), "particle_sparkle", burst=10)]
    toy_box["children"][1]["components"].append({"type": "AudioSource", "clip": S("sparkle")})
    b.item("dinosaur", 34.2, 0.8)
    # Clear of the view's right edge: the third block stands on the second, the rocket in the cot.
    b.item("toy_car", 35.55, 0)
    b.item("block_a", 36.45, 0)
    b.item("block_b", 37.15, 0)
    b.item("block_c", 37.15, 0.64)
    b.item("rocket", 31.0, 1.0)
    # Out from behind the landing's railing.
    b.item("robot", 32.85, 0)


def scroller():
    """Drags that start on nothing else scroll the house: a box behind both storeys, outranking only the floors."""
    return obj("Scroller", (19.5, 5.6), [{"type": "BoxCollider2D", "size": [45, 16]},
                                        {"type": "CameraDrag", "_camera": "Main Camera"}])


def house_scene():
    down = Builder("House/DownStairs")
    kitchen(down)
    living_room(down)
    hall(down)
    for x in (13, 26):
        down.decor("wall_divider", x, 2.25 - 3.75, layer="Foreground", name="Wall", order=0)
    floor(down)
    up = Builder("House/UpStairs")
    bathroom(up)
    bedroom(up)
    nursery(up)
    for x in (13, 26):
        up.decor("wall_divider", x, 2.25 - 3.75, layer="Foreground", name="Wall", order=0)
    floor(up)
    house = obj("House", components=[
        {"type": "Main", "UpStairs": "House/UpStairs", "DownStairs": "House/DownStairs",
         "upstairsCameraPlaceHolder": "House/UpCamera", "downstairsCameraPlaceHolder": "House/DownCamera",
         "cameraDrag": "Scroller", "UpCameraDragLeft": 5.5, "UpCameraDragRight": 33.5,
         "DownCameraDragLeft": 5.5, "DownCameraDragRight": 33.5,
         "upButton": "StoreyButtons/SafeArea/UpButton", "downButton": "StoreyButtons/SafeArea/DownButton",
         "stairsView": "House/UpCamera"}],
        children=[obj("DownStairs", (0, 0), [], down.objects),
                  obj("UpStairs", (0, 7.5), [], up.objects, active=False),
                  obj("DownCamera", (6.5, 2.25), [], z=-10),
                  # Where a character or item carried over the stairs' arrow comes out on the other storey.
                  obj("UpArrival", (29.2, 8.5)),
                  obj("DownArrival", (27.2, 1.0)),
                  obj("UpCamera", (28.5, 9.75), [], z=-10)])
    return {"objects": [persistent_root(), camera(6.5, 2.25, scene_height=7.5), scroller(), house, hud(), storey_buttons(), parents_panel(),
                        rate_prompt(), startup_cover(), music("music_house")]}


# ---------------------------------------------------------------- the rooms behind the doors

def room_common(b, bg, bgname):
    background(b, bg, 6.5, bgname)
    floor(b, width=13)
    b.decor("door_exit", 12.0, 0, name="ExitDoor", components=[
        {"type": "BoxCollider2D", "size": [1.4, 3.0]}, {"type": "ExitRoomDoor"}, {"type": "AudioSource", "clip": S("door")}])


def garden(b):
    room_common(b, "bg_garden", "GardenBackground")
    b.surface("garden_table", 5.2, 0, 1.3, width=2.3, name="GardenTable")
    b.item("watering_can", 2.0, 0)
    b.item("bucket", 3.05, 0)
    b.item("sunflower", 9.0, 0)
    b.item("ball", 10.3, 0)
    b.item("strawberry", 4.6, 1.3, **FOOD)
    b.item("grapes", 5.4, 1.3, **FOOD)
    b.item("pear", 6.0, 1.3, **FOOD)
    b.item("cactus", 7.4, 0)
    character(b, "boy", 4.05, 0)


def garage(b):
    room_common(b, "bg_garage", "GarageBackground")
    b.surface("workbench", 3.0, 0, 1.36, width=2.8, name="Workbench")
    b.item("hammer", 2.3, 1.36)
    b.item("wrench", 3.5, 1.36)
    # The stack of tyres painted on the wall is a seat to put toys (or grandpa) on.
    hidden_surface(b, "Tyres", 6.6, 1.0, 1.3, kind="Seat")
    b.item("rocket", 6.6, 1.0)
    b.item("toy_car", 8.3, 0)
    # Grandpa stands back by the garage door, more than a reach (2 units) from the tyres and the workbench, so
    # his hand catches only what is brought to him.
    character(b, "grandpa", 10.0, 0, flip=True)


def music_room(b):
    room_common(b, "bg_music_room", "MusicBackground")
    instrument(b, "guitar", 3.6, 0, "guitar")
    instrument(b, "maraca", 4.8, 0, "maraca")
    instrument(b, "trumpet", 6.6, 0, "trumpet")
    instrument(b, "drum", 8.4, 0, "drum")
    character(b, "girl", 10.0, 0, flip=True)


NOTES = ["C4", "Cs4", "D4", "Ds4", "E4", "F4", "Fs4", "G4", "Gs4", "A4", "As4", "B4",
         "C5", "Cs5", "D5", "Ds5", "E5", "F5", "Fs5", "G5", "Gs5", "A5", "As5", "B5", "C6"]


def piano(path):
    body_w, body_h = size("piano_body")
    kids = [obj("Body", (6.5, 2.0), [sr("piano_body", "Furniture", 0)])]
    white_steps = [0, 2, 4, 5, 7, 9, 11]
    semis = []
    for i in range(15):
        semis.append(12 * (i // 7) + white_steps[i % 7])
    keys = []
    # Key tops at 4.3 u above the case's bottom edge; sprites pivot at their top.
    top = 2.0 - body_h / 2 + 4.3
    ww, wh = size("key_white")
    bw, bh = size("key_black")
    for i, semi in enumerate(semis):
        if semi >= len(NOTES):
            continue
        keys.append(obj("White%02d" % i, (0.9 + 0.8 * i, top - wh / 2), [
            sr("key_white", "Furniture", 10),
            {"type": "BoxCollider2D", "size": [0.78, wh]},
            {"type": "Animator", "runtimeAnimatorController": "controllers/piano_key_white.json"},
            {"type": "TeclaMusicalScript", "notaId": semi}]))
    for i, semi in enumerate(semis):
        if i % 7 in (0, 1, 3, 4, 5) and semi + 1 < len(NOTES) and i < 14:
            keys.append(obj("Black%02d" % i, (1.3 + 0.8 * i, top - bh / 2), [
                sr("key_black", "Furniture", 20),
                {"type": "BoxCollider2D", "size": [0.48, bh]},
                {"type": "Animator", "runtimeAnimatorController": "controllers/piano_key_black.json"},
                {"type": "TeclaMusicalScript", "notaId": semi + 1}]))
    kids.append(obj("Keys", (0, 0), [], keys))
    kids.append(obj("ParticleZone", (0, 0), []))
    kids.append(obj("Templates", (0, 0), [], [obj("Note", (0, 0), [
        # Emitted over time rather than in one burst, so the notes rise from where the copy was placed.
        {"type": "ParticleSystem", "sprite": P("particle_note"), "duration": 0.3, "loop": False,
         "playOnAwake": True, "startLifetime": 1.0, "startSpeed": 2.0, "startSize": 0.5, "endSize": 0.2,
         "gravityModifier": -0.3, "spreadAngle": 50, "emissionRate": 14, "burstCount": 0, "maxParticles": 12,
         "sortingLayerName": "Effects"},
        {"type": "DestroyInSeconds", "duration": 3.0}])], active=False))
    # Top right, where the house has its storey buttons: an interface button inside the safe area, so it shows
    # whole on every screen shape.
    kids.append(obj("PianoCanvas", components=[
        {"type": "Canvas", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5, "sortingOrder": 6},
        {"type": "RectTransform"}], children=[safe_area([
            button("BackButton", (1, 1), (-68, -68), (96, 96), "ui_back_arrow",
                   [listener(path, "MusicMiniGameManager", "LoadMainMenu")])])]))
    return obj("Piano", (0, 0), [
        {"type": "MusicMiniGameManager", "zonaPArticulas": path + "/ParticleZone", "partiucla": path + "/Templates/Note",
         "notaM": [S("piano_" + n) for n in NOTES]}], kids + [
        obj("PianoBackground", (6.5, 2.25), [sr("bg_music_room", "Background", 0)], z=1)])


def room_scene():
    rooms = []
    for name, fn in (("Garden", garden), ("Garage", garage), ("MusicRoom", music_room)):
        b = Builder("Rooms/" + name)
        fn(b)
        rooms.append(obj(name, (0, 0), [], b.objects))
    rooms.append(piano("Rooms/Piano"))
    # Escape (the back key) leaves whichever room is shown, through the transition like the exit door.
    room = obj("Rooms", components=[{"type": "Room", "Rooms": ["Rooms/" + o["name"] for o in rooms]},
                                    {"type": "LoadScene", "sceneToLoad": "02_Main"},
                                    {"type": "BackKey", "OnBack": [listener("Rooms", "LoadScene", "ChangeScene")]}],
               children=rooms)
    return {"objects": [persistent_root(), camera(6.5, 2.25, drag=False), room, hud(), parents_panel(),
                        music("music_room")]}


# ---------------------------------------------------------------- splash

def splash_scene():
    return {"objects": [
        persistent_root(),
        obj("Main Camera", (0, 0), [{"type": "Camera", "orthographicSize": 3.65625,
                                     "backgroundColor": [1, 0.9, 0.75, 1]},
                                    {"type": "MatchWidth", "sceneWidth": 13}], z=-10),
        obj("SplashBackground", (0, 0), [sr("splash_bg", "Background", 0)]),
        obj("Splash", (0, 0), [
            {"type": "AudioSource", "clip": S("splash_jingle"), "playOnAwake": False},
            {"type": "Animator", "runtimeAnimatorController": "controllers/splash.json"},
            {"type": "Splash_Tavrin", "sceneToGo": "02_Main", "audioSource": "Splash"}],
            [obj("Logo", (0, 0.2), [sr("splash_logo", "Foreground", 0)], scale=0.0)]),
    ]}


def write(name, doc):
    path = os.path.join(CONTENT, "scenes", name + ".json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def count_items(doc):
    n = 0

    def walk(o):
        nonlocal n
        if any(c["type"] == "Draggable" for c in o.get("components", [])):
            n += 1
        for c in o.get("children", []):
            walk(c)
    for o in doc["objects"]:
        walk(o)
    return n


if __name__ == "__main__":
    main = house_scene()
    rooms = room_scene()
    for name in ("ParentsPanel", "RatePrompt"):
        # These two also run on their own: they carry the gate their links go out through.
        doc = json.load(open(os.path.join(CONTENT, "scenes", name + ".json"), encoding="utf-8"))
        doc["objects"] = [o for o in doc["objects"] if o["name"] != "Persistent"]
        doc["objects"].append(obj("Persistent", children=[exit_gate()]))
        write(name, doc)
    write("01_Splash", splash_scene())
    write("02_Main", main)
    write("05_Room", rooms)
    print("02_Main: %d draggables; 05_Room: %d draggables" % (count_items(main), count_items(rooms)))
