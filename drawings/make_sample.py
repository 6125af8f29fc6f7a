#!/usr/bin/env python3
"""Writes sample.dxf, the small ASCII DXF drawing shipped with the program.

Run from anywhere: python3 make_sample.py [output]. The drawing has four
layers of different colours (one switched off, one drawn dashed), two
linetypes and each entity kind the platform reads: LINE, CIRCLE, ARC, TEXT
and LWPOLYLINE, with handles, colours, a true colour, a linetype and line
weights, plus one POINT, a kind the platform keeps without reading it.
"""
import os
import sys

handle = 0x20


def next_handle():
    global handle
    handle += 1
    return format(handle, "X")


def tags(*pairs):
    return list(pairs)


def header():
    return tags((0, "SECTION"), (2, "HEADER"),
                (9, "$ACADVER"), (1, "AC1015"),
                (9, "$INSUNITS"), (70, "4"),
                (9, "$EXTMIN"), (10, "0.0"), (20, "0.0"), (30, "0.0"),
                (9, "$EXTMAX"), (10, "120.0"), (20, "80.0"), (30, "0.0"),
                (9, "$CLAYER"), (8, "Walls"),
                (0, "ENDSEC"))


def linetypes():
    out = tags((0, "TABLE"), (2, "LTYPE"), (5, next_handle()), (70, "2"))
    out += tags((0, "LTYPE"), (5, next_handle()), (2, "CONTINUOUS"), (70, "0"),
                (3, "Solid line"), (72, "65"), (73, "0"), (40, "0.0"))
    out += tags((0, "LTYPE"), (5, next_handle()), (2, "DASHED"), (70, "0"),
                (3, "Dashed __ __ __"), (72, "65"), (73, "2"), (40, "0.75"),
                (49, "0.5"), (74, "0"), (49, "-0.25"), (74, "0"))
    return out + tags((0, "ENDTAB"))


LAYERS = [
    # name, colour (negative: off), linetype, line weight
    ("0", 7, "CONTINUOUS", -3),
    ("Walls", 1, "CONTINUOUS", 50),
    ("Doors", 3, "DASHED", 25),
    ("Notes", -5, "CONTINUOUS", -3),
]


def layers():
    out = tags((0, "TABLE"), (2, "LAYER"), (5, next_handle()), (70, str(len(LAYERS))))
    for name, colour, linetype, weight in LAYERS:
        out += tags((0, "LAYER"), (5, next_handle()), (2, name), (70, "0"),
                    (62, str(colour)), (6, linetype), (370, str(weight)))
    return out + tags((0, "ENDTAB"))


# The data of each entity kind after its common entity groups: the subclass
# markers a DXF R2000 file carries, each with the group codes it holds.
SUBCLASSES = {
    "LINE": [("AcDbLine", None)],
    "CIRCLE": [("AcDbCircle", None)],
    "ARC": [("AcDbCircle", None), ("AcDbArc", {50, 51})],
    "TEXT": [("AcDbText", None)],
    "LWPOLYLINE": [("AcDbPolyline", None)],
    "POINT": [("AcDbPoint", None)],
}
# Group codes that belong to the common entity data (AcDbEntity).
ENTITY_CODES = {6, 48, 60, 62, 370, 420, 440}


def entity(kind, layer, *rest):
    out = tags((0, kind), (5, next_handle()), (100, "AcDbEntity"), (8, layer),
               *[pair for pair in rest if pair[0] in ENTITY_CODES])
    own = [pair for pair in rest if pair[0] not in ENTITY_CODES]
    sections = SUBCLASSES[kind]
    for i, (marker, codes) in enumerate(sections):
        later = set().union(*[c for _, c in sections[i + 1:] if c]) if i + 1 < len(sections) else set()
        taken = [pair for pair in own if (codes is None and pair[0] not in later) or (codes and pair[0] in codes)]
        out += tags((100, marker), *taken)
    return out


def entities():
    out = tags((0, "SECTION"), (2, "ENTITIES"))
    # The outline of a room: four walls.
    out += entity("LINE", "Walls", (10, "0.0"), (20, "0.0"), (30, "0.0"), (11, "120.0"), (21, "0.0"), (31, "0.0"))
    out += entity("LINE", "Walls", (10, "120.0"), (20, "0.0"), (30, "0.0"), (11, "120.0"), (21, "80.0"), (31, "0.0"))
    out += entity("LINE", "Walls", (62, "2"), (10, "120.0"), (20, "80.0"), (30, "0.0"),
                  (11, "0.0"), (21, "80.0"), (31, "0.0"))
    out += entity("LINE", "Walls", (370, "100"), (10, "0.0"), (20, "80.0"), (30, "0.0"),
                  (11, "0.0"), (21, "0.0"), (31, "0.0"))
    # Columns and door swings.
    out += entity("CIRCLE", "0", (10, "30.0"), (20, "40.0"), (30, "0.0"), (40, "5.0"))
    out += entity("CIRCLE", "0", (62, "4"), (420, "16744448"), (10, "90.0"), (20, "40.0"), (30, "0.0"), (40, "5.0"))
    out += entity("ARC", "Doors", (10, "60.0"), (20, "0.0"), (30, "0.0"), (40, "10.0"), (50, "0.0"), (51, "90.0"))
    out += entity("ARC", "Doors", (6, "CONTINUOUS"), (10, "120.0"), (20, "40.0"), (30, "0.0"), (40, "8.0"),
                  (50, "90.0"), (51, "180.0"))
    # Labels.
    out += entity("TEXT", "Notes", (10, "10.0"), (20, "70.0"), (30, "0.0"), (40, "2.5"), (1, "Sample room"))
    out += entity("TEXT", "Notes", (10, "100.0"), (20, "5.0"), (30, "0.0"), (40, "1.8"), (1, "Scale 1:50"),
                  (50, "0.0"))
    # A closed table top and an open path.
    out += entity("LWPOLYLINE", "0", (90, "4"), (70, "1"), (10, "50.0"), (20, "30.0"), (10, "70.0"), (20, "30.0"),
                  (10, "70.0"), (20, "50.0"), (10, "50.0"), (20, "50.0"))
    out += entity("LWPOLYLINE", "Doors", (90, "3"), (70, "0"), (38, "1.5"), (10, "5.0"), (20, "5.0"),
                  (10, "15.0"), (20, "10.0"), (10, "25.0"), (20, "5.0"))
    out += entity("POINT", "0", (10, "60.0"), (20, "40.0"), (30, "0.0"))
    return out + tags((0, "ENDSEC"))


def drawing():
    out = tags((999, "Quadrel sample drawing, made by drawings/make_sample.py"))
    out += header()
    out += tags((0, "SECTION"), (2, "TABLES"))
    out += linetypes() + layers()
    out += tags((0, "ENDSEC"))
    out += entities()
    return out + tags((0, "EOF"))


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "sample.dxf")
    with open(target, "w", encoding="utf-8", newline="") as out:
        for code, value in drawing():
            out.write("%3d\r\n%s\r\n" % (code, value))


if __name__ == "__main__":
    main()
