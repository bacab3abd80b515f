#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the editor's pictures as BMP files into ui/pictures/ from the pixel art below, and
the program's icon at the desktop's sizes as PNG files into data/icons/hicolor/.

The window's pictures are uncompressed BMP, which Qt reads without any library: a PNG would
load libpng and zlib at start for eleven small pictures. Run it after changing a picture;
the files are committed.
"""
import os
import struct
import zlib

PALETTE = {
    '.': (0, 0, 0, 0),
    'k': (0, 0, 0, 255),
    'w': (255, 255, 255, 255),
    'l': (192, 192, 192, 255),
    'g': (128, 128, 128, 255),
    'y': (255, 255, 0, 255),
    'Y': (128, 128, 0, 255),
    'n': (0, 192, 0, 255),
    'N': (0, 128, 0, 255),
    'r': (255, 0, 0, 255),
    'R': (128, 0, 0, 255),
    'b': (0, 0, 255, 255),
    'B': (0, 0, 128, 255),
    'o': (255, 160, 64, 255),
}

PICTURES = {
    'new': [  # a blank white page
        "...kkkkkkkk.....",
        "...kwwwwwwkk....",
        "...kwwwwwwkwk...",
        "...kwwwwwwkwwk..",
        "...kwwwwwwkkkkk.",
        "...kwwwwwwwwwwk.",
        "...kwwwwwwwwwwk.",
        "...kwwwwwwwwwwk.",
        "...kwwwwwwwwwwk.",
        "...kwwwwwwwwwwk.",
        "...kwwwwwwwwwwk.",
        "...kwwwwwwwwwwk.",
        "...kwwwwwwwwwwk.",
        "...kwwwwwwwwwwk.",
        "...kkkkkkkkkkkk.",
        "................",
    ],
    'open': [  # an open yellow folder
        "................",
        "................",
        "................",
        ".kkkk...........",
        "kyyyyk..........",
        "kyyyyykkkkkkk...",
        "kyyyyyyyyyyyk...",
        "kyykkkkkkkkkkkkk",
        "kyykYYYYYYYYYYk.",
        "kykYYYYYYYYYYk..",
        "kykYYYYYYYYYk...",
        "kkYYYYYYYYYYk...",
        "kkYYYYYYYYYk....",
        "kkkkkkkkkkkk....",
        "................",
        "................",
    ],
    'save': [  # a floppy disk
        "kkkkkkkkkkkkkkk.",
        "kBkwwwwwwwwwkBk.",
        "kBkwwwwwwwwwkBk.",
        "kBkwggggggwwkBk.",
        "kBkwwwwwwwwwkBk.",
        "kBkwggggggwwkBk.",
        "kBkwwwwwwwwwkBk.",
        "kBBkkkkkkkkkBBk.",
        "kBBBBBBBBBBBBBk.",
        "kBBkkkkkkkkkBBk.",
        "kBBklllkkkkkBBk.",
        "kBBklllkkkkkBBk.",
        "kBBklllkkkkkBBk.",
        ".kBklllkkkkkBBk.",
        "..kkkkkkkkkkkkk.",
        "................",
    ],
    'add': [  # a green plus sign
        "................",
        "................",
        "......NNNN......",
        "......NnnN......",
        "......NnnN......",
        "......NnnN......",
        "..NNNNNnnNNNNN..",
        "..NnnnnnnnnnnN..",
        "..NnnnnnnnnnnN..",
        "..NNNNNnnNNNNN..",
        "......NnnN......",
        "......NnnN......",
        "......NnnN......",
        "......NNNN......",
        "................",
        "................",
    ],
    'delete': [  # a red cross
        "................",
        "................",
        "..rr.......rr...",
        "..rrr.....rrr...",
        "...rrr...rrr....",
        "....rrr.rrr.....",
        ".....rrrrr......",
        "......rrr.......",
        ".....rrrrr......",
        "....rrr.rrr.....",
        "...rrr...rrr....",
        "..rrr.....rrr...",
        "..rr.......rr...",
        "................",
        "................",
        "................",
    ],
    'check': [  # a yellow warning triangle with an exclamation mark
        ".......kk.......",
        "......kyyk......",
        "......kyyk......",
        ".....kyyyyk.....",
        ".....kykkyk.....",
        "....kyykkyyk....",
        "....kyykkyyk....",
        "...kyyykkyyyk...",
        "...kyyykkyyyk...",
        "..kyyyykkyyyyk..",
        "..kyyyyyyyyyyk..",
        ".kyyyyykkyyyyyk.",
        ".kyyyyykkyyyyyk.",
        "kyyyyyyyyyyyyyyk",
        "kkkkkkkkkkkkkkkk",
        "................",
    ],
    'rename': [  # the letters A and B joined by two green arrows
        "..kk.......kkk..",
        ".k..k......k..k.",
        ".kkkk......kkk..",
        ".k..k......k..k.",
        ".k..k......kkk..",
        "................",
        "....N...........",
        "...NNnnnnnnn....",
        "..NnNnnnnnnnn...",
        "...NN.......n...",
        "....N....N..n...",
        "...n....nN......",
        "...nnnnnnnNN....",
        "....nnnnnnN.....",
        ".........N......",
        "................",
    ],
    'copy': [  # a stack of pages
        "kkkkkkkk........",
        "kwwwwwwk........",
        "kwkkkkkkkk......",
        "kwkwwwwwwk......",
        "kwkwkkkkkkkk....",
        "kwkwkwwwwwwk....",
        "kwkwkwggggwk....",
        "kkkwkwwwwwwk....",
        "..kwkwggggwk....",
        "..kkkwwwwwwk....",
        "....kwggggwk....",
        "....kwwwwwwk....",
        "....kwggggwk....",
        "....kwwwwwwk....",
        "....kkkkkkkk....",
        "................",
    ],
}

# A blue arrow that turns back to the left over its own tail; redo is its mirror image.
UNDO = [
    "................",
    "................",
    "....B...........",
    "...BB...........",
    "..BbBBBBBBB.....",
    ".BbbbbbbbbbBB...",
    "..BbBBBBBBBbbB..",
    "...BB......BbbB.",
    "....B.......BbB.",
    "............BbB.",
    "............BbB.",
    "...........BbbB.",
    "..........BbbB..",
    "......BBBBbbB...",
    "......BBBBBB....",
    "................",
]
PICTURES['undo'] = UNDO
PICTURES['redo'] = [row[::-1] for row in UNDO]


def icon():
    """32 x 32: a grey block of cells crossed by a green pencil."""
    rows = [['.'] * 32 for _ in range(32)]
    for y in range(3, 29):
        for x in range(3, 29):
            on_line = (y - 3) % 5 == 0 or (x - 3) % 5 == 0
            rows[y][x] = 'k' if on_line else 'l' if (x // 5 + y // 5) % 2 else 'g'
    # The pencil runs from the top right to the bottom left.
    for i in range(22):
        x, y = 27 - i, 4 + i
        for d in range(-2, 3):
            if 0 <= x + d < 32:
                rows[y][x + d] = 'N' if abs(d) == 2 else 'n'
    # The sharpened tip and its lead.
    for x, y in [(5, 26), (6, 26), (7, 26), (4, 27), (5, 27), (6, 27), (4, 28), (5, 28)]:
        rows[y][x] = 'o'
    rows[29][3] = rows[28][3] = rows[29][4] = 'k'
    return [''.join(r) for r in rows]


def bmp(art):
    """32 bits a pixel, rows top down, with an alpha mask in a version 4 header."""
    height, width = len(art), len(art[0])
    pixels = b''.join(bytes((b, g, r, a)) for row in art for (r, g, b, a) in (PALETTE[c] for c in row))
    info = struct.pack('<IiiHHIIiiII', 108, width, -height, 1, 32, 3, len(pixels), 2835, 2835, 0, 0)
    masks = struct.pack('<IIII', 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    info += masks + b'BGRs' + bytes(36 + 12)  # sRGB: no end points, no gamma
    offset = 14 + len(info)
    return struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset) + info + pixels


def png(art):
    height, width = len(art), len(art[0])
    raw = b''.join(b'\0' + b''.join(bytes(PALETTE[c]) for c in row) for row in art)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))

    header = struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def scaled(art, size):
    """The art at size x size pixels, each taken from the nearest pixel of the original."""
    n = len(art)
    return [''.join(art[y * n // size][x * n // size] for x in range(size)) for y in range(size)]


ICON_SIZES = [16, 32, 48, 64, 128, 256]


def main():
    here = os.path.dirname(__file__)
    out = os.path.join(here, '..', 'ui', 'pictures')
    pictures = dict(PICTURES, icon=icon())
    for name, art in pictures.items():
        assert all(len(row) == len(art[0]) for row in art), name
        with open(os.path.join(out, name + '.bmp'), 'wb') as f:
            f.write(bmp(art))
    for size in ICON_SIZES:
        folder = os.path.join(here, '..', 'data', 'icons', 'hicolor', f'{size}x{size}', 'apps')
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, 'kvasar.png'), 'wb') as f:
            f.write(png(scaled(icon(), size)))


if __name__ == '__main__':
    main()
