#!/usr/bin/env python3
"""Drives a running application through the accessibility bus, as assistive
technology does, for the end-to-end tests where no other input reaches it.
    atspi_drive.py APPLICATION showing           waits until its frame shows
    atspi_drive.py APPLICATION set TEXT_NAME VALUE
    atspi_drive.py APPLICATION press BUTTON_NAME
    atspi_drive.py APPLICATION text TEXT_NAME    prints the box's text
    atspi_drive.py APPLICATION size ROLE NAME    prints "WIDTH HEIGHT" of a
                                                 control, once it is there"""
import sys
import time

import pyatspi

from atspi_bus import find_application


def find(node, role, name):
    if node.getRoleName() == role and node.name == name:
        return node
    for child in node:
        if child is not None:
            found = find(child, role, name)
            if found is not None:
                return found
    return None


def wait_showing(app, seconds=15):
    deadline = time.time() + seconds
    while time.time() < deadline:
        for frame in app:
            if frame is not None and frame.getState().contains(pyatspi.STATE_SHOWING):
                print(frame.name)
                return
        time.sleep(0.2)
    sys.exit("no frame of the application shows")


def control(app, role, name):
    found = find(app, role, name)
    if found is None:
        sys.exit(f"no {role} named {name!r}")
    return found


app = find_application(sys.argv[1])
if app is None:
    sys.exit(f"no application named {sys.argv[1]!r} on the accessibility bus")
verb = sys.argv[2]
if verb == "showing":
    wait_showing(app)
elif verb == "set":
    control(app, "text", sys.argv[3]).queryEditableText().setTextContents(sys.argv[4])
elif verb == "press":
    control(app, "push button", sys.argv[3]).queryAction().doAction(0)
elif verb == "text":
    sys.stdout.write(control(app, "text", sys.argv[3]).queryText().getText(0, -1))
elif verb == "size":
    deadline = time.time() + 15
    while (found := find(app, sys.argv[3], sys.argv[4])) is None and time.time() < deadline:
        time.sleep(0.2)
    if found is None:
        sys.exit(f"no {sys.argv[3]} named {sys.argv[4]!r}")
    extents = found.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    print(extents.width, extents.height)
else:
    sys.exit(f"unknown verb {verb!r}")
