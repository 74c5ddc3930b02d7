#!/usr/bin/env python3
"""Draws the printed moves of a G-code file as an SVG picture: a top view and a
front view on the printer's bed, to one millimetre scale, to see where the
object lies before printing it.

    python3 tools/draw_visor.py FILE [--bed WIDTHxDEPTH] [--bed-centre X,Y] [--output SVG]

--bed is the bed's size in mm (220x220 by default) and --bed-centre where its
centre is in the printer's coordinates, as given to visor (0,0 by default; half
the width and depth for a bed whose origin is a front corner). The picture goes
to --output, or to standard output.

Only the moves that extrude are drawn. The top view draws each distinct path
once, however many layers repeat it; the front view draws, for each band of
a millimetre of height, the stretches of X that the moves of that band
cover, so that an opening through the object shows as a gap. The caption gives
two boxes: that of the extruding moves, which the views draw, and that of every
move, which visor's end summary ("Emprise") gives, and which also holds the
nozzle's lift after the last layer. Python's standard library only.
"""
import argparse
import math
import sys

# The picture's size, in SVG units (pixels at 100 %), and its layout.
WIDTH = 960
MARGIN = 30
GAP = 40  # between the two views: the front view's height ruler is written there
PANEL_TOP = 92  # above it: the title, and each view's heading with its axes
PANEL_HEIGHT_MOST = 520
FOOT_ROOM = 114  # below the views: the scale bar, the origin's key, the caption
FRONT_BAND_MM = 1.0  # the height of one band of the front view
STRAIGHT_MM = 0.05  # how far a point may lie off a straight stretch and be left out
SAME_MM = 0.1  # points this close are the same point in the top view
NARROWEST_MM = 1.0  # a wall along Y, seen from the front, is drawn this wide
BED_HEIGHT_ROOM = 1.1  # the front view shows a little above the object
SCALE_BAR_PX = 120  # about the length of the scale bar
HEIGHT_STEP_MM = 50  # the front view's height ruler: a mark every so many mm


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("file", help="the G-code file")
    parser.add_argument("--bed", default="220x220", help="WIDTHxDEPTH in mm (220x220)")
    parser.add_argument("--bed-centre", default="0,0", help="X,Y in mm (0,0)")
    parser.add_argument("--output", help="the SVG file (standard output without it)")
    arguments = parser.parse_args()
    try:
        width, depth = (float(v) for v in arguments.bed.lower().split("x"))
        centre_x, centre_y = (float(v) for v in arguments.bed_centre.split(","))
    except ValueError:
        parser.error("--bed is WIDTHxDEPTH and --bed-centre X,Y, in mm")
    if width <= 0 or depth <= 0:
        parser.error("--bed: the width and depth must be positive")
    return arguments, (centre_x - width / 2, centre_y - depth / 2, width, depth)


class Box:
    """The least and greatest X, Y and Z that were added to it."""

    def __init__(self):
        self.low = [math.inf] * 3
        self.high = [-math.inf] * 3

    def add(self, axis, value):
        self.low[axis] = min(self.low[axis], value)
        self.high[axis] = max(self.high[axis], value)

    def empty(self):
        return any(low > high for low, high in zip(self.low, self.high))


class Moves:
    """The extruding moves of a file, as runs of consecutive points, each kept
    simplified (z, [(x, y), ...]); the box that their points fill, and the box
    of every position the file moves the nozzle to."""

    def __init__(self):
        self.runs = []
        self.printed = Box()
        self.every = Box()

    def add_run(self, z, points):
        self.runs.append((z, simplified(points)))
        for px, py in points:
            self.printed.add(0, px)
            self.printed.add(1, py)
        self.printed.add(2, z)


def read_moves(path):
    """Follows the file's moves (absolute coordinates, G92 for the extruder)."""
    moves = Moves()
    x = y = z = e = 0.0
    known = set()  # the axes whose position the file has given: a move from
    # a position it has not given starts wherever the nozzle happens to be
    run = []
    with open(path, encoding="ascii", errors="replace") as text:
        for line in text:
            words = line.split(";", 1)[0].split()
            if not words or words[0] not in ("G0", "G1", "G92"):
                continue
            values = {}
            for word in words[1:]:
                try:
                    values[word[0]] = float(word[1:])
                except ValueError:
                    pass
            if words[0] == "G92":
                e = values.get("E", e)
                continue
            new_x, new_y = values.get("X", x), values.get("Y", y)
            new_z, new_e = values.get("Z", z), values.get("E", e)
            in_plane = "X" in values or "Y" in values
            if new_e > e and in_plane and new_z == z and known >= {"X", "Y"}:
                if not run:
                    run = [(x, y)]
                run.append((new_x, new_y))
            elif run:
                moves.add_run(z, run)
                run = []
            x, y, z, e = new_x, new_y, new_z, new_e
            known.update(axis for axis in "XYZ" if axis in values)
            for axis, value in enumerate((x, y, z)):
                if "XYZ"[axis] in known:
                    moves.every.add(axis, value)
    if run:
        moves.add_run(z, run)
    return moves


def off_segment(point, start, end):
    """How far `point` lies from the segment from `start` to `end`."""
    dx, dy = end[0] - start[0], end[1] - start[1]
    length_squared = dx * dx + dy * dy
    along = 0.0
    if length_squared > 0:
        along = ((point[0] - start[0]) * dx + (point[1] - start[1]) * dy) / length_squared
        along = min(1.0, max(0.0, along))
    nearest = (start[0] + along * dx, start[1] + along * dy)
    return math.hypot(point[0] - nearest[0], point[1] - nearest[1])


def simplified(points):
    """The points where the path turns: a point is left out when it and the
    point halfway back to the last one kept lie on the segment from that one
    to the next, so that a path that goes out and comes back keeps its far end."""
    kept = [points[0]]
    since = 0  # the index of the last point kept
    for i in range(1, len(points) - 1):
        middle = points[(since + i) // 2]
        if (off_segment(points[i], kept[-1], points[i + 1]) > STRAIGHT_MM
                or off_segment(middle, kept[-1], points[i + 1]) > STRAIGHT_MM):
            kept.append(points[i])
            since = i
    kept.append(points[-1])
    return kept


def distinct_paths(runs):
    """Each path once, whatever its height or direction."""
    seen = set()
    paths = []
    for _, points in runs:
        key = tuple((round(px / SAME_MM), round(py / SAME_MM)) for px, py in points)
        if key in seen or tuple(reversed(key)) in seen:
            continue
        seen.add(key)
        paths.append(points)
    return paths


def stretch(x0, x1):
    """The stretch of X that a move from x0 to x1 covers, seen from the front."""
    low, high = min(x0, x1), max(x0, x1)
    if high - low < NARROWEST_MM:
        middle = (low + high) / 2
        return (middle - NARROWEST_MM / 2, middle + NARROWEST_MM / 2)
    return (low, high)


def front_bands(runs):
    """For each band of height, the stretches of X that its moves cover, joined."""
    bands = {}
    for z, points in runs:
        stretches = bands.setdefault(round(z / FRONT_BAND_MM), [])
        stretches.extend(stretch(a[0], b[0]) for a, b in zip(points, points[1:]))
    joined = {}
    for band, stretches in bands.items():
        stretches.sort()
        merged = [list(stretches[0])]
        for low, high in stretches[1:]:
            if low <= merged[-1][1] + SAME_MM:
                merged[-1][1] = max(merged[-1][1], high)
            else:
                merged.append([low, high])
        joined[band] = merged
    return joined


def number(v):
    """A length to one decimal, halves away from zero as visor's summary
    rounds them, without a trailing zero: "-96.4", "74"."""
    tenths = math.floor(abs(v) * 10 + 0.5)
    text = "%s%d.%d" % ("-" if v < 0 and tenths else "", tenths // 10, tenths % 10)
    return text[:-2] if text.endswith(".0") else text


class View:
    """Maps printer millimetres to picture units in one panel: X to the right,
    the other axis upwards."""

    def __init__(self, left, top, scale, low_x, high_up):
        self.left, self.top, self.scale = left, top, scale
        self.low_x, self.high_up = low_x, high_up

    def at(self, x, up):
        return (self.left + (x - self.low_x) * self.scale, self.top + (self.high_up - up) * self.scale)

    def point(self, x, up):
        px, py = self.at(x, up)
        return "%.1f %.1f" % (px, py)


def heading(out, left, right, title, up_name):
    """A view's title, and at its right the directions of its two axes, above
    the view so that they never cover the object."""
    out.append('<text x="%.1f" y="%d">%s</text>' % (left, PANEL_TOP - 12, title))
    ox, oy = right - 52, PANEL_TOP - 10
    out.append('<path d="M %.1f %d h 26 M %.1f %d v -26" class="axis"/>' % (ox, oy, ox, oy))
    out.append('<path d="M %.1f %d l -6 -3 v 6 z M %.1f %d l -3 6 h 6 z" class="arrow"/>'
               % (ox + 26, oy, ox, oy - 26))
    out.append('<text x="%.1f" y="%d" class="small">X</text>' % (ox + 30, oy + 4))
    out.append('<text x="%.1f" y="%d" class="small">%s</text>' % (ox - 14, oy - 18, up_name))


def bed_outline(out, view, bed, up_low, up_high, seen_from_above):
    """The bed's outline, or its edge seen from the front."""
    low_x, _, width, _ = bed
    x0, y0 = view.at(low_x, up_high)
    x1, y1 = view.at(low_x + width, up_low)
    if seen_from_above:
        out.append('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" class="bed"/>' % (x0, y0, x1 - x0, y1 - y0))
    else:
        out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" class="bed"/>' % (x0, y1, x1, y1))


def origin_dot(out, view):
    """The printer's origin, a dot with no label: the key below the views names it."""
    ox, oy = view.at(0, 0)
    out.append('<circle cx="%.1f" cy="%.1f" r="4" class="origin"/>' % (ox, oy))


def height_ruler(out, view, top_mm):
    """Marks every HEIGHT_STEP_MM of height at the front view's left, outside it."""
    x = view.left - 4
    _, bottom = view.at(0, 0)
    _, top = view.at(0, top_mm)
    out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" class="ruler"/>' % (x, bottom, x, top))
    mark = 0
    while mark <= top_mm:
        _, y = view.at(0, mark)
        out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" class="ruler"/>' % (x - 5, y, x, y))
        out.append('<text x="%.1f" y="%.1f" class="small" text-anchor="end">%d</text>' % (x - 7, y + 4, mark))
        mark += HEIGHT_STEP_MM


def scale_bar(out, left, y, scale):
    """A bar of a round number of millimetres, marked every fifth of it."""
    length = min((10, 20, 50, 100, 200, 500, 1000), key=lambda mm: abs(mm * scale - SCALE_BAR_PX))
    out.append('<path d="M %.1f %.1f h %.1f" class="ruler"/>' % (left, y, length * scale))
    for i in range(6):
        x = left + i * length / 5 * scale
        out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" class="ruler"/>' % (x, y - (6 if i % 5 == 0 else 3), x, y))
    out.append('<text x="%.1f" y="%.1f" class="small" text-anchor="middle">0</text>' % (left, y + 15))
    out.append('<text x="%.1f" y="%.1f" class="small" text-anchor="middle">%d mm</text>'
               % (left + length * scale, y + 15, length))
    out.append('<text x="%.1f" y="%.1f" class="small">the same scale in both views</text>'
               % (left + length * scale + 30, y + 4))


def box_text(box):
    return "X %s to %s, Y %s to %s, Z %s to %s mm" % (
        number(box.low[0]), number(box.high[0]), number(box.low[1]), number(box.high[1]),
        number(box.low[2]), number(box.high[2]))


def caption(out, moves, y):
    """The two boxes: what the views draw, and where the nozzle goes."""
    if moves.printed.empty():
        out.append('<text x="%d" y="%.1f" class="small">No extruding move.</text>' % (MARGIN, y))
        return
    out.append('<text x="%d" y="%.1f" class="small">Drawn, the extruding moves: %s.</text>'
               % (MARGIN, y, box_text(moves.printed)))
    out.append('<text x="%d" y="%.1f" class="small">Every move, as visor\'s end summary (Emprise) gives it: %s.</text>'
               % (MARGIN, y + 18, box_text(moves.every)))
    lift = moves.every.high[2] - moves.printed.high[2]
    if lift > 0:
        out.append('<text x="%d" y="%.1f" class="small">The Z above the drawn moves is the nozzle\'s lift'
                   ' of %.2f mm after the last layer.</text>' % (MARGIN, y + 36, lift))


def draw(moves, bed, name):
    low_x, low_y, width, depth = bed
    runs = moves.runs
    paths = distinct_paths(runs)
    bands = front_bands(runs)
    low, high = moves.printed.low, moves.printed.high
    top_z = high[2] if runs else 1.0
    # Each panel holds its bed and the origin, whether the object is on the bed or not.
    span_x = (min(low_x, 0.0, low[0] if runs else 0.0), max(low_x + width, 0.0, high[0] if runs else 0.0))
    span_y = (min(low_y, 0.0, low[1] if runs else 0.0), max(low_y + depth, 0.0, high[1] if runs else 0.0))
    span_z = top_z * BED_HEIGHT_ROOM
    panel_width = (WIDTH - 2 * MARGIN - GAP) / 2
    tallest = max(span_y[1] - span_y[0], span_z)
    scale = min(panel_width / (span_x[1] - span_x[0]), PANEL_HEIGHT_MOST / tallest)
    foot = PANEL_TOP + tallest * scale
    height = foot + FOOT_ROOM
    top = View(MARGIN, PANEL_TOP, scale, span_x[0], span_y[1])
    front_left = MARGIN + panel_width + GAP
    front = View(front_left, foot - span_z * scale, scale, span_x[0], span_z)

    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
           % (WIDTH, height, WIDTH, height)]
    out.append("<style>"
               "text{font-family:sans-serif;font-size:15px;fill:#222}"
               ".small{font-size:12px;fill:#444}"
               ".bed{fill:#f3f1ea;stroke:#8a8470;stroke-width:1.5}"
               ".axis{stroke:#c0392b;stroke-width:1.5;fill:none}"
               ".arrow{fill:#c0392b}.origin{fill:#c0392b;stroke:#fff;stroke-width:1.5}"
               ".ruler{stroke:#444;stroke-width:1;fill:none}"
               ".paths{fill:none;stroke:#1f5f99;stroke-width:0.6;stroke-opacity:0.8;stroke-linejoin:round}"
               ".bands{stroke:#1f5f99;stroke-width:%.2f}"
               "</style>" % (FRONT_BAND_MM * scale))
    out.append('<rect width="100%" height="100%" fill="#ffffff"/>')
    out.append('<text x="%d" y="24">%s: bed %s x %s mm, centre %s,%s</text>'
               % (MARGIN, name, number(width), number(depth), number(low_x + width / 2), number(low_y + depth / 2)))

    heading(out, MARGIN, MARGIN + panel_width, "Top view", "Y")
    bed_outline(out, top, bed, low_y, low_y + depth, True)
    out.append('<path class="paths" d="%s"/>'
               % " ".join("M " + " L ".join(top.point(px, py) for px, py in path) for path in paths))
    origin_dot(out, top)

    heading(out, front_left, front_left + panel_width, "Front view", "Z")
    bed_outline(out, front, bed, 0.0, span_z, False)
    segments = []
    for band, stretches in sorted(bands.items()):
        for start, end in stretches:
            segments.append("M %s H %.1f" % (front.point(start, band * FRONT_BAND_MM), front.at(end, 0)[0]))
    out.append('<path class="bands" d="%s"/>' % " ".join(segments))
    origin_dot(out, front)
    height_ruler(out, front, span_z)

    scale_bar(out, MARGIN, foot + 26, scale)
    key_x = front_left
    out.append('<circle cx="%.1f" cy="%.1f" r="4" class="origin"/>' % (key_x + 4, foot + 22))
    out.append('<text x="%.1f" y="%.1f" class="small">the printer\'s origin: X 0, Y 0, Z 0</text>'
               % (key_x + 14, foot + 26))
    caption(out, moves, foot + 58)
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    arguments, bed = parse_arguments()
    moves = read_moves(arguments.file)
    picture = draw(moves, bed, arguments.file.replace("&", "&amp;").replace("<", "&lt;"))
    if arguments.output:
        with open(arguments.output, "w", encoding="utf-8") as out:
            out.write(picture)
    else:
        sys.stdout.write(picture)


if __name__ == "__main__":
    main()
