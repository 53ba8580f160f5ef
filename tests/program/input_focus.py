"""Prints the window that has the X server's keyboard focus and its ancestors below the root,
innermost first, as hexadecimal ids; nothing while the focus is on no window or on the root."""

from Xlib import display

screen = display.Display()
focus = screen.get_input_focus().focus
chain = []
# None (0) and PointerRoot (1) come as plain numbers, a window as a resource object.
if not isinstance(focus, int):
    window = focus
    root = screen.screen().root.id
    while window.id != root:
        chain.append(hex(window.id))
        window = window.query_tree().parent
print(" ".join(chain))
