"""Reads an address-book file with olefile, independently of the program, and prints it
as JSON: every stream's path, the top-level list, and per node its caption, child count
and record fields, with the stored passwords deciphered here.

usage: olebook.py FILE KEY
"""
import hashlib
import json
import struct
import sys

import olefile


def decipher(text, key):
    """The stored password's plain bytes, or None when the text is no cipher text."""
    if len(text) < 4 or len(text) % 2:
        return None
    try:
        raw = bytes.fromhex(text.decode("ascii"))
    except ValueError:
        return None
    if text.upper() != text:
        return None
    s, out = raw[0], bytearray()
    for i, c in enumerate(raw[1:]):
        d = c ^ key[i % len(key)]
        out.append(d - s if s < d else d - s + 255)
        s = c
    return bytes(out)


def short(rec, off, cap):
    n = min(rec[off], cap)
    return rec[off + 1:off + 1 + n]


def main():
    path, key = sys.argv[1], sys.argv[2].encode()
    ole = olefile.OleFileIO(path)
    streams = ["/".join(p) for p in ole.listdir(streams=True, storages=False)]
    out = {"streams": sorted(streams), "nodes": {}}
    data = ole.openstream("MODELS").read()
    n = struct.unpack_from("<i", data)[0]
    caps, pos = [], 4
    for _ in range(n):
        ln = struct.unpack_from("<i", data, pos)[0]
        caps.append(data[pos + 4:pos + 4 + ln].hex())
        pos += 4 + ln
    out["models"] = {"n": n, "captions": caps}
    for s in streams:
        parts = s.split("/")
        if parts[-1] != "DATA":
            continue
        data = ole.openstream(s).read()
        ln = struct.unpack_from("<i", data)[0]
        node = {"caption": data[4:4 + ln].hex(),
                "count": struct.unpack_from("<i", data, 4 + ln)[0]}
        rec = data[8 + ln:]
        if len(parts) > 2:
            node["record_size"] = len(rec)
            node["record_sha"] = hashlib.sha1(rec).hexdigest()
            node["kind"] = rec[0]
            node["host"] = short(rec, 1, 40).hex()
            node["name"] = short(rec, 48, 30).hex()
            node["bbstype"] = rec[183]
            node["cols"], node["rows"] = struct.unpack_from("<ii", rec, 164)
            node["charset"] = rec[336]
            node["fontsize"] = struct.unpack_from("<i", rec, 204)[0]
            node["fontname"] = short(rec, 208, 20).hex()
            node["autologin"] = rec[269]
            node["usessh"] = rec[418]
            for field, off, cap in (("login_pw", 291, 40), ("ssh_pw", 445, 30)):
                stored = short(rec, off, cap)
                node[field] = stored.decode("latin-1")
                plain = decipher(stored, key)
                node[field + "_plain"] = plain.hex() if plain is not None else None
        out["nodes"]["/".join(parts[:-1])] = node
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
