#!/usr/bin/env python3
"""Prints what a screen reader hears of an application's text changes, one
line per change as it comes: "BOX: insert|delete POSITION LENGTH TEXT" (the
text cut to 40 characters). Listens for SECONDS, or until the file STOP exists.
    atspi_events.py APPLICATION_NAME SECONDS STOP"""
import os
import sys
import time

import pyatspi
from gi.repository import GLib

name, seconds, stop = sys.argv[1], float(sys.argv[2]), sys.argv[3]
started = time.time()


def heard(event):
    application = event.host_application
    if application is None or application.name != name:
        return
    kind = event.type.minor  # insert or delete
    text = event.any_data if isinstance(event.any_data, str) else ""
    print(f"{event.source.name}: {kind} {event.detail1} {event.detail2} {text[:40]!r}", flush=True)


def check():
    if os.path.exists(stop) or time.time() - started > seconds:
        pyatspi.Registry.stop()
        return False
    return True


pyatspi.Registry.registerEventListener(heard, "object:text-changed")
GLib.timeout_add(100, check)
print("listening", flush=True)
pyatspi.Registry.start()
