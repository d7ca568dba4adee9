#!/usr/bin/env python3
"""Builds the game's low-poly models from primitives and writes them as glTF 2.0 files.

    scripts/make_models.py [OUT_DIR]     # default: content/models/

Each model is a list of parts. A part is a glTF node: a name, a pivot (the node's translation)
and boxes, cylinders, wedges and the like in the part's own axes, each in a named material.
Sizes are metres in the game's axes (+X right, +Y up, +Z forward); glTF's axes are
right-handed with +X to the left, so X is mirrored on the way out (the player mirrors it back).

Materials: "paint" takes the renderer's colour in the game (the vehicle's own colour); any
other material keeps its own. A node's extras tell the player how it moves:
  {"spin": "x"}     rolls about its X axis with the vehicle's wheels (or turns, for a rotor)
  {"steer": true}   turns about Y with the front wheels' steering angle
  {"lean": true}    leans about Z with the motorbike's lean
Replacing a file by one from any modelling tool that writes glTF 2.0 works the same, as long as
the node names and extras it needs are kept.
"""

import base64
import json
import math
import os
import struct
import sys

MATERIALS = {
    "paint": (1.0, 1.0, 1.0),
    "tyre": (0.08, 0.08, 0.09),
    "rim": (0.72, 0.72, 0.75),
    "glass": (0.18, 0.26, 0.36),
    "chrome": (0.8, 0.8, 0.82),
    "dark": (0.2, 0.2, 0.22),
    "light": (1.0, 0.95, 0.7),
    "red_light": (0.85, 0.08, 0.06),
    "wood": (0.55, 0.38, 0.2),
    "deck": (0.62, 0.48, 0.3),
    "white": (0.94, 0.94, 0.92),
    "skin": (0.9, 0.7, 0.55),
    "cloth": (0.2, 0.25, 0.45),
    "steel": (0.55, 0.57, 0.6),
    "black": (0.05, 0.05, 0.05),
    "yellow": (1.0, 0.82, 0.1),
    "mortar": (0.7, 0.68, 0.62),
}


class Part:
    def __init__(self, name, pivot=(0, 0, 0), extras=None):
        self.name, self.pivot, self.extras = name, pivot, extras or {}
        self.tris = {}  # material -> list of (p, n) triples

    def tri(self, material, a, b, c):
        n = normal(a, b, c)
        if n is None:
            return
        self.tris.setdefault(material, []).append(((a, n), (b, n), (c, n)))

    def quad(self, material, a, b, c, d):
        self.tri(material, a, b, c)
        self.tri(material, a, c, d)

    def smooth_quad(self, material, corners, normals):
        a, b, c, d = corners
        na, nb, nc, nd = normals
        self.tris.setdefault(material, []).extend([((a, na), (b, nb), (c, nc)), ((a, na), (c, nc), (d, nd))])

    def box(self, material, centre, size):
        cx, cy, cz = centre
        hx, hy, hz = (s / 2 for s in size)
        self.hull(material, [(cx + x * hx, cy + y * hy, cz + z * hz) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)])

    def hull(self, material, p):
        """Eight corners indexed by (x, y, z) bits, as box() lays them out: any hexahedron."""
        faces = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
        centre = tuple(sum(c[i] for c in p) / 8 for i in range(3))
        for f in faces:
            a, b, c, d = (p[i] for i in f)
            n = normal(a, b, c) or normal(a, c, d)
            if n is None:
                continue
            mid = tuple((a[i] + c[i]) / 2 - centre[i] for i in range(3))
            if dot(n, mid) < 0:  # keep every face turned outwards
                a, b, c, d = d, c, b, a
            self.quad(material, a, b, c, d)

    def frustum(self, material, y0, y1, bottom, top, shift=(0.0, 0.0), centre=(0, 0)):
        """A box from height y0 to y1 with half sizes `bottom` and `top` (x, z)."""
        cx, cz = centre
        p = []
        for x in (-1, 1):
            for y in (0, 1):
                for z in (-1, 1):
                    hx, hz = top if y else bottom
                    sx, sz = shift if y else (0.0, 0.0)
                    p.append((cx + sx + x * hx, y1 if y else y0, cz + sz + z * hz))
        self.hull(material, p)

    def cylinder(self, material, centre, radius, length, axis="x", segments=12, cap=None, radius2=None):
        radius2 = radius if radius2 is None else radius2
        def at(r, angle, s):
            u, v = r * math.cos(angle), r * math.sin(angle)
            if axis == "x":
                return (centre[0] + s, centre[1] + u, centre[2] + v)
            if axis == "y":
                return (centre[0] + u, centre[1] + s, centre[2] + v)
            return (centre[0] + u, centre[1] + v, centre[2] + s)
        h = length / 2
        for i in range(segments):
            a0, a1 = 2 * math.pi * i / segments, 2 * math.pi * (i + 1) / segments
            c0, c1 = at(1, a0, 0), at(1, a1, 0)
            n0 = tuple(c0[k] - centre[k] for k in range(3))
            n1 = tuple(c1[k] - centre[k] for k in range(3))
            self.smooth_quad(material, [at(radius, a0, -h), at(radius, a1, -h), at(radius2, a1, h), at(radius2, a0, h)], [n0, n1, n1, n0])
            cap_material = cap or material
            self.tri(cap_material, at(0, 0, h), at(radius2, a0, h), at(radius2, a1, h))
            self.tri(cap_material, at(0, 0, -h), at(radius, a1, -h), at(radius, a0, -h))

    def sphere(self, material, centre, radius, rings=6, segments=10, squash=(1, 1, 1)):
        def at(r, s):
            t, p = math.pi * r / rings, 2 * math.pi * s / segments
            d = (math.sin(t) * math.cos(p), math.cos(t), math.sin(t) * math.sin(p))
            return tuple(centre[i] + d[i] * radius * squash[i] for i in range(3)), d
        for r in range(rings):
            for s in range(segments):
                (a, na), (b, nb), (c, nc), (d, nd) = at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s + 1)
                self.smooth_quad(material, [a, b, c, d], [na, nb, nc, nd])

    def torus(self, material, centre, radius, tube, axis="z", segments=16, sides=6):
        def at(i, j):
            u, v = 2 * math.pi * i / segments, 2 * math.pi * j / sides
            ring = (math.cos(u), math.sin(u))
            r = radius + tube * math.cos(v)
            local = (ring[0] * r, ring[1] * r, tube * math.sin(v))
            n = (ring[0] * math.cos(v), ring[1] * math.cos(v), math.sin(v))
            if axis == "z":
                return tuple(centre[k] + local[k] for k in range(3)), n
            # a ring standing across X: its hole along X
            return (centre[0] + local[2], centre[1] + local[1], centre[2] + local[0]), (n[2], n[1], n[0])
        for i in range(segments):
            for j in range(sides):
                (a, na), (b, nb), (c, nc), (d, nd) = at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)
                self.smooth_quad(material, [a, b, c, d], [na, nb, nc, nd])


def sub(a, b):
    return tuple(a[i] - b[i] for i in range(3))


def dot(a, b):
    return sum(a[i] * b[i] for i in range(3))


def normal(a, b, c):
    u, v = sub(b, a), sub(c, a)
    n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    length = math.sqrt(dot(n, n))
    return None if length < 1e-9 else tuple(x / length for x in n)


# ---- Shared pieces ----

def wheel(name, pivot, radius, width, steer=False):
    part = Part(name, pivot, {"spin": "x", **({"steer": True} if steer else {})})
    part.cylinder("tyre", (0, 0, 0), radius, width, "x", 14, cap="rim")
    part.cylinder("rim", (0, 0, 0), radius * 0.55, width * 1.04, "x", 8, cap="rim")
    part.box("dark", (0, 0, 0), (width * 1.08, radius * 0.9, radius * 0.18))  # spokes show the roll
    return part


def four_wheels(radius, width, x, z_front, z_rear, y):
    return [
        wheel("wheel_fl", (-x, y, z_front), radius, width, True),
        wheel("wheel_fr", (x, y, z_front), radius, width, True),
        wheel("wheel_rl", (-x, y, z_rear), radius, width),
        wheel("wheel_rr", (x, y, z_rear), radius, width),
    ]


def lamps(part, y, z_front, z_rear, x):
    for side in (-1, 1):
        part.box("light", (side * x, y, z_front), (0.35, 0.18, 0.06))
        part.box("red_light", (side * x, y, z_rear), (0.3, 0.15, 0.06))


# ---- Vehicles ----

def truck():
    """The player's truck: cab ahead, load bed behind, on the car kit's four wheels (collider
    2.2 x 1.4 x 5.5 from the origin up; wheels 0.45 m, 3.2 m apart, 1.8 m track)."""
    body = Part("body")
    body.box("dark", (0, -0.12, 0), (1.5, 0.3, 5.2))  # frame
    body.frustum("paint", -0.05, 0.95, (1.08, 0.85), (1.08, 0.85), centre=(0, 1.85))  # cab lower
    body.frustum("paint", 0.95, 1.4, (1.06, 0.8), (0.98, 0.55), shift=(0, -0.1), centre=(0, 1.8))  # cab roof
    body.frustum("glass", 0.98, 1.34, (1.07, 0.82), (0.99, 0.55), shift=(0, -0.1), centre=(0, 1.82))
    body.box("paint", (0, 1.4, 1.7), (2.0, 0.06, 0.9))  # roof panel over the glass
    body.box("chrome", (0, 0.15, 2.72), (2.1, 0.25, 0.12))  # bumper
    body.box("dark", (0, 0.55, 2.71), (1.3, 0.35, 0.05))  # grille
    body.box("paint", (0, 0.08, -1.0), (2.2, 0.22, 3.4))  # bed floor
    for side in (-1, 1):
        body.box("paint", (side * 1.05, 0.5, -1.0), (0.1, 0.62, 3.4))  # bed sides
        body.box("dark", (side * 0.95, 0.0, 1.6), (0.3, 0.5, 1.1))  # wheel arches
        body.box("dark", (side * 0.95, 0.0, -1.6), (0.3, 0.5, 1.1))
        body.box("chrome", (side * 1.14, 1.05, 1.45), (0.1, 0.12, 0.2))  # mirrors
    body.box("paint", (0, 0.5, -2.67), (2.2, 0.62, 0.1))  # tailgate
    body.box("dark", (0, 0.9, 0.92), (2.0, 0.9, 0.12))  # cab back
    lamps(body, 0.55, 2.73, -2.73, 0.8)
    return [body] + four_wheels(0.45, 0.38, 0.92, 1.6, -1.6, -0.45)


def car():
    """Traffic and enemy cars: a saloon in the box of their collider (2 x 1.5 x 4, centred)."""
    body = Part("body")
    body.frustum("paint", -0.5, 0.05, (1.0, 2.0), (0.98, 1.95))
    body.frustum("glass", 0.05, 0.68, (0.92, 1.1), (0.8, 0.7), shift=(0, -0.15), centre=(0, -0.2))
    body.box("paint", (0, 0.7, -0.35), (1.62, 0.06, 1.42))
    body.box("chrome", (0, -0.4, 2.0), (1.9, 0.18, 0.1))
    body.box("chrome", (0, -0.4, -2.0), (1.9, 0.18, 0.1))
    lamps(body, -0.15, 2.0, -2.0, 0.7)
    return [body] + four_wheels(0.36, 0.28, 0.86, 1.3, -1.3, -0.42)


def motorbike():
    """The motorbike and the AI bikes (collider 0.4 x 0.9 x 1.8, centred; wheels 0.32 m, 1.45 m
    apart): frame and tank in the bike's colour, a rider who leans into the turn."""
    frame = Part("frame")
    frame.frustum("paint", 0.02, 0.34, (0.16, 0.38), (0.13, 0.3), centre=(0, 0.15))  # tank
    frame.box("black", (0, 0.05, -0.35), (0.26, 0.1, 0.7))  # seat
    frame.box("steel", (0, -0.2, 0.05), (0.22, 0.3, 0.6))  # engine
    frame.box("paint", (0, -0.05, -0.6), (0.2, 0.12, 0.5))  # tail
    frame.cylinder("chrome", (0, 0.0, 0.62), 0.04, 0.75, "y", 6)  # fork
    frame.box("chrome", (0, 0.38, 0.6), (0.7, 0.04, 0.04))  # bars
    frame.box("light", (0, 0.22, 0.72), (0.14, 0.12, 0.06))
    frame.cylinder("steel", (0.12, -0.25, -0.45), 0.05, 0.6, "z", 6)  # exhaust
    rider = Part("rider", (0, 0.1, -0.3), {"lean": True})
    rider.frustum("cloth", 0.0, 0.65, (0.2, 0.14), (0.22, 0.12), shift=(0, 0.22))  # torso
    rider.sphere("paint", (0, 0.82, 0.3), 0.17, 5, 8)  # helmet in the bike's colour
    rider.box("glass", (0, 0.82, 0.44), (0.2, 0.08, 0.06))
    for side in (-1, 1):
        rider.box("cloth", (side * 0.2, 0.48, 0.52), (0.08, 0.08, 0.5))  # arms to the bars
        rider.box("cloth", (side * 0.17, -0.05, 0.15), (0.11, 0.12, 0.5))  # thighs
        rider.box("dark", (side * 0.18, -0.3, 0.35), (0.1, 0.4, 0.12))  # shins
    return [frame, rider, wheel("wheel_f", (0, -0.18, 0.72), 0.32, 0.12, True), wheel("wheel_r", (0, -0.18, -0.72), 0.32, 0.14)]


def vessel():
    """The vessels (collider 3 x 1.5 x 8, centred): a hull in her colour with a pointed bow, a
    deck and a wheelhouse; the deck cannon is its own object and model."""
    hull = Part("hull")
    hull.frustum("paint", -0.75, 0.45, (1.1, 3.0), (1.5, 3.2), shift=(0, 0.1), centre=(0, -0.6))
    bow = [(0, -0.75, 3.9), (0, 0.45, 4.3)]
    for side in (-1, 1):  # the bow: two slanted faces meeting at the stem
        hull.quad("paint", (side * 1.1, -0.75, 2.4), (side * 1.5, 0.45, 2.6), bow[1], bow[0])
    hull.tri("deck", (-1.5, 0.46, 2.6), (1.5, 0.46, 2.6), (0, 0.46, 4.3))
    hull.box("deck", (0, 0.47, -0.5), (2.9, 0.04, 6.2))
    hull.box("white", (0, 0.3, -3.7), (3.05, 0.25, 0.12))  # stern band
    for side in (-1, 1):
        hull.box("white", (side * 1.52, 0.62, -0.4), (0.06, 0.3, 6.0))  # rails
    hull.box("dark", (0, -0.2, 0), (3.02, 0.12, 6.4))  # waterline band
    return [hull]


def wheelhouse():
    """The vessel's cabin ("Top", a unit box scaled 2.2 x 1 x 2.5)."""
    cabin = Part("cabin")
    cabin.box("white", (0, -0.05, 0), (1, 0.9, 1))
    cabin.box("glass", (0, 0.15, 0.0), (1.02, 0.3, 0.92))
    cabin.frustum("paint", 0.4, 0.5, (0.55, 0.55), (0.5, 0.5))
    return [cabin]


def cannon():
    """The deck cannon's turning mount ("ShipCannon"); its barrel is the cannon's own recoiling
    cylinder, so the mount turns with the pads and the barrel with it."""
    mount = Part("mount")
    mount.cylinder("steel", (0, -0.35, 0), 0.55, 0.2, "y", 12)
    mount.frustum("dark", -0.25, 0.3, (0.45, 0.5), (0.35, 0.35))
    for side in (-1, 1):
        mount.box("steel", (side * 0.35, 0.25, 0), (0.1, 0.5, 0.5))
    return [mount]


def jet_ski():
    """The jet ski (collider 1.2 x 1 x 3, centred; it floats with its middle at the waterline,
    so the model rides 0.35 m higher to show its deck and seat above the water)."""
    hull = Part("hull", (0, 0.35, 0))
    hull.frustum("paint", -0.5, 0.05, (0.45, 1.35), (0.6, 1.5))
    hull.quad("paint", (-0.6, 0.05, 1.5), (0.6, 0.05, 1.5), (0.1, -0.1, 1.9), (-0.1, -0.1, 1.9))
    hull.frustum("white", 0.05, 0.3, (0.55, 0.7), (0.4, 0.5), centre=(0, 0.7))
    hull.box("black", (0, 0.3, -0.5), (0.36, 0.18, 1.2))  # seat
    hull.box("dark", (0, 0.55, 0.5), (0.12, 0.4, 0.12))  # steering post
    hull.box("chrome", (0, 0.72, 0.5), (0.8, 0.05, 0.05))
    return [hull]


def pedal_cart():
    """The pedal cart ("ice cram cycle", collider 1.2 x 1.6 x 2.2 from the origin up): an ice
    cream box on the front, a saddle behind, a canopy over both; its wheels are its own objects."""
    body = Part("body")
    body.box("paint", (0, 0.75, 0.45), (1.15, 0.7, 1.1))  # the cold box
    body.box("white", (0, 1.12, 0.45), (1.2, 0.06, 1.15))
    body.box("steel", (0, 0.42, -0.3), (0.12, 0.1, 1.6))  # frame
    body.box("black", (0, 0.95, -0.7), (0.3, 0.08, 0.35))  # saddle
    body.box("steel", (0, 0.7, -0.7), (0.06, 0.5, 0.06))
    for x in (-0.55, 0.55):
        body.box("steel", (x, 1.5, 0.0), (0.04, 0.8, 0.04))
    body.frustum("paint", 1.85, 2.0, (0.7, 0.85), (0.6, 0.75))  # canopy
    rider = Part("rider", (0, 0.95, -0.7))
    rider.frustum("cloth", 0.05, 0.6, (0.2, 0.13), (0.22, 0.12), shift=(0, 0.08))
    rider.sphere("skin", (0, 0.78, 0.05), 0.14, 5, 8)
    return [body, rider]


def cart_wheel():
    """A wheel of the pedal cart (a unit cylinder's place): turned across the cart."""
    return [wheel("wheel", (0, 0, 0), 0.5, 0.25)]


def helicopter():
    """The helicopter (collider 3 x 3 x 10, centred); its rotors are its own turning objects."""
    body = Part("body")
    body.sphere("paint", (0, 0, 1.6), 1.4, 6, 10, squash=(1, 0.95, 1.5))
    body.sphere("glass", (0, 0.25, 2.6), 0.9, 5, 8, squash=(1.1, 0.8, 1))
    body.cylinder("paint", (0, 0.3, -2.4), 0.45, 5.0, "z", 8, radius2=0.22)  # tail boom
    body.box("paint", (0, 1.0, -4.6), (0.12, 1.4, 0.8))  # fin
    body.box("dark", (0, 1.5, 1.3), (0.5, 0.4, 0.5))  # rotor mast
    for side in (-1, 1):
        body.box("steel", (side * 0.95, -1.4, 1.6), (0.1, 0.1, 3.6))  # skids
        body.box("steel", (side * 0.8, -1.05, 2.3), (0.08, 0.7, 0.08))
        body.box("steel", (side * 0.8, -1.05, 0.9), (0.08, 0.7, 0.08))
    return [body]


# ---- Props ----

def hammer_head():
    """The swinging hammer's head (collider 1.2 x 1.2 x 2)."""
    head = Part("head")
    head.cylinder("paint", (0, 0, 0), 0.6, 1.6, "z", 10)
    head.cylinder("steel", (0, 0, 0.9), 0.62, 0.2, "z", 10)
    head.cylinder("steel", (0, 0, -0.9), 0.62, 0.2, "z", 10)
    head.box("wood", (0, 1.6, 0), (0.22, 2.0, 0.22))  # the handle up to the pivot
    return [head]


def blade():
    """A cutter's blade (a unit box scaled thin and tall): a toothed disc."""
    disc = Part("disc")
    disc.cylinder("steel", (0, 0, 0), 0.48, 1.0, "x", 16)
    disc.cylinder("dark", (0, 0, 0), 0.12, 1.2, "x", 8)
    for i in range(8):
        a = 2 * math.pi * i / 8
        disc.box("chrome", (0, 0.5 * math.cos(a), 0.5 * math.sin(a)), (1.0, 0.1, 0.1))
    return [disc]


def crate():
    """A wooden crate (unit box, or the wall cubes' 0.8 m)."""
    part = Part("crate")
    part.box("wood", (0, 0, 0), (0.9, 0.9, 0.9))
    for a in range(3):
        for s in (-1, 1):
            for t in (-1, 1):
                size = [1.0, 1.0, 1.0]
                centre = [0.0, 0.0, 0.0]
                b, c = (a + 1) % 3, (a + 2) % 3
                size[b] = size[c] = 0.12
                centre[b], centre[c] = s * 0.45, t * 0.45
                part.box("dark", tuple(centre), tuple(size))
    return [part]


def wall_crate():
    return [scaled(p, 0.8) for p in crate()]


def barrel():
    """A drum (a unit cylinder's place, or the wall barrels' 0.6 x 0.9 collider)."""
    part = Part("barrel")
    part.cylinder("paint", (0, 0, 0), 0.5, 1.0, "y", 12, cap="steel")
    for y in (-0.3, 0.3):
        part.cylinder("steel", (0, y, 0), 0.52, 0.06, "y", 12)
    return [part]


def wall_barrel():
    return [scaled(p, (1.2, 0.9, 1.2)) for p in barrel()]


def brick():
    """A wall piece (collider 1 x 0.5 x 0.5)."""
    part = Part("brick")
    part.box("paint", (0, 0, 0), (0.96, 0.46, 0.46))
    part.box("mortar", (0, -0.235, 0), (1.0, 0.03, 0.5))
    return [part]


def container():
    """A shipping container (a unit box scaled 6 x 2.5 x 2.5): ribbed sides, doors at one end."""
    part = Part("container")
    part.box("paint", (0, 0, 0), (1, 1, 1))
    for i in range(11):
        x = -0.45 + 0.09 * i
        part.box("paint", (x, 0, 0), (0.02, 0.94, 1.03))
    part.box("dark", (0.505, 0, 0), (0.01, 0.9, 0.9))
    part.box("steel", (0.51, 0, 0.0), (0.01, 0.9, 0.03))
    return [part]


def lift():
    """A lift platform (a unit box scaled flat): a deck with a yellow and black edge."""
    part = Part("platform")
    part.box("steel", (0, 0, 0), (1, 0.8, 1))
    for i in range(6):
        material = "yellow" if i % 2 == 0 else "black"
        t = -0.5 + (i + 0.5) / 6
        for edge in ((t, 0.45, 0.47), (t, 0.45, -0.47), (0.47, 0.45, t), (-0.47, 0.45, t)):
            part.box(material, edge, (1 / 6 if abs(edge[0]) < 0.47 else 0.06, 0.12, 1 / 6 if abs(edge[2]) < 0.47 else 0.06))
    return [part]


def finish_banner():
    """A finish banner (a unit box scaled wide and flat): a chequered cloth."""
    part = Part("banner")
    for i in range(8):
        for j in range(2):
            material = "black" if (i + j) % 2 else "white"
            part.box(material, (-0.5 + (i + 0.5) / 8, -0.25 + 0.5 * j, 0), (1 / 8, 0.5, 1))
    return [part]


def finish_line():
    """The finish (the 8 x 4 x 8 trigger it marks): a chequered strip across the way under an
    arch on two posts."""
    part = Part("finish")
    for i in range(16):
        for j in range(2):
            material = "black" if (i + j) % 2 else "white"
            part.box(material, (-4 + (i + 0.5) * 0.5, -1.98, -0.25 + 0.5 * j), (0.5, 0.03, 0.5))
    for side in (-1, 1):
        part.box("steel", (side * 4.2, 0.5, 0), (0.25, 5.0, 0.25))
    for i in range(16):
        material = "black" if i % 2 else "white"
        part.box(material, (-4 + (i + 0.5) * 0.5, 2.7, 0), (0.5, 0.6, 0.1))
    return [part]


def parking_spot():
    """A parking spot (the 10 x 10 plane, scaled): a bay painted on the ground with a P."""
    part = Part("bay")
    part.box("paint", (0, 0.01, 0), (10, 0.02, 10))
    for x in (-4.7, 4.7):
        part.box("white", (x, 0.03, 0), (0.6, 0.02, 10))
    part.box("white", (0, 0.03, 4.7), (10, 0.02, 0.6))
    part.box("white", (-1, 0.04, 0), (0.8, 0.02, 5))  # the P
    part.box("white", (0.3, 0.04, 2.1), (2.2, 0.02, 0.8))
    part.box("white", (0.3, 0.04, 0.2), (2.2, 0.02, 0.8))
    part.box("white", (1.6, 0.04, 1.15), (0.8, 0.02, 2.7))
    return [part]


def ring():
    """A checkpoint ring, standing across the way."""
    part = Part("ring")
    part.torus("paint", (0, 0, 0), 0.42, 0.07, "z", 20, 6)
    return [part]


def arrow():
    """A guide arrow (a unit box's place, pointing along +Z)."""
    part = Part("arrow")
    part.frustum("paint", -0.25, 0.25, (0.2, 0.3), (0.2, 0.3), centre=(0, -0.2))
    head = [(-0.5, -0.25, 0.1), (0.5, -0.25, 0.1), (0, -0.25, 0.5)]
    top = [(x, 0.25, z) for x, _, z in head]
    part.tri("paint", *head[::-1])
    part.tri("paint", *top)
    for i in range(3):
        j = (i + 1) % 3
        part.quad("paint", head[i], head[j], top[j], top[i])
    return [part]


def clock():
    """A time pickup (a unit cylinder's place): a clock face on a stand."""
    part = Part("clock", (0, 0, 0), {"spin": "y"})
    part.cylinder("paint", (0, 0.1, 0), 0.45, 0.2, "z", 16, cap="white")
    part.box("black", (0, 0.2, 0.11), (0.06, 0.25, 0.02))
    part.box("black", (0.1, 0.1, 0.11), (0.2, 0.05, 0.02))
    part.box("steel", (0, -0.3, 0), (0.08, 0.6, 0.08))
    return [part]


def prize():
    """A prize box (a unit box's place): wrapped, with a ribbon."""
    part = Part("gift")
    part.box("paint", (0, 0, 0), (0.9, 0.9, 0.9))
    part.box("red_light", (0, 0, 0), (0.2, 0.94, 0.94))
    part.box("red_light", (0, 0, 0), (0.94, 0.94, 0.2))
    part.sphere("red_light", (0, 0.5, 0), 0.15, 4, 6)
    return [part]


def barrier():
    """A plain barrier (a unit box, stretched to each wall it stands for): a concrete block with a
    red band and a white line along its top, the same whatever its length."""
    part = Part("barrier")
    part.box("mortar", (0, -0.1, 0), (1, 0.8, 1))
    part.box("red_light", (0, 0.38, 0), (1.005, 0.16, 1.005))
    part.box("white", (0, 0.48, 0), (1.01, 0.04, 1.01))
    return [part]


def scaled(part, s):
    s = (s, s, s) if isinstance(s, (int, float)) else s
    out = Part(part.name, tuple(part.pivot[i] * s[i] for i in range(3)), part.extras)
    for material, tris in part.tris.items():
        out.tris[material] = [tuple((tuple(p[i] * s[i] for i in range(3)), n) for p, n in t) for t in tris]
    return out


MODELS = {
    "truck": truck, "car": car, "motorbike": motorbike, "vessel": vessel, "wheelhouse": wheelhouse,
    "cannon": cannon, "jet_ski": jet_ski, "pedal_cart": pedal_cart, "cart_wheel": cart_wheel,
    "helicopter": helicopter, "hammer": hammer_head, "blade": blade, "crate": crate,
    "wall_crate": wall_crate, "barrel": barrel, "wall_barrel": wall_barrel, "brick": brick,
    "container": container, "lift": lift, "finish_banner": finish_banner,
    "finish_line": finish_line, "parking_spot": parking_spot, "ring": ring, "arrow": arrow,
    "clock": clock, "prize": prize, "barrier": barrier,
}


# ---- glTF ----

def gltf(parts):
    blob = bytearray()
    accessors, views, meshes, nodes = [], [], [], []
    used = sorted({m for p in parts for m in p.tris})
    materials = [{"name": m, "pbrMetallicRoughness": {"baseColorFactor": [*MATERIALS[m], 1.0], "metallicFactor": 0.0, "roughnessFactor": 0.8}} for m in used]

    def add_view(data, target):
        while len(blob) % 4:
            blob.append(0)
        views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(data), "target": target})
        blob.extend(data)
        return len(views) - 1

    for part in parts:
        primitives = []
        for material, tris in sorted(part.tris.items()):
            # glTF's +X is the game's -X: mirror X, and turn each triangle round to keep it facing out.
            corners = [(( -p[0], p[1], p[2]), (-n[0], n[1], n[2])) for t in tris for p, n in (t[0], t[2], t[1])]
            positions = b"".join(struct.pack("<3f", *p) for p, _ in corners)
            normals = b"".join(struct.pack("<3f", *n) for _, n in corners)
            lo = [min(p[i] for p, _ in corners) for i in range(3)]
            hi = [max(p[i] for p, _ in corners) for i in range(3)]
            accessors.append({"bufferView": add_view(positions, 34962), "componentType": 5126, "count": len(corners), "type": "VEC3", "min": lo, "max": hi})
            accessors.append({"bufferView": add_view(normals, 34962), "componentType": 5126, "count": len(corners), "type": "VEC3"})
            primitives.append({"attributes": {"POSITION": len(accessors) - 2, "NORMAL": len(accessors) - 1}, "material": used.index(material)})
        meshes.append({"name": part.name, "primitives": primitives})
        node = {"name": part.name, "mesh": len(meshes) - 1, "translation": [-part.pivot[0], part.pivot[1], part.pivot[2]]}
        if part.extras:
            node["extras"] = part.extras
        nodes.append(node)
    return {
        "asset": {"version": "2.0", "generator": "Rushline scripts/make_models.py"},
        "scene": 0,
        "scenes": [{"nodes": list(range(len(nodes)))}],
        "nodes": nodes,
        "meshes": meshes,
        "materials": materials,
        "accessors": accessors,
        "bufferViews": views,
        "buffers": [{"byteLength": len(blob), "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(blob)).decode()}],
    }


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content", "models")
    os.makedirs(out, exist_ok=True)
    for name, build in MODELS.items():
        with open(os.path.join(out, name + ".gltf"), "w") as f:
            json.dump(gltf(build()), f, separators=(",", ":"))
            f.write("\n")
    print(f"wrote {len(MODELS)} models to {os.path.normpath(out)}")


if __name__ == "__main__":
    main()
