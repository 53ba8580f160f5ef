"""Prints a digest of what the screen shows in a window's place: the root window's pixels over
the window's rectangle, as a user sees them (other windows on top included).

    window_pixels.py ID
"""

import hashlib
import sys

from Xlib import X, display

screen = display.Display()
root = screen.screen().root
window = screen.create_resource_object("window", int(sys.argv[1], 0))
size = window.get_geometry()
place = window.translate_coords(root, 0, 0)
image = root.get_image(-place.x, -place.y, size.width, size.height, X.ZPixmap, 0xFFFFFFFF)
print(hashlib.sha256(image.data).hexdigest())
