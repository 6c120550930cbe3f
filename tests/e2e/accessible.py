#!/usr/bin/python3
"""Finds the widgets of a running program through the desktop accessibility interface, so that
an end-to-end test can point the mouse at them by their names.

  accessible.py centre PID ROLE NAME   prints "X Y", the screen centre of the first showing
                                       widget with that role (as pyatspi names it, for example
                                       "push button") and that accessible name
  accessible.py names PID ROLE         prints the names of the showing widgets with that role,
                                       one a line, in the order of the widget tree
Both wait a while for the widget tree to fill in; exit status 1 when nothing is found.
"""

import sys
import time

import pyatspi


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(node, wanted, found, first, depth=0):
    # Hidden widgets are not walked into: a hidden tool or a closed menu is nothing a user sees.
    if node is None or depth > 60:
        return
    try:
        if wanted(node) and showing(node):
            found.append(node)
            if first:
                return
        for child in node:
            if showing(child):
                walk(child, wanted, found, first, depth + 1)
                if first and found:
                    return
    except Exception:
        pass


def widgets(pid, role, name=None, timeout=15.0):
    def wanted(node):
        return node.getRoleName() == role and (name is None or node.name == name)

    deadline = time.monotonic() + timeout
    while True:
        app = application(pid)
        found = []
        if app is not None:
            walk(app, wanted, found, name is not None)
        if found or time.monotonic() > deadline:
            return found
        time.sleep(0.2)


def main():
    command, pid, role = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    if command == "centre":
        found = widgets(pid, role, sys.argv[4])
        if not found:
            print("no showing %s named %r" % (role, sys.argv[4]), file=sys.stderr)
            return 1
        e = found[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print(e.x + e.width // 2, e.y + e.height // 2)
        return 0
    if command == "names":
        found = widgets(pid, role)
        for node in found:
            print(node.name)
        return 0 if found else 1
    print("unknown command " + command, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
