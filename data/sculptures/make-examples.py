#!/usr/bin/env python3
"""Writes the example sculpture files of this folder. Run it from anywhere:

    python3 data/sculptures/make-examples.py

Every file is the format's version 1 (see the README, "Your own sculpture"):
coordinates in any unit, x right, y up, z towards the viewer; the program
fits the whole piece to its view.
"""
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def point_text(point):
    return "[" + ", ".join(str(c) for c in point) + "]"


def write(name, text):
    with open(os.path.join(HERE, name), "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


def sculpture_text(name, nodes, strips):
    """A sculpture object, laid out one node and one strip to a line (a strip
    of points one point to a line), so that a diff shows what changed."""
    lines = ["{", '  "lumarind_sculpture": 1,', "  \"name\": " + json.dumps(name) + ","]
    if nodes:
        lines.append('  "nodes": [')
        lines += ["    " + point_text(n) + ("," if i + 1 < len(nodes) else "") for i, n in enumerate(nodes)]
        lines.append("  ],")
    lines.append('  "strips": [')
    for j, strip in enumerate(strips):
        end = "," if j + 1 < len(strips) else ""
        if "points" in strip:
            points = strip["points"]
            lines.append('    {"points": [')
            lines += ["      " + point_text(p) + ("," if i + 1 < len(points) else "") for i, p in enumerate(points)]
            lines.append("    ]}" + end)
        else:
            lines.append('    {"from": %d, "to": %d, "lights": %d}%s' % (strip["from"], strip["to"], strip["lights"], end))
    lines.append("  ]")
    lines.append("}")
    return "\n".join(lines) + "\n"


def cube():
    """The built-in demo cube at rest: corners at +-50, the top face first,
    twelve edges of five lights in the order the program wires them."""
    signs = [(1, 1, 1), (-1, 1, 1), (-1, 1, -1), (1, 1, -1), (1, -1, 1), (-1, -1, 1), (-1, -1, -1), (1, -1, -1)]
    nodes = [[50 * s for s in corner] for corner in signs]
    edges = [(0, 1), (1, 2), (2, 3), (3, 0), (0, 4), (1, 5), (2, 6), (3, 7), (4, 5), (5, 6), (6, 7), (7, 4)]
    strips = [{"from": a, "to": b, "lights": 5} for a, b in edges]
    write("cube.json", sculpture_text("Cube", nodes, strips))


def strip_300():
    """A 5 m strip of 60 lights a metre, in millimetres."""
    write("strip-300.json", sculpture_text("Strip of 300", [[0, 0], [5000, 0]], [{"from": 0, "to": 1, "lights": 300}]))


def panel_16x16():
    """A 16 by 16 matrix panel of 10 mm pitch, wired as panels are: from the
    top left corner along the first row, back along the second, and so on."""
    points = []
    for row in range(16):
        columns = range(16) if row % 2 == 0 else range(15, -1, -1)
        points += [[10 * column, 150 - 10 * row] for column in columns]
    write("panel-16x16.json", sculpture_text("Panel 16 x 16 (serpentine)", [], [{"points": points}]))


def pixel_map():
    """A pixel map as LED mapping tools write it: a bare array of positions
    in wiring order, here a spiral of 120 pixels in whole pixel units."""
    points = []
    for i in range(120):
        angle = i * 0.26
        radius = 20 + 2.2 * i
        points.append([round(radius * math.cos(angle)), round(radius * math.sin(angle))])
    write("pixel-map.json", "[\n" + ",\n".join("  " + point_text(p) for p in points) + "\n]\n")


def sphere_of_rings():
    """A sphere of 1.5 m across made of 59 rings of latitude, 3 degrees
    apart, each a strip of points at 60 lights a metre, in whole millimetres;
    the rings are wired from the bottom up, each starting at the front."""
    radius = 750
    pitch = 1000 / 60
    strips = []
    for ring in range(59):
        latitude = math.radians(-87 + 3 * ring)
        y = radius * math.sin(latitude)
        ring_radius = radius * math.cos(latitude)
        count = max(1, round(2 * math.pi * ring_radius / pitch))
        points = []
        for i in range(count):
            angle = 2 * math.pi * i / count
            points.append([round(ring_radius * math.sin(angle)), round(y), round(ring_radius * math.cos(angle))])
        strips.append({"points": points})
    write("sphere-of-rings.json", sculpture_text("Sphere of rings", [], strips))


if __name__ == "__main__":
    cube()
    strip_300()
    panel_16x16()
    pixel_map()
    sphere_of_rings()
