"""An independent reader and patcher of compound files for the storage tests.

dump FILE                  one line per element, sorted by path: "PATH storage" or
                           "PATH stream HEX"
patch FILE PATH OFFSET HEX overwrite bytes of a stream in place (same size)
"""
import sys

import olefile


def dump(path):
    ole = olefile.OleFileIO(path)
    lines = []
    for entry in ole.listdir(streams=True, storages=True):
        name = "/".join(entry)
        if ole.get_type(entry) == olefile.STGTY_STORAGE:
            lines.append(name + " storage")
        else:
            lines.append(name + " stream " + ole.openstream(entry).read().hex())
    ole.close()
    for line in sorted(lines):
        print(line)


def patch(path, stream, offset, data):
    ole = olefile.OleFileIO(path, write_mode=True)
    content = bytearray(ole.openstream(stream).read())
    offset = int(offset)
    content[offset:offset + len(data)] = data
    ole.write_stream(stream, bytes(content))
    ole.close()


if __name__ == "__main__":
    if sys.argv[1] == "dump":
        dump(sys.argv[2])
    elif sys.argv[1] == "patch":
        patch(sys.argv[2], sys.argv[3], sys.argv[4], bytes.fromhex(sys.argv[5]))
    else:
        sys.exit("unknown command")
