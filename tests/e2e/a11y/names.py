#!/usr/bin/python3
"""Lists what a screen reader would find without a name in a running program.

  names.py unnamed PID     prints each showing control of the program (buttons, boxes, fields,
                           lists, menu entries) that has no name, or only the name of an icon
                           file or an object, one a line as "role: name (path of parents)"
  names.py value PID ROLE NAME
                           prints the text of the showing widget with that role and name, or
                           of its text field (the entry of a combo box that takes typing)
Waits a while for the program's widget tree; exit status 1 when the program is not found.
"""

import re
import sys
import time

import pyatspi

CONTROLS = {
    "push button", "toggle button", "check box", "radio button", "combo box", "text",
    "password text", "spin button", "slider", "list", "tree", "table", "tree table",
    "page tab list", "menu item", "check menu item", "radio menu item",
}
# Their rows and entries are data, not controls of their own.
HOLDERS = {"list", "tree", "table", "tree table", "menu", "scroll bar"}
USELESS = re.compile(r"(\.(svg|png|xpm)$)|(^[a-z0-9]+(_[a-z0-9]+)+$)|/")


def application(pid, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    return None


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(node, path, found, depth=0):
    if node is None or depth > 60:
        return
    try:
        role = node.getRoleName()
        name = node.name or ""
        if role in CONTROLS and (not name.strip() or USELESS.search(name.strip())):
            found.append("%s: %r (%s)" % (role, name, " / ".join(path)))
        if role in HOLDERS:
            return
        for child in node:
            if showing(child):
                walk(child, path + ["%s %s" % (role, name)], found, depth + 1)
    except Exception:
        pass


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    app = application(pid)
    if app is None:
        print("no application with pid %d" % pid, file=sys.stderr)
        return 1
    if command == "unnamed":
        found = []
        for top in app:
            if showing(top):
                walk(top, [], found)
        for line in found:
            print(line)
        return 0
    if command == "value":
        role, name = sys.argv[3], sys.argv[4]
        stack = [app]
        while stack:
            node = stack.pop()
            try:
                if node.getRoleName() == role and node.name == name and showing(node):
                    # A box that takes typing holds its entry in its text field.
                    for holder in [node] + [child for child in node if child is not None]:
                        try:
                            print(holder.queryText().getText(0, -1))
                            return 0
                        except Exception:
                            pass
                    return 1
                stack.extend(child for child in node if child is not None)
            except Exception:
                pass
        print("no %s named %s" % (role, name), file=sys.stderr)
        return 1
    print("unknown command " + command, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
