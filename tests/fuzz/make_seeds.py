#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzz harnesses whose formats have no
committed example file: small, valid instances of each format, so the
fuzzer starts from inputs the readers take. Run from anywhere; rewrites the
files under tests/fuzz/seeds/."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def put(harness, name, data):
    folder = os.path.join(HERE, "seeds", harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def png(width, height, colour_type, channels, pixel):
    """An 8-bit PNG whose pixel (x, y) is pixel(x, y) (a tuple of channels)."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = b"".join(b"\0" + bytes(v for x in range(width) for v in pixel(x, y)[:channels])
                    for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))


def schedule():
    put("schedule_file", "plan", "0,1772670000\n3,1772673600\n5,0x699b5a00\n")
    put("schedule_file", "odd_fields", "2,\n,17\n07,010\n\n4,-5\n")


def weights(inputs, hidden, outputs):
    """Shape bytes of the harness, then the big-endian weight file."""
    body = struct.pack(">II", inputs, hidden)
    body += b"".join(struct.pack(">f", (i % 7 - 3) / 4) for i in range(inputs * hidden + hidden))
    body += struct.pack(">II", hidden, outputs)
    body += b"".join(struct.pack(">f", (i % 5 - 2) / 3) for i in range(hidden * outputs + outputs))
    return bytes([inputs - 1, hidden - 1, outputs - 1]) + body


def head():
    put("head_resources", "template", "".join("0 %.4f 0\n" % (0.5 + k / 48) for k in range(24)))
    put("head_resources", "jaw_map.png", png(32, 32, 0, 1, lambda x, y: ((x * 8 + y) & 255,)))


def expressions():
    def entries(e):
        return "".join("%d %s\n" % ((e + k) % 4, " ".join("%.3f" % ((e + k + j) / 10) for j in range(7)))
                       for k in range(16))
    rect = "0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n"
    put("expr_text", "headerless", rect + "".join("%.2f\n%s" % (e / 16, entries(e)) for e in range(16)))
    put("expr_text", "version4", "faceanim:4 2\n" + rect +
        "".join("smile %d\n%.2f\n%s" % (e, e / 2, entries(e)) for e in range(2)))


def model_record(count=1):
    record = bytearray(4880 + 528 * count)
    record[0:4] = b"VELM"
    struct.pack_into("<I", record, 16, 2)
    struct.pack_into("<I", record, 32, 1)
    for s in range(18):
        at = 48 + 260 * s
        struct.pack_into("<i", record, at, 3 if s < 6 else 0)
        for p in range(3 if s < 6 else 0):
            struct.pack_into("<ff", record, at + 4 + 8 * p, 0.25 + p / 8, 0.5 - s / 40)
    struct.pack_into("<I", record, 4800, count)
    struct.pack_into("<8f", record, 4816, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8)
    for e in range(count):
        at = 4864 + 528 * e
        struct.pack_into("<fi", record, at, 0.5, 1)
        for k in range(16):
            struct.pack_into("<i7f", record, at + 8 + 32 * k, k % 4, *[(k + j) / 16 for j in range(7)])
    return bytes(record)


def face_bin():
    record = model_record(1)
    image = png(4, 2, 6, 4, lambda x, y: (x * 60, y * 120, 200, 255))
    grey = png(3, 3, 0, 1, lambda x, y: (x * 80 + y,))
    header = [0] * 45
    header[0] = 0x5218
    at = 180
    header[1], header[2] = at, len(record)
    at += len(record)
    header[3], header[4] = at, len(image)
    at += len(image)
    header[39], header[40] = at, len(grey)
    info = struct.pack("<32I", *([1] + [0] * 31))
    put("face_bin", "record_image_map_info",
        struct.pack("<45I", *header) + record + image + grey + info)


def tga(image_type, bits, width, height, body, descriptor=0):
    """A TGA with no identification field or colour map; body is the pixel data."""
    return struct.pack("<BBBHHBHHHHBB", 0, 0, image_type, 0, 0, 0, 0, 0, width, height, bits,
                       descriptor) + body


def playback_images():
    put("playback_image", "grey_3x2.png", png(3, 2, 0, 1, lambda x, y: (x * 90 + y,)))
    put("playback_image", "rgb_2x2.png", png(2, 2, 2, 3, lambda x, y: (x * 255, y * 255, 7)))
    put("playback_image", "rgba_2x3.png", png(2, 3, 6, 4, lambda x, y: (x * 200, y * 80, 30, 128)))
    put("playback_image", "bgr_2x2.tga", tga(2, 24, 2, 2, bytes(range(12))))
    put("playback_image", "grey_2x2_top.tga", tga(3, 8, 2, 2, b"\x10\x20\x30\x40", 0x20))
    # Run-length: a repeat packet of 3 pixels, then a literal packet of 2.
    put("playback_image", "rle_bgra_5x1.tga",
        tga(10, 32, 5, 1, b"\x82" + b"\x01\x02\x03\xff" + b"\x01" + b"\x04\x05\x06\x80" * 2))
    put("playback_image", "rle_grey_4x1.tga", tga(11, 8, 4, 1, b"\x81\x55\x01\x10\x20"))


def template_container():
    """Feature text of two groups and one edge, the four make-over images."""
    mft = ("64 64\n20 24\n44 24\n32 48\n4 4 60 60\n0.5\n2\n2\n10 10\n20 20\n1\n30 30\n"
           "1\n0:1 1:0\nSKINCOLOR 1 2 3,4 5 6 7 8 9 10 11 12,13 14 15 16 17 18 19 20 21\n"
           "OUT_EQHEIGHT 1 2 3 4\n# comment\n").encode()
    images = [png(2, 2, 2, 3, lambda x, y, i=i: (x * 255, y * 255, i * 60)) for i in range(4)]
    header = [0] * 27
    header[0] = 0x4D4B4F56
    at = 108
    header[1], header[2] = at, len(mft)
    at += len(mft)
    for i, image in enumerate(images):
        header[3 + 2 * i], header[4 + 2 * i] = at, len(image)
        at += len(image)
    put("template_container", "four_images", struct.pack("<27I", *header) + mft + b"".join(images))


def cascade():
    """One-stage cascades of one weak classifier over a 4 x 4 window, both kinds."""
    coords = struct.pack("<i4i", 4, 1, 0, 0, 0)
    discrete = struct.pack("<i5i", 0, 4, 4, 2, 1, 0) + struct.pack("<ii3f", 1, 1, -0.5, 0.0, 0.1)
    discrete += struct.pack("<2f", 0.5, 0.5) + struct.pack("<i2fi", 1, 1.0, 20.0, 0) + coords
    real = struct.pack("<i3i5i", 1, 4, 16, 3, 4, 4, 2, 1, 0) + struct.pack("<ii3f", 1, 1, -0.5, 0.0, 0.1)
    real += struct.pack("<i4f", 1, -1.0, -0.5, 0.5, 1.0) + coords
    put("cascade", "discrete_4x4", discrete)
    put("cascade", "real_4x4", real)


def main():
    cascade()
    schedule()
    put("network_weights", "4_3_2", weights(4, 3, 2))
    put("network_weights", "1_1_1", weights(1, 1, 1))
    head()
    expressions()
    put("model_record", "one_expression", model_record(1))
    put("model_record", "no_expression", model_record(0))
    face_bin()
    playback_images()
    template_container()
    put("mean_contour", "fifty_points", "50\n" + "".join("%.3f %.3f\n" % (k / 50 - 0.5, (k % 7) / 7)
                                                           for k in range(50)))
    put("side_candidates", "first_256", b"\xff" * 32 + b"\0" * 4064)
    put("depth_resources", "zmap_ramp", b"\0" * 4 + b"".join(struct.pack(">h", k * 8 - 16384)
                                                            for k in range(4096)))
    put("hige_files", "edpr12.txt", "6\n" + "".join("%d %d\n" % (10 + 7 * k, 40 - 3 * k) for k in range(6)))
    put("png", "grey_2x2", png(2, 2, 0, 1, lambda x, y: (x * 255,)))
    put("sprite_sheet", "tiny_format2.plist",
        '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>frames</key><dict>'
        '<key>a.png</key><dict><key>frame</key><string>{{0,0},{2,2}}</string><key>offset</key>'
        '<string>{0,0}</string><key>rotated</key><true/><key>sourceColorRect</key>'
        '<string>{{0,0},{2,2}}</string><key>sourceSize</key><string>{2,2}</string></dict></dict>'
        '<key>metadata</key><dict><key>format</key><integer>2</integer><key>size</key>'
        '<string>{4,4}</string><key>textureFileName</key><string>a.png</string></dict></dict></plist>\n')
    put("config_document", "not_an_object", "[1, 2.5e3, -0, \"\\u00e9\", true, null, {}]")


if __name__ == "__main__":
    main()
