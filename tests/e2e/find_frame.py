#!/usr/bin/env python3
"""Reads a window's picture from an X window dump (xwd -id WINDOW), for the
end-to-end tests on Wayland, where no client learns where its windows are.
    find_frame.py DUMP frame WIDTH HEIGHT   prints "X Y" of every rectangle of
                                            that size whose one-pixel outline
                                            is of one colour, and the row
                                            inside its top edge of another
    find_frame.py DUMP plain X Y WIDTH HEIGHT
                                            exits 0 if that area is of one
                                            colour, 1 if not"""
import struct
import sys


def read_dump(path):
    """The dump's width, height and rows of pixels, each pixel a number."""
    with open(path, "rb") as dump:
        data = dump.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, pixmap_format, depth = fields[0], fields[2], fields[3]
    width, height = fields[4], fields[5]
    bits_per_pixel, bytes_per_line, colour_count = fields[11], fields[12], fields[19]
    if pixmap_format != 2 or bits_per_pixel != 32 or depth < 24:
        sys.exit(f"{path}: not a 32-bit ZPixmap dump")
    start = header_size + 12 * colour_count
    rows = []
    for y in range(height):
        line = memoryview(data)[start + y * bytes_per_line : start + y * bytes_per_line + 4 * width]
        rows.append(line.cast("I"))
    return width, height, rows


def one_colour(pixels, colour):
    return all(pixel == colour for pixel in pixels)


def frames(width, height, rows, frame_width, frame_height):
    found = []
    for top in range(height - frame_height + 1):
        row, bottom = rows[top], rows[top + frame_height - 1]
        left = 0
        while left + frame_width <= width:
            colour = row[left]
            run = left
            while run < width and row[run] == colour:
                run += 1
            # An outline's top edge is a run at least as long as the frame.
            for x in range(left, run - frame_width + 1):
                right = x + frame_width - 1
                inside = rows[top + 1]
                if (inside[x + 1] != colour and one_colour(inside[x + 1 : right], inside[x + 1]) and
                        one_colour(bottom[x : right + 1], colour) and
                        all(rows[y][x] == colour and rows[y][right] == colour
                            for y in range(top, top + frame_height))):
                    found.append((x, top))
            left = run
    return found


dump_width, dump_height, dump_rows = read_dump(sys.argv[1])
verb = sys.argv[2]
if verb == "frame":
    for x, y in frames(dump_width, dump_height, dump_rows, int(sys.argv[3]), int(sys.argv[4])):
        print(x, y)
elif verb == "plain":
    x, y, w, h = (int(value) for value in sys.argv[3:7])
    colour = dump_rows[y][x]
    sys.exit(0 if all(one_colour(dump_rows[row][x : x + w], colour) for row in range(y, y + h)) else 1)
else:
    sys.exit(f"unknown verb {verb!r}")
