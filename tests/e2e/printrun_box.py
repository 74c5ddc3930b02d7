"""Reads a G-code file line by line with printrun's G-code analyser
(printrun.gcoder, as Pronterface reads a file) and prints what it made of it:
the lines it read, the warnings it logged, the box that the ends of the
extruding moves fill, the height of the moves and the filament fed.

Usage: printrun_box.py FILE  ("-" for standard input)
"""
import logging
import sys

from printrun.gcoder import GCode


class Counted(logging.Handler):
    """Keeps what the analyser logs while it reads: a line it cannot parse."""

    def __init__(self):
        super().__init__()
        self.messages = []

    def emit(self, record):
        self.messages.append(record.getMessage())


def main():
    warnings = Counted()
    logging.getLogger().addHandler(warnings)
    gcode = GCode(deferred=True)
    gcode.prepare()
    lines = 0
    low = [float("inf")] * 3
    high = [float("-inf")] * 3
    text = sys.stdin if sys.argv[1] == "-" else open(sys.argv[1], encoding="ascii")
    with text:
        for raw in text:
            line = gcode.append(raw, store=False)
            lines += 1
            if line is None or not line.is_move:
                continue
            position = (line.current_x, line.current_y, line.current_z)
            if line.extruding and (line.x is not None or line.y is not None):
                for axis in (0, 1):
                    low[axis] = min(low[axis], position[axis])
                    high[axis] = max(high[axis], position[axis])
            low[2] = min(low[2], position[2])
            high[2] = max(high[2], position[2])
    print("lines %d" % lines)
    print("warnings %d" % len(warnings.messages))
    for message in warnings.messages[:5]:
        print("  " + message)
    print("extruded X %.3f to %.3f, Y %.3f to %.3f" % (low[0], high[0], low[1], high[1]))
    print("moves Z %.3f to %.3f" % (low[2], high[2]))
    print("filament %.3f" % gcode.max_e)


if __name__ == "__main__":
    main()
