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

import pyatspi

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
        # A list's first entries stand for the rest (the channel list has 133).
        if n.getRoleName() == "list item":
            key = id(n.parent) if n.parent is not None else 0
            shown[key] = shown.get(key, 0) + 1
            if shown[key] > 3:
                if shown[key] == 4:
                    print("  " + "  " * depth + "...")
                continue
        v = value_of(n)
        extra = (" value %g (%g to %g)" % v) if v else ""
        desc = (" [" + n.description + "]") if n.description else ""
        off = "" if enabled(n) else " (disabled)"
        print("  " + "  " * depth + "%s '%s'%s%s%s" % (n.getRoleName(), n.name, desc, extra, off))


def find(nodes, role, name):
    for _, n in nodes:
        if n.getRoleName() == role and n.name == name:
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
main = wait_for(lambda: window(app, lambda n: n.startswith("FI1216 tuner")), 60)
check(main is not None, "the main window is there")
if main is None:
    sys.exit(1)
television = ["Search up", "Search down", "Stop the search", "Up one step", "Down one step"]

# Without a window manager the focus may not have reached the window when
# the key goes out, so the key is given again until the window shows.
radio = None
for attempt in range(6):
    subprocess.run(["xdotool", "search", "--name", "^FI1216 tuner", "windowfocus", "--sync", "key", "ctrl+r"],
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
nodes = walk(radio)
dump("the radio window", nodes)
for role, name in [("label", "Frequency: 87.50 MHz"), ("progress bar", "Signal"), ("scroll bar", "Frequency"),
                   ("push button", "Search down"), ("push button", "Stop the search"), ("push button", "Search up"),
                   ("push button", "Down 1 MHz"), ("push button", "Down 50 kHz"), ("push button", "Up 50 kHz"),
                   ("push button", "Up 1 MHz"), ("push button", "Survey the band"), ("list", "Stations"),
                   ("label", "Band from 87.50 MHz"), ("label", "Band up to 108.00 MHz")]:
    check(find(nodes, role, name) is not None, "the radio window has a %s named '%s'" % (role, name))
check(any(n.getRoleName() == "label" and n.name.startswith("Reception: ") for _, n in nodes), "stereo or mono is read")
check(any(n.getRoleName() == "label" and n.name.startswith("Radio text: ") for _, n in nodes), "the radio text is read")
scroll = find(nodes, "scroll bar", "Frequency")
check(scroll is not None and value_of(scroll) == (87.5, 87.5, 108), "the scroll bar reads 87.5 MHz of 87.5 to 108: %s" %
      (value_of(scroll) if scroll else None,))
signal = find(nodes, "progress bar", "Signal")
check(signal is not None and value_of(signal) is not None and value_of(signal)[1:] == (0, 100),
      "the signal is read in per cent: %s" % (value_of(signal) if signal else None,))
check(signal is not None and signal.description.endswith(" %"), "the signal's description is its per cent")
stop = find(nodes, "push button", "Stop the search")
check(stop is not None and not enabled(stop), "STOP is off while nothing searches")

# The main window says television waits, its tuning controls disabled.
mnodes = walk(main)
dump("the main window while the radio is open", mnodes)
check(main.name.endswith("(the radio is on)"), "the main window's title says the radio is on: '%s'" % main.name)
check(main.description == "Television waits while the radio window is open", "and its description: '%s'" % main.description)
for name in television:
    button = find(mnodes, "push button", name)
    check(button is not None and not enabled(button), "the main window's '%s' is disabled" % name)

# A step, pressed as a reader presses a button, is read as the new frequency.
find(nodes, "push button", "Up 1 MHz").queryAction().doAction(0)
check(wait_for(lambda: find(walk(radio), "label", "Frequency: 88.50 MHz") and value_of(scroll)[0] == 88.5, 10),
      "after a step of 1 MHz the frequency reads 88.50 MHz: %s" % (value_of(scroll),))

# Esc closes it, and television's controls come back.
gone = False
for attempt in range(6):
    # Once it has closed there is no window to send to: no more attempts.
    if subprocess.run(["xdotool", "search", "--name", "^Radio$"], capture_output=True, timeout=10).returncode != 0:
        gone = wait_for(lambda: not main.name.endswith("(the radio is on)"), 3)
        break
    subprocess.run(["xdotool", "search", "--name", "^Radio$", "windowfocus", "--sync", "key", "Escape"],
                   check=False, timeout=10, stderr=subprocess.DEVNULL)
    gone = wait_for(lambda: main.name.startswith("FI1216 tuner") and not main.name.endswith("(the radio is on)"), 3)
    if gone:
        break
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
