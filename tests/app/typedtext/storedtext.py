#!/usr/bin/python3
"""Prints a settings file or an address book as JSON, read independently of the program:
norva.ini through Python's own ini reader in code page 950; norva.str through olefile,
every stream's bytes and, for each node, its caption and its record's address, port and
name in code page 950. usage: storedtext.py FILE"""
import configparser
import json
import sys

path = sys.argv[1]
if path.endswith(".ini"):
    cfg = configparser.RawConfigParser(strict=True, interpolation=None)
    cfg.optionxform = str
    cfg.read_string(open(path, "rb").read().decode("cp950"))
    out = {s: dict(cfg[s]) for s in cfg.sections()}
else:
    import olefile
    ole = olefile.OleFileIO(path)
    out = {}
    for entry in ole.listdir(streams=True, storages=False):
        data = ole.openstream(entry).read()
        item = {"bytes": data.hex()}
        if entry[-1] == "DATA":
            n = int.from_bytes(data[0:4], "little", signed=True)
            item["caption"] = data[4:4 + n].decode("cp950")
            rec = data[8 + n:]
            if len(rec) == 480:
                for field, off, cap in (("host", 1, 40), ("port", 42, 5), ("name", 48, 30)):
                    item[field] = rec[off + 1:off + 1 + min(rec[off], cap)].decode("cp950")
        out["/".join(entry)] = item
json.dump(out, sys.stdout, ensure_ascii=False, sort_keys=True)
