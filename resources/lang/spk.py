"""Reading and writing the program's language files (record files with the signature
"KVU LANGUAGE FILE"), apart from the program's own code."""
import struct

SIGNATURE = b"KVU LANGUAGE FILE"
TRANSLATED = 0x20


def read_records(path):
    data = open(path, "rb").read()
    if not data.startswith(SIGNATURE):
        raise ValueError(path + ": not a language file")
    pos = len(SIGNATURE)
    (count,) = struct.unpack_from("<I", data, pos)
    pos += 4
    recs = []
    while pos < len(data):
        length, rtype = struct.unpack_from("<II", data, pos)
        body = data[pos + 8:pos + length]
        (back,) = struct.unpack_from("<I", data, pos + length)
        if back != length + 4:
            raise ValueError("%s: record %d has a wrong backward length" % (path, len(recs)))
        recs.append((rtype, body))
        pos += length + 4
    if len(recs) != count:
        raise ValueError("%s: count %d, records %d" % (path, count, len(recs)))
    return recs


def write_records(path, recs):
    out = [SIGNATURE, struct.pack("<I", len(recs))]
    for rtype, body in recs:
        out.append(struct.pack("<II", len(body) + 8, rtype) + body + struct.pack("<I", len(body) + 12))
    with open(path, "wb") as f:
        f.write(b"".join(out))


HEADER_COUNT = 6 + 8  # r0..r5, then the eight header fields of format 4


def groups(recs):
    """(name record, flags record, [caption, hint, items]) for each group of a format-4 file."""
    out = []
    i = HEADER_COUNT
    while i < len(recs):
        out.append((recs[i], recs[i + 1], list(recs[i + 2:i + 5])))
        i += 5
    return out
