#!/usr/bin/env python3
"""Draws the printed moves of a G-code file as an SVG picture: a top view and a
front view, with the printer's bed and origin, to see where the object lies
before printing it.

    python3 tools/draw_visor.py FILE [--bed WIDTHxDEPTH] [--bed-centre X,Y] [--output SVG]

--bed is the bed's size in mm (220x220 by default) and --bed-centre where its
centre is in the printer's coordinates, as given to visor (0,0 by default; half
the width and depth for a bed whose origin is a front corner). The picture goes
to --output, or to standard output.

Only the moves that extrude are drawn. The top view draws each distinct path
once, however many layers repeat it; the front view draws, for each band of
half a millimetre of height, the stretches of X that the layers of that band
cover. Python's standard library only.
"""
import argparse
import sys

# The picture's size, in SVG units (pixels at 100 %), and its layout.
WIDTH = 960
MARGIN = 30
GAP = 40
TITLE_ROOM = 46
FRONT_BAND_MM = 0.5  # the height of one band of the front view
STRAIGHT_MM = 0.05  # how far a point may lie off a straight line and be left out
SAME_MM = 0.1  # points this close are the same point in the top view
NARROWEST_MM = 1.0  # a wall along Y, seen from the front, is drawn this wide
BED_HEIGHT_ROOM = 1.1  # the front view shows a little above the object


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


class Extruded:
    """The extruding moves of a file, as runs of consecutive points, each kept
    simplified (z, [(x, y), ...]), and the box that all their points fill."""

    def __init__(self):
        self.runs = []
        self.low = [float("inf")] * 3
        self.high = [float("-inf")] * 3

    def add_run(self, z, points):
        self.runs.append((z, simplified(points)))
        for px, py in points:
            self.low[0], self.high[0] = min(self.low[0], px), max(self.high[0], px)
            self.low[1], self.high[1] = min(self.low[1], py), max(self.high[1], py)
        self.low[2], self.high[2] = min(self.low[2], z), max(self.high[2], z)


def read_extruded(path):
    """Follows the file's moves (absolute coordinates, G92 for the extruder)."""
    extruded = Extruded()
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
            moves = "X" in values or "Y" in values
            if new_e > e and moves and new_z == z and len(known) == 2:
                if not run:
                    run = [(x, y)]
                run.append((new_x, new_y))
            elif run:
                extruded.add_run(z, run)
                run = []
            x, y, z, e = new_x, new_y, new_z, new_e
            known.update(axis for axis in "XY" if axis in values)
    if run:
        extruded.add_run(z, run)
    return extruded


def off_line(point, start, end):
    """How far `point` lies from the straight line through `start` and `end`."""
    dx, dy = end[0] - start[0], end[1] - start[1]
    length = (dx * dx + dy * dy) ** 0.5
    if length == 0:
        return ((point[0] - start[0]) ** 2 + (point[1] - start[1]) ** 2) ** 0.5
    return abs(dx * (start[1] - point[1]) - dy * (start[0] - point[0])) / length


def simplified(points):
    """The points where the path turns: a point is left out when it and the
    point halfway back to the last one kept lie on the line to the next."""
    kept = [points[0]]
    since = 0  # the index of the last point kept
    for i in range(1, len(points) - 1):
        middle = points[(since + i) // 2]
        if (off_line(points[i], kept[-1], points[i + 1]) > STRAIGHT_MM
                or off_line(middle, kept[-1], points[i + 1]) > STRAIGHT_MM):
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


def front_bands(runs):
    """For each band of height, the stretches of X that its moves cover, joined."""
    bands = {}
    for z, points in runs:
        xs = [px for px, _ in points]
        middle, half = (min(xs) + max(xs)) / 2, max((max(xs) - min(xs)) / 2, NARROWEST_MM / 2)
        bands.setdefault(round(z / FRONT_BAND_MM), []).append((middle - half, middle + half))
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
    return ("%.1f" % v).rstrip("0").rstrip(".")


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


def bed_outline(out, view, bed, up_low, up_high, seen_from_above):
    """The bed's outline, or its edge seen from the front."""
    low_x, _, width, _ = bed
    x0, y0 = view.at(low_x, up_high)
    x1, y1 = view.at(low_x + width, up_low)
    if seen_from_above:
        out.append('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" class="bed"/>' % (x0, y0, x1 - x0, y1 - y0))
    else:
        out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" class="bed"/>' % (x0, y1, x1, y1))


def origin_marks(out, view, axis_name):
    """The printer's origin and its axes, over the object."""
    ox, oy = view.at(0, 0)
    arm = 28
    out.append('<path d="M %.1f %.1f h %d M %.1f %.1f v -%d" class="axis"/>' % (ox, oy, arm, ox, oy, arm))
    out.append('<path d="M %.1f %.1f l -6 -3 v 6 z M %.1f %.1f l -3 6 h 6 z" class="arrow"/>'
               % (ox + arm, oy, ox, oy - arm))
    out.append('<circle cx="%.1f" cy="%.1f" r="3" class="origin"/>' % (ox, oy))
    out.append('<text x="%.1f" y="%.1f" class="small">0,0</text>' % (ox - 22, oy + 14))
    out.append('<text x="%.1f" y="%.1f" class="small">X</text>' % (ox + arm + 3, oy + 4))
    out.append('<text x="%.1f" y="%.1f" class="small">%s</text>' % (ox - 4, oy - arm - 4, axis_name))


def draw(extruded, bed, name):
    low_x, low_y, width, depth = bed
    runs = extruded.runs
    paths = distinct_paths(runs)
    bands = front_bands(runs)
    low, high = extruded.low, extruded.high
    top_z = high[2] if runs else 1.0
    # Each panel holds its bed and the origin, whether the object is on the bed or not.
    span_x = (min(low_x, 0.0, low[0] if runs else 0.0), max(low_x + width, 0.0, high[0] if runs else 0.0))
    span_y = (min(low_y, 0.0, low[1] if runs else 0.0), max(low_y + depth, 0.0, high[1] if runs else 0.0))
    span_z = top_z * BED_HEIGHT_ROOM
    panel_width = (WIDTH - 2 * MARGIN - GAP) / 2
    scale = panel_width / (span_x[1] - span_x[0])
    scale = min(scale, 520 / max(span_y[1] - span_y[0], span_z))
    height = TITLE_ROOM + max(span_y[1] - span_y[0], span_z) * scale + 2 * MARGIN + 24
    top = View(MARGIN, TITLE_ROOM + MARGIN, scale, span_x[0], span_y[1])
    front_left = MARGIN + panel_width + GAP
    front_top = TITLE_ROOM + MARGIN + (span_y[1] - span_y[0] - span_z) * scale if span_y[1] - span_y[0] > span_z else TITLE_ROOM + MARGIN
    front = View(front_left, front_top, scale, span_x[0], span_z)

    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
           % (WIDTH, height, WIDTH, height)]
    out.append("<style>"
               "text{font-family:sans-serif;font-size:15px;fill:#222}"
               ".small{font-size:12px;fill:#444;paint-order:stroke;stroke:#fff;stroke-width:3px}"
               ".bed{fill:#f3f1ea;stroke:#8a8470;stroke-width:1.5}"
               ".axis{stroke:#c0392b;stroke-width:1.5;fill:none}"
               ".arrow{fill:#c0392b}.origin{fill:#c0392b}"
               ".paths{fill:none;stroke:#1f5f99;stroke-width:0.8;stroke-opacity:0.75;stroke-linejoin:round}"
               ".bands{stroke:#1f5f99;stroke-width:%.2f}"
               "</style>" % (FRONT_BAND_MM * scale))
    out.append('<rect width="100%" height="100%" fill="#ffffff"/>')
    out.append('<text x="%d" y="24">%s: bed %s x %s mm, centre %s,%s</text>'
               % (MARGIN, name, number(width), number(depth), number(low_x + width / 2), number(low_y + depth / 2)))

    out.append('<text x="%.1f" y="%.1f">Top view (X, Y)</text>' % (MARGIN, TITLE_ROOM + 14))
    bed_outline(out, top, bed, low_y, low_y + depth, True)
    out.append('<path class="paths" d="%s"/>'
               % " ".join("M " + " L ".join(top.point(px, py) for px, py in path) for path in paths))
    origin_marks(out, top, "Y")

    out.append('<text x="%.1f" y="%.1f">Front view (X, Z)</text>' % (front_left, TITLE_ROOM + 14))
    bed_outline(out, front, bed, 0.0, span_z, False)
    segments = []
    for band, stretches in sorted(bands.items()):
        for start, end in stretches:
            segments.append("M %s H %.1f" % (front.point(start, band * FRONT_BAND_MM), front.at(end, 0)[0]))
    out.append('<path class="bands" d="%s"/>' % " ".join(segments))
    origin_marks(out, front, "Z")

    if runs:
        caption = "Printed: X %s to %s, Y %s to %s, Z %s to %s mm" % (
            number(low[0]), number(high[0]), number(low[1]), number(high[1]), number(low[2]), number(high[2]))
        out.append('<text x="%d" y="%.1f" class="small">%s</text>' % (MARGIN, height - 12, caption))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    arguments, bed = parse_arguments()
    extruded = read_extruded(arguments.file)
    picture = draw(extruded, bed, arguments.file.replace("&", "&amp;").replace("<", "&lt;"))
    if arguments.output:
        with open(arguments.output, "w", encoding="utf-8") as out:
            out.write(picture)
    else:
        sys.stdout.write(picture)


if __name__ == "__main__":
    main()
