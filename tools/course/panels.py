"""The four panels of every hole (intro, play, pause, score) as UI objects of the scene."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from build_list import hole_count  # noqa: E402

WHITE = [1, 1, 1, 1]
CARD = [0.05, 0.08, 0.12, 0.62]
CARD_SOLID = [0.05, 0.08, 0.12, 0.86]  # the cards that carry the round's card: the course stays behind
GO = [0.22, 0.68, 0.36, 1]
NEUTRAL = [0.36, 0.42, 0.5, 1]
GOLD = [1.0, 0.84, 0.35, 1]


def rect(anchor, size, position=(0, 0), pivot=None):
    """A fixed-size rectangle anchored at one point of its parent (fractions, top left 0,0)."""
    return {"type": "UIRect", "anchorMin": list(anchor), "anchorMax": list(anchor),
            "pivot": list(pivot or anchor), "sizeDelta": list(size)}, list(position)


def stretch():
    return {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
            "sizeDelta": [0, 0]}


def node(name, layout, components=(), children=(), active=True):
    ui_rect, position = layout if isinstance(layout, tuple) else (layout, [0, 0])
    obj = {"name": name, "position": [position[0], position[1], 0],
           "components": [ui_rect] + list(components), "children": list(children)}
    if not active:
        obj["active"] = False
    return obj


def label(name, text, anchor, size, position=(0, 0), font_size=20, bold=False, color=WHITE,
          align="MiddleCenter"):
    return node(name, rect(anchor, size, position), [
        {"type": "Text", "text": text, "fontSize": font_size, "color": color, "alignment": align,
         "font": "Fonts/Bold" if bold else "Fonts/Regular", "shadow": True}])


def button(name, text, anchor, size, position, calls, face=GO, label_name="Label", active=True,
           font_size=22):
    return node(name, rect(anchor, size, position), [
        {"type": "Button", "faceColor": face, "cornerRadius": 12, "onClick": calls}],
        [label(label_name, text, (0.5, 0.5), size, font_size=font_size, bold=True)], active=active)


def card(name, anchor, size, position=(0, 0)):
    return node(name, rect(anchor, size, position),
                [{"type": "Image", "color": CARD, "cornerRadius": 18}])


def call(target, component, method):
    return {"target": target, "component": component, "method": method}


def navigation(paths):
    """Key and pad navigation over a panel's buttons; the focus is drawn as a ring."""
    return {"type": "ButtonToggle", "buttons": paths, "selectedColor": WHITE, "unselectedColor": WHITE}


def canvas(hole):
    base = "Match/Canvas"
    intro = node("Intro Panel", stretch(), [
        {"type": "Animator", "startShown": True}, navigation([base + "/Intro Panel/Card/Start"]),
        {"type": "InitState", "startButtonGO": base + "/Intro Panel/Card/Start",
         "introState": base + "/Intro Panel", "playState": base + "/Play Panel"}], [
        card("Card", (0.5, 1.0), (440, 170), (0, -26)),
    ])
    intro["children"][0]["children"] = [
        label("Title", "Hole %d" % hole.number, (0.5, 0.0), (420, 44), (0, 14), 34, True),
        label("Subtitle", "%s: %s" % (hole.place.name, hole.title or "Putt it in the cup"), (0.5, 0.0), (420, 28),
              (0, 56), 18),
        label("Limit", "Par %d    Stroke limit: %d" % (hole.par, hole.strokes), (0.5, 0.0), (420, 24), (0, 82), 15,
              color=[0.85, 0.9, 0.95, 1]),
        button("Start", "Start", (0.5, 1.0), (210, 50), (0, -16),
               [call(base + "/Intro Panel", "InitState", "onStart")]),
    ]

    play = node("Play Panel", stretch(), [
        {"type": "Animator", "startShown": False},
        {"type": "PlayState", "holeGT": base + "/Play Panel/Info/Hole",
         "scoreGT": base + "/Play Panel/Info/Strokes", "pauseState": base + "/Pause Panel",
         "playState": base + "/Play Panel"}], [
        node("Info", rect((0.0, 0.0), (190, 70), (14, 12)),
             [{"type": "Image", "color": CARD, "cornerRadius": 14}], [
            label("Hole", "Hole :", (0.0, 0.0), (170, 28), (12, 6), 20, True, align="MiddleLeft"),
            label("Strokes", "Strokes : 0", (0.0, 0.0), (170, 26), (12, 36), 17, align="MiddleLeft"),
        ]),
        button("Pause", "II", (1.0, 0.0), (56, 56), (-14, 12),
               [call(base + "/Play Panel", "PlayState", "PauseGame")], face=NEUTRAL),
    ])

    pause = node("Pause Panel", stretch(), [
        {"type": "Animator", "startShown": False},
        navigation([base + "/Pause Panel/Card/Resume", base + "/Pause Panel/Card/Menu"]),
        {"type": "PauseState", "playPanel": base + "/Play Panel", "pausePanel": base + "/Pause Panel"}], [
        node("Card", rect((0.5, 0.5), (700, 330)), [{"type": "Image", "color": CARD_SOLID, "cornerRadius": 18}], [
            label("Title", "Paused", (0.5, 0.0), (340, 44), (0, 10), 30, True),
            score_card(base + "/Pause Panel/Card/Round Card", hole, (0, 58)),
            button("Resume", "Resume", (0.5, 1.0), (220, 52), (-125, -18),
                   [call(base + "/Pause Panel", "PauseState", "resume")]),
            button("Menu", "Main Menu", (0.5, 1.0), (220, 52), (125, -18),
                   [call(base + "/Pause Panel", "PauseState", "returnToMain")], face=NEUTRAL),
        ]),
    ])

    score = node("Score Panel", stretch(), [
        {"type": "Animator", "startShown": True},
        navigation([base + "/Score Panel/Card/Next", base + "/Score Panel/Card/Menu"])], [
        node("Card", rect((0.5, 0.5), (700, 436)), [{"type": "Image", "color": CARD_SOLID, "cornerRadius": 18}], [
            label("Title", "Hole %d complete  (par %d)" % (hole.number, hole.par), (0.5, 0.0), (600, 28), (0, 8), 20,
                  True, color=SOFT),
            label("Headline", "", (0.5, 0.0), (640, 46), (0, 34), 38, True, color=GOLD),
            label("Detail", "", (0.5, 0.0), (660, 24), (0, 80), 16),
            score_card(base + "/Score Panel/Card/Round Card", hole, (0, 108)),
            label("Round", "", (0.5, 0.0), (660, 38), (0, 242), 14),
            label("Total", "", (0.5, 0.0), (660, 52), (0, 280), 14, color=SOFT),
            button("Next", "NEXT", (0.5, 0.0), (230, 56), (0, 334), [], label_name="NextLevelText",
                   active=False, font_size=30),
            button("Menu", "Main Menu", (0.5, 0.0), (180, 36), (0, 394),
                   [call("Match/Game", "GameScript", "returnToMain")], face=NEUTRAL, font_size=17),
        ]),
    ], active=False)
    online, home = online_panels(hole)
    # The controller sits on the canvas: it must hear the game-over event while the score
    # panel is still hidden.
    return {"name": "Canvas", "layer": "UI",
            "components": [
                {"type": "Canvas", "referenceResolution": [800, 480], "matchWidthOrHeight": 0.5},
                {"type": "ScoreState", "holeInOneAC": "synth:hole_in_one",
                 "strokeACs": ["", "", "synth:strokes_2", "synth:strokes_3", "synth:strokes_4", "synth:strokes_5"],
                 "startButtonGO": base + "/Score Panel/Card/Next", "scorePanel": base + "/Score Panel",
                 "playState": base + "/Play Panel", "titleGT": base + "/Score Panel/Card/Title",
                 "givenUpTitle": "Hole %d: out of strokes" % hole.number},
                {"type": "HoleCard", "par": hole.par, "headlineGT": base + "/Score Panel/Card/Headline",
                 "detailGT": base + "/Score Panel/Card/Detail", "roundGT": base + "/Score Panel/Card/Round",
                 "onlineGT": base + "/Board/Result"},
                {"type": "AudioSource"}, {"type": "Qelt.AudioVolume"},
                # The pause key (Escape, P, Android Back, pad Start or B) over the hole's panels.
                {"type": "GameMenu", "pauseMenu": base + "/Pause Panel", "gameMenu": base + "/Play Panel",
                 "resultMenu": base + "/Score Panel"}, home,
                {"type": "ClickEvents", "ac": "synth:click", "includeHidden": True}],
            "children": [intro, play, pause, score] + online}


def score_card(path, hole, position):
    """The round's card: hole numbers, pars and strokes in two lines of cells (holes 1-12 and
    13-23) and the total under them, filled in by its ScoreCard from the saved round card."""
    from course import COURSE_PARS
    cells, par_cells, stroke_cells = [], [], []
    for index in range(HOLES):
        line, column = divmod(index, 12)
        x, y = 58 + column * 50, line * 58
        name = "Hole %d" % (index + 1)
        cells.append(node(name, rect((0.0, 0.0), (48, 54), (x, y)), [{"type": "Image", "color": CELL, "cornerRadius": 6}], [
            label("Number", str(index + 1), (0.5, 0.0), (48, 16), (0, 1), 11, color=SOFT),
            label("Par", str(COURSE_PARS[index]), (0.5, 0.0), (48, 16), (0, 17), 12, color=SOFT),
            label("Strokes", "-", (0.5, 0.0), (48, 20), (0, 33), 15, True),
        ]))
        par_cells.append("%s/%s/Par" % (path, name))
        stroke_cells.append("%s/%s/Strokes" % (path, name))
    heads = []
    for line in range(2):
        for row, (text, y) in enumerate((("Hole", 1), ("Par", 17), ("Score", 33))):
            heads.append(label("Head %d %d" % (line, row), text, (0.0, 0.0), (54, 16), (0, line * 58 + y), 11,
                               color=SOFT, align="MiddleRight"))
    return node("Round Card", rect((0.5, 0.0), (660, 134), position),
                [{"type": "ScoreCard", "pars": list(COURSE_PARS), "parCells": par_cells,
                  "strokeCells": stroke_cells, "totalGT": path + "/Total"}],
                heads + cells + [label("Total", "", (0.5, 0.0), (640, 18), (0, 116), 13, True)])


# ---- online match ----------------------------------------------------------------------------

HOLES = hole_count()  # from content/build.json
CELL = [1, 1, 1, 0.12]
SOFT = [0.8, 0.86, 0.92, 1]


def score_row(base, index):
    """One player's row on the online score panel (a LevelUp and its MatchCard): avatar,
    nickname and the card's total on the left, one cell per hole in two lines (holes 1-12 and
    13-23), each with the hole's par, the player's result and the strokes against par."""
    from course import COURSE_PARS
    row = "%s/Row %d" % (base, index + 1)
    cells = []
    for hole in range(HOLES):
        line, column = divmod(hole, 12)
        cells.append(node("Cell %d" % (hole + 1), rect((0.0, 0.0), (50, 54), (136 + column * 52, 4 + line * 56)),
                          [{"type": "Image", "color": CELL, "cornerRadius": 6}], [
            label("Number", str(hole + 1), (0.0, 0.0), (22, 12), (3, 1), 9, color=SOFT, align="UpperLeft"),
            label("Par", "par %d" % COURSE_PARS[hole], (1.0, 0.0), (30, 12), (-3, 1), 8, color=SOFT,
                  align="UpperRight"),
            label("Result", "--", (0.5, 0.0), (50, 28), (0, 11), 9, True),
            label("Card", "", (0.5, 1.0), (50, 14), (0, -1), 12, True),
        ]))
    holes = ["%s/Cells/Cell %d/Result" % (row, h + 1) for h in range(HOLES)]
    card = ["%s/Cells/Cell %d/Card" % (row, h + 1) for h in range(HOLES)]
    return node("Row %d" % (index + 1), rect((0.5, 0.0), (760, 116), (0, 38 + index * 120)),
                [{"type": "Image", "color": [0.02, 0.04, 0.06, 0.45], "cornerRadius": 12},
                 {"type": "LevelUp", "playerPosi": row + "/Name", "playerAvatar": row + "/Avatar",
                  "Holes": holes, "avatars": ["Textures/Avatar%d" % i for i in range(6)]},
                 {"type": "MatchCard", "pars": list(COURSE_PARS), "row": row, "cells": card,
                  "totalGT": row + "/Total"}], [
        node("Avatar", rect((0.0, 0.0), (44, 44), (10, 10)),
             [{"type": "Image", "texture": "Textures/Avatar0", "preserveAspect": True}]),
        label("Name", "", (0.0, 0.0), (124, 30), (8, 54), 16, True, align="MiddleLeft"),
        label("Total", "", (0.0, 0.0), (124, 20), (8, 84), 12, True, color=SOFT, align="MiddleLeft"),
        node("Cells", rect((0.0, 0.0), (760, 116)), [], cells),
    ], active=False)


def online_panels(hole):
    """The panels of an online match: the score panel with both players' rows and the next-hole
    countdown, the waiting count, the winner after the last hole and the message that the
    other player has left."""
    base = "Match/Canvas"
    board = node("Board", stretch(), [], [
        # Low enough on the screen that the line above it clears the countdown at the top.
        node("Card", rect((0.5, 0.5), (780, 320), (0, 24)), [{"type": "Image", "color": CARD, "cornerRadius": 18}], [
            label("Title", "Hole %d" % hole.number, (0.5, 0.0), (400, 36), (0, 6), 24, True),
            score_row(base + "/Board/Card", 0),
            score_row(base + "/Board/Card", 1),
            label("NextLevelText", "Waiting For Player...", (0.5, 1.0), (600, 40), (0, -6), 22, True),
        ]),
        label("Result", "", (0.5, 0.5), (760, 30), (0, -152), 20, True, color=GOLD),
    ], active=False)
    waiting = label("Waiting", "", (0.5, 0.0), (420, 60), (0, 12), 46, True, color=[1.0, 0.85, 0.3, 1])
    waiting["active"] = False
    # The winner card dims the board and the course behind it.
    winner = node("Winner", stretch(), [{"type": "Image", "color": [0.0, 0.0, 0.0, 0.6]}], [
        node("Card", rect((0.5, 0.5), (520, 300)), [{"type": "Image", "color": [0.05, 0.08, 0.12, 1.0],
                                                     "cornerRadius": 18}], [
            label("Title", "Match over", (0.5, 0.0), (480, 44), (0, 12), 30, True),
            label("Text", "", (0.5, 0.0), (480, 160), (0, 60), 22, True),
            button("Rematch", "Rematch", (0.5, 1.0), (200, 48), (-115, -20),
                   [call(base, "ReturnToHomeOnDisconnect", "Rematch")]),
            button("Menu", "Main Menu", (0.5, 1.0), (200, 48), (115, -20),
                   [call("Match/Game", "GameScript", "returnToMain")], face=NEUTRAL),
        ]),
    ], active=False)
    message = node("Message", stretch(), [], [
        node("Card", rect((0.5, 0.5), (520, 160)), [{"type": "Image", "color": [0.35, 0.08, 0.08, 0.92],
                                                     "cornerRadius": 18}], [
            label("Text", "", (0.5, 0.5), (480, 120), (0, 0), 22, True),
        ]),
    ], active=False)
    home = {"type": "ReturnToHomeOnDisconnect", "MessagePanel": base + "/Message", "WinnerPanel": base + "/Winner",
            "WinnerText": base + "/Winner/Card/Text", "message": base + "/Message/Card/Text"}
    return [board, waiting, winner, message], home
