#!/usr/bin/env python3
"""Draws the project's own pictures: assets/images/dev.png (the start-up picture: a rounded square
in the primary colour with a receipt and a teal check badge) and the demo backend's profile
picture. Pure Python (zlib only) so it runs anywhere."""
import math
import os
import struct
import zlib

SIZE = 512
PRIMARY = (0x71, 0x4B, 0x67)
SECONDARY = (0x00, 0xA0, 0x9D)
WHITE = (0xFF, 0xFF, 0xFF)
INK = (0xD9, 0xCF, 0xD6)


def rounded_box(px, py, cx, cy, hw, hh, r):
    qx = abs(px - cx) - hw + r
    qy = abs(py - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def capsule(px, py, ax, ay, bx, by, r):
    pax, pay, bax, bay = px - ax, py - ay, bx - ax, by - ay
    h = max(0.0, min(1.0, (pax * bax + pay * bay) / (bax * bax + bay * bay)))
    return math.hypot(pax - bax * h, pay - bay * h) - r


def receipt(px, py):
    # Paper with rounded top corners and a torn, zig-zag lower edge.
    left, right, top, bottom = 150.0, 330.0, 112.0, 392.0
    body = rounded_box(px, py, (left + right) / 2, (top + bottom) / 2,
                       (right - left) / 2, (bottom - top) / 2, 18.0)
    tooth = 22.5
    phase = ((px - left) % tooth) / tooth
    edge = bottom - 16.0 * (1.0 - abs(2.0 * phase - 1.0))
    return max(body, (py - edge) * 0.7)


def coverage(d):
    return max(0.0, min(1.0, 0.5 - d))


def over(dst, color, alpha):
    if alpha <= 0.0:
        return dst
    r, g, b, a = dst
    out_a = alpha + a * (1.0 - alpha)
    if out_a <= 0.0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = lambda c, d: (c * alpha + d * a * (1.0 - alpha)) / out_a
    return (mix(color[0], r), mix(color[1], g), mix(color[2], b), out_a)


def splash_pixel(x, y):
    px, py = x + 0.5, y + 0.5
    c = (0.0, 0.0, 0.0, 0.0)
    c = over(c, PRIMARY, coverage(rounded_box(px, py, 256, 256, 224, 224, 96)))
    # soft shadow under the paper
    shadow = receipt(px - 6, py - 10)
    c = over(c, (0, 0, 0), 0.18 * max(0.0, min(1.0, (8.0 - shadow) / 16.0)))
    c = over(c, WHITE, coverage(receipt(px, py)))
    for i, (x0, x1) in enumerate(((182, 298), (182, 262), (182, 284), (182, 246))):
        yy = 160 + i * 40
        c = over(c, INK, coverage(capsule(px, py, x0, yy, x1, yy, 7)))
    c = over(c, SECONDARY, coverage(capsule(px, py, 182, 330, 236, 330, 9)))
    # teal badge with a white check, ringed in the primary colour so it lifts off the paper
    badge = math.hypot(px - 338, py - 352)
    c = over(c, PRIMARY, coverage(badge - 66))
    c = over(c, SECONDARY, coverage(badge - 56))
    check = min(capsule(px, py, 312, 354, 330, 372, 9), capsule(px, py, 330, 372, 366, 334, 9))
    c = over(c, WHITE, coverage(check))
    return bytes(int(round(v)) for v in (c[0], c[1], c[2])) + bytes([int(round(c[3] * 255))])


def avatar_pixel(x, y):
    px, py = x + 0.5, y + 0.5
    c = (0xEE, 0xE6, 0xEC, 1.0)
    c = over(c, PRIMARY, coverage(math.hypot(px - 128, py - 98) - 46))
    # shoulders: the lower half of a wide rounded body, cut by the picture's edge
    c = over(c, PRIMARY, coverage(rounded_box(px, py, 128, 250, 92, 84, 80)))
    c = over(c, SECONDARY, coverage(capsule(px, py, 108, 186, 148, 186, 6)))
    return bytes(int(round(v)) for v in (c[0], c[1], c[2])) + bytes([int(round(c[3] * 255))])


def write_png(path, size, rows):
    raw = b"".join(b"\x00" + row for row in rows)
    chunk = lambda tag, data: (struct.pack(">I", len(data)) + tag + data
                               + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))
    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9))
           + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def render(relpath, size, pixel):
    out = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", relpath))
    os.makedirs(os.path.dirname(out), exist_ok=True)
    write_png(out, size, [b"".join(pixel(x, y) for x in range(size)) for y in range(size)])
    print("wrote", out)


if __name__ == "__main__":
    render("assets/images/dev.png", SIZE, splash_pixel)
    render("tools/demo-server/public/avatars/manager.png", 256, avatar_pixel)
