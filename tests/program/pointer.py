"""The mouse, as a user moves it, through the X server's input (XTEST), so the program sees real
pointer events.

    pointer.py click X Y BUTTON     press and release BUTTON (1 left, 3 right) at (X, Y)
    pointer.py drag X Y DX DY       press the left button at (X, Y), move by (DX, DY), release
"""

import sys
import time

from Xlib import X, display
from Xlib.ext import xtest

screen = display.Display()


def send(event, **details):
    xtest.fake_input(screen, event, **details)
    screen.sync()


def move_to(x, y):
    send(X.MotionNotify, x=x, y=y)


action, x, y, *rest = sys.argv[1:]
x, y = int(x), int(y)
move_to(x, y)
time.sleep(0.2)
if action == "click":
    button = int(rest[0])
    send(X.ButtonPress, detail=button)
    time.sleep(0.1)
    send(X.ButtonRelease, detail=button)
elif action == "drag":
    dx, dy = int(rest[0]), int(rest[1])
    send(X.ButtonPress, detail=1)
    time.sleep(0.3)
    for step in range(1, 11):
        move_to(x + dx * step // 10, y + dy * step // 10)
        time.sleep(0.05)
    time.sleep(0.2)
    send(X.ButtonRelease, detail=1)
else:
    sys.exit(f"unknown action {action}")
