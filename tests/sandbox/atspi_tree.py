"""Finds and drives the program's widgets by their accessible names, through AT-SPI, as a
screen reader would; no pixel coordinates. Run where DBUS_SESSION_BUS_ADDRESS names the
program's session bus.

  atspi_tree.py find REGEX        prints "ROLE<TAB>NAME" of each showing widget whose name
                                  matches REGEX (Python re.search); exit 1 when there is none
  atspi_tree.py press REGEX       runs the first action ("click") of the first such button
  atspi_tree.py set-text REGEX T  puts T into the first such editable text (an entry)
  atspi_tree.py focus REGEX       gives the keyboard focus to the first such widget

Only the application named br.com.ventarol.app.desktop is searched, and not inside the web page
(whose tree the engine's web process serves) unless --page comes first: then the page's
elements are searched too, by name or by the text they hold."""
import re
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

APPLICATION = "br.com.ventarol.app.desktop"
SKIPPED = {Atspi.Role.DOCUMENT_WEB, Atspi.Role.DOCUMENT_FRAME}


def showing(node):
    try:
        return node.get_state_set().contains(Atspi.StateType.SHOWING)
    except Exception:  # a widget that went away meanwhile
        return False


# Every widget, hidden ones too: GTK reports some containers of the page as not showing while
# what they hold is shown. Only showing widgets match.
def walk(node, page, depth=0):
    if depth > 60:
        return
    if showing(node):
        yield node
    if node.get_role() in SKIPPED and not page:
        return
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            yield from walk(child, page, depth + 1)


def texts(node, page):
    yield node.get_name() or ""
    if page:
        text = node.get_text_iface()
        if text is not None:
            yield text.get_text(0, -1) or ""


def matches(pattern, page):
    desktop = Atspi.get_desktop(0)
    found = []
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is None or app.get_name() != APPLICATION:
            continue
        for window_index in range(app.get_child_count()):
            window = app.get_child_at_index(window_index)
            if window is None:
                continue
            for node in walk(window, page):
                text = next((t for t in texts(node, page) if re.search(pattern, t)), None)
                if text is not None:
                    found.append((node, text))
    return found


def main():
    arguments = sys.argv[1:]
    page = arguments[:1] == ["--page"]
    command, pattern, *rest = arguments[1:] if page else arguments
    found = matches(pattern, page)
    if command == "find":
        for node, text in found:
            print(f"{node.get_role_name()}\t{text}")
        return 0 if found else 1
    if not found:
        print(f"atspi_tree: nothing showing is named like {pattern!r}", file=sys.stderr)
        return 1
    node = found[0][0]
    if command == "press":
        action = node.get_action_iface()
        return 0 if action is not None and action.do_action(0) else 1
    if command == "set-text":
        editable = node.get_editable_text_iface()
        return 0 if editable is not None and editable.set_text_contents(rest[0]) else 1
    if command == "focus":
        component = node.get_component_iface()
        return 0 if component is not None and component.grab_focus() else 1
    print(f"atspi_tree: unknown command {command}", file=sys.stderr)
    return 2


sys.exit(main())
