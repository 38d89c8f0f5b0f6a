"""biorhythm-render --ics read back by two independent readers: Python's icalendar and khal.

Each must find one all-day event for every critical day of the span's JSON (`--json` of the same
span), on that day, named after its cycles; khal must accept the file into a scratch calendar,
and a later file overlapping the first must update its days there, not add them again.

Usage: ics_readers.py BIORHYTHM_RENDER VERSION
"""

import datetime
import os
import subprocess
import sys
import json
import tempfile

import icalendar

TOOL = sys.argv[1]
VERSION = sys.argv[2]

CYCLES = {"physical": "fyzicky", "emotional": "emocionalny", "intellectual": "intelektualny"}


def run(arguments, env=None):
    result = subprocess.run([TOOL] + arguments, capture_output=True, env=env, timeout=120)
    if result.returncode != 0:
        sys.exit("biorhythm-render %s: exit %d: %s"
                 % (" ".join(arguments), result.returncode, result.stderr.decode()))
    return result.stdout


def expected_days(birth, first, last):
    """{date: set of cycle words} from the span's JSON, and the JSON's double and triple days."""
    line = json.loads(run(birth + ["--from", first, "--to", last, "--json"]))
    critical = line["critical_days"]
    days = {}
    for key, word in CYCLES.items():
        for text in critical[key]:
            days.setdefault(datetime.date.fromisoformat(text), set()).add(word)
    doubled = {datetime.date.fromisoformat(t) for t in critical["double"]}
    triple = {datetime.date.fromisoformat(t) for t in critical["triple"]}
    return days, doubled, triple


def check_lines(data):
    assert data.endswith(b"\r\n"), "the file ends with CRLF"
    lines = data.split(b"\r\n")[:-1]
    for number, line in enumerate(lines, 1):
        assert b"\n" not in line and b"\r" not in line, "a bare line end on line %d" % number
        assert len(line) <= 75, "line %d has %d octets" % (number, len(line))
        line.decode("utf-8")


def read_events(data):
    """{date: (summary, uid)} from icalendar, with the calendar's checks."""
    calendar = icalendar.Calendar.from_ical(data)
    assert str(calendar["VERSION"]) == "2.0"
    product = str(calendar["PRODID"])
    assert ("biorhythm-render " + VERSION) in product, product
    events = {}
    uids = set()
    for event in calendar.walk("VEVENT"):
        start = event.decoded("DTSTART")
        end = event.decoded("DTEND")
        assert type(start) is datetime.date, "an all-day event: %r" % (start,)
        assert end == start + datetime.timedelta(days=1), (start, end)
        assert isinstance(event.decoded("DTSTAMP"), datetime.datetime)
        uid = str(event["UID"])
        assert uid not in uids, "UID %s twice" % uid
        uids.add(uid)
        assert start not in events, "two events on %s" % start
        events[start] = (str(event["SUMMARY"]), uid)
    return events


def check_against_json(events, days, doubled, triple, birth_texts):
    assert set(events) == set(days), (
        "days only in the calendar: %s; only in the JSON: %s"
        % (sorted(set(events) - set(days))[:5], sorted(set(days) - set(events))[:5]))
    for day, words in days.items():
        summary = events[day][0]
        kind, _, named = summary.partition(": ")
        assert set(named.split(", ")) == words, (day, summary, words)
        assert kind == {1: "Kriticky den", 2: "Dvojity kriticky den",
                        3: "Trojity kriticky den"}[len(words)], (day, summary)
        assert (day in doubled) == (len(words) == 2) and (day in triple) == (len(words) == 3), day
        for text in birth_texts:
            assert text not in summary, summary


def khal_config(folder):
    path = os.path.join(folder, "khal.conf")
    with open(path, "w", encoding="utf-8") as config:
        config.write(
            "[calendars]\n[[scratch]]\npath = %s\ntype = calendar\n"
            "[locale]\ntimeformat = %%H:%%M\ndateformat = %%Y-%%m-%%d\n"
            "longdateformat = %%Y-%%m-%%d\ndatetimeformat = %%Y-%%m-%%d %%H:%%M\n"
            "longdatetimeformat = %%Y-%%m-%%d %%H:%%M\n"
            "[sqlite]\npath = %s\n" % (os.path.join(folder, "calendar"),
                                       os.path.join(folder, "khal.db")))
    os.mkdir(os.path.join(folder, "calendar"))
    return path


def khal(config, arguments, folder):
    env = dict(os.environ, HOME=folder, XDG_CONFIG_HOME=folder, XDG_DATA_HOME=folder,
               LC_ALL="C.UTF-8", TZ="UTC")
    result = subprocess.run(["khal", "-c", config] + arguments, capture_output=True, env=env,
                            timeout=300)
    if result.returncode != 0:
        sys.exit("khal %s: exit %d: %s %s" % (" ".join(arguments), result.returncode,
                                              result.stdout.decode(), result.stderr.decode()))
    return result.stdout.decode()


def khal_events(config, folder, first, days):
    listed = khal(config, ["list", "--day-format", "", "--format", "{start-date}|{title}|{uid}",
                           first, "%dd" % days], folder)
    events = {}
    for line in listed.splitlines():
        if not line.strip():
            continue
        date, title, uid = line.split("|")
        day = datetime.date.fromisoformat(date)
        assert day not in events, "khal lists two events on %s: %s" % (day, line)
        events[day] = (title, uid)
    return events


def main():
    cases = [
        # Four years, the longest span, over a leap day.
        (["--day", "15", "--month", "6", "--year", "1980"], "2025-01-01", "2028-12-31"),
        # A birth in a leap year's February, one month.
        (["--day", "29", "--month", "2", "--year", "1996"], "2026-02-01", "2026-02-28"),
        # A year with a triple critical day: every cycle starts on the birth day.
        (["--day", "1", "--month", "1", "--year", "2000"], "2000-01-01", "2000-12-31"),
    ]
    env = dict(os.environ, SOURCE_DATE_EPOCH="1766000000")
    with tempfile.TemporaryDirectory() as folder:
        config = khal_config(folder)
        for birth, first, last in cases:
            data = run(birth + ["--from", first, "--to", last, "--ics"], env)
            check_lines(data)
            assert data == run(birth + ["--from", first, "--to", last, "--ics"], env), \
                "the same file from the same request and SOURCE_DATE_EPOCH"
            days, doubled, triple = expected_days(birth, first, last)
            birth_texts = [birth[5], "%s.%s.%s" % (birth[1], birth[3], birth[5])]
            events = read_events(data)
            check_against_json(events, days, doubled, triple, birth_texts)
            if birth[5] == "2000":
                assert triple, "the case meant to have a triple day has none"

            # khal: a scratch calendar of this person only.
            for name in os.listdir(os.path.join(folder, "calendar")):
                os.remove(os.path.join(folder, "calendar", name))
            path = os.path.join(folder, "critical.ics")
            with open(path, "wb") as file:
                file.write(data)
            khal(config, ["import", "--batch", path], folder)
            span = (datetime.date.fromisoformat(last) - datetime.date.fromisoformat(first)).days + 1
            listed = khal_events(config, folder, first, span)
            assert {day: uid for day, (_, uid) in listed.items()} == \
                {day: uid for day, (_, uid) in events.items()}
            assert {day: title for day, (title, _) in listed.items()} == \
                {day: summary for day, (summary, _) in events.items()}

        # A later year overlapping the first case's: its days are updated, not doubled.
        birth, first, last = cases[0]
        for name in os.listdir(os.path.join(folder, "calendar")):
            os.remove(os.path.join(folder, "calendar", name))
        for part in (("2025-01-01", "2025-12-31"), ("2025-07-01", "2026-06-30")):
            path = os.path.join(folder, "part.ics")
            with open(path, "wb") as file:
                file.write(run(birth + ["--from", part[0], "--to", part[1], "--ics"]))
            khal(config, ["import", "--batch", path], folder)
        listed = khal_events(config, folder, "2025-01-01", 546)
        days, _, _ = expected_days(birth, "2025-01-01", "2026-06-30")
        assert set(listed) == set(days), "an overlapping import doubles or loses days"
    print("ok: %d spans read back by icalendar and khal" % len(cases))


main()
