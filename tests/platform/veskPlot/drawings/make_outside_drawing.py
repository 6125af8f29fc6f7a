#!/usr/bin/python3
"""Writes outside-1251.dxf: a drawing as another program writes it, for the
plot tests. Needs Debian's python3-ezdxf; run by hand:
/usr/bin/python3 make_outside_drawing.py [output]. The written file is kept
in the repository beside this script.

An R2000 drawing in the Windows-1251 code page, 200 by 120 drawing units
framed by two black lines, with
- a red layer "Стены" holding the bottom line, a layer switched off and a
  frozen one, each holding a line across the drawing;
- a line of the paper layout far outside the model (group 67);
- an arc and a circle whose plane is seen from below (extrusion 0,0,-1):
  arc centre (-80, 60) in its plane, (80, 60) in the world, radius 20, from
  0 to 90 degrees in its plane; circle centre (-150, 60), (150, 60) in the
  world, radius 10;
- "ABC" 10 high centred on (100, 20), and "ABC" right-aligned to (200, 40).
"""
import sys

import ezdxf
from ezdxf.enums import TextEntityAlignment


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else "outside-1251.dxf"
    doc = ezdxf.new("R2000")
    # Texts and names in the code page's bytes; $DWGCODEPAGE follows.
    doc.encoding = "cp1251"
    doc.header["$INSUNITS"] = 4
    doc.layers.add("Стены", color=1)
    doc.layers.add("Скрытый", color=3).off()
    doc.layers.add("Заморожен", color=5).freeze()
    msp = doc.modelspace()
    msp.add_line((0, 0), (200, 0), dxfattribs={"layer": "Стены"})
    msp.add_line((0, 120), (200, 120))
    msp.add_line((0, 100), (200, 100), dxfattribs={"layer": "Скрытый"})
    msp.add_line((0, 110), (200, 110), dxfattribs={"layer": "Заморожен"})
    doc.layout("Layout1").add_line((-500, -500), (500, 500))
    below = {"extrusion": (0, 0, -1)}
    msp.add_arc((-80, 60), 20, 0, 90, dxfattribs=below)
    msp.add_circle((-150, 60), 10, dxfattribs=below)
    msp.add_text("ABC", dxfattribs={"height": 10}).set_placement(
        (100, 20), align=TextEntityAlignment.CENTER)
    msp.add_text("ABC", dxfattribs={"height": 10}).set_placement(
        (200, 40), align=TextEntityAlignment.RIGHT)
    doc.saveas(output)


if __name__ == "__main__":
    main()
