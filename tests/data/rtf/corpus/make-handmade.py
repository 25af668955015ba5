#!/usr/bin/env python3
"""Writes the handmade pages, in the style of Word and WordPad, with what those writers put in that
LibreOffice and AbiWord do not.

handmade-word_page.rtf: \\pntext lists, shapes with \\shprslt fallbacks, a shape group,
\\wmetafile8 and EMF pictures, \\clmgf/\\clvmgf merges, \\plain without \\fs, Windows
script-suffixed font names, a table nested in a cell (\\itap, \\nestcell, \\nesttableprops and
the \\nonesttables text for readers without nested tables).
handmade-word_list.rtf: Word's list table (\\listtable, \\listoverridetable, \\ls, \\ilvl) with
Symbol, Courier New and Wingdings bullets written as \\u-3913 ?, the \\listtext Word adds for
older readers, explicit black text and a table whose borders have no colour of their own.
handmade-hebrew_page.rtf: a Hebrew page of an older writer: \\ansicpg1255 and fonts that say
\\fcharset0, the letters as bytes, right-to-left paragraphs aligned right.
handmade-dbcs_page.rtf: double-byte text: Shift-JIS in a \\fcharset128 font, GBK in a
\\fcharset134 one, lead and trail bytes as \\'hh and a trail byte that is plain ASCII.
handmade-metafile_logo.rtf: a page as WordPad saves it, its logo a Windows metafile of shapes and
text (a yellow ellipse with a blue border and the word TAXI).
handmade-word_breaks.rtf: a Word page of two printed pages (\\page), \\deftab and default tab stops,
border words without a style (no border, as in Word) and a bar border, an empty paragraph between
two tables, rows centred (\\trqc) and at the right (\\trqr), a footnote mark (\\chftn).
handmade-word_overrides.rtf: Word lists whose \\listoverridetable changes the base list (\\lfolevel,
\\listoverrideformat, \\listoverridestartat), a level font named by \\loch\\af and \\hich\\af,
a sub-list with a tab stop before its hanging indent, and \\contextualspace.
handmade-word_nested_logo.rtf: nested tables whose rows reach the full page width (\\itap2,
\\itap3), and a black vector logo on a transparent ground."""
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


def escaped(text, codec):
    """The text in the code page's bytes: ASCII as it is, every byte of other characters as \'hh."""
    out = []
    for character in text:
        encoded = character.encode(codec)
        if len(encoded) == 1 and encoded[0] < 0x80 and character not in "\\{}":
            out.append(character)
        else:
            out.append("".join("\\'%02x" % byte for byte in encoded))
    return "".join(out)


def write(name, text):
    with open(name, "w", encoding="ascii", newline="\r\n") as out:
        out.write(text)


# Word's own header for a bulleted list: level 1 a Symbol bullet, level 2 Courier New's "o",
# level 3 a Wingdings check mark; \u-3913 is U+F0B7, Symbol's bullet in the private use area.
def level(text, font, indent):
    return (r"{\listlevel\levelnfc23\levelnfcn23\leveljc0\leveljcn0\levelfollow0\levelstartat1"
            r"\levelspace0\levelindent0{\leveltext\leveltemplateid67698689\'01" + text +
            r";}{\levelnumbers;}\f" + str(font) + r"\fbias0 \fi-360\li" + str(indent) +
            r"\lin" + str(indent) + " }")


def item(marker, font, level_number, indent, text):
    return (r"{\listtext\pard\plain\ltrpar \f" + str(font) + r"\fs28\cf1 " + marker + r"\tab}" +
            r"\pard\plain\ltrpar\ql\fi-360\li" + str(indent) + r"\ri0\lin" + str(indent) +
            r"\rin0\ls1\ilvl" + str(level_number) + r"\f0\fs28\cf1 " + text + r"\par" + "\n")


cell_box = "".join(rf"\clbrdr{side}\brdrs\brdrw10" for side in "tlbr")
word_list = (r"""{\rtf1\ansi\ansicpg1252\uc1\deff0\deflang1043{\fonttbl{\f0\fswiss\fcharset0\fprq2 Arial;}{\f2\fmodern\fcharset0\fprq1 Courier New;}{\f3\froman\fcharset2\fprq2 Symbol;}{\f10\fnil\fcharset2\fprq2 Wingdings;}}
{\colortbl;\red0\green0\blue0;\red255\green255\blue255;\red31\green56\blue100;}
{\*\listtable{\list\listtemplateid-1\listhybrid""" + level(r"\u-3913 ?", 3, 720) +
             level(r"o", 2, 1440) + level(r"\u-3844 ?", 10, 2160) + r"""{\listname ;}\listid1}}
{\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}}
\paperw11906\paperh16838\margl1134\margr1134\margt1134\margb1134
\pard\plain\ltrpar\cbpat3\sa120\f0\fs44\b\cf2 Taxi Korvel: wat u krijgt\par
\pard\plain\ltrpar\sa120\f0\fs28\cf1 Bij elke rit, zonder meerprijs:\par
""" + item(r"\'b7", 3, 0, 720, "Hulp met de bagage") +
             item(r"o", 2, 1, 1440, "ook met de rolstoel") +
             item(r"\'fc", 10, 2, 2160, "en met de kinderwagen") +
             item(r"\'b7", 3, 0, 720, "Een vaste prijs naar de luchthaven") +
             r"""\pard\plain\ltrpar\sb120\sa120\f0\fs28\cf1 Onze tarieven:\par
\trowd\trgaph108\trleft0""" + cell_box + r"\cellx3000" + cell_box + r"""\cellx6000
\pard\plain\intbl\f0\fs28\cf1 Station\cell 12,50\cell\row
\trowd\trgaph108\trleft0""" + cell_box + r"\cellx3000" + cell_box + r"""\cellx6000
\pard\plain\intbl\f0\fs28\cf1 Luchthaven\cell 45,00\cell\row
\pard\plain\ltrpar\sb120\f0\fs28\cf1 Bel 012-3456789.\par
}
""")
write("handmade-word_list.rtf", word_list)

hebrew = (r"""{\rtf1\ansi\ansicpg1255\deff0\deflang1037{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\froman\fcharset0 Times New Roman;}}
{\colortbl ;\red0\green0\blue0;\red255\green242\blue204;}
\viewkind4\uc1\pard\rtlpar\qr\cbpat2\sa120\f0\fs44\b\cf1 """ + escaped("מוניות קורבל", "cp1255") +
          r""" Taxi Korvel\par
\pard\rtlpar\qr\sa120\b0\fs28 """ + escaped("מונית לשדה התעופה בכל שעה, יום ולילה.", "cp1255") + r"""\par
\pard\rtlpar\qr\sa120\f1 """ + escaped("מחיר קבוע: 45 שקלים. התקשרו 012-3456789.", "cp1255") + r"""\par
\pard\ltrpar\ql\f0 Nederlands: een taxi naar de luchthaven, dag en nacht.\par
}
""")
write("handmade-hebrew_page.rtf", hebrew)

# Word writes both bytes of a double-byte character as \'hh; older writers leave an ASCII trail
# byte as it is ("\'83V" for U+30B7), which a reader must join all the same.
japanese = escaped("タクシーで空港へ、二十四時間。", "cp932")
dbcs = (r"""{\rtf1\ansi\ansicpg932\uc2\deff0\deflang1041{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fmodern\fcharset128\fprq1 \'82\'6c\'82\'72 \'83\'53\'83\'56\'83\'62\'83\'4e;}{\f2\fnil\fcharset134\fprq2 SimSun;}}
{\colortbl ;\red0\green0\blue0;\red204\green232\blue255;}
\viewkind4\pard\cbpat2\sa120\f0\fs44\b\cf1 Taxi Korvel \f1 """ + escaped("タクシー", "cp932") + r"""\par
\pard\sa120\b0\fs28\f1 """ + japanese + r"""\par
\pard\sa120\f1 """ + escaped("料金", "cp932") + r""": 3000""" + escaped("円", "cp932") +
        r""" \'83\'5e\'83N\'83V\'81[\par
\pard\sa120\f2 """ + escaped("出租车随时送您去机场。", "gbk") + r"""\par
\pard\f0 Nederlands: een taxi naar de luchthaven, dag en nacht.\par
}
""")
write("handmade-dbcs_page.rtf", dbcs)

# A yellow ellipse with a blue border and the word TAXI in Arial, 3000 x 1500 twips.
logo_wmf = ("0100090000037a00000003001c0000000000050000000b0200000000050000000c02e803d007040000000201"
            "010008000000fa020000280000000000ff000400"
            "00002d01000007000000fc020000ffd700000000040000002d010100070000001804d403bc07140014001c000000"
            "fb020cfe000000000000bc02000000000000"
            "0000417269616c000000000000000000000000000000000000000000000000000000040000002d0102000500000009"
            "0200000000040000002e011e000d000000"
            "320aa802e80304000000544158494a014a014a019600040000002d01000004000000f001020004000000f001010003"
            "0000000000")
metafile_logo = (r"""{\rtf1\ansi\ansicpg1252\deff0\deflang1043{\fonttbl{\f0\fswiss\fcharset0 Arial;}}
{\colortbl ;\red0\green0\blue255;}
\viewkind4\uc1\pard\f0\fs32 Taxi Korvel\par
\pard\qc{\pict\wmetafile8\picw5292\pich2646\picwgoal3000\pichgoal1500
""" + hexlines(bytes.fromhex(logo_wmf)) + r"""
}\par
\pard\f0\fs24 Bel ons: 012-3456789, dag en nacht.\par
}
""")
write("handmade-metafile_logo.rtf", metafile_logo)

# Word's page of two printed pages; the television shows the first. Default tab stops every
# \deftab (709 twips here, not Word's usual 720), border words without a style word, which Word
# reads as no border, an empty paragraph between two tables, rows centred and at the right.
plain_box = "".join(rf"\clbrdr{side}\brdrs\brdrw10" for side in "tlbr")
breaks = (r"""{\rtf1\ansi\ansicpg1252\uc1\deff0\deftab709\deflang1043{\fonttbl{\f0\fswiss\fcharset0\fprq2 Arial;}{\f1\fmodern\fcharset0\fprq1 Courier New;}}
{\colortbl;\red0\green0\blue0;\red255\green255\blue255;\red0\green96\blue64;\red200\green0\blue0;}
\paperw11906\paperh16838\margl1134\margr1134\margt1134\margb1134
\sectd\sbkpage
\pard\plain\ltrpar\cbpat3\sa120\f0\fs44\b\cf2 Taxi Korvel: tarieven\par
\pard\plain\ltrpar\brdrt\brdrl\brdrb\brdrr\brdrbtw\sa120\f0\fs28 Zonder rand: deze alinea noemt haar randen zonder stijl.\par
\pard\plain\ltrpar\brdrbar\brdrs\brdrw60\brdrcf4\sa120\f0\fs28 Een streep naast de alinea, en geen rand eromheen.\par
\pard\plain\ltrpar\f1\fs24 Dag\tab 12,50\par
\pard\plain\ltrpar\li360\f1\fs24 Ingesprongen\tab 9,00\par
\pard\plain\ltrpar\sa120\f1\fs24 Tussen\tab 7,00\tab 8,00\par
\trowd\trgaph108\trleft0""" + plain_box + r"\cellx3000" + plain_box + r"""\cellx6000
\pard\plain\intbl\f0\fs28 Station\cell 12,50\cell\row
\pard\plain\ltrpar\f0\fs28\par
\trowd\trgaph108\trleft0""" + plain_box + r"\cellx3000" + plain_box + r"""\cellx6000
\pard\plain\intbl\f0\fs28 Luchthaven\cell 45,00\cell\row
\pard\plain\ltrpar\f0\fs28\par
\trowd\trqc\trgaph108\trleft0""" + plain_box + r"\cellx2500" + plain_box + r"""\cellx5000
\pard\plain\intbl\f0\fs28 Midden\cell gecentreerd\cell\row
\pard\plain\ltrpar\f0\fs28\par
\trowd\trqr\trgaph108\trleft0""" + plain_box + r"\cellx2500" + plain_box + r"""\cellx5000
\pard\plain\intbl\f0\fs28 Rechts\cell uitgelijnd\cell\row
\pard\plain\ltrpar\sb120\f0\fs28 Alle prijzen{\super\chftn}{\footnote\pard\plain\f0\fs20{\super\chftn} Inclusief btw.} zijn vast.\par
\pard\plain\ltrpar\f0\fs28 Einde van de eerste pagina.\par
\page
\pard\plain\ltrpar\f0\fs28 Tweede pagina, die de televisie niet toont.\par
}
""")
write("handmade-word_breaks.rtf", breaks)


def list_level(text, font_words, indent, start=1, nfc=23):
    return (r"{\listlevel\levelnfc" + str(nfc) + r"\levelnfcn" + str(nfc) +
            r"\leveljc0\leveljcn0\levelfollow0\levelstartat" + str(start) +
            r"{\leveltext\'01" + text + r";}{\levelnumbers;}" + font_words + r"\fi-360\li" +
            str(indent) + r"\lin" + str(indent) + "}")


# The base list writes "*" and "-"; its override in the list-override table changes both levels'
# bullets, fonts named the way Word's own templates name them. The numbered list's override starts
# it at 5. Paragraphs of the list style ask for no space between them (\contextualspace).
number_level = (r"{\listlevel\levelnfc0\levelnfcn0\leveljc0\levelfollow0\levelstartat1"
                r"{\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720\lin720}")
list_style = r"\s1\ql\fi-360\li720\lin720\sb240\sa240\contextualspace"
sub_style = r"\s1\ql\fi-360\li1170\lin1170\sb240\sa240\contextualspace\tx720"
overrides = (r"""{\rtf1\ansi\ansicpg1252\uc1\deff0\deflang1043{\fonttbl{\f0\fswiss\fcharset0\fprq2 Arial;}{\f2\fmodern\fcharset0\fprq1 Courier New;}{\f3\froman\fcharset2\fprq2 Symbol;}}
{\colortbl;\red0\green0\blue0;\red255\green255\blue255;\red96\green32\blue96;}
{\stylesheet{\ql\f0\fs24 Normal;}{""" + list_style + r"""\f0\fs28 List Paragraph;}}
{\*\listtable{\list\listtemplateid1\listhybrid""" + list_level("*", "", 720) +
             list_level("-", "", 1170) + r"""\listid10}{\list\listtemplateid2""" + number_level +
             r"""\listid20}}
{\*\listoverridetable{\listoverride\listid10\listoverridecount2{\lfolevel\listoverrideformat""" +
             list_level(r"\u-3913 ?", r"\loch\af3\hich\af3\dbch\af0", 720) +
             r"}{\lfolevel\listoverrideformat" + list_level("o", r"\loch\af2\hich\af2", 1170) +
             r"""}\ls1}{\listoverride\listid20\listoverridecount1{\lfolevel\listoverridestartat\levelstartat5}\ls2}}
\paperw11906\paperh16838\margl1134\margr1134\margt1134\margb1134
\pard\plain\ltrpar\cbpat3\sa120\f0\fs44\b\cf2 Taxi Korvel: wat u krijgt\par
\pard\plain\ltrpar""" + list_style + r"""\ls1\f0\fs28 Hulp met de bagage\par
\pard\plain\ltrpar""" + sub_style + r"""\ls1\ilvl1\f0\fs28 ook met de rolstoel\par
\pard\plain\ltrpar""" + list_style + r"""\ls1\f0\fs28 Een vaste prijs naar de luchthaven\par
\pard\plain\ltrpar\sb240\sa240\f0\fs28 Onze ritten, vanaf nummer vijf:\par
\pard\plain\ltrpar""" + list_style + r"""\ls2\f0\fs28 Station\par
\pard\plain\ltrpar""" + list_style + r"""\ls2\f0\fs28 Luchthaven\par
\pard\plain\ltrpar\sb240\f0\fs28 Bel 012-3456789.\par
}
""")
write("handmade-word_overrides.rtf", overrides)

# Tables nested in each of the outer row's three cells whose rows reach the page's full width, one
# of them holding a third level; and the logo of logo_wmf drawn in black on no ground (its brush
# hollow, its pen black): ink that would not show on the black screen.
full = 9638
outer3 = ("\\trowd\\trgaph108\\trleft0" + plain_box + r"\cellx3212" + plain_box + r"\cellx6425" +
          plain_box + r"\cellx9638")
inner2 = ("\\trowd\\trgaph108\\trleft0\\clcbpat4" + plain_box + r"\cellx4819" + plain_box +
          r"\cellx" + str(full))
inner3 = "\\trowd\\trgaph108\\trleft0" + plain_box + r"\cellx4819" + plain_box + r"\cellx" + str(full)


def nested_cell(words):
    return (r"\pard\plain\intbl\itap2\f0\fs24 " + words[0] + r"\nestcell " + words[1] +
            r"\nestcell" + "\n" + r"\pard\plain\intbl\itap2 {\*\nesttableprops" + inner2 +
            r"\nestrow}{\nonesttables\par}" + "\n")


black_logo = logo_wmf.replace("fc020000ffd700000000", "fc020100000000000000").replace(
    "fa020000280000000000ff00", "fa0200002800000000000000")
assert black_logo != logo_wmf
nested_logo = (r"""{\rtf1\ansi\ansicpg1252\uc1\deff0\deflang1043{\fonttbl{\f0\fswiss\fcharset0\fprq2 Arial;}}
{\colortbl;\red0\green0\blue0;\red255\green255\blue255;\red120\green60\blue0;\red255\green215\blue0;}
\paperw11906\paperh16838\margl1134\margr1134\margt1134\margb1134
\pard\plain\ltrpar\cbpat3\sa120\f0\fs44\b\cf2 Taxi Korvel: ritten\par
""" + outer3 + "\n" + nested_cell(["Links een", "Links twee"]) +
               r"\pard\plain\intbl\itap1\f0\fs24 Onder links\cell" + "\n" +
               nested_cell(["Midden een", "Midden twee"]) +
               r"\pard\plain\intbl\itap3\f0\fs24 Diep een\nestcell Diep twee\nestcell" + "\n" +
               r"\pard\plain\intbl\itap3 {\*\nesttableprops" + inner3 + r"\nestrow}{\nonesttables\par}" + "\n" +
               r"\pard\plain\intbl\itap2\f0\fs24 Midden drie\nestcell Midden vier\nestcell" + "\n" +
               r"\pard\plain\intbl\itap2 {\*\nesttableprops" + inner2 + r"\nestrow}{\nonesttables\par}" + "\n" +
               r"\pard\plain\intbl\itap1\f0\fs24 Onder midden\cell" + "\n" +
               nested_cell(["Rechts een", "Rechts twee"]) +
               r"\pard\plain\intbl\itap1\f0\fs24 Onder rechts\cell" + "\n" +
               r"\pard\plain\intbl\itap1 {" + outer3 + r"\row}" + "\n" +
               r"""\pard\plain\ltrpar\sb120\f0\fs28 Ons logo:\par
\pard\plain\ltrpar\qc{\pict\wmetafile8\picw5292\pich2646\picwgoal3000\pichgoal1500
""" + hexlines(bytes.fromhex(black_logo)) + r"""
}\par
\pard\plain\ltrpar\f0\fs24 Bel ons: 012-3456789.\par
}
""")
write("handmade-word_nested_logo.rtf", nested_logo)
