"""Reads one site's font fields from an address-book file with olefile, independently of
the program: prints "<size> <face as hex>" for the first site of that name (hex).

usage: fontrec.py FILE NAME_HEX
"""
import struct
import sys

import olefile


def main():
    path, want = sys.argv[1], bytes.fromhex(sys.argv[2])
    ole = olefile.OleFileIO(path)
    for parts in ole.listdir(streams=True, storages=False):
        if parts[-1] != "DATA" or len(parts) < 3:
            continue
        data = ole.openstream(parts).read()
        ln = struct.unpack_from("<i", data)[0]
        rec = data[8 + ln:]
        name = rec[49:49 + min(rec[48], 30)]
        if name != want:
            continue
        size = struct.unpack_from("<i", rec, 204)[0]
        face = rec[209:209 + min(rec[208], 20)]
        print(size, face.hex())
        return
    sys.exit("no site " + want.hex())


if __name__ == "__main__":
    main()
