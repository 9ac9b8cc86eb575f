#!/usr/bin/env python3
"""Writes a scene text with one textured material ("tex.png") from a scene
without materials: argv[1] the source, argv[2] the result."""
import re
import sys

text = open(sys.argv[1], encoding="latin-1").read()
material = ('*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n\t*MATERIAL 0 {\n\t\t*MATERIAL_NAME "Tex"\n'
            '\t\t*MATERIAL_DIFFUSE 1.0000\t1.0000\t1.0000\n\t\t*MAP_DIFFUSE {\n\t\t\t*BITMAP "tex.png"\n\t\t}\n\t}\n}')
text = re.sub(r"\*MATERIAL_LIST \{.*?\n\}", lambda _: material, text, count=1, flags=re.S)
end = text.rindex("}")
text = text[:end] + "\t*MATERIAL_REF 0\n" + text[end:]
open(sys.argv[2], "w", encoding="latin-1").write(text)
