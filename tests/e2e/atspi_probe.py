#!/usr/bin/env python3
"""What a screen reader gets from the launcher over AT-SPI, for the player's
session test. Run with a Python that has pyatspi (Debian's python3-pyatspi),
on the session's D-Bus (DBUS_SESSION_BUS_ADDRESS).

usage: atspi_probe.py tree NAME        the tree of application NAME as JSON
       atspi_probe.py listen SECONDS   prints "ready", then for SECONDS the
                                       window and focus events, one JSON
                                       object a line
"""
import json
import sys
import threading
import time

import pyatspi

SHOWN_STATES = ("showing", "visible", "focused", "selected", "active", "modal")


def node(accessible, depth=0):
    states = [pyatspi.stateToString(s) for s in accessible.getState().getStates()]
    try:
        action = accessible.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        actions = []
    try:
        accessible.queryValue()
        has_value = True
    except NotImplementedError:
        has_value = False
    children = []
    if depth < 6:
        for i in range(accessible.childCount):
            child = accessible.getChildAtIndex(i)
            if child is not None:
                children.append(node(child, depth + 1))
    return {"role": accessible.getRoleName(), "name": accessible.name, "description": accessible.description,
            "states": [s for s in states if s in SHOWN_STATES], "actions": actions, "value": has_value,
            "children": children}


def tree(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        application = desktop.getChildAtIndex(i)
        if application is not None and application.name == name:
            print(json.dumps(node(application)))
            return 0
    print("null")
    return 0


def listen(seconds):
    from gi.repository import GLib

    def heard(event):
        try:
            source = {"role": event.source.getRoleName(), "name": event.source.name}
        except Exception:  # noqa: BLE001 - an object gone by now
            source = {"role": "", "name": ""}
        print(json.dumps(dict(source, type=event.type, detail=event.detail1)), flush=True)

    for kind in ("window:activate", "focus:"):
        pyatspi.Registry.registerEventListener(heard, kind)
    loop = GLib.MainLoop()
    threading.Thread(target=loop.run, daemon=True).start()
    time.sleep(0.5)
    print("ready", flush=True)
    time.sleep(seconds)
    loop.quit()
    return 0


def main():
    if sys.argv[1] == "tree":
        return tree(sys.argv[2])
    return listen(float(sys.argv[2]))


if __name__ == "__main__":
    sys.exit(main())
