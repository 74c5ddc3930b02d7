#!/usr/bin/env python3
"""tools/draw_visor.py on small G-code files made here: what it reads, how it
simplifies a path, what the front view shows, and the picture it writes."""
import os
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import draw_visor  # noqa: E402


def along_x(start, end, y=0.0, step=0.1):
    """The points from x `start` to x `end` every `step`, at `y`."""
    count = round(abs(end - start) / step)
    sign = 1 if end >= start else -1
    return [(round(start + sign * i * step, 3), y) for i in range(count + 1)]


def gcode(layers, lift_to=None):
    """A file that extrudes each layer's points at its Z, as visor's lines do,
    then lifts the nozzle to `lift_to` without extruding."""
    lines = ["G90"]
    e = 0.0
    for z, points in layers:
        lines.append("G1 Z%.3f" % z)
        x, y = points[0]
        lines.append("G1 X%.3f Y%.3f" % (x, y))
        for x, y in points[1:]:
            e += 0.012
            lines.append("G1 F300 E%.3f X%.3f Y%.3f" % (e, x, y))
    if lift_to is not None:
        lines.append("G1 Z%.3f" % lift_to)
    lines += ["G92 E0.0", "G28"]
    return "\n".join(lines) + "\n"


class DrawVisor(unittest.TestCase):
    def read(self, text):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "part.g")
            with open(path, "w", encoding="ascii") as out:
                out.write(text)
            return draw_visor.read_moves(path)

    def test_simplified_keeps_where_a_path_turns(self):
        out_and_back = along_x(0, 5) + along_x(5, 0)[1:]
        corner = along_x(0, 3) + [(3.0, round(0.1 * i, 3)) for i in range(1, 31)]
        cases = [
            ("straight", along_x(0, 5), [(0.0, 0.0), (5.0, 0.0)]),
            ("out and back", out_and_back, [(0.0, 0.0), (5.0, 0.0), (0.0, 0.0)]),
            ("corner", corner, [(0.0, 0.0), (3.0, 0.0), (3.0, 3.0)]),
        ]
        for name, points, expected in cases:
            with self.subTest(name):
                self.assertEqual(draw_visor.simplified(points), expected)

    def test_front_view_shows_an_opening_between_two_walls(self):
        # Two walls from x -10 to -5 and 5 to 10 at Z 2, a full band at Z 1.
        walls = [(2.0, along_x(-10, -5)), (2.0, along_x(5, 10))]
        moves = self.read(gcode([(1.0, along_x(-10, 10))] + walls))
        bands = draw_visor.front_bands(moves.runs)
        cases = [
            ("full band", round(1.0 / draw_visor.FRONT_BAND_MM), [[-10.0, 10.0]]),
            ("two walls", round(2.0 / draw_visor.FRONT_BAND_MM), [[-10.0, -5.0], [5.0, 10.0]]),
        ]
        for name, band, expected in cases:
            with self.subTest(name):
                self.assertEqual(bands[band], expected)

    def test_boxes_of_the_drawn_moves_and_of_every_move(self):
        moves = self.read(gcode([(0.3, along_x(-2, 4, y=1.5))], lift_to=0.65))
        cases = [
            ("printed", moves.printed, [-2.0, 1.5, 0.3], [4.0, 1.5, 0.3]),
            ("every move", moves.every, [-2.0, 1.5, 0.3], [4.0, 1.5, 0.65]),
        ]
        for name, box, low, high in cases:
            with self.subTest(name):
                self.assertEqual((box.low, box.high), (low, high))

    def test_picture_names_both_boxes_and_its_scale(self):
        moves = self.read(gcode([(0.3, along_x(-2, 4, y=1.5))], lift_to=0.65))
        picture = draw_visor.draw(moves, (-110.0, -110.0, 220.0, 220.0), "part.g")
        texts = [t.text for t in ElementTree.fromstring(picture).iter("{http://www.w3.org/2000/svg}text")]
        for expected in ("Drawn, the extruding moves: X -2 to 4, Y 1.5 to 1.5, Z 0.3 to 0.3 mm.",
                         "Every move, as visor's end summary (Emprise) gives it: "
                         "X -2 to 4, Y 1.5 to 1.5, Z 0.3 to 0.7 mm.",
                         "The Z above the drawn moves is the nozzle's lift of 0.35 mm after the last layer.",
                         "50 mm"):
            with self.subTest(expected):
                self.assertIn(expected, texts)

    def test_numbers_round_halves_away_from_zero_as_the_summary(self):
        cases = [(194.403, "194.4"), (-96.398, "-96.4"), (74.0, "74"), (0.25, "0.3"),
                 (-0.25, "-0.3"), (-0.04, "0")]
        for value, expected in cases:
            with self.subTest(value):
                self.assertEqual(draw_visor.number(value), expected)


if __name__ == "__main__":
    unittest.main()
