#!/usr/bin/env python3
"""Writes a demonstration ride feed and one advertisement page into a program folder, so that a
first start shows something real. Never touches a feed or page that is already there.

Usage: demo-content.py PROGRAM_FOLDER PAGE_RTF [KORVEL_FEEDCHECK]

Dates and times are written the way the program reads them under the current regional settings
(LC_ALL, LC_TIME, LANG). The order of day, month and year, the date separator and the time
separator come from Qt's locale data, which the C library's differ from (en_US: Qt M/d/yy, the
C library %m/%d/%Y; nl_BE: Qt dd/MM/yyyy, the C library %d-%m-%y), so the program's own feed
reader is asked: korvel-feedcheck reads a one-ride probe feed per candidate layout, and the
first layout it reads without error is the one. A probe date of 31 December 2026 in four-digit years can be
read by only one order and one separator. Without korvel-feedcheck the C library's format is
taken, with a warning.
KORVEL_DEMO_NOW (YYYY-MM-DDTHH:MM) sets the moment the rides are placed around, for tests."""
import datetime
import itertools
import locale
import os
import shutil
import subprocess
import sys
import tempfile

RIDES = [
    # minutes from now (planned), minutes late, traveller, car, remark
    (-20, 0, "Mevr. J. de Vries", "12", "Ophalen aan de hoofdingang"),
    (-10, 12, "Dhr. P. Janssens", "7", "Rolstoel mee"),
    (-5, 0, "Familie El Amrani", "23", ""),
    (0, 5, "Mevr. A. Peeters", "4", "Bagage: twee koffers"),
    (5, 0, "Dhr. K. Wouters", "15", ""),
    (10, 0, "Mevr. S. Öztürk", "9", "Terugrit om 16:00"),
    (15, 25, "Dhr. B. Maes", "31", "Wacht bij de apotheek, vlak naast de ingang van het "
     "ziekenhuis; chauffeur belt aan bij aankomst en helpt met instappen en de rollator"),
    (20, 0, "Mevr. L. Claes", "2", ""),
    (30, 3, "Dhr. T. Van den Berg", "18", "Schiphol, vertrekhal 2"),
    (40, 0, "Mevr. N. Hendriks", "6", ""),
    (50, 0, "Dhr. R. Smit", "0", "Wagen nog niet bekend"),
    (60, 0, "Mevr. E. Dubois", "11", "Station, achterzijde"),
]


PROBE = datetime.datetime(2026, 12, 31, 14, 5)
DATE_SEPARATORS = ["-", "/", "."]
TIME_SEPARATORS = [":", "."]


def probe_feed(date_text, expected_text):
    return ('<?xml version="1.0" encoding="utf-8"?>\r\n<KorvelInfoBlok>\r\n  <RitInformatie>\r\n'
            f"    <Ritnummer>1</Ritnummer>\r\n    <Datum>{date_text}</Datum>\r\n"
            f"    <Verwacht>{expected_text}</Verwacht>\r\n"
            "  </RitInformatie>\r\n</KorvelInfoBlok>\r\n")


def reads_without_error(feedcheck, text):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "TV_KORVEL.XML")
        with open(path, "wb") as out:
            out.write(b"\xef\xbb\xbf" + text.encode("utf-8"))
        result = subprocess.run([feedcheck, path], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, check=False)
        return result.returncode == 0


def likely_first(orders):
    """Tries the usual orders first, so most locales need one or two probes."""
    usual = [("%d", "%m", "%Y"), ("%m", "%d", "%Y"), ("%Y", "%m", "%d")]
    return usual + [order for order in orders if order not in usual]


def asked_format(feedcheck):
    """(date format, time format) in strftime terms, as the feed reader accepts them; None when
    no candidate reads."""
    date_format = None
    orders = likely_first(list(itertools.permutations(("%d", "%m", "%Y"))))
    for order, separator in itertools.product(orders, DATE_SEPARATORS):
        candidate = separator.join(order)
        if reads_without_error(feedcheck, probe_feed(PROBE.strftime(candidate), "")):
            date_format = candidate
            break
    if date_format is None:
        return None
    for separator in TIME_SEPARATORS:
        candidate = f"%H{separator}%M"
        if reads_without_error(feedcheck, probe_feed("", PROBE.strftime(candidate))):
            return date_format, candidate
    return None


def c_library_format():
    try:
        locale.setlocale(locale.LC_TIME, "")
        fmt = locale.nl_langinfo(locale.D_FMT)
    except locale.Error:
        fmt = "%d-%m-%Y"
    if fmt in ("%m/%d/%y", "%d/%m/%y", "%d-%m-%y", "%d.%m.%y", "%Y-%m-%d"):
        fmt = fmt.replace("%y", "%Y")
    return (fmt if fmt and "%d" in fmt else "%d-%m-%Y"), "%H:%M"


def date_format(feedcheck):
    if feedcheck:
        formats = asked_format(feedcheck)
        if formats:
            return formats
        print("warning: the feed reader accepts none of the usual date layouts under these "
              "regional settings; the demonstration feed will not read", file=sys.stderr)
    else:
        print("warning: no korvel-feedcheck to ask; dates follow the C library's regional "
              "settings, which may differ from the program's", file=sys.stderr)
    return c_library_format()


def feed_text(now, formats):
    fmt, time_fmt = formats
    blocks = []
    for index, (offset, late, traveller, car, remark) in enumerate(RIDES):
        planned = (now + datetime.timedelta(minutes=offset)).replace(second=0, microsecond=0)
        expected = planned + datetime.timedelta(minutes=late)
        stamp = lambda moment: moment.strftime(fmt) + " " + moment.strftime(time_fmt)
        blocks.append(
            "  <RitInformatie>\r\n"
            f"    <Ritnummer>{41200 + index}</Ritnummer>\r\n"
            f"    <Reiziger>{traveller}</Reiziger>\r\n"
            f"    <Wagen>{car}</Wagen>\r\n"
            f"    <Datum>{planned.strftime(fmt)}</Datum>\r\n"
            f"    <Tijdstip>{stamp(planned)}</Tijdstip>\r\n"
            f"    <Verwacht>{stamp(expected)}</Verwacht>\r\n"
            f"    <Opmerking>{remark}</Opmerking>\r\n"
            "  </RitInformatie>\r\n")
    return ('<?xml version="1.0" encoding="utf-8"?>\r\n<KorvelInfoBlok>\r\n' + "".join(blocks) +
            "</KorvelInfoBlok>\r\n")


def main():
    if len(sys.argv) not in (3, 4):
        print("usage: demo-content.py PROGRAM_FOLDER PAGE_RTF [KORVEL_FEEDCHECK]", file=sys.stderr)
        return 2
    folder, page = sys.argv[1], sys.argv[2]
    feedcheck = sys.argv[3] if len(sys.argv) == 4 else None
    xml = os.path.join(folder, "KorvelTV", "XML")
    os.makedirs(xml, exist_ok=True)
    feed = os.path.join(xml, "TV_KORVEL.XML")
    if os.path.exists(feed):
        print(f"Keeping the ride feed that is there: {feed}")
        return 0
    formats = date_format(feedcheck)
    # Written beside and renamed, so a running program never reads half a feed.
    with open(feed + ".new", "wb") as out:
        now = os.environ.get("KORVEL_DEMO_NOW")
        now = datetime.datetime.fromisoformat(now) if now else datetime.datetime.now()
        out.write(b"\xef\xbb\xbf" + feed_text(now, formats).encode("utf-8"))
    os.replace(feed + ".new", feed)
    sample = PROBE.strftime(formats[0] + " " + formats[1])
    print(f"Wrote a demonstration ride feed: {feed} (dates and times like {sample})")
    first_page = os.path.join(xml, "TV_KORVEL_PUB_1.RTF")
    if not os.path.exists(first_page):
        shutil.copyfile(page, first_page)
        print(f"Wrote a demonstration page: {first_page}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
