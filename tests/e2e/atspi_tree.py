#!/usr/bin/env python3
"""Prints what a screen reader is told of a running application: the role and
name of every accessible object in its tree, one per line, indented by depth.
    atspi_tree.py APPLICATION_NAME"""
import sys

import pyatspi

from atspi_bus import find_application


def describe(node):
    """Role and name, and for a text its state and font, as a reader tells them."""
    line = f"{node.getRoleName()}: {node.name}"
    if node.getRole() == pyatspi.ROLE_TEXT:
        states = node.getState()
        line += " (read-only)" if states.contains(pyatspi.STATE_READ_ONLY) else ""
        line += " (editable)" if states.contains(pyatspi.STATE_EDITABLE) else ""
        attributes = node.queryText().getAttributeRun(0, False)[0]
        line += f" [{'; '.join(attributes)}]" if attributes else ""
    return line


def walk(node, depth):
    print(f"{'  ' * depth}{describe(node)}")
    for child in node:
        if child is not None:
            walk(child, depth + 1)


application = find_application(sys.argv[1])
if application is None:
    names = [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None]
    sys.exit(f"no application named {sys.argv[1]!r} on the accessibility bus (found {names})")
walk(application, 0)
