"""The Win32 tray facility under wine64 and Xvfb, driven as the shell and a
user would drive it.

tray_probe runs the real facility with the program's real tray handlers and
journals what they do (browser windows and the log replaced by journal
lines); tray_poke acts as the shell towards the tray's window from another
process; xdotool clicks on the icon in wine's "Wine System Tray" window.
"""

import re
import subprocess
import time
from pathlib import Path

import pytest

import harness

PROBE = harness.BIN / "tray_probe.exe"
POKE = harness.BIN / "tray_poke.exe"

HOME = "https://probe.example"
REGISTRATION = "https://probe.example/register/index.html"
LOGIN = "https://probe.example/customer/index.html"

WM_NULL, WM_CLOSE, WM_QUERYENDSESSION, WM_ENDSESSION, WM_COMMAND = 0x0000, 0x0010, 0x0011, 0x0016, 0x0111
WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK = 0x0200, 0x0201, 0x0202, 0x0203
WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONUP = 0x0204, 0x0205, 0x0206, 0x0207, 0x0208
ICON_CALLBACK = 0x8000  # WM_APP, the icon's callback message

# Where wine's system tray window shows the first icon (its frame drawn by
# wine itself at the top-left corner of the screen).
ICON_AT = (13, 32)
ICON_BOX = (4, 22, 20, 20)  # x, y, width, height around the icon

# A left release calls its handler only once the system's double-click time
# (500 ms in a new wine prefix) has passed without a double-click.
DOUBLE_CLICK_TIME = 0.5

pytestmark = pytest.mark.skipif(not PROBE.exists() or not POKE.exists(), reason=f"{PROBE} not built")


class Tray:
    """A running tray_probe with its journal, and the shell's side of it."""

    def __init__(self, wine: harness.Wine, workdir: Path, *options: str):
        self.wine = wine
        self.journal_path = workdir / "journal.txt"
        self.program = wine.start_program(PROBE, workdir, [wine.windows_path(self.journal_path), *options])
        harness.wait_for(lambda: "ready" in self.lines() or not self.program.running(), timeout=20,
                         what="the tray's ready handler")
        assert self.program.running(), self.program.stderr()

    def lines(self) -> list[str]:
        if not self.journal_path.exists():
            return []
        return self.journal_path.read_text(encoding="utf-8").splitlines()

    def after(self, mark: int) -> list[str]:
        return self.lines()[mark:]

    def poke(self, *args) -> str:
        program = self.wine.run(POKE, self.program.cwd, [str(a) for a in args], timeout=60)
        assert program.returncode == 0, f"tray_poke {args}: {program.stdout()}"
        return program.stdout().strip()

    def send(self, message, wparam=0, lparam=0) -> str:
        return self.poke("send", hex(message) if isinstance(message, int) else message, hex(wparam), hex(lparam))

    def mouse(self, event: int) -> str:
        return self.send(ICON_CALLBACK, 0, event)

    def command(self, identifier: int) -> str:
        return self.send(WM_COMMAND, identifier, 0)

    def icon_exists(self) -> bool:
        return self.poke("icon-exists") == "yes"

    def wait_line(self, start: str, mark: int = 0, timeout: float = 10) -> list[str]:
        """Waits for a journal line after `mark` that begins with `start`; gives those lines."""
        return harness.wait_for(lambda: any(l.startswith(start) for l in self.after(mark)) and self.after(mark),
                                timeout=timeout, what=f"journal line {start!r}")

    def wait_end(self) -> int:
        return self.program.wait(timeout=30)

    def gesture(self, *events: int) -> None:
        """The icon's notifications of one mouse gesture, posted in one burst
        as the shell posts them."""
        self.poke("post-each", hex(ICON_CALLBACK), "0", *map(hex, events))

    def settle_clicks(self) -> None:
        """Waits until a left release still waiting for a double-click has
        acted, then until the tray has handled everything before."""
        time.sleep(2 * DOUBLE_CLICK_TIME)
        self.send(WM_NULL)


@pytest.fixture
def start(gui_wine, workdir):
    return lambda *options: Tray(gui_wine, workdir, *options)


def crop(display: harness.Xvfb, path: Path, box) -> bytes:
    """The pixels of a screen area as raw RGB bytes (also saved as a PNG)."""
    display.screenshot(path)
    x, y, w, h = box
    subprocess.run(["convert", str(path), "-crop", f"{w}x{h}+{x}+{y}", "+repage", str(path)], check=True)
    return subprocess.run(["convert", str(path), "rgb:-"], check=True, capture_output=True).stdout


def menu_place(lines: list[str]):
    """(left, top, right, bottom, pointer x, pointer y) of the last menu shown."""
    m = [re.fullmatch(r"menu at (-?\d+) (-?\d+) (-?\d+) (-?\d+) pointer (-?\d+) (-?\d+)", l) for l in lines]
    return tuple(map(int, [x for x in m if x][-1].groups()))


def menu_entries(lines: list[str]) -> dict[int, tuple[int, int, int, int]]:
    entries = {}
    for line in lines:
        m = re.fullmatch(r"menu entry (\d+) at (-?\d+) (-?\d+) (-?\d+) (-?\d+)", line)
        if m:
            entries[int(m[1])] = tuple(map(int, m.groups()[1:]))
    return entries


def test_start_shows_the_icon_from_a_hidden_top_level_window(start, display, artifacts, tmp_path):
    tray = start()
    assert tray.lines() == [f"nav {HOME}", "ready"]
    window = eval(tray.poke("describe").replace("true", "True").replace("false", "False"))
    assert window["top_level"] and not window["visible"]
    assert tray.icon_exists()
    pixels = crop(display, tmp_path / "icon.png", ICON_BOX)
    assert len(set(pixels[i:i + 3] for i in range(0, len(pixels), 3))) > 4, "the icon area shows no image"
    display.screenshot(artifacts / "tray_facility_start.png")
    assert tray.program.stderr() == ""


@pytest.mark.parametrize("event, expected", [
    (WM_LBUTTONUP, ["click left"]),
    (WM_LBUTTONDBLCLK, ["click double"]),
    (WM_RBUTTONUP, ["click right"]),
    (WM_MOUSEMOVE, []),
    (WM_LBUTTONDOWN, []),
    (WM_RBUTTONDOWN, []),
    (WM_RBUTTONDBLCLK, []),
    (WM_MBUTTONDOWN, []),
    (WM_MBUTTONUP, []),
])
def test_each_mouse_event_runs_its_handler_exactly_once(start, event, expected):
    tray = start("--log-clicks")
    mark = len(tray.lines())
    tray.mouse(event)
    tray.settle_clicks()
    assert tray.after(mark) == expected


def test_clicks_show_the_menu_above_and_right_of_the_pointer(start, display):
    tray = start("--no-right-handler")
    display.xdotool("mousemove", 600, 500)
    # onClickTray once the double-click time has passed; the tray itself
    # without a right handler, at once: while the notification is handled.
    for event, at_once in ((WM_LBUTTONUP, False), (WM_RBUTTONUP, True)):
        mark = len(tray.lines())
        tray.mouse(event)
        if not at_once:
            tray.wait_line("menu entry 5 at", mark)
        lines = tray.after(mark)
        assert lines.count("menu shown") == 1, lines
        left, top, right, bottom, x, y = menu_place(lines)
        assert (x, y) == (600, 500)
        assert (left, bottom) == (x, y) and right > left and top < bottom
        assert len(menu_entries(lines)) == 6
    assert not any(l.startswith("nav") for l in tray.after(2))


def test_menu_commands_route_through_the_item_table(start):
    tray = start()
    mark = len(tray.lines())
    for identifier in (1, 3, 4, 0xFFFFFFFF):
        tray.command(identifier)
    assert tray.after(mark) == [f"nav {HOME}", f"nav {REGISTRATION}", f"nav {LOGIN}"]
    assert tray.program.stderr() == ""

    for identifier in (2, 5, 99):  # separators are no items
        tray.command(identifier)
    assert tray.after(mark)[3:] == []
    errors = tray.program.stderr().splitlines()
    assert len(errors) == 3
    for line, identifier in zip(errors, (2, 5, 99)):
        assert re.search(rf"\b{identifier}\b", line), line


def test_double_click_opens_home(start):
    tray = start()
    mark = len(tray.lines())
    tray.mouse(WM_LBUTTONDBLCLK)
    assert tray.after(mark) == [f"nav {HOME}"]


@pytest.mark.parametrize("events, expected", [
    ([WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP], [f"nav {HOME}"]),
    ([WM_LBUTTONDOWN, WM_LBUTTONUP], ["menu shown"]),
    ([WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP],
     [f"nav {HOME}", "menu shown"]),
    ([WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP], ["menu shown"]),
], ids=["double-click", "single click", "double then single", "left then right"])
def test_a_double_click_opens_home_without_a_menu_and_a_single_click_shows_one(start, events, expected):
    """The program's real handlers: the menu of a left release waits for the
    double-click time, so a double-click leaves no menu behind."""
    tray = start()
    mark = len(tray.lines())
    tray.gesture(*events)
    tray.settle_clicks()
    assert [l for l in tray.after(mark) if l.startswith("nav") or l == "menu shown"] == expected


def test_quit_removes_the_icon_runs_exit_then_ends_the_run(start):
    tray = start()
    mark = len(tray.lines())
    tray.command(6)
    assert tray.wait_end() == 0
    assert tray.after(mark) == [
        "log onMenuQuit", "close main web view",  # onMenuQuit: log, end request, close
        "tray got WM_CLOSE",                      # the end request, taken by the loop
        "exit: icon present no",                  # the icon is gone before onAppExit
        "log onAppExit", "close main web view",
        "run returned",                           # the quit message ended the loop
        "class registered no",
    ]
    assert tray.program.stderr() == ""


def test_a_second_end_request_does_nothing_more(start):
    tray = start("--quit-twice")
    mark = len(tray.lines())
    tray.command(7)  # two onMenuQuit in a row, before the first takes effect
    assert tray.wait_end() == 0
    lines = tray.after(mark)
    assert lines[:4] == ["log onMenuQuit", "close main web view", "log onMenuQuit", "close main web view"]
    assert lines.count("tray got WM_CLOSE") == 1
    assert lines.count("log onAppExit") == 1
    assert lines[-2:] == ["run returned", "class registered no"]
    assert tray.program.stderr() == ""


def test_taskbar_created_adds_the_icon_again_with_its_image(start, display, tmp_path):
    tray = start()
    before = crop(display, tmp_path / "before.png", ICON_BOX)
    tray.poke("icon-delete")  # what a restart of the shell does to every icon
    assert not tray.icon_exists()
    tray.poke("broadcast-taskbar-created")
    harness.wait_for(tray.icon_exists, timeout=10, what="the icon back")
    after = harness.wait_for(lambda: (p := crop(display, tmp_path / "after.png", ICON_BOX)) == before and p,
                             timeout=5, what="the same image back")
    assert after == before
    mark = len(tray.lines())
    tray.command(3)
    assert tray.after(mark) == [f"nav {REGISTRATION}"]
    assert tray.program.stderr() == ""


def test_end_of_session_removes_the_icon_and_runs_exit_without_quitting(start):
    tray = start()
    mark = len(tray.lines())
    assert tray.send(WM_QUERYENDSESSION) == "1"
    tray.send(WM_ENDSESSION, 0)  # called off
    assert tray.after(mark) == []
    assert tray.icon_exists()

    tray.send(WM_ENDSESSION, 1)
    assert tray.after(mark) == ["exit: icon present no", "log onAppExit", "close main web view"]
    assert not tray.icon_exists()
    tray.send(WM_NULL)  # still served: the run has not returned
    assert tray.program.running()
    assert "run returned" not in tray.lines()


def click_until_menu(tray: Tray, display: harness.Xvfb, button: int) -> list[str]:
    """Clicks the icon until the menu shows. Under Xvfb the very first click on
    wine's tray window sometimes only reaches the window manager side."""
    for _ in range(3):
        mark = len(tray.lines())
        display.xdotool("mousemove", *ICON_AT, "click", button)
        try:
            tray.wait_line("menu shown", mark, timeout=3)
            return tray.wait_line("menu entry 5 at", mark)
        except AssertionError:
            continue
    raise AssertionError("the menu never showed")


def test_real_clicks_on_the_icon_and_the_menu(start, display, artifacts):
    tray = start("--keep-menu")
    lines = click_until_menu(tray, display, 1)
    display.screenshot(artifacts / "tray_facility_menu.png")
    entries = menu_entries(lines)
    left, top, right, bottom = entries[2]  # 注册
    centre = ((left + right) // 2, (top + bottom) // 2)

    mark = len(tray.lines())
    display.xdotool("mousemove", *centre, "click", 3)  # the right button picks nothing
    display.xdotool("mousemove", *centre, "click", 1)
    tray.wait_line(f"nav {REGISTRATION}", mark)
    assert [l for l in tray.after(mark) if l.startswith("nav")] == [f"nav {REGISTRATION}"]

    click_until_menu(tray, display, 3)  # right click, the real onClickRightTray
    mark = len(tray.lines())
    display.xdotool("mousemove", 700, 700, "click", 1)  # outside: closes without a command
    tray.send(WM_NULL)
    assert tray.after(mark) == []
    click_until_menu(tray, display, 1)  # and it opens again


def test_real_double_click_on_the_icon(start, display):
    tray = start("--log-clicks")
    display.xdotool("mousemove", *ICON_AT)
    for _ in range(3):
        mark = len(tray.lines())
        display.xdotool("click", "--repeat", 2, "--delay", 80, 1)
        try:
            tray.wait_line("click double", mark, timeout=3)
            break
        except AssertionError:
            continue
    tray.settle_clicks()
    # Neither release of a double-click is a left click of its own.
    assert tray.after(mark) == ["click double"]
