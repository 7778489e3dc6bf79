#!/usr/bin/python3
"""Reads a saved norva.ini with Python's own ini reader and cp950 codec, independently of
the program, and checks its shape. Arguments: the file, then section/key=value pairs
(UTF-8) the file must hold. Exits non-zero with a message on the first fault."""
import configparser
import sys

path = sys.argv[1]
raw = open(path, "rb").read()
lines = raw.split(b"\r\n")
if lines[-1] != b"" or any(b"\n" in l or b"\r" in l for l in lines):
    sys.exit("not every line ends in CR LF")
cfg = configparser.RawConfigParser(strict=True, interpolation=None)  # duplicates are faults
cfg.optionxform = str
cfg.read_string(raw.decode("cp950"))
lower = {s.lower(): s for s in cfg.sections()}
for want in sys.argv[2:]:
    where, value = want.split("=", 1)
    section, key = where.split("/", 1)
    sec = lower.get(section.lower())
    if sec is None:
        sys.exit("no section " + section)
    keys = {k.lower(): k for k in cfg[sec]}
    if key.lower() not in keys:
        sys.exit("no key %s/%s" % (section, key))
    got = cfg[sec][keys[key.lower()]]
    if got != value:
        sys.exit("%s/%s is %r, not %r" % (section, key, got, value))
print("ok")
