#!/usr/bin/python3
"""Rastel as a screen reader finds it: the accessibility tree of both windows
through AT-SPI (pyatspi), every control's role, name and value, and the
needle's value after a search settles. Prints the tree it read.
Usage: a11y_test.py  (rastel runs already, on the session bus of this process)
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


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name in ("Rastel", "rastel"):
            return app
    return None


def walk(node, depth=0, into=None):
    into = [] if into is None else into
    into.append((depth, node))
    for child in node:
        if child is not None:
            walk(child, depth + 1, into)
    return into


def value_of(node):
    try:
        v = node.queryValue()
        return v.currentValue, v.minimumValue, v.maximumValue
    except NotImplementedError:
        return None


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
        print("  " + "  " * depth + "%s '%s'%s%s" % (n.getRoleName(), n.name, desc, extra))


def labelled_by(node):
    """The name of the label a control is the buddy of (Qt names a combo box by its entry, and links its label)."""
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets() > 0:
            return relation.getTarget(0).name
    return None


def find_labelled(nodes, role, label):
    for _, n in nodes:
        if n.getRoleName() == role and labelled_by(n) == label:
            return n
    return None


def find(nodes, role, name):
    for _, n in nodes:
        if n.getRoleName() == role and n.name == name:
            return n
    return None


app = wait_for(application, 60)
check(app is not None, "rastel is on the accessibility bus")
if app is None:
    sys.exit(1)
main = wait_for(lambda: next((w for w in app if w.name.startswith("FI1216 tuner")), None), 60)
check(main is not None, "the main window is there")
nodes = walk(main)
dump("the main window", nodes)

check(main.getRoleName() == "frame", "the main window is a frame, not %s" % main.getRoleName())
for role, name in [("radio button", "Low"), ("radio button", "Middle"), ("radio button", "High"),
                   ("check box", "Fast tuning (low quality)"), ("check box", "PLL disabled"),
                   ("dial", "AFC"),
                   ("progress bar", "Place in the band"), ("scroll bar", "Frequency"),
                   ("push button", "Down 2 MHz"), ("push button", "Down one step"), ("push button", "Up one step"),
                   ("push button", "Up 2 MHz"), ("push button", "Search down"), ("push button", "Search up"),
                   ("push button", "Stop the search"), ("label", "Frequency: 170 MHz"),
                   ("label", "Band from 170 MHz"), ("label", "Band up to 450 MHz")]:
    check(find(nodes, role, name) is not None, "a %s named '%s'" % (role, name))

for label in ["Tuning precision:", "Channel:"]:
    check(find_labelled(nodes, "combo box", label) is not None, "a combo box labelled by '%s'" % label)
needle = find(nodes, "dial", "AFC")
check(value_of(needle) is not None and value_of(needle)[1:] == (0, 4), "the needle's scale is AFC 0 to 4: %s" % (value_of(needle),))

bar = find(nodes, "progress bar", "Place in the band")
scroll = find(nodes, "scroll bar", "Frequency")
for widget, what in [(bar, "the bar"), (scroll, "the scroll bar")]:
    if widget is not None:
        check(value_of(widget) == (170, 170, 450), "%s reads 170 MHz of 170 to 450: %s" % (what, value_of(widget)))
        check(widget.description == "170 MHz", "%s says '170 MHz': %s" % (what, widget.description))

# A search, pressed as a reader presses a button: the needle then says the tuner locked on the carrier.
up = find(nodes, "push button", "Search up")
up.queryAction().doAction(0)
settled = wait_for(lambda: needle.description == "locked, centred, AFC 2 of 4" and
                   find(walk(main), "label", "Frequency: 175.25 MHz"), 20)
check(settled, "after the search the needle says 'locked, centred, AFC 2 of 4': '%s'" % needle.description)
check(value_of(needle) is not None and value_of(needle)[0] == 2, "the needle's value is AFC level 2: %s" % (value_of(needle),))
check(value_of(scroll)[0] == 175.25, "the scroll bar follows, in MHz: %s" % (value_of(scroll),))
dump("the main window after the search", walk(main))

# The survey window, from its shortcut.
# Without a window manager the focus may not have reached the window when the key goes out
# (seen on a loaded machine), so the key is given again until the window shows or time runs out.
survey = None
for attempt in range(6):
    subprocess.run(["xdotool", "search", "--name", "^FI1216 tuner", "windowfocus", "--sync", "key", "ctrl+b"],
                   check=False, timeout=10)
    survey = wait_for(lambda: next((w for w in app if w.name == "Band survey"), None), 3)
    if survey is not None:
        break
check(survey is not None, "the survey window is there")
if survey is not None:
    snodes = walk(survey)
    check(survey.getRoleName() == "frame", "the survey window is a frame, not %s" % survey.getRoleName())
    for role, name in [("push button", "Start"), ("push button", "Stop"), ("progress bar", "Survey progress"),
                       ("table", "Stations"), ("chart", "Band map"), ("split pane", "Stations and band map"),
                       ("push button", "Copy"), ("push button", "Save as...")]:
        check(find(snodes, role, name) is not None, "the survey window has a %s named '%s'" % (role, name))
    for label in ["Survey:", "Band map:"]:
        check(find_labelled(snodes, "combo box", label) is not None, "a combo box labelled by '%s'" % label)
    find(snodes, "push button", "Start").queryAction().doAction(0)
    chart = find(snodes, "chart", "Band map")
    progress = find(snodes, "progress bar", "Survey progress")
    done = wait_for(lambda: value_of(progress)[0] == 1000 and
                    chart.description == "Stations: E2 48.25 MHz, E5 175.25 MHz, 21 471.25 MHz", 60)
    check(done, "after the survey the band map lists its stations: '%s'" % chart.description)
    dump("the survey window after a survey", walk(survey))

# The picture window, from its shortcut: the card's sound beside the picture's
# class, its mode, mute and volume named; with no sound card beside the
# simulated picture, why is said in the window.
picture = None
for attempt in range(6):
    subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^FI1216 tuner", "windowfocus", "--sync", "key",
                    "ctrl+p"], check=False, timeout=10)
    # Its title says what it shows: "E5 · 175.25 MHz — Rastel".
    picture = wait_for(lambda: next((w for w in app if w is not None and w.name.endswith(" MHz — Rastel")), None), 3)
    if picture is not None:
        break
check(picture is not None, "the picture window is there")
if picture is not None:
    check(picture.getRoleName() == "frame", "the picture window is a frame, not %s" % picture.getRoleName())
    said = wait_for(lambda: next((n for _, n in walk(picture) if n.getRoleName() == "label" and
                                  n.name.startswith("Sound: unknown. No sound: ")), None), 20)
    check(said is not None, "the sound's words say why there is no sound")
    pnodes = wait_for(lambda: walk(picture), 10) or []
    dump("the picture window", pnodes)
    for role, name in [("combo box", "Sound mode"), ("check box", "Mute the sound"), ("slider", "Volume")]:
        check(find(pnodes, role, name) is not None, "the picture window has a %s named '%s'" % (role, name))
    volume = find(pnodes, "slider", "Volume")
    check(volume is not None and value_of(volume) == (100, 0, 100), "the volume reads 100 of 0 to 100: %s" %
          (value_of(volume) if volume else None,))

print("%d passed, %d failed" % (passed, failures))
sys.exit(1 if failures else 0)
