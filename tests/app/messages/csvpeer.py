#!/usr/bin/python3
"""Reads or writes a message-log file with Python's csv module (cp950), for the log tests.

  csvpeer.py read FILE    prints the rows as JSON: a list of lists of hex byte strings
  csvpeer.py write FILE   takes such JSON on stdin and writes the rows, every item quoted
"""
import csv
import json
import sys

mode, path = sys.argv[1], sys.argv[2]
if mode == "read":
    with open(path, encoding="cp950", newline="") as f:
        rows = [[item.encode("cp950").hex() for item in row] for row in csv.reader(f)]
    print(json.dumps(rows))
else:
    rows = json.load(sys.stdin)
    with open(path, "w", encoding="cp950", newline="") as f:
        w = csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator="\r\n")
        for row in rows:
            w.writerow([bytes.fromhex(item).decode("cp950") for item in row])
