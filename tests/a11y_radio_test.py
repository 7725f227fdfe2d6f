#!/usr/bin/python3
"""The radio window as a screen reader finds it through AT-SPI (pyatspi): opened
from the main window's shortcut, a frame whose controls are named and whose
frequency, signal, name, text and stereo are read; the main window's tuning
controls disabled while it is open, and enabled again once Esc closes it.
Prints the tree it read.
Usage: a11y_radio_test.py  (rastel runs already on a tuner with FM whose
RDS decoder hears "RASTEL 1", on the session bus of this process)
"""
import subprocess
import sys
import time

import gi
import pyatspi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

failures = 0
passed = 0


def check(ok, what):
    global failures, passed
    if ok:
        passed += 1
    else:
        failures += 1
        print("FAIL: " + what)


def wait_for(predicate, seconds=10):
    until = time.time() + seconds
    while time.time() < until:
        try:
            value = predicate()
            if value:
                return value
        except Exception:
            pass
        time.sleep(0.1)
    return None


def walk(node, into=None, depth=0):
    into = [] if into is None else into
    into.append((depth, node))
    for child in node:
        if child is not None:
            walk(child, into, depth + 1)
    return into


def walk_whole(node, seconds=10):
    """The tree as it stands once a walk gets through it: an accessible object
    made anew while the reader walks (a control changing state) is gone
    mid-walk, and that walk is no answer."""
    until = time.time() + seconds
    while True:
        try:
            return walk(node)
        except Exception:
            if time.time() >= until:
                raise
            time.sleep(0.1)


def safely(read, otherwise=None):
    try:
        return read()
    except Exception:
        return otherwise


def value_of(node):
    try:
        v = node.queryValue()
        return v.currentValue, v.minimumValue, v.maximumValue
    except NotImplementedError:
        return None


def enabled(node):
    return node.getState().contains(pyatspi.STATE_ENABLED)


def dump(title, nodes):
    print("== " + title)
    shown = {}
    for depth, n in nodes:
        # An object gone since the walk is said as gone, not a failure of the test.
        line = safely(lambda: dump_line(depth, n, shown), "  " + "  " * depth + "(gone)")
        if line:
            print(line)


def dump_line(depth, n, shown):
    # A list's first entries stand for the rest (the channel list has 133).
    if n.getRoleName() == "list item":
        key = id(n.parent) if n.parent is not None else 0
        shown[key] = shown.get(key, 0) + 1
        if shown[key] > 3:
            return "  " + "  " * depth + "..." if shown[key] == 4 else None
    v = value_of(n)
    extra = (" value %g (%g to %g)" % v) if v else ""
    desc = (" [" + n.description + "]") if n.description else ""
    off = "" if enabled(n) else " (disabled)"
    return "  " + "  " * depth + "%s '%s'%s%s%s" % (n.getRoleName(), n.name, desc, extra, off)


def find(nodes, role, name):
    for _, n in nodes:
        if safely(lambda: n.getRoleName() == role and n.name == name, False):
            return n
    return None


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name in ("Rastel", "rastel"):
            return app
    return None


def window(app, predicate):
    return next((w for w in app if w is not None and predicate(w.name)), None)


app = wait_for(application, 60)
check(app is not None, "rastel is on the accessibility bus")
if app is None:
    sys.exit(1)
# The reader keeps names, states and children as the program's events last
# told it; under load an event may come late or the object it names be made
# anew, and a control would stay disabled in the cache: each question goes
# to the program itself.
app.setCacheMask(Atspi.Cache.NONE)
main = wait_for(lambda: window(app, lambda n: n.startswith("FI1216 tuner")), 60)
check(main is not None, "the main window is there")
if main is None:
    sys.exit(1)
television = ["Search up", "Search down", "Stop the search", "Up one step", "Down one step"]

# Without a window manager the focus may not have reached the window when
# the key goes out, so the key is given again until the window shows.
radio = None
for attempt in range(6):
    subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^FI1216 tuner", "windowfocus", "--sync", "key",
                    "ctrl+r"],
                   check=False, timeout=10)
    radio = wait_for(lambda: window(app, lambda n: n == "Radio"), 3)
    if radio is not None:
        break
check(radio is not None, "the radio window is there")
if radio is None:
    sys.exit(1)
check(radio.getRoleName() == "frame", "the radio window is a frame, not %s" % radio.getRoleName())
named = wait_for(lambda: find(walk(radio), "label", "Station name: RASTEL 1"), 20)
check(named is not None, "the station's name is read once it is whole")
nodes = walk_whole(radio)
dump("the radio window", nodes)
for role, name in [("label", "Frequency: 87.50 MHz"), ("progress bar", "Signal"), ("scroll bar", "Frequency"),
                   ("push button", "Search down"), ("push button", "Stop the search"), ("push button", "Search up"),
                   ("push button", "Down 1 MHz"), ("push button", "Down 50 kHz"), ("push button", "Up 50 kHz"),
                   ("push button", "Up 1 MHz"), ("push button", "Survey the band"), ("list", "Stations"),
                   ("label", "Band from 87.50 MHz"), ("label", "Band up to 108.00 MHz"),
                   ("combo box", "Sound mode"), ("check box", "Mute the sound"), ("slider", "Volume")]:
    check(find(nodes, role, name) is not None, "the radio window has a %s named '%s'" % (role, name))
check(any(safely(lambda: n.getRoleName() == "label" and n.name.startswith("Reception: "), False) for _, n in nodes),
      "stereo or mono is read")
check(any(safely(lambda: n.getRoleName() == "label" and n.name.startswith("Radio text: "), False) for _, n in nodes),
      "the radio text is read")
# With no sound card beside the simulated tuner, why is the sound's line.
check(wait_for(lambda: any(n.getRoleName() == "label" and n.name.startswith("No sound: ") for _, n in walk(radio)), 10),
      "the sound's line says why there is no sound")
volume = find(nodes, "slider", "Volume")
check(volume is not None and safely(lambda: value_of(volume)) == (100, 0, 100), "the volume reads 100 of 0 to 100: %s" %
      (safely(lambda: value_of(volume)),))
scroll = find(nodes, "scroll bar", "Frequency")
check(scroll is not None and safely(lambda: value_of(scroll)) == (87.5, 87.5, 108),
      "the scroll bar reads 87.5 MHz of 87.5 to 108: %s" % (safely(lambda: value_of(scroll)),))
signal = find(nodes, "progress bar", "Signal")
check(signal is not None and (safely(lambda: value_of(signal)) or ())[1:] == (0, 100),
      "the signal is read in per cent: %s" % (safely(lambda: value_of(signal)),))
check(wait_for(lambda: find(walk(radio), "progress bar", "Signal").description.endswith(" %"), 10),
      "the signal's description is its per cent")
check(wait_for(lambda: not enabled(find(walk(radio), "push button", "Stop the search")), 10),
      "STOP is off while nothing searches")

# The main window says television waits, its tuning controls disabled.
mnodes = walk_whole(main)
dump("the main window while the radio is open", mnodes)
check(main.name.endswith("(the radio is on)"), "the main window's title says the radio is on: '%s'" % main.name)
check(main.description == "Television waits while the radio window is open", "and its description: '%s'" % main.description)
for name in television:
    check(wait_for(lambda: not enabled(find(walk(main), "push button", name)), 10),
          "the main window's '%s' is disabled" % name)

# A step, pressed as a reader presses a button, is read as the new frequency.
check(wait_for(lambda: find(walk(radio), "push button", "Up 1 MHz").queryAction().doAction(0) or True, 10),
      "the step up of 1 MHz is pressed")
check(wait_for(lambda: find(walk(radio), "label", "Frequency: 88.50 MHz") and
               value_of(find(walk(radio), "scroll bar", "Frequency"))[0] == 88.5, 10),
      "after a step of 1 MHz the frequency reads 88.50 MHz: %s" %
      (safely(lambda: value_of(find(walk(radio), "scroll bar", "Frequency"))),))

# Esc closes it, and television's controls come back. A closed window is
# hidden, not gone: xdotool is told to look only at those shown. An Esc is
# given again only once the last one has had time to be taken: under load the
# radio may take seconds to close, and a second Esc queued behind the first
# would go to the main window, which has the focus then, and end the program.
def radio_shown():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Radio$"], capture_output=True,
                           text=True, timeout=10)
    return found.stdout.split()


gone = False
for attempt in range(4):
    shown = radio_shown()
    if not shown:
        break
    subprocess.run(["xdotool", "windowfocus", "--sync", shown[0], "key", "Escape"],
                   check=False, timeout=10, stderr=subprocess.DEVNULL)
    if wait_for(lambda: not radio_shown(), 20):
        break
gone = wait_for(lambda: main.name.startswith("FI1216 tuner") and not main.name.endswith("(the radio is on)"), 20)
check(gone, "Esc closed the radio: the main window's title is its own again: '%s'" % main.name)


# The main window's tree is read again as it settles: the accessible objects
# of controls that change state may be made anew under a reader that walks
# them, and one gone mid-walk is no answer. What the reader's library keeps
# of the tree (children, states) is dropped first: kept from the events it
# heard while seven controls changed at once, it can lag behind for good.
def settled(name, on):
    main.clearCache()
    button = find(walk(main), "push button", name)
    return button is not None and enabled(button) == on


for name in ["Search up", "Search down", "Up one step", "Down one step"]:
    check(wait_for(lambda: settled(name, True), 10), "the main window's '%s' is enabled again" % name)
check(wait_for(lambda: settled("Stop the search", False), 10), "and its STOP is off, as before")
if failures:
    main.clearCache()
    dump("the main window after the radio closed", walk(main))

print("%d passed, %d failed" % (passed, failures))
sys.exit(1 if failures else 0)
