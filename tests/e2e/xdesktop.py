#!/usr/bin/python3
"""Small desktop services for the end-to-end tests on a bare Xvfb display.

  xdesktop.py tray            own the system tray selection until killed, so that the program
                              sees a tray and hides its window there on close
  xdesktop.py close WINDOW    ask a window to close, as a window manager's close button does
  xdesktop.py wm-ready        wait (at most 20 s) until a window manager manages the screen;
                              exit status 1 when none does
"""
import sys
import time

from Xlib import X, display
from Xlib.protocol import event


def tray():
    d = display.Display()
    screen = d.screen()
    owner = screen.root.create_window(0, 0, 1, 1, 0, screen.root_depth)
    selection = d.intern_atom("_NET_SYSTEM_TRAY_S%d" % d.get_default_screen())
    owner.set_selection_owner(selection, X.CurrentTime)
    # Clients learn of a new tray from the MANAGER message on the root window.
    manager = d.intern_atom("MANAGER")
    announce = event.ClientMessage(window=screen.root, client_type=manager,
                                   data=(32, [X.CurrentTime, selection, owner.id, 0, 0]))
    screen.root.send_event(announce, event_mask=X.StructureNotifyMask)
    d.flush()
    print("ready", flush=True)
    while True:
        # Dock requests are accepted by simply not answering them.
        while d.pending_events():
            d.next_event()
        time.sleep(0.05)


def close(window_id):
    d = display.Display()
    window = d.create_resource_object("window", window_id)
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    message = event.ClientMessage(window=window, client_type=protocols,
                                  data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message)
    d.flush()


def wm_ready():
    d = display.Display()
    selection = d.intern_atom("WM_S%d" % d.get_default_screen())
    check = d.intern_atom("_NET_SUPPORTING_WM_CHECK")
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        # The selection is taken first; the check window is set once the manager is set up.
        if d.get_selection_owner(selection) != X.NONE and \
                d.screen().root.get_full_property(check, X.AnyPropertyType) is not None:
            return 0
        time.sleep(0.05)
    return 1


if __name__ == "__main__":
    if sys.argv[1] == "tray":
        tray()
    elif sys.argv[1] == "close":
        close(int(sys.argv[2], 0))
    elif sys.argv[1] == "wm-ready":
        sys.exit(wm_ready())
