"""The whole program under wine64 and Xvfb, used as a user uses it through the
notification-area icon: the real hexizhou.exe with the stand-in WebView2
runtime registered as the installed one.

The icon is driven by xdotool clicks on wine's "Wine System Tray" window
where that is reliable, and otherwise by the messages the shell itself sends
to the tray's window (tray_poke.exe); window_inspect.exe looks at the browser
windows from outside; the stand-in's journal tells what each browser was
asked to show.
"""

from __future__ import annotations

import re
import subprocess
import time

import pytest

import harness
from harness import GUARD_PORT, HTTP_PORT, PRODUCT, wait_for, wait_ports_free
from product import (DOCUMENT_SCRIPT, HOME, HOME_ITEM, ICON_AT, ICON_CALLBACK, LOGIN, LOGIN_ITEM, QUIT_ITEM,
                     REGISTRATION, REGISTRATION_ITEM, TOOLTIP, WM_COMMAND, WM_ENDSESSION, WM_LBUTTONDBLCLK, WM_NULL,
                     WM_QUERYENDSESSION, App)


def started(app: App, **env) -> App:
    """The program up, its first window on the home page."""
    app.start(**env)
    app.settle_on(HOME, 1)
    return app


def assert_quit(app: App, log_before: list[str]) -> None:
    assert app.program.wait(30) == 0
    assert app.log()[len(log_before):] == ["onMenuQuit", "onAppExit", "SysTray..."]
    assert app.windows() == []
    wait_ports_free(GUARD_PORT, HTTP_PORT)


@pytest.mark.guest32
def test_start_shows_the_icon_with_its_tooltip_and_the_home_page(app, artifacts, tmp_path):
    started(app)
    assert app.navigations() == [HOME]
    assert "AAA" not in app.log()
    pixels = app.icon_pixels(tmp_path / "icon.png")
    assert len({pixels[i:i + 3] for i in range(0, len(pixels), 3)}) > 4, "the icon shows no image"

    # Hovering shows the tooltip, read from the shell's tooltip window (and
    # seen in the screenshot, with the window).
    def hovered_tooltips():
        app.display.xdotool("mousemove", *ICON_AT)
        app.display.xdotool("mousemove", ICON_AT[0] + 1, ICON_AT[1])
        return TOOLTIP in app.poke("tooltips").splitlines()
    wait_for(hovered_tooltips, timeout=15, interval=0.5, what="the tooltip")
    app.display.screenshot(artifacts / "tray_start.png")
    assert app.program.stderr() == ""


@pytest.mark.guest32
def test_the_first_window_gets_its_settings_and_script_and_answers_the_page(app):
    started(app)
    hwnd = app.windows()[0]["hwnd"]
    (environment,) = app.calls("CreateWebViewEnvironmentWithOptionsInternal")  # the registered runtime
    assert environment["userDataFolder"].endswith("\\hexizhou.exe")
    assert [c["value"] for c in app.calls("put_AreDefaultContextMenusEnabled")] == [False]
    assert [c["value"] for c in app.calls("put_AreDevToolsEnabled")] == [False]
    assert [c["script"] for c in app.calls("AddScriptToExecuteOnDocumentCreated")] == [DOCUMENT_SCRIPT]

    # A page-bridge round trip: the reply script resolves the call, the text comes back.
    call = '{"id":3,"method":"hello","params":["禾溪舟"]}'
    app.page_message(hwnd, call)
    replies = wait_for(lambda: app.calls("ExecuteScript"), what="the reply script")
    assert [r["script"] for r in replies] == ["window._rpc[3].resolve(null); window._rpc[3] = undefined"]
    echoes = wait_for(lambda: app.calls("PostWebMessageAsString"), what="the echo")
    assert [e["text"] for e in echoes] == [call]
    assert app.log() == ["Starting...", "Windows version:Windows 7"], "the bridge writes nothing to the log"
    assert app.program.stderr() == ""


@pytest.mark.guest32
def test_double_click_replaces_the_window_with_home(app):
    started(app)
    first = app.windows()[0]["hwnd"]
    app.post(ICON_CALLBACK, 0, WM_LBUTTONDBLCLK)
    window = app.settle_on(HOME, 2)
    assert window["hwnd"] != first
    assert app.log().count("AAA") == 1


@pytest.mark.parametrize("delay_ms", [0, 800], ids=["open", "still-starting"])
def test_pages_in_quick_succession_leave_one_window_on_the_last(app, delay_ms):
    started(app, HX_FAKE_WEBVIEW2_DELAY_MS=str(delay_ms))
    for item in (REGISTRATION_ITEM, LOGIN_ITEM, HOME_ITEM):
        app.pick(item)
    wait_for(lambda: app.log().count("AAA") >= 3, timeout=30, what="three AAA")
    window = app.settle_on(HOME, 2)
    assert app.log().count("AAA") == 3
    assert set(app.navigations()) <= {HOME, REGISTRATION, LOGIN}
    time.sleep(1)  # longer than a start-up: nothing else may open
    assert app.windows() == [window] and app.navigations()[-1] == HOME


@pytest.mark.guest32
def test_many_page_switches_keep_the_main_threads_stack_and_the_memory_flat(app):
    """Every pick arrives inside the loop of the window it replaces. The next
    window must not run its loop deeper on the main thread's stack, and the
    windows replaced must not be kept: the stand-in journals how much stack
    was in use when each window asked for its browser environment (every
    window started, also one replaced before its page was asked for)."""
    started(app)
    app.pick(HOME_ITEM)
    app.settle_on(HOME, 2)
    before_kb = app.resident_kb()
    # In turn: registration, login, home; the last is home. The emulated
    # 32-bit stage makes fewer, enough for nesting to show in the depth, and
    # slower, so that most of its picks still start their window.
    switches, pause_ms = (300, 150) if harness.TIME_SCALE == 1 else (45, 450)
    app.pick_in_turn((REGISTRATION_ITEM, LOGIN_ITEM, HOME_ITEM), switches, pause_ms=pause_ms)
    wait_for(lambda: app.log().count("AAA") == 1 + switches, timeout=120, what="every pick handled")
    app.settle_on(HOME, 3)

    starts = app.calls("CreateWebViewEnvironmentWithOptionsInternal")
    main_thread = starts[1]["tid"]  # the window opened from the menu
    depths = [c["stackUsed"] for c in starts if c["tid"] == main_thread]
    assert len(depths) > switches // 3, "many picks should have started their window"
    assert max(depths) - depths[0] < 16 * 1024, f"the main thread's stack deepened from {depths[0]} to {max(depths)}"
    grown_mb = (app.resident_kb() - before_kb) / 1024
    assert grown_mb < 30, f"resident memory grew by {grown_mb:.0f} MB over {switches} page switches"

    before = app.log()
    app.pick(QUIT_ITEM)
    assert_quit(app, before)


def test_closing_the_window_keeps_the_tray_working(app):
    started(app)
    app.close_box(app.windows()[0]["hwnd"])
    wait_for(lambda: app.windows() == [], timeout=20, what="the window closed")
    assert app.tray_up() and app.program.running()
    app.pick(REGISTRATION_ITEM)
    app.settle_on(REGISTRATION, 2)
    assert app.log().count("AAA") == 1


def test_quit_with_the_first_window_open(app):
    started(app)
    before = app.log()
    app.pick(QUIT_ITEM)
    assert_quit(app, before)


@pytest.mark.guest32
def test_quit_while_the_first_window_is_starting(app):
    """Its browser comes up about when the quit is taken: nothing of that
    window may follow "onAppExit" in the log."""
    app.start(HX_FAKE_WEBVIEW2_DELAY_MS=str(int(300 * harness.TIME_SCALE)))
    before = app.log()
    app.pick(QUIT_ITEM)
    assert_quit(app, before)


@pytest.mark.guest32
def test_quit_with_a_window_opened_from_the_tray(app):
    started(app)
    first = app.windows()[0]["hwnd"]
    app.pick(LOGIN_ITEM)
    assert app.settle_on(LOGIN, 2)["hwnd"] != first
    before = app.log()
    assert before.count("AAA") == 1
    app.pick(QUIT_ITEM)
    assert_quit(app, before)


def test_a_second_end_request_before_the_first_takes_effect_does_nothing_more(app):
    started(app)
    before = app.log()
    app.pick(QUIT_ITEM, count=2)  # both queued before the first is handled
    assert app.program.wait(30) == 0
    assert app.log()[len(before):] == ["onMenuQuit", "onMenuQuit", "onAppExit", "SysTray..."]
    assert app.program.stderr() == ""


def test_taskbar_created_brings_the_icon_back(app, tmp_path):
    started(app)
    image = app.icon_pixels(tmp_path / "before.png")
    app.poke("icon-delete")  # what a restart of the shell does
    assert not app.tray_up()
    app.poke("broadcast-taskbar-created")
    wait_for(app.tray_up, timeout=10, what="the icon back")
    wait_for(lambda: app.icon_pixels(tmp_path / "after.png") == image, timeout=5, what="the same image")
    app.pick(REGISTRATION_ITEM)
    app.settle_on(REGISTRATION, 2)


def test_log_off_removes_the_icon_and_runs_exit_but_the_process_stays(app):
    started(app)
    before = app.log()
    assert app.send(WM_QUERYENDSESSION) == "1"
    app.send(WM_ENDSESSION, 0)  # called off
    assert app.tray_up() and app.log() == before and len(app.windows()) == 1

    app.send(WM_ENDSESSION, 1)
    assert not app.tray_up()
    assert app.log()[len(before):] == ["onAppExit"]
    wait_for(lambda: app.windows() == [], timeout=20, what="the window closed by onAppExit")
    app.send(WM_NULL)
    assert app.program.running()
    assert "SysTray..." not in app.log()


@pytest.mark.guest32
def test_log_off_while_the_first_window_is_starting_closes_it_before_it_shows_a_page(app):
    """Its browser comes up only after the session's end asked every window to
    close; the window still closes and no page is ever asked for."""
    delay_ms = int(2000 * harness.TIME_SCALE)
    app.start(HX_FAKE_WEBVIEW2_DELAY_MS=str(delay_ms))
    wait_for(lambda: app.calls("CreateWebViewEnvironmentWithOptionsInternal"), timeout=30, what="the window starting")
    assert app.windows() != [] and app.calls("CreateCoreWebView2Controller") == []  # still starting

    app.send(WM_ENDSESSION, 1)
    assert app.log()[-1] == "onAppExit"
    wait_for(lambda: app.windows() == [], timeout=20, what="the starting window closed by onAppExit")
    time.sleep(2 * delay_ms / 1000)  # past its browser's start: nothing may open
    assert app.windows() == [] and app.navigations() == []
    assert app.program.running()


def test_a_command_of_no_item_writes_one_line_to_stderr_and_nothing_else(app):
    started(app)
    before = app.log()
    app.send(WM_COMMAND, 99)
    app.send(WM_COMMAND, 0xFFFFFFFF)  # all bits set: no item picked, nothing reported
    errors = app.program.stderr().splitlines()
    assert len(errors) == 1 and re.search(r"\b99\b", errors[0]), errors
    assert app.log() == before and len(app.windows()) == 1 and app.navigations() == [HOME]


@pytest.mark.guest32
def test_a_second_start_is_refused_and_the_first_goes_on(app):
    started(app)
    second = app.wine.run(PRODUCT, app.workdir, env=app.env, timeout=60)
    assert second.returncode == 1
    assert app.log()[-2:] == ["Starting...", "程序已在运行"]
    assert app.program.running() and app.tray_up() and len(app.windows()) == 1


def menu_window(app: App):
    """The pop-up menu's X window: (x, y, width, height), or None."""
    out = subprocess.run(["xwininfo", "-display", app.display.display, "-root", "-children"],
                         capture_output=True, text=True, timeout=30).stdout
    for line in out.splitlines():
        if "Wine System Tray" in line or "禾溪舟" in line:
            continue
        m = re.search(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+", line)
        if m and '"' in line and "has no name" not in line:
            continue
        if m:
            w, h, x, y = map(int, m.groups())
            if 40 < w < 300 and 60 < h < 200:
                return x, y, w, h
    return None


@pytest.mark.parametrize("button", [1, 3], ids=["left", "right"])
def test_real_clicks_open_the_menu_and_pick_a_page(app, artifacts, button):
    started(app)
    for _ in range(3):  # a first click on wine's tray window is sometimes not delivered
        app.display.xdotool("mousemove", *ICON_AT, "click", button)
        try:
            place = wait_for(lambda: menu_window(app), timeout=3, what="the menu")
            break
        except AssertionError:
            continue
    else:
        raise AssertionError("the menu never showed")
    app.display.screenshot(artifacts / f"tray_menu_{button}.png")
    x, y, w, h = place
    # Six entries: four items of equal height and two thinner separators.
    item = (h - 6) // 5  # 4 items + 2 separators of half an item, in a 3-pixel frame
    register = (x + w // 2, y + 3 + item + item // 2 + item // 2)
    app.display.xdotool("mousemove", *register, "click", 1)
    app.settle_on(REGISTRATION, 2)


OUTSIDE = (1250, 1000)  # off the icon, the menu and the browser window


def test_real_double_click_opens_home_and_leaves_no_menu(app, artifacts):
    started(app)
    first = app.windows()[0]["hwnd"]
    for _ in range(3):
        app.display.xdotool("mousemove", *ICON_AT)
        app.display.xdotool("click", "--repeat", 2, "--delay", 80, 1)
        try:
            wait_for(lambda: len(app.navigations()) >= 2, timeout=5, what="the home page asked for again")
            break
        except AssertionError:
            # A first click on wine's tray window is sometimes not delivered:
            # then the other one was a single click, and its menu shows.
            if menu_window(app):
                app.display.xdotool("mousemove", *OUTSIDE, "click", 1)
                wait_for(lambda: menu_window(app) is None, timeout=5, what="the menu closed")
    else:
        raise AssertionError("a double-click on the icon never opened the home page")
    window = app.settle_on(HOME, 2)
    assert window["hwnd"] != first
    time.sleep(1)  # twice the double-click time: a menu still due would show by now
    app.display.screenshot(artifacts / "tray_double_click.png")
    assert menu_window(app) is None, "no menu left behind"
    assert app.windows() == [window] and app.navigations() == [HOME, HOME]
    assert app.log().count("AAA") == 1

    before = app.log()
    app.pick(QUIT_ITEM)
    assert_quit(app, before)
