#!/usr/bin/env python3
"""Reads a CSV file with Python's csv module and prints its rows as one JSON array of arrays.

The export tests read the files qvrtool writes through this standard parser, so that quoting,
line ends and field counts are checked by a reader other than our own.
"""
import csv
import json
import sys

with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f, strict=True))
json.dump(rows, sys.stdout)
