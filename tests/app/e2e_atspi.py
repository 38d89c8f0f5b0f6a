#!/usr/bin/env python3
"""The window read over AT-SPI as a screen reader reads it, while xdotool types into it.

Run by e2e_atspi.sh, which starts Xvfb, the D-Bus session and the program. This side listens
for name changes as a screen reader does, walks the program's accessible tree from the
registry's root, and types requests with xdotool.

Usage: e2e_atspi.py A11Y_BUS_ADDRESS PROGRAM_PID WINDOW_ID   (DISPLAY from the environment)
"""
import datetime
import os
import subprocess
import sys
import time

# The helper module sits beside this script; no compiled copy is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dbus_client import Connection, DBusError  # noqa: E402

ACCESSIBLE = "org.a11y.atspi.Accessible"
REGISTRY = "org.a11y.atspi.Registry"
RELATION_LABELLED_BY = 2
STATE_SHOWING = 25
NAME_EVENT = "Object:PropertyChange:AccessibleName"

FIELD_NAMES = ["Den narodenia", "Mesiac narodenia", "Rok narodenia",
               "Meno a priezvisko", "Rodne priezvisko", "Mesiac obdobia",
               "Rok obdobia"]


class Failure(Exception):
    pass


class Node:
    def __init__(self, ref, depth):
        self.ref, self.depth = ref, depth
        self.role = self.name = self.description = ""
        self.showing = False
        self.labelled_by = []
        self.children = []

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def __str__(self):
        return "  " * self.depth + f"{self.role} {self.name!r}" + (
            " (shown)" if self.showing else "")


class ScreenReader:
    def __init__(self, address, pid):
        self.bus = Connection(address)
        self.pid = pid
        # Listening to name changes is what makes the program send them at all.
        for event in (NAME_EVENT, "Object:StateChanged", "Object:ChildrenChanged"):
            self.bus.call(REGISTRY, "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                          "RegisterEvent", "sass", event, [], "")
        for member in ("PropertyChange", "StateChanged", "ChildrenChanged"):
            self.bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "AddMatch", "s",
                          "type='signal',interface='org.a11y.atspi.Event.Object',"
                          f"member='{member}'")
        self.names_heard = []
        # State, children and property events in the order they came: (member, kind, detail,
        # path).
        self.events = []
        self.last_tree = None

    def _call(self, ref, member, sig="", *args):
        return self.bus.call(ref[0], ref[1], ACCESSIBLE, member, sig, *args)

    def _property(self, ref, name):
        return self.bus.call(ref[0], ref[1], "org.freedesktop.DBus.Properties", "Get", "ss",
                             ACCESSIBLE, name)[0]

    def application(self):
        root = (REGISTRY, "/org/a11y/atspi/accessible/root")
        for ref in self._call(root, "GetChildren")[0]:
            owner = self.bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "GetConnectionUnixProcessID", "s",
                                  ref[0])[0]
            if owner == self.pid:
                return tuple(ref)
        return None

    def _read(self, ref, depth):
        node = Node(ref, depth)
        node.role = self._call(ref, "GetRoleName")[0]
        node.name = self._property(ref, "Name")
        node.description = self._property(ref, "Description")
        states = self._call(ref, "GetState")[0]
        node.showing = bool((states[STATE_SHOWING // 32] >> (STATE_SHOWING % 32)) & 1)
        for kind, targets in self._call(ref, "GetRelationSet")[0]:
            if kind == RELATION_LABELLED_BY:
                node.labelled_by += [self._property(tuple(t), "Name") for t in targets]
        node.children = [self._read(tuple(child), depth + 1)
                         for child in self._call(ref, "GetChildren")[0]]
        return node

    def tree(self):
        app = self.application()
        if app is None:
            raise Failure(f"no application of process {self.pid} on the accessibility bus")
        self.last_tree = self._read(app, 0)
        return self.last_tree

    def find(self, role, name, showing=True):
        for node in self.tree().walk():
            if node.role == role and node.name == name and (showing is None or
                                                             node.showing == showing):
                return node
        return None

    def wait_for(self, role, name, seconds=20):
        deadline = time.monotonic() + seconds
        while True:
            try:
                node = self.find(role, name)
            except (DBusError, Failure):
                node = None  # the program may still be registering
            if node is not None:
                return node
            if time.monotonic() > deadline:
                raise Failure(f"no shown {role} named {name!r}")
            time.sleep(0.3)

    def start_listening(self):
        """Forgets the name changes heard so far."""
        self._collect(0)
        self.names_heard = []
        self.events = []

    def _collect(self, seconds):
        for signal in self.bus.take_signals(seconds):
            if signal.interface != "org.a11y.atspi.Event.Object":
                continue
            if signal.member in ("StateChanged", "ChildrenChanged", "PropertyChange"):
                self.events.append((signal.member, signal.body[0], signal.body[1], signal.path))
            if signal.member == "PropertyChange" and signal.body[0] == "accessible-name":
                self.names_heard.append((signal.sender, signal.path))

    def first_event(self, member, kind, detail, path, seconds=10):
        """The index of the first event since start_listening of `member` and `kind` (focused,
        add) with `detail` from the object at `path` (None for any), waiting up to `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            for i, (m, k, d, p) in enumerate(self.events):
                if (m, k) == (member, kind) and (detail is None or d == detail) and \
                        (path is None or p == path):
                    return i
            if time.monotonic() > deadline:
                return None
            self._collect(0.2)

    def heard_name_change(self, ref, seconds=10):
        """Whether `ref` has announced a new name since start_listening, waiting up to
        `seconds` for it. The event names the object; a screen reader then reads its name."""
        deadline = time.monotonic() + seconds
        while tuple(ref) not in self.names_heard:
            if time.monotonic() > deadline:
                return False
            self._collect(0.2)
        return True


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=30)


def keys(*names):
    xdotool("key", "--delay", "25", *names)


def typed(text):
    xdotool("type", "--delay", "25", text)


def check(condition, message):
    if not condition:
        raise Failure(message)


def days_lived():
    return (datetime.date.today() - datetime.date(1980, 6, 15)).days


def input_mode(reader):
    window = reader.wait_for("frame", "Biorytmus")
    check(window.description != "", "the window has no description")
    nodes = list(reader.last_tree.walk())
    fields = [n for n in nodes if n.role == "text"]
    check(sorted(n.name for n in fields) == sorted(FIELD_NAMES),
          f"the entry fields are named {[n.name for n in fields]}")
    check(all(n.showing for n in fields), "an entry field is not shown in input mode")
    labels = {n.name: n.labelled_by for n in fields}
    check(labels["Meno a priezvisko"] == ["Meno a priezvisko"],
          f"the name field is labelled by {labels['Meno a priezvisko']}")
    check(labels["Rodne priezvisko"] == ["Rodne priezvisko"],
          f"the maiden-name field is labelled by {labels['Rodne priezvisko']}")
    check(reader.find("push button", "Prepocitaj") is not None, "no shown button Prepocitaj")


def request_by_keyboard(reader):
    before = days_lived()
    reader.start_listening()
    for text in ["15", "06", "1980", "Ab Cd", "Ef", "3", "2000"]:
        typed(text)
        keys("Return")
    keys("Return")
    name = "Biorytmus osoby Ab Cd na marec 2000"
    chart = reader.wait_for("graphic", name)
    check(reader.heard_name_change(chart.ref),
          f"the chart's new name was not announced; heard {reader.names_heard}")
    # The focus on "Novy vypocet" comes before the chart's lines: a screen reader takes events in
    # order and speaks the focus first.
    novy = reader.find("push button", "Novy vypocet")
    focus = reader.first_event("StateChanged", "focused", 1, novy.ref[1])
    lines = reader.first_event("ChildrenChanged", "add", None, chart.ref[1])
    check(focus is not None and lines is not None and focus < lines,
          f"the focus (event {focus}) did not come before the chart's lines (event {lines}): "
          f"{reader.events[:60]}")
    # Nor does anything else wait before it: neither the fields going away nor the chart's name.
    gone = reader.first_event("StateChanged", "showing", 0, None)
    named = reader.first_event("PropertyChange", "accessible-name", None, chart.ref[1])
    check(gone is not None and named is not None and focus < gone and focus < named,
          f"the focus (event {focus}) came after the fields went (event {gone}) or the chart "
          f"was named (event {named}): {reader.events[:60]}")
    for part in ["Ab Cd, rodne priezvisko Ef.", "Datum narodenia 15.6.1980.", "Mesiac marec 2000.",
                 "Den 1, fyzicky 0, emocionalny 5, intelektualny 7.",
                 "Den 5, fyzicky 7, emocionalny 9, intelektualny 8.", "Den 31, "]:
        check(part in chart.description, f"the chart's description lacks {part!r}")
    lived = {f"Pocet prezitych dni {before}.", f"Pocet prezitych dni {days_lived()}."}
    check(any(part in chart.description for part in lived),
          f"the chart's description does not count {before} days lived")


def refused_request(reader, window):
    keys("Return")  # "Novy vypocet"
    typed("32")
    keys("shift+Tab", "Return")
    box = reader.wait_for("alert message", "Chyba")
    texts = [n.name for n in box.walk() if n.role == "label"]
    check("Zadane vstupne udaje su chybne!" in texts,
          f"the rejection box's labels read {texts}")
    box_window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                 "^Chyba$"], check=True, capture_output=True, text=True,
                                timeout=10).stdout.split()[0]
    xdotool("windowfocus", "--sync", box_window)
    keys("Return")
    deadline = time.monotonic() + 10
    while reader.find("alert message", "Chyba", showing=None) is not None:
        check(time.monotonic() < deadline, "the rejection box did not close")
        time.sleep(0.2)
    xdotool("windowfocus", "--sync", window)


def month_steps(reader):
    keys("Tab")
    typed("15")
    keys("Tab", "Tab", "Tab", "Tab", "Tab")
    typed("99")
    reader.start_listening()
    keys("Tab", "Tab", "Return")
    january = reader.wait_for("graphic", "Biorytmus osoby Ab Cd na januar 2000")
    check(reader.heard_name_change(january.ref), "January's chart was not announced")
    # The focus goes from "Prepocitaj" to "Novy vypocet" and to no other button on the way.
    novy = reader.find("push button", "Novy vypocet")
    check(reader.first_event("StateChanged", "focused", 1, novy.ref[1]) is not None,
          "Novy vypocet did not get the focus")
    buttons = {reader.find("push button", name).ref[1]: name for name in ("Predch.", "Nasled.")}
    wrong = [e for e in reader.events if e[:3] == ("StateChanged", "focused", 1) and
             e[3] in buttons]
    check(not wrong, f"a month-step button got the focus on the way: {wrong}")
    # "Predch." in January draws nothing and must say nothing; then "Nasled." draws February.
    # Events come in order, so one name change in all is February's alone.
    reader.start_listening()
    keys("shift+Tab", "Return", "Tab", "Tab", "Return")
    february = reader.wait_for("graphic", "Biorytmus osoby Ab Cd na februar 2000")
    check(february.ref == january.ref, "the month step made another chart object")
    check(reader.heard_name_change(february.ref), "the step to February was not announced")
    check(reader.names_heard.count(tuple(february.ref)) == 1,
          f"Predch. in January was announced too: {reader.names_heard}")
    check("Den 29, " in february.description and "Den 30, " not in february.description,
          "February 2000 is not described with its 29 days")


def main():
    address, pid, window = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    reader = ScreenReader(address, pid)
    try:
        input_mode(reader)
        request_by_keyboard(reader)
        refused_request(reader, window)
        month_steps(reader)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        if reader.last_tree is not None:
            print("--- the tree last read:", file=sys.stderr)
            for node in reader.last_tree.walk():
                print(node, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
