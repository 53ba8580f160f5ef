"""The keyboard and the mouse wheel, as a user works them, through the X server's input (XTEST),
so the program sees real key and wheel events.

    keyboard_wheel.py wheel X Y NOTCHES [KEY...]   turn the wheel at (X, Y) while holding the keys:
                                                   positive notches away from the user, negative
                                                   towards
    keyboard_wheel.py keys CHORD...                press each chord in turn, e.g. Control_L+plus
"""

import sys
import time

from Xlib import X, XK, display
from Xlib.ext import xtest

screen = display.Display()


def send(event, **details):
    xtest.fake_input(screen, event, **details)
    screen.sync()


def keycode(name):
    code = screen.keysym_to_keycode(XK.string_to_keysym(name))
    if not code:
        sys.exit(f"no key for {name}")
    return code


def hold(names):
    for name in names:
        send(X.KeyPress, detail=keycode(name))
    time.sleep(0.05)


def release(names):
    for name in reversed(names):
        send(X.KeyRelease, detail=keycode(name))
    time.sleep(0.05)


action, *rest = sys.argv[1:]
if action == "wheel":
    x, y, notches = (int(value) for value in rest[:3])
    keys = rest[3:]
    send(X.MotionNotify, x=x, y=y)
    time.sleep(0.2)
    hold(keys)
    button = 4 if notches > 0 else 5
    for _ in range(abs(notches)):
        send(X.ButtonPress, detail=button)
        send(X.ButtonRelease, detail=button)
        time.sleep(0.05)
    release(keys)
elif action == "keys":
    for chord in rest:
        names = chord.split("+")
        hold(names)
        release(names)
else:
    sys.exit(f"unknown action {action}")
