#!/usr/bin/python3
"""What a screen reader finds of a running program through AT-SPI.

    atspi_tree.py PID check TITLE      the window TITLE's controls: each has a
                                       name, no two share one, every spin box
                                       has a value in its range, nothing that
                                       takes the focus lies outside the window
                                       (every window of that title)
    atspi_tree.py PID image TITLE      the name of the window's image
    atspi_tree.py PID describe TITLE ROLE NAME
                                       the description of the control
    atspi_tree.py PID value TITLE NAME the value of the spin box NAME
    atspi_tree.py PID step TITLE NAME up|down
                                       the spin box's increase or decrease action
    atspi_tree.py PID focused TITLE    the role and name of the focused control
    atspi_tree.py PID count TITLE      how many windows of that title show
    atspi_tree.py PID menu TITLE MENU  the items of the menu bar's MENU, one
                                       a line: "name on" or "name off"

Every command but check and count works on the first window of the title.

The accessibility bus is the one AT_SPI_BUS_ADDRESS names. Exit status: 0,
1 for problems found (printed), 2 when the window is not in the tree yet.
"""
import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Each release deprecates another spelling of the same calls (2.46 the
# *_iface getters, 2.5x the others): whichever is used, it says so.
warnings.simplefilter("ignore", DeprecationWarning)

# The roles a user works: each needs a name of its own.
INTERACTIVE = {
    Atspi.Role.PUSH_BUTTON, Atspi.Role.CHECK_BOX, Atspi.Role.RADIO_BUTTON, Atspi.Role.SPIN_BUTTON,
    Atspi.Role.TEXT, Atspi.Role.ENTRY, Atspi.Role.PASSWORD_TEXT, Atspi.Role.COMBO_BOX, Atspi.Role.LIST,
    Atspi.Role.MENU, Atspi.Role.MENU_ITEM, Atspi.Role.CHECK_MENU_ITEM, Atspi.Role.SLIDER,
    Atspi.Role.PAGE_TAB, Atspi.Role.TABLE, Atspi.Role.TREE,
}


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except gi.repository.GLib.Error:
            continue
    return None


def windows(pid, title):
    """The showing windows of that title: an error box is titled as the window is."""
    app = application(pid)
    if app is None:
        return []
    found = []
    for i in range(app.get_child_count()):
        w = app.get_child_at_index(i)
        if w is not None and w.get_name() == title and w.get_state_set().contains(Atspi.StateType.SHOWING):
            found.append(w)
    return found


def walk(node, depth=0):
    yield node
    if depth > 40:
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child, depth + 1)


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def extents(node):
    r = node.get_extents(Atspi.CoordType.SCREEN)
    return r.x, r.y, r.width, r.height


def role(node):
    """The role's nick ("push-button"), one spelling on every release: its
    display name changes between them, and at-spi 2.5x names a push button
    "button" even in its nick."""
    nick = node.get_role().value_nick
    return "push-button" if nick == "button" else nick


def label(node):
    return f"{role(node)} '{node.get_name()}'"


def check(w):
    problems = []
    names = {}
    wx, wy, ww, wh = extents(w)
    for node in walk(w):
        kind = node.get_role()
        states = node.get_state_set()
        focusable = states.contains(Atspi.StateType.FOCUSABLE)
        if kind not in INTERACTIVE and not (kind == Atspi.Role.IMAGE and focusable):
            continue
        # A menu's items count while the menu is open; the menu bar's own
        # menus, and every other control, always.
        if not showing(node) and kind in (Atspi.Role.MENU_ITEM, Atspi.Role.CHECK_MENU_ITEM):
            continue
        # The line edit inside a spin box or a combo box is a part of it.
        parent = node.get_parent()
        if parent is not None and parent.get_role() in (Atspi.Role.SPIN_BUTTON, Atspi.Role.COMBO_BOX):
            continue
        name = node.get_name()
        if not name:
            problems.append(f"a {role(node)} without a name at {extents(node)}")
        elif showing(node):
            if name in names:
                problems.append(f"two controls named '{name}': {names[name]} and {role(node)}")
            names[name] = role(node)
        if kind == Atspi.Role.SPIN_BUTTON and showing(node):
            value = node.get_value_iface()
            if value is None:
                problems.append(f"{label(node)} has no value")
            else:
                low, high, now = value.get_minimum_value(), value.get_maximum_value(), value.get_current_value()
                if not low < high or not low <= now <= high:
                    problems.append(f"{label(node)} has value {now} in {low}..{high}")
                text = node.get_text_iface()
                shown = text.get_text(0, -1) if text is not None else None
                if shown is not None and shown.strip() and shown.strip() != str(int(now)):
                    problems.append(f"{label(node)} shows '{shown}' but its value is {now}")
        if focusable and showing(node) and kind not in (Atspi.Role.MENU, Atspi.Role.MENU_ITEM):
            x, y, cw, ch = extents(node)
            if cw > 0 and ch > 0 and (x < wx or y < wy or x + cw > wx + ww or y + ch > wy + wh):
                problems.append(f"{label(node)} takes the focus at {x},{y} {cw}x{ch} outside the window "
                                f"at {wx},{wy} {ww}x{wh}")
    return problems


def action_name(action, i):
    """The action's own name, not the one in the user's language (Qt's
    Japanese translation names Increase otherwise)."""
    return action.get_action_name(i).lower()


def find(w, role_name, name):
    for node in walk(w):
        if node.get_name() == name and (role_name is None or role(node) == role_name):
            return node
    return None


def main():
    pid, command, title = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    shown = windows(pid, title)
    if not shown:
        print(f"no window '{title}' of {pid} in the tree", file=sys.stderr)
        return 2
    if command == "check":
        problems = [p for w in shown for p in check(w)]
        for p in problems:
            print(p)
        return 1 if problems else 0
    if command == "count":
        print(len(shown))
        return 0
    w = shown[0]
    if command == "image":
        for node in walk(w):
            if node.get_role() == Atspi.Role.IMAGE and showing(node):
                print(node.get_name())
                return 0
        return 1
    if command == "describe":
        node = find(w, sys.argv[4], sys.argv[5])
        if node is None:
            return 1
        print(node.get_description())
        return 0
    if command in ("value", "step"):
        node = find(w, "spin-button", sys.argv[4])
        if node is None or node.get_value_iface() is None:
            return 1
        if command == "step":
            action = node.get_action_iface()
            wanted = "increase" if sys.argv[5] == "up" else "decrease"
            for i in range(action.get_n_actions()):
                if action_name(action, i) == wanted:
                    action.do_action(i)
                    return 0
            return 1
        print(int(node.get_value_iface().get_current_value()))
        return 0
    if command == "menu":
        # Qt gives the bar's menus the menu item's role, their items under them.
        menu = next((n for n in walk(w) if role(n) in ("menu", "menu-item") and n.get_name() == sys.argv[4]), None)
        if menu is None:
            return 1
        for node in walk(menu):
            if node is not menu and node.get_role() in (Atspi.Role.MENU_ITEM, Atspi.Role.CHECK_MENU_ITEM):
                on = node.get_state_set().contains(Atspi.StateType.ENABLED)
                print(f"{node.get_name()} {'on' if on else 'off'}")
        return 0
    if command == "focused":
        for node in walk(w):
            if showing(node) and node.get_state_set().contains(Atspi.StateType.FOCUSED):
                print(label(node))
                return 0
        return 1
    print(f"unknown command {command}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
