#!/usr/bin/env python3
"""Draws the sample picture library of vuro as XPM files beside this script.

Every picture is at most 48 x 48 pixels, uses a few colours on a transparent
(None) background and only what vuro's picture reader understands: the values
string, colour strings "<key> c #RRGGBB" and one character per pixel.

    python3 bilder/zeichne.py
"""

import math
import os

TRANSPARENT = " "


class Bild:
    def __init__(self, width, height, palette):
        self.width = width
        self.height = height
        self.palette = palette  # key character -> "#RRGGBB"
        self.pixels = [[TRANSPARENT] * width for _ in range(height)]

    def set(self, x, y, key):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = key

    def rect(self, left, top, right, bottom, key):
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                self.set(x, y, key)

    def ellipse(self, cx, cy, rx, ry, key):
        for y in range(self.height):
            for x in range(self.width):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
                    self.set(x, y, key)

    def circle(self, cx, cy, r, key):
        self.ellipse(cx, cy, r, r, key)

    def polygon(self, points, key):
        for y in range(self.height):
            for x in range(self.width):
                if inside(points, x + 0.5, y + 0.5):
                    self.set(x, y, key)

    def line(self, x0, y0, x1, y1, key, thickness=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        half = thickness // 2
        for i in range(steps + 1):
            x = round(x0 + (x1 - x0) * i / steps)
            y = round(y0 + (y1 - y0) * i / steps)
            self.rect(x - half, y - half, x - half + thickness - 1, y - half + thickness - 1, key)

    def xpm(self, name):
        keys = [TRANSPARENT] + sorted(self.palette)
        lines = ["/* XPM */", "static char *%s[] = {" % name.replace("-", "_"),
                 '"%d %d %d 1",' % (self.width, self.height, len(keys)),
                 '"%s c None",' % TRANSPARENT]
        lines += ['"%s c %s",' % (key, self.palette[key]) for key in keys[1:]]
        rows = ['"%s"' % "".join(row) for row in self.pixels]
        lines += [row + "," for row in rows[:-1]] + [rows[-1], "};"]
        return "\n".join(lines) + "\n"


def inside(points, x, y):
    """Even-odd test of the point (x, y) against the polygon."""
    result = False
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            result = not result
    return result


def haus():
    b = Bild(44, 44, {"d": "#B22222", "w": "#F0D890", "t": "#6B3A1E", "f": "#5AA0E0", "k": "#505050"})
    b.rect(31, 4, 35, 14, "k")                      # chimney
    b.polygon([(0, 20), (22, 2), (44, 20)], "d")    # roof
    b.rect(4, 20, 39, 43, "w")                      # wall
    b.rect(8, 25, 16, 32, "f")                      # window
    b.rect(28, 25, 35, 32, "f")
    b.rect(19, 30, 25, 43, "t")                     # door
    return b


def baum():
    b = Bild(40, 48, {"s": "#7A4A22", "g": "#2E8B3A", "h": "#5CC05A", "a": "#D03030"})
    b.rect(17, 28, 23, 47, "s")
    b.line(20, 34, 28, 26, "s", 3)
    b.circle(20, 16, 15, "g")
    b.circle(10, 22, 9, "g")
    b.circle(30, 22, 9, "g")
    b.circle(15, 11, 6, "h")
    for x, y in [(12, 20), (27, 14), (22, 24), (31, 25)]:
        b.circle(x, y, 1.5, "a")                    # apples
    return b


def turm():
    b = Bild(30, 48, {"m": "#9A9A9A", "d": "#6A6A6A", "f": "#202040", "r": "#C02020", "s": "#4A3020"})
    b.line(15, 0, 15, 9, "s")                       # flag pole
    b.polygon([(16, 0), (24, 3), (16, 6)], "r")     # flag
    b.rect(3, 14, 26, 47, "m")
    for x in range(3, 27, 6):
        b.rect(x, 10, x + 3, 13, "m")               # battlements
    for y in range(18, 47, 6):
        b.line(3, y, 26, y, "d")                    # courses of stone
    b.rect(12, 20, 17, 27, "f")
    b.rect(11, 37, 18, 47, "s")
    return b


def auto():
    b = Bild(48, 30, {"r": "#D02020", "f": "#A0D0F0", "k": "#181818", "n": "#B0B0B0", "l": "#F0E040"})
    b.polygon([(10, 12), (16, 3), (34, 3), (40, 12)], "r")
    b.polygon([(14, 12), (18, 6), (24, 6), (24, 12)], "f")
    b.polygon([(27, 12), (27, 6), (32, 6), (36, 12)], "f")
    b.rect(1, 12, 46, 22, "r")
    b.rect(44, 14, 46, 16, "l")                     # headlight
    for cx in (11, 36):
        b.circle(cx, 23, 6, "k")
        b.circle(cx, 23, 2.5, "n")
    return b


def sonne():
    b = Bild(44, 44, {"g": "#FFD020", "o": "#F08010"})
    for i in range(12):
        angle = i * math.pi / 6
        b.line(22 + round(12 * math.cos(angle)), 22 + round(12 * math.sin(angle)),
               22 + round(20 * math.cos(angle)), 22 + round(20 * math.sin(angle)), "o", 2)
    b.circle(22, 22, 12, "o")
    b.circle(22, 22, 10.5, "g")
    return b


def wolke():
    b = Bild(48, 30, {"r": "#8890A8", "w": "#DDE4EE", "h": "#F4F6FA"})
    parts = [(12, 19, 10), (24, 13, 12), (36, 18, 10), (24, 21, 9)]
    for cx, cy, r in parts:
        b.circle(cx, cy, r + 1, "r")
    for cx, cy, r in parts:
        b.circle(cx, cy, r, "w")
    b.circle(20, 9, 4, "h")
    return b


def hund():
    b = Bild(46, 36, {"b": "#8B5A2B", "d": "#5A3A1A", "k": "#101010", "z": "#E05070"})
    b.ellipse(20, 18, 15, 8, "b")                   # body
    for x in (9, 15, 25, 31):
        b.rect(x, 22, x + 3, 35, "b")               # legs
    b.line(5, 15, 0, 6, "b", 3)                     # tail
    b.circle(37, 11, 8, "b")                        # head
    b.ellipse(43, 14, 3, 2.5, "b")                  # muzzle
    b.ellipse(33, 11, 3, 7, "d")                    # ear
    b.set(39, 8, "k")
    b.set(40, 8, "k")
    b.rect(44, 12, 45, 13, "k")                     # nose
    b.rect(41, 17, 42, 19, "z")                     # tongue
    return b


def katze():
    b = Bild(40, 40, {"g": "#707888", "d": "#404650", "a": "#40C040", "k": "#101010", "n": "#F0A0B0"})
    b.ellipse(18, 29, 12, 10, "g")                  # body
    b.line(29, 37, 37, 30, "g", 3)                  # tail
    b.line(37, 30, 36, 20, "g", 3)
    b.circle(18, 14, 9, "g")                        # head
    b.polygon([(9, 12), (10, 1), (16, 7)], "g")     # ears
    b.polygon([(20, 7), (26, 1), (27, 12)], "g")
    b.polygon([(11, 9), (11, 4), (14, 7)], "n")
    b.polygon([(22, 7), (25, 4), (25, 9)], "n")
    b.rect(13, 12, 15, 14, "a")                     # eyes
    b.rect(21, 12, 23, 14, "a")
    b.set(14, 13, "k")
    b.set(22, 13, "k")
    b.rect(17, 17, 19, 18, "n")                     # nose
    for y in (25, 29, 33):
        b.line(10, y, 14, y + 1, "d")               # stripes
    return b


def mann():
    b = Bild(28, 48, {"h": "#F0C8A0", "b": "#5A3A1A", "s": "#2050B0", "t": "#303040", "k": "#101010"})
    b.circle(14, 7, 6, "h")
    b.rect(8, 1, 20, 3, "b")                        # hair
    b.set(12, 7, "k")
    b.set(16, 7, "k")
    b.rect(7, 14, 21, 29, "s")                      # shirt
    b.line(6, 15, 2, 28, "s", 3)                    # arms
    b.line(22, 15, 26, 28, "s", 3)
    b.circle(2, 30, 1.5, "h")
    b.circle(26, 30, 1.5, "h")
    b.rect(8, 30, 13, 45, "t")                      # trousers
    b.rect(15, 30, 20, 45, "t")
    b.rect(6, 46, 13, 47, "k")                      # shoes
    b.rect(15, 46, 22, 47, "k")
    return b


def frau():
    b = Bild(30, 48, {"h": "#F0C8A0", "g": "#E8C040", "r": "#C02050", "k": "#101010"})
    b.circle(15, 9, 8, "g")                         # hair
    b.rect(7, 9, 23, 22, "g")
    b.circle(15, 9, 5.5, "h")
    b.set(13, 9, "k")
    b.set(17, 9, "k")
    b.polygon([(10, 16), (20, 16), (28, 40), (2, 40)], "r")   # dress
    b.line(9, 17, 4, 29, "h", 2)                    # arms
    b.line(21, 17, 26, 29, "h", 2)
    b.rect(10, 39, 12, 45, "h")                     # legs
    b.rect(18, 39, 20, 45, "h")
    b.rect(8, 46, 12, 47, "k")
    b.rect(18, 46, 22, 47, "k")
    return b


def blume():
    b = Bild(32, 46, {"s": "#2E8B3A", "p": "#E060B0", "m": "#F8D020"})
    b.line(16, 20, 16, 45, "s", 2)
    b.ellipse(10, 34, 6, 3, "s")                    # leaf
    for i in range(6):
        angle = i * math.pi / 3
        b.circle(16 + 8 * math.cos(angle), 12 + 8 * math.sin(angle), 5, "p")
    b.circle(16, 12, 5, "m")
    return b


def vogel():
    b = Bild(42, 34, {"b": "#2060C0", "h": "#80B0F0", "o": "#F09020", "k": "#101010"})
    b.ellipse(19, 19, 14, 9, "b")                   # body
    b.polygon([(6, 16), (0, 8), (0, 23)], "b")      # tail
    b.circle(32, 11, 7, "b")                        # head
    b.polygon([(38, 8), (42, 12), (38, 15)], "o")   # beak
    b.rect(33, 8, 34, 9, "k")
    b.polygon([(11, 16), (24, 13), (16, 25)], "h")  # wing
    b.line(16, 27, 15, 33, "o")                     # legs
    b.line(22, 27, 23, 33, "o")
    return b


PICTURES = [haus, baum, turm, auto, sonne, wolke, hund, katze, mann, frau, blume, vogel]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for draw in PICTURES:
        picture = draw()
        assert picture.width <= 48 and picture.height <= 48, draw.__name__
        with open(os.path.join(here, draw.__name__ + ".xpm"), "w", encoding="ascii") as out:
            out.write(picture.xpm(draw.__name__))


if __name__ == "__main__":
    main()
