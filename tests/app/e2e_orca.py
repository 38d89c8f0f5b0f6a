#!/usr/bin/env python3
"""The window walked by keyboard while Orca speaks, and what Orca spoke read from its log.

Run by e2e_orca.sh, which starts Xvfb, a window manager, the buses, Orca and the program. Each
step types keys with xdotool and waits, polling Orca's debug log, for the utterances a blind
user needs at that step; the log's `SPEECH OUTPUT: '...'` lines are what Orca said.

Usage: e2e_orca.py ORCA_LOG WINDOW_ID ORCA_PID APP_LOG desktop|laptop|bench SAVE_DIR
(DISPLAY from the environment)
"""
import os
import re
import signal
import subprocess
import sys
import time

# Flat review's lines carry their voice as a list ("[{...}]"), the rest as a bare "{...}".
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'(?:\[?\{.*\}\]?)?$", re.MULTILINE)
# Orca, the window and its first field speak within this many seconds even on a loaded machine.
PATIENCE = 60


class Failure(Exception):
    pass


class Speech:
    """What Orca has said, from its debug log; `mark` starts a new step."""

    def __init__(self, log):
        self.log = log
        self.start = 0
        # Read on from where the last look ended: the log grows to megabytes, and reading it
        # whole at every poll took the processor from Orca on a busy machine.
        self._offset = 0
        self._partial = b""
        self._heard = []

    def all(self):
        try:
            with open(self.log, "rb") as f:
                f.seek(self._offset)
                chunk = f.read()
        except FileNotFoundError:
            return []
        self._offset += len(chunk)
        # Only whole lines: Orca may be writing the last one.
        text, _, self._partial = (self._partial + chunk).rpartition(b"\n")
        if text:
            self._heard += SPEECH.findall(text.decode("utf-8", errors="replace"))
        return list(self._heard)

    def since_mark(self):
        return self.all()[self.start:]

    def mark(self):
        self.start = len(self.all())

    def wait_for(self, *wanted, seconds=PATIENCE, what=""):
        """Waits until every text of `wanted` is in an utterance since the mark, in this order;
        returns those utterances."""
        deadline = time.monotonic() + seconds
        while True:
            heard = self.since_mark()
            if _in_order(heard, wanted):
                return heard
            if time.monotonic() > deadline:
                raise Failure(f"{what}: Orca did not say {list(wanted)}; it said {heard}")
            time.sleep(0.2)

    def quiet(self, seconds=1.5):
        """Waits until Orca has said nothing new for `seconds`, so that a step's speech is
        whole before it is checked for what must not be in it."""
        count, since = len(self.all()), time.monotonic()
        deadline = since + PATIENCE
        while time.monotonic() - since < seconds and time.monotonic() < deadline:
            time.sleep(0.2)
            now = len(self.all())
            if now != count:
                count, since = now, time.monotonic()


def _in_order(heard, wanted):
    i = 0
    for text in wanted:
        while i < len(heard) and text not in heard[i]:
            i += 1
        if i == len(heard):
            return False
    return True


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=30)


def key(speech, name, *wanted, what):
    """Presses `name` and waits for Orca to say each of `wanted`."""
    speech.mark()
    xdotool("key", name)
    return speech.wait_for(*wanted, what=what)


def typed(speech, text):
    """Types `text`. Orca's echo of the keys is not waited for: on a loaded machine its answer to
    the program's key events comes late and it drops the echo; the program still takes the keys
    in the order they were typed, before the key that follows."""
    speech.mark()
    xdotool("type", "--delay", "60", text)


def check(condition, message):
    if not condition:
        raise Failure(message)


def opening(speech, window):
    # Orca follows the active window, which the window manager gives the program.
    xdotool("windowactivate", "--sync", window)
    speech.wait_for("Biorytmus frame", "Den narodenia", what="the window opening")


def request(speech):
    """A whole request by keyboard, Enter after each field: each field is named as the focus
    reaches it for the first time, and the chart's person and month follow "Prepocitaj"."""
    steps = [("15", "Mesiac narodenia"), ("06", "Rok narodenia"),
             ("1980", "Meno a priezvisko"), ("Ab Cd", "Rodne priezvisko"),
             ("Ef", "Mesiac obdobia"), ("3", "Rok obdobia"),
             ("2000", "Prepocitaj")]
    for text, next_name in steps:
        typed(speech, text)
        key(speech, "Return", next_name, what=f"Enter after {text!r}")
    heard = key(speech, "Return", "Novy vypocet", "Ab Cd", "marec 2000",
                what="Enter on Prepocitaj")
    return heard


def orca_key(speech, name, *wanted, what):
    """Presses `name` with Orca's modifier (Insert) held and waits for each of `wanted`."""
    speech.mark()
    xdotool("keydown", "Insert")
    try:
        xdotool("key", name)
    finally:
        xdotool("keyup", "Insert")
    return speech.wait_for(*wanted, what=what)


# Flat review's keys (Orca's desktop layout, NumLock off): KP_7 (KP_Home) the line above,
# KP_8 (KP_Up) the line again, KP_9 (KP_Page_Up) the line below; Insert+KP_7 the window's top.
CYCLES = ("fyzicky", "emocionalny", "intelektualny")


def flat_review(speech):
    """From the chart just shown, flat review finds the chart at the window's top, its header
    line by line, then the days, each day's three values alone in one short utterance."""
    orca_key(speech, "KP_Home", "Biorytmus osoby Ab Cd na marec 2000", what="flat review's top line")
    header = ["Ab Cd, rodne priezvisko Ef.", "Datum narodenia 15.6.1980.", "Datum spracovania ",
              "Mesiac marec 2000.", "Pocet prezitych dni "]
    for line in header:
        key(speech, "KP_Page_Up", line, what=f"flat review to the header's {line!r}")
    heard = key(speech, "KP_Page_Up", "Den 1, fyzicky", what="flat review to the first day")
    heard = key(speech, "KP_Page_Up", "Den 2, fyzicky", what="flat review to the second day")
    speech.quiet()
    day = [h for h in speech.since_mark() if "Den 2," in h]
    check(len(day) == 1 and len(day[0]) < 300 and all(c in day[0] for c in CYCLES)
          and "Den 1," not in day[0] and "Den 3," not in day[0],
          f"the second day was not heard alone with its three cycles: {heard}")
    key(speech, "KP_Up", "Den 2, fyzicky", what="the day's line again")
    key(speech, "KP_Home", "Den 1, fyzicky", what="the line above the second day")


def back_to_input(speech):
    """"Novy vypocet" brings the focus back to the birth day, its whole text selected."""
    key(speech, "Return", "Den narodenia", "15", what="Enter on Novy vypocet")
    speech.quiet()
    heard = speech.since_mark()
    check(not any(re.search(r"(^|\s)1 selected", h) for h in heard),
          f"only part of the selected 15 was spoken: {heard}")
    check(any("15 selected" in h for h in heard), f"'15 selected' was not spoken: {heard}")
    # The selection comes with the focus: said once, with the field, not again on its own.
    check(sum("15" in h for h in heard) == 1, f"the selected 15 was spoken more than once: {heard}")


def refusal(speech):
    """The box says what it always said; the rule that failed is heard with its button, once,
    and closing the box does not bring the window's introduction back."""
    typed(speech, "32")
    key(speech, "shift+Tab", "Prepocitaj", what="shift+Tab back to Prepocitaj")
    rule = "Pole Den narodenia musi byt 1 az 31"
    heard = key(speech, "Return", "Chyba", "Zadane vstupne udaje su chybne!", "OK", rule,
                what="the refused request")
    check(any(h.strip().rstrip(".") == "Zadane vstupne udaje su chybne!" for h in heard),
          f"the box's text was not heard as it is: {heard}")
    speech.quiet()
    heard = speech.since_mark()
    check(sum(h.count(rule) for h in heard) == 1, f"the rule was not heard once: {heard}")
    boxes = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Chyba$"],
                           capture_output=True, text=True, timeout=30).stdout.split()
    check(len(boxes) == 1, f"no one box titled 'Chyba' is shown: {boxes}")
    key(speech, "Return", "Prepocitaj", what="closing the refusal box")
    speech.quiet()
    heard = speech.since_mark()
    check(not any(INTRODUCTION in h for h in heard),
          f"closing the box read the window's introduction again: {heard}")


def refused_keys(speech):
    """Keys a numeric field refuses are not silent: a letter, a paste, a digit too many."""
    key(speech, "Tab", "Den narodenia", what="Tab to the birth day")
    key(speech, "a", "Pole Den narodenia berie len cislice", what="a letter in the birth day")
    key(speech, "ctrl+v", "Pole Den narodenia berie len cislice pisane na klavesnici",
        what="a paste into the birth day")
    typed(speech, "15")
    key(speech, "7", "Pole Den narodenia je plne, ma najviac 2 cislice",
        what="a third digit in the birth day")


def month_steps(speech):
    """Period 99: January first, announced as the only focus; then each "Nasled." and "Predch."
    speaks its new month while the focus stays on the button, and "Predch." in January says why
    it does nothing."""
    for step in range(5):
        speech.mark()
        xdotool("key", "Tab")
        speech.quiet(0.8)
        # Leaving a field drops its selection and writes its value anew, which is no news for
        # the field arrived at. (The first Tab may still hear "15" typed over the selection.)
        heard = speech.since_mark()
        check(not any("unselected" in h or (step > 0 and "deleted" in h) for h in heard),
              f"Tab spoke of the selection left behind: {heard}")
    typed(speech, "99")
    key(speech, "Tab", "Rok obdobia", what="Tab to the period year")
    key(speech, "Tab", "Prepocitaj", what="Tab to Prepocitaj")
    key(speech, "Return", "Novy vypocet", "januar 2000", what="the chart of period 99")
    speech.quiet()
    heard = speech.since_mark()
    check(not any("Predch." in h or "Nasled." in h for h in heard),
          f"a month-step button nobody chose was announced: {heard}")
    key(speech, "shift+Tab", "Predch.", what="shift+Tab to Predch.")
    key(speech, "Return", "Uz je zobrazeny januar", what="Predch. in January")
    key(speech, "Tab", "Novy vypocet", what="Tab to Novy vypocet")
    key(speech, "Tab", "Nasled.", what="Tab to Nasled.")
    key(speech, "Return", "februar 2000", what="Nasled. in January")
    key(speech, "Return", "marec 2000", what="Nasled. in February")
    key(speech, "shift+Tab", "Novy vypocet", what="shift+Tab to Novy vypocet")
    key(speech, "shift+Tab", "Predch.", what="shift+Tab to Predch.")
    key(speech, "Return", "februar 2000", what="Predch. in March")


def keys_unanswered(orca_pid, app_log, send, count):
    """Orca stopped while `send` sends keys, so that Qt's bridge gives up waiting for it and
    hands the program `count` key events that were Orca's."""
    def refusals():
        try:
            with open(app_log, encoding="utf-8", errors="replace") as f:
                return f.read().count("keyEventError")
        except FileNotFoundError:
            return 0
    before = refusals()
    os.kill(orca_pid, signal.SIGSTOP)
    try:
        send()
        deadline = time.monotonic() + PATIENCE
        # Each key pressed and released, unanswered: Qt reports each and then delivers it.
        while refusals() < before + count and time.monotonic() < deadline:
            time.sleep(0.2)
        check(refusals() >= before + count, "Qt's bridge did not give the keys up to the program")
    finally:
        os.kill(orca_pid, signal.SIGCONT)


def with_modifier(modifier, *names):
    def send():
        xdotool("keydown", modifier)
        try:
            xdotool("key", *names)
        finally:
            xdotool("keyup", modifier)
    return send


def late_modifier_keys(speech, orca_pid, app_log, modifier, letters):
    """Orca's commands with its modifier held, answered late, in the name field with its text
    selected: the text stays as it was. Tab away and back has Orca read it. (Orca still carries
    out the commands once it runs again: `letters` are ones that only speak or review.)"""
    key(speech, "Tab", "Meno a priezvisko", "Ab Cd", what="Tab to the name field")
    for letter in letters:
        keys_unanswered(orca_pid, app_log, with_modifier(modifier, letter), 4)
    speech.quiet()
    key(speech, "Tab", "Rodne priezvisko", what="Tab from the name field after the late keys")
    heard = key(speech, "shift+Tab", "Meno a priezvisko", what="back to the name field")
    speech.quiet()
    heard = speech.since_mark()
    check(any("Ab Cd selected" in h for h in heard) and
          not any(re.search(r"Ab Cd[tfsoi;]", h) for h in heard),
          f"a key pressed with {modifier} changed the name: {heard}")


def late_answers(speech, orca_pid, app_log, modifier):
    """Keypad keys (Enter, Up) and Orca's modifier with Return ("where am I" in the laptop
    layout), answered late: the chart and the focus stay where they were."""
    keys_unanswered(orca_pid, app_log, lambda: xdotool("key", "KP_Enter", "KP_Up"), 4)
    keys_unanswered(orca_pid, app_log, with_modifier(modifier, "Return"), 4)
    speech.quiet()
    orca_key(speech, "KP_Home", "Biorytmus osoby Ab Cd na februar 2000",
             what="flat review after the late keys")
    key(speech, "Tab", "Novy vypocet", what="Tab from Predch. after the late keys")


def saving(speech, save_dir):
    """A save's outcome is heard with "Uloz" as the focus comes back to it; a cancelled dialog
    says nothing of a save; a file that cannot be made is explained."""
    key(speech, "Tab", "Nasled.", what="Tab to Nasled.")
    key(speech, "Tab", "Uloz", what="Tab to Uloz")
    key(speech, "Return", "Save", what="Uloz opens the save dialog")
    speech.quiet()
    typed(speech, os.path.join(save_dir, "graf1"))
    heard = key(speech, "Return", "Uloz", "Ulozene do suboru graf1.jpg",
                what="the dialog confirmed")
    check(os.path.getsize(os.path.join(save_dir, "graf1.jpg")) > 0, "graf1.jpg was not written")
    key(speech, "Return", "Save", what="Uloz opens the save dialog again")
    speech.quiet()
    key(speech, "Escape", "Uloz", what="the dialog cancelled")
    speech.quiet()
    heard = speech.since_mark()
    check(not any("Ulozene" in h for h in heard), f"a cancelled dialog spoke of a save: {heard}")
    key(speech, "Return", "Save", what="Uloz opens the save dialog a third time")
    speech.quiet()
    xdotool("key", "ctrl+a")
    typed(speech, os.path.join(save_dir, "missing", "graf2.jpg"))
    key(speech, "Return", "Cannot create file", "Subor sa nepodarilo vytvorit. Dovod, ",
        what="a save into a missing folder")
    speech.quiet()
    key(speech, "Return", "Uloz", what="closing the error box")


def printing(speech):
    """With no printer at all, the report says how to set a default one."""
    key(speech, "shift+Tab", "Nasled.", what="shift+Tab to Nasled.")
    key(speech, "shift+Tab", "Novy vypocet", what="shift+Tab to Novy vypocet")
    key(speech, "shift+Tab", "Predch.", what="shift+Tab to Predch.")
    key(speech, "shift+Tab", "Tlac", what="shift+Tab to Tlac")
    key(speech, "Return", "There is no default printer currently selected",
        "System nema predvolenu tlaciaren. Nastavte ju", what="printing with no printer")
    speech.quiet()
    key(speech, "Return", "Tlac", what="closing the printer's box")


# The window's own texts, as they would be read out at Orca's default punctuation level: no
# colons, brackets or slashes in them.
NOISY = re.compile(r"[:()/]")
INTRODUCTION = "Nakresli biorytmus"


def punctuation(speech):
    """Nothing the window says holds a sign that Orca's default punctuation level reads aloud.
    Key echoes and Orca's own messages are left out: they are the lines without the window's
    words."""
    ours = ("narodenia", "obdobia", "Biorytmus", "Den ", "Pole ", "Ulozene", "priezvisko")
    noisy = [h for h in speech.all() if any(w in h for w in ours) and NOISY.search(h)
             and "Cannot create file" not in h and "Save" not in h]
    check(not noisy, f"the window's words hold signs read aloud: {noisy}")


def desktop_walk(speech, window, orca_pid, app_log, save_dir):
    opening(speech, window)
    request(speech)
    flat_review(speech)
    back_to_input(speech)
    key(speech, "Tab", "Mesiac narodenia", what="Tab to the birth month")
    key(speech, "Tab", "Rok narodenia", what="Tab to the birth year")
    # Insert+T the time, Insert+F the text's attributes.
    late_modifier_keys(speech, orca_pid, app_log, "Insert", ["t", "f"])
    key(speech, "shift+Tab", "Rok narodenia", what="shift+Tab to the birth year")
    key(speech, "shift+Tab", "Mesiac narodenia", what="shift+Tab to the birth month")
    key(speech, "shift+Tab", "Den narodenia", what="shift+Tab to the birth day")
    refusal(speech)
    refused_keys(speech)
    month_steps(speech)
    late_answers(speech, orca_pid, app_log, "Insert")
    saving(speech, save_dir)
    printing(speech)
    punctuation(speech)


def laptop_walk(speech, window, orca_pid, app_log):
    """Orca's laptop layout: CapsLock is its modifier."""
    opening(speech, window)
    request(speech)
    # "Where am I" (CapsLock+Return) on "Novy vypocet", late, must not press it.
    keys_unanswered(orca_pid, app_log, with_modifier("Caps_Lock", "Return"), 4)
    speech.quiet()
    key(speech, "Tab", "Uloz", what="Tab from Novy vypocet after the late CapsLock+Return")
    key(speech, "shift+Tab", "Novy vypocet", what="back to Novy vypocet")
    key(speech, "Return", "Den narodenia", what="Enter on Novy vypocet")
    key(speech, "Tab", "Mesiac narodenia", what="Tab to the birth month")
    key(speech, "Tab", "Rok narodenia", what="Tab to the birth year")
    # Flat review's current line, word and character.
    late_modifier_keys(speech, orca_pid, app_log, "Caps_Lock", ["i", "k", "comma"])
    punctuation(speech)


def first_chart_timing(speech, window, rounds):
    """For the benchmark: milliseconds from Return on "Prepocitaj" until Orca speaks the focus
    with the chart's name, `rounds` times, each from the input mode with the same fields."""
    opening(speech, window)
    request(speech)
    times = []
    for _ in range(rounds):
        key(speech, "Return", "Den narodenia", what="Enter on Novy vypocet")
        key(speech, "shift+Tab", "Prepocitaj", what="shift+Tab to Prepocitaj")
        speech.quiet()
        speech.mark()
        start = time.monotonic()
        xdotool("key", "Return")
        while not any("Biorytmus osoby Ab Cd na marec 2000" in h for h in speech.since_mark()):
            if time.monotonic() - start > PATIENCE:
                raise Failure(f"the chart was not spoken: {speech.since_mark()}")
            time.sleep(0.002)
        times.append((time.monotonic() - start) * 1000)
        speech.quiet()
    return times


def main():
    log, window, orca_pid, app_log = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    layout, save_dir = sys.argv[5], sys.argv[6]
    speech = Speech(log)
    try:
        if layout == "bench":
            times = first_chart_timing(speech, window, int(os.environ.get("ORCA_ROUNDS", "7")))
            print(" ".join(f"{t:.0f}" for t in times))
            return 0
        if layout == "laptop":
            laptop_walk(speech, window, orca_pid, app_log)
        else:
            desktop_walk(speech, window, orca_pid, app_log, save_dir)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        print("--- everything Orca said:", file=sys.stderr)
        for line in speech.all():
            print(f"  {line}", file=sys.stderr)
        return 1
    if os.environ.get("E2E_ORCA_VERBOSE"):
        for line in speech.all():
            print(f"  {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
