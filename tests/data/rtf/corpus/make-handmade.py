#!/usr/bin/env python3
"""Writes handmade-word_page.rtf: a page in the style of older Word and WordPad, with what those
writers put in that LibreOffice does not: \\pntext lists, shapes with \\shprslt fallbacks, a shape
group, \\wmetafile8 and EMF pictures, \\clmgf/\\clvmgf merges, \\plain without \\fs, Windows
script-suffixed font names, a table nested in a cell (\\itap, \\nestcell, \\nesttableprops and
the \\nonesttables text for readers without nested tables)."""
import struct
import zlib


def png(width, height, colour_at):
    raw = b"".join(b"\x00" + b"".join(bytes(colour_at(x, y)) for x in range(width))
                   for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def dib(width, height, bgr):
    """A 24-bit bottom-up DIB: BITMAPINFOHEADER and pixels."""
    row = bytes(bgr) * width
    row += b"\x00" * ((4 - len(row) % 4) % 4)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(row) * height, 0, 0, 0, 0)
    return header, row * height


def emf_with_bitmap(width, height, bgr):
    header_dib, bits = dib(width, height, bgr)
    # EMR_HEADER (88 bytes), EMR_STRETCHDIBITS, EMR_EOF.
    records = []
    head = struct.pack("<II4i4iIIIIHHIII2i2i", 1, 88, 0, 0, width - 1, height - 1,
                       0, 0, width * 26, height * 26, 0x464D4520, 0x10000, 0, 3, 0, 0, 0, 0, 0,
                       1024, 768, 320, 240)
    records.append(head)
    fixed = 80
    stretch = struct.pack("<II4i6iIIIIIIii", 81, fixed + len(header_dib) + len(bits),
                          0, 0, width - 1, height - 1, 0, 0, 0, 0, width, height,
                          fixed, len(header_dib), fixed + len(header_dib), len(bits), 0, 0xCC0020,
                          width, height)
    records.append(stretch + header_dib + bits)
    records.append(struct.pack("<IIIII", 14, 20, 0, 16, 20))
    body = b"".join(records)
    # The header's total size and record count.
    body = body[:48] + struct.pack("<II", len(body), len(records)) + body[56:]
    return body


def wmf_vector_only():
    """A standard WMF header and one rectangle, in the default pen and brush, with no window."""
    records = struct.pack("<IHhh", 7, 0x041B, 40, 60) + struct.pack("<h", 10) + struct.pack("<h", 10)
    records += struct.pack("<IH", 3, 0)
    size_words = (18 + len(records)) // 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, size_words, 0, 7, 0)
    return header + records


def hexlines(data):
    text = data.hex()
    return "\n".join(text[i:i + 128] for i in range(0, len(text), 128))


logo = png(60, 40, lambda x, y: (255, 0, 0) if x < 30 else (0, 0, 255))
mark = png(40, 40, lambda x, y: (0, 200, 0))
emf = emf_with_bitmap(32, 16, (255, 0, 255))  # magenta in BGR is the same
wmf = wmf_vector_only()


def box(colour, width):
    return "".join(rf"\clbrdr{side}\brdrs\brdrw{width}\brdrcf{colour}" for side in "tlbr")


# Word writes a nested row's definition after its cells; the outer row's comes before them and
# again at its end.
outer_row = (r"\trowd\trgaph108\trleft0" + box(10, 15) + r"\cellx4500" + box(10, 15) +
             r"\cellx9000")
inner_row = (r"\trowd\trgaph108\trleft0\clcbpat8" + box(9, 45) + r"\cellx1700" + box(9, 45) +
             r"\cellx3400")

page = r"""{\rtf1\ansi\ansicpg1252\deff0\deflang1043{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fswiss\fcharset238 Arial CE;}{\f2\froman\fcharset161 Times New Roman Greek;}{\f3\fswiss\fcharset204 Arial Cyr;}{\f4\fnil\fcharset2 Symbol;}}
{\colortbl ;\red255\green255\blue255;\red0\green0\blue0;\red255\green240\blue160;\red0\green32\blue96;\red200\green0\blue0;\red0\green120\blue200;\red0\green200\blue0;\red255\green215\blue0;\red0\green0\blue255;\red128\green128\blue128;}
\paperw11906\paperh16838\margl1134\margr1134\margt1134\margb1134
\viewkind4\uc1\pard\plain\f1 Standaardtekst na plain zonder grootte.\par
\pard\cbpat3\brdrb\brdrs\brdrw30\brdrcf5\f1\fs32 Lichte arcering met automatische kleur en een rode lijn eronder.\par
\pard\plain\f1\fs28 {\shp{\*\shpinst\shpleft0\shptop0\shpright1800\shpbottom1200\shpbxmargin\shpbymargin\shpwr2\shpwrk0\shpfblwtxt0\shpz0
{\sp{\sn shapeType}{\sv 75}}{\sp{\sn pib}{\sv {\pict\pngblip\picw60\pich40\picwgoal1800\pichgoal1200
""" + hexlines(logo) + r"""}}}{\sp{\sn fLine}{\sv 0}}}{\shprslt{\*\do\dobxcolumn\dobypara\dodhgt8192\dptxbx{\dptxbxtext}}{\pict\wmetafile8\picw1000\pich1000\picwgoal1800\pichgoal1200 0100090000030f0000000000}}}
Een logo links naast de tekst, als vorm verankerd aan deze alinea. De tekst loopt er rechts langs en onder door zodra het logo ophoudt.\par
\pard\plain\f2\fs28 {\shpgrp{\*\shpinst\shpleft7000\shptop0\shpright9600\shpbottom600{\sp{\sn groupShapes}{\sv 1}}{\shp{\*\shpinst\shpleft7000\shptop0\shpright9600\shpbottom600{\sp{\sn pib}{\sv {\pict\pngblip\picw40\pich40
""" + hexlines(mark) + r"""}}}}}}}Groep met een groen vlak rechts. \u955?\u972?\u947?\u959?\u962? Grieks.\par
\pard\plain\f3\fs24 EMF: {\pict\emfblip\picw847\pich423\picwgoal480\pichgoal240
""" + hexlines(emf) + r"""} en alleen vectoren: {\pict\wmetafile8\picw2117\pich1058\picwgoal1200\pichgoal600
""" + hexlines(wmf) + r"""}\par
\pard\plain{\pntext\f4\'B7\tab}{\*\pn\pnlvlblt\pnf4\pnindent0{\pntxtb\'B7}}\fi-360\li720\f1\fs24 Eerste punt\par
{\pntext\f4\'B7\tab}Tweede punt\par
\pard\plain\f1\fs24
\trowd\trgaph108\trleft0\trbrdrt\brdrs\brdrw15\brdrcf6\trbrdrl\brdrs\brdrw15\brdrcf6\trbrdrb\brdrs\brdrw15\brdrcf6\trbrdrr\brdrs\brdrw15\brdrcf6\trbrdrh\brdrs\brdrw15\brdrcf6\trbrdrv\brdrs\brdrw15\brdrcf6
\clmgf\clcbpat4\cellx2000\clmrg\clcbpat4\cellx4000\clvmgf\clcbpat7\clshdng5000\cellx6000
\pard\intbl Breed\cell\cell Hoog\cell\row
\trowd\trgaph108\trleft0\trbrdrt\brdrs\brdrw15\brdrcf6\trbrdrl\brdrs\brdrw15\brdrcf6\trbrdrb\brdrs\brdrw15\brdrcf6\trbrdrr\brdrs\brdrw15\brdrcf6\trbrdrh\brdrs\brdrw15\brdrcf6\trbrdrv\brdrs\brdrw15\brdrcf6
\cellx2000\cellx4000\clvmrg\clcbpat7\clshdng5000\cellx6000
\pard\intbl Links\cell Midden\cell\cell\row
\pard\plain\f1\fs24 Voor de geneste tabel.\par
""" + outer_row + r"""
\pard\plain\intbl\itap1\f1\fs24 Buitencel\par
\pard\plain\intbl\itap2\f1\fs24 {Binnen geel\nestcell }{Binnen twee\nestcell }
\pard\plain\intbl\itap2 {\*\nesttableprops""" + inner_row + r"""\nestrow}{\nonesttables Binnen geel\tab Binnen twee\par}
\pard\plain\intbl\itap1\f1\fs24 Onder binnen\cell Rechts buiten\cell
\pard\plain\intbl\itap1 {""" + outer_row + r"""\row}
\pard\plain\f1\fs24 Na de geneste tabel.\par
\pard\plain\f1\fs24 Einde.\par
}
"""
with open("handmade-word_page.rtf", "w", encoding="ascii", newline="\r\n") as out:
    out.write(page)
