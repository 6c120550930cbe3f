#!/usr/bin/python3
"""Looks at a running program through the desktop accessibility interface.

  a11y.py menus PID            prints the names of the program's menu bar entries, one a line
  a11y.py focus PID ROLE NAME  gives the keyboard focus to the first widget with that role
                               (as pyatspi names it, e.g. "check box") and accessible name,
                               or labelled by a label of that text (a combo box's own name
                               is its current item)
  a11y.py press PID ROLE NAME  does the widget's press action (a combo box opens its list)
Exits with 1 when the program or the widget cannot be found.
"""

import sys
import time

import pyatspi


def application(pid, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    return None


def find(node, predicate, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if predicate(node):
            return node
        for child in node:
            found = find(child, predicate, depth + 1)
            if found is not None:
                return found
    except Exception:
        pass
    return None


def labels_of(node):
    names = []
    try:
        for relation in node.getRelationSet():
            if relation.getRelationType() != pyatspi.RELATION_LABELLED_BY:
                continue
            for i in range(relation.getNTargets()):
                names.append(relation.getTarget(i).name)
    except Exception:
        pass
    return names


def wait_for(app, predicate, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = find(app, predicate)
        if found is not None:
            return found
        time.sleep(0.2)
    return None


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    app = application(pid)
    if app is None:
        print("no application with pid %d" % pid, file=sys.stderr)
        return 1

    if command == "menus":
        bar = wait_for(app, lambda n: n.getRoleName() == "menu bar")
        if bar is None:
            print("no menu bar", file=sys.stderr)
            return 1
        for entry in bar:
            print(entry.name)
        return 0

    if command in ("focus", "press"):
        role, name = sys.argv[3], sys.argv[4]
        widget = wait_for(
            app, lambda n: n.getRoleName() == role and (n.name == name or name in labels_of(n)))
        if widget is None:
            print("no %s named %s" % (role, name), file=sys.stderr)
            return 1
        if command == "focus":
            if widget.queryComponent().grabFocus():
                return 0
            print("%s %s takes no focus" % (role, name), file=sys.stderr)
            return 1
        action = widget.queryAction()
        for i in range(action.nActions):
            if action.getName(i) in ("Press", "ShowMenu"):
                return 0 if action.doAction(i) else 1
        print("%s %s has no press action" % (role, name), file=sys.stderr)
        return 1

    print("unknown command " + command, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
