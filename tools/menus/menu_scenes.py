#!/usr/bin/env python3
"""Writes the consent scene (content/scenes/00_consent.json) and the main menu scene
(content/scenes/01_main_menu.json) from the layout below.

Both scenes lay out on an 800 x 480 canvas (scaled with the screen, width and height weighed
equally). The canvas is about 715 x 537 units at 4:3 (800 x 600, 1024 x 768) and 826 x 465 at
16:9, so everything stays inside 700 x 465 units: no panel is clipped at any shape from 4:3
to 16:9, and a panel slid out (one canvas width to the side, by its Animator, "SlideOut")
shows no edge at the side of the one in view. MainMenu switches them. Run from anywhere:
python3 tools/menus/menu_scenes.py
"""
import json
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from build_list import hole_count  # noqa: E402

WHITE = [1, 1, 1, 1]
INK = [0.12, 0.14, 0.18, 1]
SOFT_INK = [0.3, 0.34, 0.4, 1]
CARD = [0.98, 0.98, 0.96, 0.94]
OPAQUE_CARD = [0.98, 0.98, 0.96, 1]
DARK_CARD = [0.05, 0.08, 0.12, 0.55]
BLUE = [0.23, 0.51, 0.96, 1]
GREEN = [0.22, 0.68, 0.36, 1]
ORANGE = [0.96, 0.55, 0.18, 1]
GREY = [0.45, 0.5, 0.56, 1]
RED = [0.86, 0.27, 0.24, 1]

HOLES = hole_count()  # from content/build.json
PRIVACY_URL = "https://putt.example/privacy"
WITH_PRIVACY_LINK = True  # the privacy-policy link (poli) on the credits panel
AVATARS = 6
# name, price in points (the first ball is owned from the start).
BALLS = [("Ball 1", 0), ("Ball 2", 150), ("Ball 3", 500), ("Ball 4", 1000), ("Ball 5", 1500), ("Ball 6", 2500)]


def rect(anchor=(0.5, 0.5), size=(100, 100), pivot=None, anchor_max=None):
    return {"type": "UIRect", "anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor),
            "pivot": list(pivot or anchor), "sizeDelta": list(size)}


def stretch(margin=0):
    return {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
            "sizeDelta": [-2 * margin, -2 * margin]}


def obj(name, components, children=None, position=(0, 0), active=True, layer="UI"):
    node = {"name": name, "layer": layer, "position": [position[0], position[1], 0], "components": components}
    if not active:
        node["active"] = False
    if children:
        node["children"] = children
    return node


def text_comp(text, size=18, color=INK, bold=False, align="MiddleCenter", shadow=False):
    return {"type": "Text", "text": text, "fontSize": size, "color": color, "alignment": align,
            "font": "Fonts/Bold" if bold else "Fonts/Regular", "shadow": shadow}


def label(name, text, anchor, size, position=(0, 0), font_size=18, color=INK, bold=False,
          align="MiddleCenter", pivot=None, shadow=False):
    return obj(name, [rect(anchor, size, pivot), text_comp(text, font_size, color, bold, align, shadow)],
               position=position)


def fitting(label_object):
    """The label on one line at any length (a nickname): a long text is drawn smaller."""
    for component in label_object["components"]:
        if component["type"] == "Text":
            component["shrinkToFit"] = True
    return label_object


def image(name, anchor, size, position=(0, 0), texture="", color=WHITE, radius=0, pivot=None, children=None,
          active=True):
    comp = {"type": "Image", "color": color, "cornerRadius": radius}
    if texture:
        comp["texture"] = texture
        comp["preserveAspect"] = True
    return obj(name, [rect(anchor, size, pivot), comp], children, position, active)


def call(target, component, method, argument=None):
    c = {"target": target, "component": component, "method": method}
    if argument is not None:
        c["argument"] = argument
    return c


def button(name, text, anchor, size, calls, position=(0, 0), face=BLUE, font_size=20, pivot=None,
           interactable=True, texture="", children=None, radius=12):
    comp = {"type": "Button", "faceColor": face, "cornerRadius": radius, "onClick": calls}
    if not interactable:
        comp["interactable"] = False
    if texture:
        comp["texture"] = texture
    kids = []
    if text:
        kids.append(obj("Label", [stretch(), text_comp(text, font_size, WHITE, True, shadow=True)]))
    kids += children or []
    return obj(name, [rect(anchor, size, pivot), comp], kids, position)


def panel(name, children, components, shown):
    return obj(name, [stretch(), {"type": "Animator", "startShown": shown}] + components, children)


def navigation(paths, back=None):
    """Key and pad navigation over `paths` (buttons, toggles, fields) in order; `back` is the
    button Escape / pad B presses. The focus is drawn as a ring, so the face keeps its colour."""
    nav = {"type": "ButtonToggle", "buttons": paths, "selectedColor": WHITE, "unselectedColor": WHITE}
    if back:
        nav["backButton"] = back
    return nav


def clicks():
    return {"type": "ClickEvents", "ac": "synth:click"}


def card(name, size, children, position=(0, 0), anchor=(0.5, 0.5), color=CARD):
    return image(name, anchor, size, position, color=color, radius=20, children=children)


def title(text, y=34):
    return label("Title", text, (0.5, 0), (600, 56), (0, y), 38, WHITE, True, pivot=(0.5, 0), shadow=True)


def back_button(target, command, path):
    return button("Back", "Back", (0.5, 1), (200, 48), [call(target, "MainMenu", "onCommand", command)],
                  position=(0, -22), face=GREY, pivot=(0.5, 1))


def camera():
    return {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1, -5],
            "components": [{"type": "Camera", "fieldOfView": 55}]}


# --- consent scene -------------------------------------------------------------------------

def consent_scene():
    c = "Canvas"
    question = card("Card", (600, 330), [
        label("Title", "Before you play", (0.5, 0), (560, 50), (0, 22), 32, INK, True, pivot=(0.5, 0)),
        label("Question", "Putt shows a few full-screen ads between rounds. May we use information "
              "about how you play to choose ads that suit you?", (0.5, 0), (540, 90), (0, 80), 19, INK,
              pivot=(0.5, 0)),
        label("Note", "You can change your mind by deleting the saved data in the options.", (0.5, 0),
              (540, 44), (0, 170), 15, SOFT_INK, pivot=(0.5, 0)),
        button("Yes", "Yes, personalised ads", (0.5, 1), (264, 56),
               [call(c, "GDPRConsent", "SetGdprConsentValue", 0)], position=(-138, -24), face=GREEN, font_size=18,
               pivot=(0.5, 1)),
        button("No", "No, general ads only", (0.5, 1), (264, 56),
               [call(c, "GDPRConsent", "SetGdprConsentValue", 1)], position=(138, -24), face=BLUE, font_size=18,
               pivot=(0.5, 1)),
    ])
    answers = [c + "/Consent Panel/Card/" + n for n in ("Yes", "No")]
    consent_panel = obj("Consent Panel", [stretch(), navigation(answers)], [question], active=False)
    canvas = obj(c, [{"type": "Canvas", "referenceResolution": [800, 480], "matchWidthOrHeight": 0.5},
                     {"type": "GDPRConsent", "adsManager": "Ads/AdsManager",
                      "gdprMenu": c + "/Consent Panel", "resetAll": False}],
                 [image("Backdrop", (0, 0), (0, 0), texture="", color=[0.42, 0.7, 0.98, 1]) | {
                     "components": [stretch(), {"type": "Image", "texture": "Textures/MenuBackdrop"}]},
                  consent_panel])
    return {"objects": [camera(), canvas]}


# --- main menu scene -----------------------------------------------------------------------

def main_panel(c):
    menu = c
    main = c + "/Main Panel"
    profile = card("Profile", (250, 84), [
        image("Avatar", (0, 0.5), (64, 64), (12, 0), texture="Textures/Avatar0", pivot=(0, 0.5)),
        fitting(label("Name", "", (0, 0), (154, 30), (86, 12), 20, INK, True, "MiddleLeft", pivot=(0, 0))),
        button("Profile Button", "Edit profile", (0, 1), (140, 30), [call(menu, "MainMenu", "onCommand", "EnterNickName")],
               position=(86, -12), face=GREY, font_size=14, pivot=(0, 1), radius=8),
    ], position=(16, 16), anchor=(0, 0), color=CARD)
    profile["components"][0]["pivot"] = [0, 0]
    buttons = [
        button("Play", "Play", (0.5, 0), (300, 64), [call(menu, "MainMenu", "onCommand", "Start")],
               position=(0, 184), face=GREEN, font_size=28, pivot=(0.5, 0)),
        button("Online", "Play online", (0.5, 0), (196, 50), [call(menu, "MainMenu", "onCommand", "PlayOnline")],
               position=(-204, 258), face=BLUE, font_size=18, pivot=(0.5, 0)),
        button("Private", "Create a private match", (0.5, 0), (196, 50),
               [call(menu, "MainMenu", "onCommand", "PrivateMatch")], position=(0, 258), face=BLUE, font_size=14,
               pivot=(0.5, 0)),
        button("Code", "Join with a code", (0.5, 0), (196, 50), [call(menu, "MainMenu", "onCommand", "JoinCode")],
               position=(204, 258), face=BLUE, font_size=16, pivot=(0.5, 0)),
    ]
    small = [("Ball Shop", "Shop", ORANGE), ("Options", "Options", GREY), ("Credits", "Credits", GREY),
             ("Exit", "Exit", RED)]
    for i, (text, command, face) in enumerate(small):
        x = (i - 1.5) * 162
        buttons.append(button(text if text != "Ball Shop" else "Shop Button", text, (0.5, 0), (150, 46),
                              [call(menu, "MainMenu", "onCommand", command)], position=(x, 340), face=face,
                              font_size=18, pivot=(0.5, 0)))
    children = [
        label("Title", "Putt", (0.5, 0), (400, 80), (0, 62), 64, WHITE, True, pivot=(0.5, 0), shadow=True),
        label("Subtitle", "Mini golf - 23 holes", (0.5, 0), (400, 28), (0, 138), 20, WHITE, True, pivot=(0.5, 0),
              shadow=True),
        profile,
    ] + buttons
    # The friend's-match buttons come after the others, so the keys' paths through the menu stay.
    nav = [main + "/" + n for n in ("Play", "Online", "Shop Button", "Options", "Credits", "Exit", "Private", "Code")]
    nav.append(main + "/Profile/Profile Button")
    return panel("Main Panel", children, [navigation(nav), clicks()], True)


def nickname_panel(c):
    path = c + "/Nickname Panel"
    avatars = []
    for i in range(AVATARS):
        x = (i - (AVATARS - 1) / 2) * 76
        avatars.append(button("Avatar %d" % i, "", (0.5, 0.5), (66, 66),
                              [call(path + "/Card/Avatars", "AvatarChooser", "choose", i)], position=(x, 0),
                              texture="Textures/Avatar%d" % i, radius=33))
    body = card("Card", (560, 330), [
        label("Heading", "Your profile", (0.5, 0), (520, 40), (0, 12), 26, INK, True, pivot=(0.5, 0)),
        label("Name Label", "Nickname (3 characters or more)", (0.5, 0), (460, 26), (0, 56), 16, SOFT_INK,
              True, "MiddleLeft", pivot=(0.5, 0)),
        obj("NickName", [rect((0.5, 0), (460, 48), (0.5, 0)),
                         {"type": "InputField", "placeholder": "Type your nickname", "characterLimit": 16,
                          "fontSize": 22}], position=(0, 84)),
        label("Avatar Label", "Avatar", (0.5, 0), (460, 26), (0, 142), 16, SOFT_INK, True, "MiddleLeft",
              pivot=(0.5, 0)),
        obj("Avatars", [rect((0.5, 0), (460, 70), (0.5, 0)),
                        {"type": "AvatarChooser", "menu": c}], avatars, position=(0, 170)),
        button("OK", "OK", (0.5, 1), (220, 50), [call(c, "MainMenu", "EnterNickName")], position=(0, -16),
               face=GREEN, font_size=22, pivot=(0.5, 1)),
    ], position=(0, 44))
    nav = [path + "/Card/NickName", path + "/Card/OK"] + [path + "/Card/Avatars/Avatar %d" % i for i in range(AVATARS)]
    return panel("Nickname Panel", [body], [navigation(nav), clicks()], False)


def levels_panel(c):
    path = c + "/Levels Panel"
    cols, w, h, gap = 8, 70, 62, 10
    buttons = []
    for i in range(HOLES):
        row, col = divmod(i, cols)
        x = (col - (cols - 1) / 2) * (w + gap)
        y = (row - 1) * (h + gap)
        buttons.append(button("Hole %d" % (i + 1), str(i + 1), (0.5, 0.5), (w, h),
                              [call(path + "/Card/Level List", "LevelManager", "LevelSelect", i + 2)],
                              position=(x, y), face=GREEN, font_size=26, interactable=False))
    body = card("Card", (680, 300), [
        label("Hint", "Finish the furthest open hole to open the next one.", (0.5, 0), (640, 28), (0, 14), 16,
              SOFT_INK, pivot=(0.5, 0)),
        obj("Level List", [rect((0.5, 0.5), (640, 210)), {"type": "LevelManager"}], buttons, position=(0, 18)),
    ], position=(0, 4))
    nav = [path + "/Card/Level List/Hole %d" % (i + 1) for i in range(HOLES)] + [path + "/Back"]
    return panel("Levels Panel", [title("Choose a hole", 20), body, back_button(c, "LevelsBack", path)],
                 [navigation(nav, path + "/Back"), clicks()], False)


def level_row(name, caption, y, opt, command):
    """A level from 0 to 100 %: its caption ("Music: 80%"), a bar that fills to the level
    between a down and an up button."""
    track = image(name + " Track", (0.5, 0), (170, 14), (0, y + 40), color=[0.82, 0.85, 0.88, 1], radius=7,
                  pivot=(0.5, 0), children=[
                      obj(name + " Bar", [{"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                           "pivot": [0, 0.5], "sizeDelta": [0, 0]},
                                          {"type": "Image", "color": BLUE, "cornerRadius": 7}])])
    return [
        label(name, caption, (0.5, 0), (200, 34), (0, y), 20, INK, True, pivot=(0.5, 0)),
        track,
        button(name + " Down", "-", (0.5, 0), (48, 44), [call(opt, "OptionsMenu", "onCommand", command + "Down")],
               position=(-118, y + 18), face=BLUE, font_size=26, pivot=(0.5, 0)),
        button(name + " Up", "+", (0.5, 0), (48, 44), [call(opt, "OptionsMenu", "onCommand", command + "Up")],
               position=(118, y + 18), face=BLUE, font_size=26, pivot=(0.5, 0)),
    ]


def options_panel(c):
    path = c + "/Options Panel"
    opt = path
    # Two columns: the picture on the left, the sound on the right.
    left = obj("Picture", [rect((0, 0), (320, 300), (0, 0))], [
        label("Graphics", "Graphics quality", (0.5, 0), (180, 40), (0, 20), 19, INK, True, pivot=(0.5, 0)),
        button("Quality Down", "<", (0.5, 0), (48, 44), [call(opt, "OptionsMenu", "onCommand", "QualityPrev")],
               position=(-118, 18), face=BLUE, font_size=26, pivot=(0.5, 0)),
        button("Quality Up", ">", (0.5, 0), (48, 44), [call(opt, "OptionsMenu", "onCommand", "QualityNext")],
               position=(118, 18), face=BLUE, font_size=26, pivot=(0.5, 0)),
        button("Fullscreen", "Fullscreen: Off", (0.5, 0), (240, 46),
               [call(opt, "OptionsMenu", "onCommand", "FullscreenToggle")], position=(0, 92), face=BLUE,
               font_size=18, pivot=(0.5, 0)),
        button("Keys", "Keys", (0.5, 0), (240, 46), [call(opt, "OptionsMenu", "onCommand", "KeysAsk")],
               position=(0, 162), face=BLUE, font_size=18, pivot=(0.5, 0)),
        button("Delete Data", "Delete saved data", (0.5, 0), (240, 46),
               [call(opt, "OptionsMenu", "onCommand", "DeleteDataAsk")], position=(0, 232), face=RED, font_size=18,
               pivot=(0.5, 0)),
    ])
    right = obj("Sound", [rect((1, 0), (320, 300), (1, 0))], [
        button("Sound", "Audio: On", (0.5, 0), (240, 46), [call(opt, "OptionsMenu", "onCommand", "AudioToggle")],
               position=(0, 18), face=BLUE, font_size=18, pivot=(0.5, 0)),
    ] + level_row("Music", "Music: 100%", 84, opt, "Music") + level_row("Effects", "Effects: 100%", 170, opt,
                                                                       "Effects"))
    body = card("Card", (660, 300), [left, right], position=(0, 6))
    # The dialog covers the options: a dark shade and an opaque card, its own key navigation
    # (Cancel first, the safe answer) and click sounds.
    dialog = path + "/Delete Confirm/Card/"
    confirm = obj("Delete Confirm", [stretch(), {"type": "Image", "color": [0, 0, 0, 0.7]},
                                     navigation([dialog + "Cancel", dialog + "Delete"], dialog + "Cancel"), clicks()], [
        card("Card", (460, 220), [
            label("Question", "Delete every saved value? Points, balls, unlocked holes and your profile "
                  "will be gone.", (0.5, 0), (420, 90), (0, 20), 19, INK, pivot=(0.5, 0)),
            button("Delete", "Delete", (0.5, 1), (180, 50), [call(opt, "OptionsMenu", "onCommand", "DeleteData")],
                   position=(-100, -22), face=RED, pivot=(0.5, 1)),
            button("Cancel", "Cancel", (0.5, 1), (180, 50),
                   [call(opt, "OptionsMenu", "onCommand", "DeleteDataCancel")], position=(100, -22), face=GREY,
                   pivot=(0.5, 1)),
        ], color=OPAQUE_CARD)], active=False)
    # The keys dialog: a row per named button (press it, then the key to add), Reset and Done.
    keys_card = path + "/Keys Dialog/Card/"
    rows = [("Select Key", "KeySelectButton", "Select: Return"), ("Previous Key", "KeyPrevButton", "Previous: Up, Left"),
            ("Next Key", "KeyNextButton", "Next: Down, Right"), ("Pause Key", "KeyPauseGame", "Back / Pause: Escape, P")]
    keys = obj("Keys Dialog", [stretch(), {"type": "Image", "color": [0, 0, 0, 0.7]},
                               navigation([keys_card + n for n, _, _ in rows] + [keys_card + "Reset", keys_card + "Done"],
                                          keys_card + "Done"), clicks()], [
        card("Card", (520, 380), [
            label("Heading", "Keys", (0.5, 0), (480, 40), (0, 10), 26, INK, True, pivot=(0.5, 0)),
            label("Hint", "Choose a button, then press the key to add to it.", (0.5, 0), (480, 28), (0, 50), 15,
                  SOFT_INK, pivot=(0.5, 0)),
        ] + [button(name, caption, (0.5, 0), (420, 44), [call(opt, "OptionsMenu", "onCommand", command)],
                    position=(0, 88 + 54 * i), face=BLUE, font_size=18, pivot=(0.5, 0))
             for i, (name, command, caption) in enumerate(rows)] + [
            button("Reset", "Usual keys", (0.5, 1), (200, 46), [call(opt, "OptionsMenu", "onCommand", "KeysReset")],
                   position=(-110, -18), face=GREY, font_size=18, pivot=(0.5, 1)),
            button("Done", "Done", (0.5, 1), (200, 46), [call(opt, "OptionsMenu", "onCommand", "KeysClose")],
                   position=(110, -18), face=GREEN, font_size=18, pivot=(0.5, 1)),
        ], color=OPAQUE_CARD)], active=False)
    card_path = path + "/Card/"
    nav = [card_path + "Picture/" + n for n in ("Quality Down", "Quality Up", "Fullscreen")]
    nav += [card_path + "Sound/" + n for n in ("Sound", "Music Down", "Music Up", "Effects Down", "Effects Up")]
    nav += [card_path + "Picture/Keys", card_path + "Picture/Delete Data", path + "/Back"]
    comps = [{"type": "OptionsMenu", "graphicsText": card_path + "Picture/Graphics",
              "audioText": card_path + "Sound/Sound/Label", "fullscreenText": card_path + "Picture/Fullscreen/Label",
              "musicText": card_path + "Sound/Music", "musicBar": card_path + "Sound/Music Track/Music Bar",
              "effectsText": card_path + "Sound/Effects",
              "effectsBar": card_path + "Sound/Effects Track/Effects Bar",
              "deleteConfirm": path + "/Delete Confirm", "keysDialog": path + "/Keys Dialog",
              "keyTexts": [keys_card + n + "/Label" for n, _, _ in rows], "keysHint": keys_card + "Hint"},
             navigation(nav, path + "/Back"), clicks()]
    return panel("Options Panel", [title("Options", 20), body, back_button(c, "OptionsBack", path), confirm, keys],
                 comps, False)


CREDITS = ("Putt - a mini-golf game\n\n"
           "Design, code, course and pictures: the Putt team\n"
           "Sounds and music are synthesised by the game\n"
           "Built with SDL2, Bullet, Dear ImGui, SDL2_mixer, SQLite, ENet,\n"
           "nlohmann-json, glm, stb and CLI11, and the DejaVu fonts")


def credits_panel(c):
    path = c + "/Credits Panel"
    body = card("Card", (640, 300), [
        label("Text", CREDITS, (0.5, 0), (600, 200), (0, 18), 18, INK, pivot=(0.5, 0)),
        button("Privacy", "Privacy policy", (0.5, 1), (220, 46), [call(path, "poli", "PolUrl")], position=(0, -22),
               face=BLUE, font_size=18, pivot=(0.5, 1)),
    ], position=(0, 4))
    link = [{"type": "poli", "url": PRIVACY_URL}] if WITH_PRIVACY_LINK else []
    return panel("Credits Panel", [title("Credits", 20), body, back_button(c, "CreditsBack", path)],
                 link + [navigation([path + "/Card/Privacy", path + "/Back"], path + "/Back"), clicks()], False)


def shop_panel(c):
    path = c + "/Shop Panel"
    cells = []
    for i, (name, price) in enumerate(BALLS):
        x = (i - (len(BALLS) - 1) / 2) * 112
        cell_path = path + "/Balls/Cell %d" % (i + 1)
        ball = obj(name, [rect((0.5, 1), (30, 30), (0.5, 1)),
                          {"type": "Toggle", "interactable": False, "onColor": GREEN,
                           "onValueChanged": [call(path, "Shop", "SelectBall", name)]},
                          {"type": "BallLock", "lockIcon": cell_path + "/Picture/Lock", "text": cell_path + "/Price",
                           "price": price}], position=(0, -12))
        picture = image("Picture", (0.5, 0), (84, 84), (0, 14), texture="Textures/Shop/" + name, pivot=(0.5, 0),
                        children=[image("Lock", (1, 1), (34, 34), (6, 6), texture="Textures/Shop/Padlock",
                                        pivot=(1, 1))])
        price_row = obj("Price", [rect((0.5, 0), (100, 74), (0.5, 0)),
                                  text_comp(str(price), 18, INK, True, "UpperCenter")],
                        [button("Buy " + name, "Buy", (0.5, 1), (90, 36),
                                [call(cell_path + "/" + name, "BallLock", "Buy")], face=ORANGE, font_size=17,
                                pivot=(0.5, 1), radius=10)],
                        position=(0, 104))
        cells.append(image("Cell %d" % (i + 1), (0.5, 0.5), (104, 236), (x, 0), color=CARD, radius=16,
                           children=[picture, price_row, ball]))
    balls = obj("Balls", [rect((0.5, 0.5), (664, 236))], cells, position=(0, 14))
    hint = image("Hint", (0.5, 0), (440, 32), (0, 76), color=DARK_CARD, radius=16, pivot=(0.5, 0), children=[
        label("Text", "Points buy balls. Tick a ball to play with it.", (0.5, 0.5), (420, 28), (0, 0), 16, WHITE,
              True)])
    # Per ball: its buy button (while locked), then its tick (once owned).
    nav = []
    for i, (n, _) in enumerate(BALLS):
        cell = path + "/Balls/Cell %d" % (i + 1)
        nav += [cell + "/Price/Buy " + n, cell + "/" + n]
    nav.append(path + "/Back")
    return panel("Shop Panel", [title("Ball shop", 20), hint, balls, back_button(c, "ShopBack", path)],
                 [{"type": "Shop"}, navigation(nav, path + "/Back"), clicks()], False)


def lobby_row(path, i):
    """One player's row in the lobby: number, avatar and nickname, drawn by its RoomJoiner."""
    row = path + "/Row %d" % (i + 1)
    joiner = {"type": "RoomJoiner", "PlayerIndexText": row + "/Index", "PlayerAvatar": row + "/Avatar",
              "PlayerNameText": row + "/Name"}
    return obj("Row %d" % (i + 1),
               [rect((0.5, 0), (480, 62), (0.5, 0)), {"type": "Image", "color": [1, 1, 1, 0.6], "cornerRadius": 14},
                joiner], [
        label("Index", str(i + 1), (0, 0.5), (40, 50), (12, 0), 26, INK, True, pivot=(0, 0.5)),
        image("Avatar", (0, 0.5), (50, 50), (58, 0), texture="Textures/Avatar0", pivot=(0, 0.5)),
        label("Name", "", (0, 0.5), (330, 50), (122, 0), 22, INK, True, "MiddleLeft", pivot=(0, 0.5)),
    ], position=(0, i * 70), active=False)


def lobby_panel(c):
    path = c + "/Lobby Panel"
    rows = path + "/Card/Players"
    players = obj("Players", [rect((0.5, 0), (480, 140), (0.5, 0))], [lobby_row(rows, i) for i in range(2)],
                  position=(0, 58))
    loading = label("Loading", "Connecting ...", (0.5, 0), (300, 40), (0, 100), 22, SOFT_INK, True, pivot=(0.5, 0))
    loading["active"] = False
    countdown = label("Countdown", "", (0.5, 1), (200, 56), (0, -6), 44, BLUE, True, pivot=(0.5, 1))
    countdown["active"] = False
    body = card("Card", (560, 270), [
        label("Status", "", (0.5, 0), (520, 46), (0, 8), 18, INK, True, pivot=(0.5, 0)),
        players, loading, countdown,
    ], position=(0, 6))
    return panel("Lobby Panel", [title("Online match", 20), body, back_button(c, "LobbyBack", path)],
                 [navigation([path + "/Back"], path + "/Back"), clicks()], False)


def code_panel(c):
    path = c + "/Code Panel"
    body = card("Card", (520, 220), [
        label("Heading", "Join a friend's match", (0.5, 0), (480, 40), (0, 12), 26, INK, True, pivot=(0.5, 0)),
        label("Hint", "Type the code your friend reads out", (0.5, 0), (460, 26), (0, 56), 16, SOFT_INK, True,
              pivot=(0.5, 0)),
        obj("CodeField", [rect((0.5, 0), (260, 52), (0.5, 0)),
                          {"type": "InputField", "placeholder": "ABCDE", "characterLimit": 5, "fontSize": 28}],
            position=(0, 88)),
        button("Join", "Join", (0.5, 1), (200, 48), [call(c, "MainMenu", "JoinWithCode")], position=(0, -14),
               face=GREEN, font_size=22, pivot=(0.5, 1)),
    ])
    return panel("Code Panel", [title("Play a friend", 20), body, back_button(c, "CodeBack", path)],
                 [navigation([path + "/Card/CodeField", path + "/Card/Join", path + "/Back"], path + "/Back"),
                  clicks()], False)


def no_internet_panel(c):
    path = c + "/No Internet Panel"
    body = card("Card", (520, 200), [
        label("Text", "No connection to the game's server. Check the network and try again.", (0.5, 0.5),
              (470, 110), (0, 0), 20, INK),
    ])
    return panel("No Internet Panel", [title("No connection", 20), body, back_button(c, "NoInternetBack", path)],
                 [navigation([path + "/Back"], path + "/Back"), clicks()], False)


def points_card():
    return image("Points", (1, 0), (170, 64), (-16, 16), color=DARK_CARD, radius=16, pivot=(1, 0), children=[
        label("Caption", "Points", (0, 0), (150, 22), (14, 6), 14, [0.85, 0.9, 0.95, 1], True, "MiddleLeft",
              pivot=(0, 0)),
        label("Score", "0", (0, 0), (150, 34), (14, 26), 28, WHITE, True, "MiddleLeft", pivot=(0, 0)),
    ])


def main_menu_scene():
    c = "Canvas"
    panels = [main_panel(c), nickname_panel(c), levels_panel(c), options_panel(c), credits_panel(c),
              shop_panel(c), lobby_panel(c), no_internet_panel(c), code_panel(c)]
    menu = {"type": "MainMenu",
            "mainMenu": c + "/Main Panel", "lobbyState": c + "/Lobby Panel", "optionsMenu": c + "/Options Panel",
            "creditsMenu": c + "/Credits Panel", "loadingImg": c + "/Lobby Panel/Card/Loading",
            "nickNamePanel": c + "/Nickname Panel", "levelsPanel": c + "/Levels Panel",
            "noInternet": c + "/No Internet Panel", "shopPanel": c + "/Shop Panel",
            "nickNametext": c + "/Nickname Panel/Card/NickName", "useExitButton": True,
            "nickNameHint": c + "/Nickname Panel/Card/Name Label",
            "codePanel": c + "/Code Panel", "codeField": c + "/Code Panel/Card/CodeField",
            "exitButton": c + "/Main Panel/Exit",
            "avatars": ["Textures/Avatar%d" % i for i in range(AVATARS)],
            "PlayerScore": c + "/Points/Score", "ClearPlayerPrefs": False,
            "editAvatar": c + "/Main Panel/Profile/Avatar", "nickNameLabel": c + "/Main Panel/Profile/Name",
            "Players": c + "/Lobby Panel/Card/Players", "messageGUI": c + "/Lobby Panel/Card/Countdown",
            "lobbyStatus": c + "/Lobby Panel/Card/Status"}
    backdrop = obj("Backdrop", [stretch(), {"type": "Image", "texture": "Textures/MenuBackdrop"}])
    canvas = obj(c, [{"type": "Canvas", "referenceResolution": [800, 480], "matchWidthOrHeight": 0.5}, menu,
                     {"type": "Qelt.Music", "musicClip": "synth:music_menu"}],
                 [backdrop] + panels + [points_card()])
    screenshots = {"name": "Screenshots", "components": [{"type": "TakeScreenshot"}]}
    return {"objects": [camera(), canvas, screenshots]}


def write(relative, document):
    path = os.path.join(ROOT, relative)
    with open(path, "w", encoding="utf-8") as out:
        json.dump(document, out, indent=2, ensure_ascii=False)
        out.write("\n")


if __name__ == "__main__":
    write("content/scenes/00_consent.json", consent_scene())
    write("content/scenes/01_main_menu.json", main_menu_scene())
