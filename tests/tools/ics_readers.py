"""biorhythm-render --ics read back by two independent readers: Python's icalendar and khal.

Each must find one all-day event for every critical day of the span's JSON (`--json` of the same
span), on that day, named after its cycles; khal must accept the file into a scratch calendar,
and a later file overlapping the first must update its days there, not add them again.

biorhythm-serve's /v1/critical-days.ics must give the same events (days, names, UIDs) for the
same span, and a year from the date of processing without one.

Usage: ics_readers.py BIORHYTHM_RENDER VERSION BIORHYTHM_SERVE
"""

import datetime
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import urllib.error
import urllib.request

import icalendar

TOOL = sys.argv[1]
VERSION = sys.argv[2]
SERVE = sys.argv[3]
LIMIT = 120  # seconds: what no wait takes unless something is broken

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


def read_events(data, program="biorhythm-render"):
    """{date: (summary, uid)} from icalendar, with the calendar's checks."""
    calendar = icalendar.Calendar.from_ical(data)
    assert str(calendar["VERSION"]) == "2.0"
    product = str(calendar["PRODID"])
    assert (program + " " + VERSION) in product, product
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
    check_service(cases[0])
    print("ok: %d spans read back by icalendar and khal, and the service's calendar" % len(cases))


def fetch(port, query):
    """(status, content type, body) of /v1/critical-days.ics?query."""
    url = "http://127.0.0.1:%d/v1/critical-days.ics?%s" % (port, query)
    try:
        with urllib.request.urlopen(url, timeout=LIMIT) as response:
            return response.status, response.headers["Content-Type"], response.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers["Content-Type"], error.read()


def check_service(case):
    birth, first, last = case
    service = subprocess.Popen([SERVE, "--listen", "127.0.0.1:0"], stderr=subprocess.PIPE)
    try:
        port = None
        for raw in service.stderr:  # until it says where it listens
            found = re.search(r"listening on .*:(\d+)$", raw.decode("utf-8", "replace").strip())
            if found:
                port = int(found.group(1))
                break
        assert port, "the service did not say where it listens"
        person = "day=%s&month=%s&year=%s" % (birth[1], birth[3], birth[5])

        status, kind, data = fetch(port, "%s&from=%s&to=%s" % (person, first, last))
        assert status == 200 and kind.startswith("text/calendar"), (status, kind)
        check_lines(data)
        served = read_events(data, "biorhythm-serve")
        assert served == read_events(run(birth + ["--from", first, "--to", last, "--ics"])), \
            "the service's events are the tool's: the same days, names and UIDs"

        # No span: a year from the date of processing (asked again if midnight came between).
        for _ in range(2):
            before = datetime.date.today()
            status, _, data = fetch(port, person)
            if datetime.date.today() == before:
                break
        assert status == 200, status
        year_later = before.replace(year=before.year + 1) if (before.month, before.day) != (2, 29) \
            else datetime.date(before.year + 1, 3, 1)
        end = year_later - datetime.timedelta(days=1)
        days, doubled, triple = expected_days(birth, before.isoformat(), end.isoformat())
        check_against_json(read_events(data, "biorhythm-serve"), days, doubled, triple, [])

        for query, field, text in [
                (person + "&from=2100-02-20&to=2100-03-10", "", "cannot hold 2100-02-29"),
                (person + "&partner_day=3", "partner_day", "partner_day"),
                ("day=15&month=13&year=1980", "month", "must be 1 to 12"),
                (person + "&from=2025-01-01", "from", "--from goes with --to")]:
            status, kind, body = fetch(port, query)
            refusal = json.loads(body)
            assert status == 400 and kind == "application/json", (query, status, kind)
            assert text in refusal["error"] and refusal["field"] == field, (query, refusal)
    finally:
        service.send_signal(signal.SIGTERM)
        assert service.wait(LIMIT) == 0, "the service ended cleanly"


main()
