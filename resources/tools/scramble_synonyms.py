#!/usr/bin/env python3
"""Scrambles the module-name synonym document into the resource the program reads.

Every byte is combined with 0x5A by exclusive or; the same step unscrambles.
Usage: scramble_synonyms.py [plain.xml [resource.scr]]
"""
import pathlib
import sys

KEY = 0x5A
here = pathlib.Path(__file__).resolve().parent.parent / "synonym"
source = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else here / "pxr_naming.xml"
target = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else here / "pxr_naming.scr"
target.write_bytes(bytes(b ^ KEY for b in source.read_bytes()))
