#!/usr/bin/env python3
"""Writes a demonstration ride feed and one advertisement page into a program folder, so that a
first start shows something real. Never touches a feed or page that is already there.

Usage: demo-content.py PROGRAM_FOLDER PAGE_RTF
Dates are written in the short date order of the current regional settings (LC_TIME / LANG),
which is how the program reads them."""
import datetime
import locale
import os
import shutil
import sys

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


def date_format():
    try:
        locale.setlocale(locale.LC_TIME, "")
        fmt = locale.nl_langinfo(locale.D_FMT)
    except locale.Error:
        # The C library lacks the locale; go by its name (day-month-year unless American).
        name = os.environ.get("LC_ALL") or os.environ.get("LC_TIME") or os.environ.get("LANG", "")
        fmt = {"nl_BE": "%d/%m/%Y", "fr_BE": "%d/%m/%Y", "en_US": "%m/%d/%Y"}.get(
            name.split(".")[0], "%d-%m-%Y")
    if fmt in ("%m/%d/%y", "%d/%m/%y", "%d-%m-%y", "%d.%m.%y", "%Y-%m-%d"):
        return fmt.replace("%y", "%Y")
    return fmt if fmt and "%d" in fmt else "%d-%m-%Y"


def feed_text(now):
    fmt = date_format()
    blocks = []
    for index, (offset, late, traveller, car, remark) in enumerate(RIDES):
        planned = (now + datetime.timedelta(minutes=offset)).replace(second=0, microsecond=0)
        expected = planned + datetime.timedelta(minutes=late)
        stamp = lambda moment: moment.strftime(fmt) + " " + moment.strftime("%H:%M")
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
    folder, page = sys.argv[1], sys.argv[2]
    xml = os.path.join(folder, "KorvelTV", "XML")
    os.makedirs(xml, exist_ok=True)
    feed = os.path.join(xml, "TV_KORVEL.XML")
    if os.path.exists(feed):
        print(f"Keeping the ride feed that is there: {feed}")
        return
    with open(feed, "wb") as out:
        out.write(b"\xef\xbb\xbf" + feed_text(datetime.datetime.now()).encode("utf-8"))
    print(f"Wrote a demonstration ride feed: {feed}")
    first_page = os.path.join(xml, "TV_KORVEL_PUB_1.RTF")
    if not os.path.exists(first_page):
        shutil.copyfile(page, first_page)
        print(f"Wrote a demonstration page: {first_page}")


if __name__ == "__main__":
    main()
