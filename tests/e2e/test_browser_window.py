"""The browser window host end to end, under wine64 and Xvfb.

window_probe.exe (tests/doubles/window_probe) opens windows through
doGlobalNav as the tray does; it runs here under the product's file name,
hexizhou.exe, since the browser's user-data folder is named after the
running executable. The stand-in WebView2 runtime (tests/doubles/webview2)
sits beside it as WebView2Loader.dll, or is registered in the prefix as the
installed runtime, and journals every call the window host makes.
window_inspect.exe looks at the windows from outside and drives them as the
user or the system would.

Tests whose probe acts on its own timer ("at MS ...") are not marked guest32:
in the emulated 32-bit stage the probe's timer fires before the slower
machine has shown the page.
"""

from __future__ import annotations

import json
import shutil
import subprocess
from pathlib import Path

import pytest

import harness
from harness import wait_for

PROBE = harness.BIN / "window_probe.exe"
INSPECT = harness.BIN / "window_inspect.exe"
STAND_IN = harness.BIN / "fake_webview2.dll"
SEND = harness.BIN / "fakewv-send.exe"

EXE_NAME = "hexizhou.exe"
HOME = "https://www.hexizhou.com"
TITLE = "禾溪舟"
DOCUMENT_SCRIPT = "window.external={invoke:s=>window.chrome.webview.postMessage(s)}"
WS_OVERLAPPEDWINDOW = 0x00CF0000
WS_VISIBLE = 0x10000000

pytestmark = pytest.mark.skipif(not PROBE.exists(), reason=f"{PROBE} not built")


class Host:
    """One program folder in one prefix: the probe, and the stand-in runtime
    beside it or registered, or no runtime at all."""

    def __init__(self, wine: harness.Wine, root: Path):
        self.wine = wine
        self.app = root / "app"
        self.app.mkdir()
        shutil.copy(PROBE, self.app / EXE_NAME)
        self.journal_path = root / "journal.jsonl"
        self.env = {"HX_FAKE_WEBVIEW2_JOURNAL": wine.windows_path(self.journal_path)}
        self.program: harness.Program | None = None

    # The runtime ------------------------------------------------------------

    def loader_beside(self) -> "Host":
        shutil.copy(STAND_IN, self.app / "WebView2Loader.dll")
        return self

    def registered_runtime(self, root: Path) -> "Host":
        """Where the runtime's updater puts it: <folder>\\EBWebView\\<arch>\\
        EmbeddedBrowserWebView.dll, the folder registered under EBWebView."""
        engine = root / "EBWebView" / harness.ARCH
        engine.mkdir(parents=True)
        shutil.copy(STAND_IN, engine / "EmbeddedBrowserWebView.dll")
        self.wine.reg_add(harness.RUNTIME_KEY, "EBWebView", self.wine.windows_path(root))
        return self

    # The program ------------------------------------------------------------

    def start(self, *steps, env: dict | None = None) -> harness.Program:
        self.program = self.wine.start_program(self.app / EXE_NAME, self.app, ["--log", *steps],
                                               env={**self.env, **(env or {})})
        return self.program

    def lines(self) -> list[str]:
        return self.program.stdout().splitlines()

    def wait_line(self, line: str, timeout: float = 20) -> None:
        wait_for(lambda: line in self.lines() or self.program.returncode is not None,
                 timeout=timeout, what=f"probe line {line!r}")
        assert line in self.lines(), f"probe ended without {line!r}: {self.lines()} {self.program.stderr()}"

    def finish(self, timeout: float = 30) -> list[str]:
        assert self.program.wait(timeout) == 0, self.program.stderr()
        return self.lines()

    def log(self) -> list[str]:
        return harness.messages(self.app)

    # The stand-in's journal -------------------------------------------------

    def journal(self) -> list[dict]:
        return harness.read_journal(self.journal_path)

    def calls(self, method: str, hwnd: int | None = None) -> list[dict]:
        return [e for e in self.journal() if e.get("call") == method
                and (hwnd is None or int(e["hwnd"], 16) == hwnd)]

    def wait_call(self, method: str, hwnd: int | None = None, count: int = 1, timeout: float = 20) -> list[dict]:
        return wait_for(lambda: c if len(c := self.calls(method, hwnd)) >= count else None,
                        timeout=timeout, what=f"{count} journal call(s) {method}")

    # Windows, seen and driven from outside ------------------------------------

    def inspect(self, *args) -> str:
        program = self.wine.run(INSPECT, self.app, args, timeout=30)
        if program.returncode != 0 and args[:1] == ("list",):
            # Listing never fails by itself: a start of the tool that wine
            # refused under load is tried once more.
            program = self.wine.run(INSPECT, self.app, args, timeout=30)
        assert program.returncode == 0, f"window_inspect {args}: {program.returncode} {program.stderr()!r}"
        return program.stdout()

    def windows(self) -> list[dict]:
        return json.loads(self.inspect("list"))

    def one_window(self) -> dict:
        windows = self.windows()
        assert len(windows) == 1, windows
        return windows[0]

    def send(self, *args) -> None:
        program = self.wine.run(SEND, self.app, args, timeout=30)
        assert program.returncode == 0, f"fakewv-send {args}: {program.returncode} {program.stderr()}"


@pytest.fixture
def host(gui_wine, tmp_path) -> Host:
    return Host(gui_wine, tmp_path)


def app_data(wine: harness.Wine, cwd: Path) -> str:
    program = wine.run(Path("cmd"), cwd, ["/c", "echo", "%AppData%"])
    return program.stdout().strip()


def probe_windows(lines: list[str]) -> list[list[dict]]:
    """What the probe's "at MS inspect" steps saw, from inside its process."""
    return [json.loads(line[len("windows "):]) for line in lines if line.startswith("windows ")]


def x_icon_sizes(display: harness.Xvfb, title: str) -> list[tuple[int, int]]:
    """The icon images the X display was given for the window (_NET_WM_ICON):
    what a taskbar or task switcher shows."""
    for xid in display.xdotool("search", "--name", title).split():
        out = subprocess.run(["xprop", "-display", display.display, "-id", xid, "-notype", "32c", "_NET_WM_ICON"],
                             capture_output=True, text=True, timeout=30).stdout
        if "=" not in out:
            continue
        values = [int(v) for v in out.split("=", 1)[1].replace("\n", " ").split(",") if v.strip()]
        sizes, i = [], 0
        while i + 2 <= len(values):
            width, height = values[i], values[i + 1]
            sizes.append((width, height))
            i += 2 + width * height
        if sizes:
            return sizes
    return []


# The window ------------------------------------------------------------------

def test_window_is_centred_titled_sized_and_given_the_product_icon(host, display):
    host.loader_beside()
    host.start("at", "1500", "inspect", "nav", f"{HOME}/register/index.html")
    nav = host.wait_call("Navigate")[0]
    window = host.one_window()

    assert window["title"] == TITLE
    assert window["rect"] == [128, 128, 128 + 1024, 128 + 768], "1024 x 768 in the middle of 1280 x 1024"
    assert window["style"] & WS_OVERLAPPEDWINDOW == WS_OVERLAPPEDWINDOW
    assert window["style"] & WS_VISIBLE
    assert int(nav["hwnd"], 16) == window["hwnd"]
    assert nav["uri"] == f"{HOME}/register/index.html"

    # The big icon, as the window itself has it and as the display shows it.
    wait_for(lambda: probe_windows(host.lines()), what="the probe's own look at its window")
    inside = probe_windows(host.lines())[0]
    assert [w["bigIcon"] for w in inside] == [[256, 256]]
    assert (256, 256) in x_icon_sizes(display, TITLE)

    host.inspect("close", window["hwnd"])
    lines = host.finish()
    assert lines[-2:] == [f"nav-end {HOME}/register/index.html", "done"]
    assert "Failed to load icon" not in host.log()
    assert host.windows() == []


@pytest.fixture
def small_display():
    xvfb = harness.Xvfb(800, 600).start()
    yield xvfb
    xvfb.stop()


def test_a_screen_smaller_than_the_window_keeps_its_corner_on_screen(small_display, tmp_path):
    wine = harness.Wine(tmp_path / "wine", display=small_display.display).start()
    try:
        host = Host(wine, tmp_path).loader_beside()
        host.start("at", "3000", "close", "nav", HOME)
        host.wait_call("Navigate")
        left, top, right, bottom = host.one_window()["rect"]
        assert [left, top] == [0, 0]
        # The system caps a window's size at the screen's plus its frame.
        assert right >= 800 and bottom >= 600
        host.finish()
    finally:
        wine.close()


def test_browser_is_set_up_in_order_with_its_settings_off_and_the_bridge_script(host):
    host.loader_beside()
    host.start("at", "4000", "close", "nav", HOME)
    host.wait_call("Navigate")
    window = host.one_window()
    host.finish()

    journal = [e for e in host.journal() if "call" in e]
    order = [e["call"] for e in journal]
    expected = ["CreateCoreWebView2EnvironmentWithOptions", "CreateCoreWebView2Controller", "get_CoreWebView2",
                "add_WebMessageReceived", "add_PermissionRequested", "AddScriptToExecuteOnDocumentCreated",
                "put_Bounds", "get_Settings", "put_AreDefaultContextMenusEnabled", "put_AreDevToolsEnabled",
                "Navigate"]
    assert [c for c in order if c in expected] == expected

    environment = journal[0]
    assert environment["browserExecutableFolder"] is None, "the installed runtime"
    assert environment["userDataFolder"] == app_data(host.wine, host.app) + "\\" + EXE_NAME
    assert host.calls("AddScriptToExecuteOnDocumentCreated")[0]["script"] == DOCUMENT_SCRIPT
    assert host.calls("put_AreDefaultContextMenusEnabled")[0]["value"] is False
    assert host.calls("put_AreDevToolsEnabled")[0]["value"] is False
    bounds = host.calls("put_Bounds")[0]["bounds"]
    assert [bounds["right"] - bounds["left"], bounds["bottom"] - bounds["top"]] == window["client"]


@pytest.mark.parametrize("how", [["--set", "AppData="], ["--unset", "AppData"]], ids=["empty", "unset"])
def test_without_app_data_the_user_data_folder_is_the_bare_file_name(host, how):
    host.loader_beside()
    host.start(*how, "at", "2500", "close", "nav", HOME)
    assert host.wait_call("CreateCoreWebView2EnvironmentWithOptions")[0]["userDataFolder"] == EXE_NAME
    host.finish()


def test_browser_follows_the_windows_size_position_and_activation(host):
    host.loader_beside()
    host.start("nav", HOME)
    host.wait_call("Navigate")
    hwnd = host.one_window()["hwnd"]

    host.inspect("resize", hwnd, 900, 700)
    window = host.one_window()
    assert window["rect"][2] - window["rect"][0] == 900
    bounds = wait_for(lambda: [b["bounds"] for b in host.calls("put_Bounds", hwnd)
                               if [b["bounds"]["right"], b["bounds"]["bottom"]] == window["client"]],
                      what="bounds of the new client area")
    assert bounds[-1]["left"] == 0 and bounds[-1]["top"] == 0

    moved = len(host.calls("NotifyParentWindowPositionChanged", hwnd))
    host.inspect("move", hwnd, 40, 50)
    host.wait_call("NotifyParentWindowPositionChanged", hwnd, count=moved + 1)
    assert host.one_window()["rect"][:2] == [40, 50]
    host.inspect("moving", hwnd)
    host.wait_call("NotifyParentWindowPositionChanged", hwnd, count=moved + 2)

    focused = len(host.calls("MoveFocus", hwnd))
    assert focused >= 1, "activated while starting: the focus went into the page once ready"
    host.inspect("activate", hwnd)
    assert all(c["reason"] == 0 for c in host.wait_call("MoveFocus", hwnd, count=focused + 1))

    host.inspect("close", hwnd)
    host.finish()


# The page bridge ---------------------------------------------------------------

@pytest.mark.guest32
def test_page_bridge_answers_calls_with_null_and_echoes_every_text(host):
    host.loader_beside()
    host.start("nav", HOME)
    host.wait_call("Navigate")
    hwnd = host.one_window()["hwnd"]

    call = '{"id":7,"method":"x","params":[]}'
    (host.app / "call.txt").write_text(call, encoding="utf-8")
    host.send("--host", hwnd, "message-file", host.wine.windows_path(host.app / "call.txt"))
    script = host.wait_call("ExecuteScript", hwnd)[0]
    assert script["script"] == "window._rpc[7].resolve(null); window._rpc[7] = undefined"
    assert [p["text"] for p in host.wait_call("PostWebMessageAsString", hwnd)] == [call]

    not_json = "hello, not JSON"
    (host.app / "bad.txt").write_text(not_json, encoding="utf-8")
    host.send("--host", hwnd, "message-file", host.wine.windows_path(host.app / "bad.txt"))
    assert [p["text"] for p in host.wait_call("PostWebMessageAsString", hwnd, count=2)] == [call, not_json]
    assert len(host.calls("ExecuteScript")) == 1, "a malformed call gets no reply script"
    wait_for(lambda: "invalid RPC message: " in host.program.stderr(), what="the diagnostic line")
    assert [l for l in host.program.stderr().splitlines() if l.startswith("invalid RPC message: ")]

    host.send("--host", hwnd, "permission", "https://www.hexizhou.com/")
    assert [s["state"] for s in host.wait_call("put_State", hwnd)] == [0], "the runtime's own prompt decides"

    host.inspect("close", hwnd)
    host.finish()
    assert host.log() == [], "the bridge writes nothing to the log"


# Reaching the runtime ------------------------------------------------------------

def test_registered_runtime_is_found_without_a_loader_beside_the_program(host, tmp_path):
    host.registered_runtime(tmp_path / "runtime" / "130.0.2849.80")
    host.start("at", "3000", "close", "nav", HOME)
    entry = host.wait_call("CreateWebViewEnvironmentWithOptionsInternal")[0]
    assert host.wait_call("Navigate")[0]["uri"] == HOME
    assert not (host.app / "WebView2Loader.dll").exists()
    assert host.calls("CreateCoreWebView2EnvironmentWithOptions") == []
    assert entry.get("userDataFolder", "").endswith("\\" + EXE_NAME)
    host.finish()


def test_loader_beside_the_program_comes_first(host, tmp_path):
    host.loader_beside().registered_runtime(tmp_path / "runtime" / "1.0")
    host.start("at", "3000", "close", "nav", HOME)
    host.wait_call("Navigate")
    host.finish()
    assert len(host.calls("CreateCoreWebView2EnvironmentWithOptions")) == 1
    assert host.calls("CreateWebViewEnvironmentWithOptionsInternal") == []


NO_BROWSER_CASES = {
    "no runtime at all": ({}, False, "Cannot start the browser: no WebView2 loader beside the program"
                                       " and no installed WebView2 runtime found"),
    "loader refuses": ({"HX_FAKE_WEBVIEW2_FAIL_LOADER": "0x80070002"}, True, "Result: 80070002"),
    "environment fails": ({"HX_FAKE_WEBVIEW2_FAIL_ENVIRONMENT": "0x80004005"}, True, None),
    "controller fails": ({"HX_FAKE_WEBVIEW2_FAIL_CONTROLLER": "0x80004005"}, True, None),
}


@pytest.mark.parametrize("case", NO_BROWSER_CASES, ids=list(NO_BROWSER_CASES))
def test_without_a_browser_the_window_stays_and_explains_how_to_get_the_runtime(host, display, artifacts, case):
    env, loader, diagnostic = NO_BROWSER_CASES[case]
    if loader:
        host.loader_beside()
    host.start("at", "4000", "nav", f"{HOME}/customer/index.html", "nav", HOME, env=env)
    window = wait_for(lambda: (w := host.windows()) and w[0]["ink"] > 2000 and w[0]["title"] == TITLE and w,
                      what="the explanation painted in the window")[0]
    assert window["children"] == [], "no browser in it"
    display.screenshot(artifacts / f"browser_window_without_runtime_{case.replace(' ', '_')}.png")

    # Like any window: replaced by the next page (and closed), then closed by the user.
    host.wait_line(f"nav-begin {HOME}/customer/index.html")
    wait_for(lambda: len(w := host.windows()) == 1 and w[0]["hwnd"] != window["hwnd"] and w[0]["ink"] > 2000,
             what="the replacing window")
    host.inspect("close", host.one_window()["hwnd"])
    lines = host.finish()
    assert lines[-3:] == [f"nav-end {HOME}/customer/index.html", f"nav-end {HOME}", "done"]
    assert host.calls("Navigate") == []
    assert host.log() == ["AAA"], "nothing about the runtime in the log"
    # One diagnostic line per failed start, of the two kinds a start may write.
    stderr = host.program.stderr()
    starting = [l for l in stderr.splitlines() if l.startswith(("Result:", "Cannot start the browser:"))]
    assert starting == ([diagnostic] * 2 if diagnostic else []), stderr


def test_a_setting_that_cannot_be_made_ends_the_process_with_a_fatal_record(host):
    host.loader_beside()
    host.start("nav", HOME, env={"HX_FAKE_WEBVIEW2_FAIL_DEVTOOLS": "0x80004005"})
    assert host.program.wait(30) == 1
    fatal = [r for r in harness.read_log(host.app) if r.level == "fatal"]
    assert len(fatal) == 1 and "AreDevToolsEnabled" in fatal[0].msg and "80004005" in fatal[0].msg
    assert fatal[0].msg in host.program.stderr()
    assert host.calls("Navigate") == []


# Closing ---------------------------------------------------------------------------

def test_close_request_from_another_thread_ends_the_loop_and_later_ones_do_nothing(host):
    host.loader_beside()
    host.start("at", "2500", "close", "at", "4000", "close", "at", "5000", "quit", "0", "nav", HOME, "loop")
    lines = host.finish()
    assert lines == ["nav-begin " + HOME, "close-requested", "nav-end " + HOME, "close-requested", "quit 0",
                     "loop-end 0", "done"]
    assert host.log() == []


def test_close_sent_from_another_process_ends_the_loop(host):
    """A close that arrives as a sent message is handled inside GetMessageW:
    the loop must still notice its window is gone."""
    host.loader_beside()
    host.start("nav", HOME)
    host.wait_call("Navigate")
    host.inspect("sendclose", host.one_window()["hwnd"])
    assert host.finish(timeout=10)[-2:] == ["nav-end " + HOME, "done"]


# Nested loops on one thread -----------------------------------------------------------
#
# The probe's timers stand for tray clicks and the tray's quit: each runs inside
# whichever wait or loop serves the main thread at that moment. The stand-in's
# delay applies to each of its two completions (environment, controller), so a
# window with delay D is starting for about 2 D.

def navigated(host: Host) -> list[str]:
    return [c["uri"] for c in host.calls("Navigate")]


def only_window_shows(host: Host, address: str) -> int:
    """Waits until exactly one window is open, ready and showing `address`;
    returns it."""
    def settled():
        navs = [c for c in host.calls("Navigate") if c["uri"] == address]
        windows = host.windows()
        if not navs or len(windows) != 1:
            return None
        hwnd = int(navs[-1]["hwnd"], 16)
        ready = host.calls("put_AreDevToolsEnabled", hwnd)
        return hwnd if windows[0]["hwnd"] == hwnd and windows[0]["children"] and ready else None

    return wait_for(settled, timeout=30, what=f"one window, ready, on {address}")


def close_box(host: Host, hwnd: int) -> None:
    host.inspect("close", hwnd)


def test_a_request_while_the_window_is_starting_replaces_it(host):
    host.loader_beside()
    host.start("at", "300", "nav", "B", "nav", "A", env={"HX_FAKE_WEBVIEW2_DELAY_MS": "1500"})
    close_box(host, only_window_shows(host, "B"))
    assert host.finish() == ["nav-begin A", "nav-begin B", "nav-end B", "nav-end A", "done"]
    assert navigated(host) == ["B"], "the replaced window never got its address"
    assert host.log() == [], "no window was stored yet: no AAA"


@pytest.mark.parametrize("gap, delay", [(1000, 0), (150, 1500)], ids=["ready", "starting"])
def test_replacing_repeatedly_leaves_exactly_the_latest_window(host, gap, delay):
    """Requests a second apart find the window before ready; 150 ms apart with
    the stand-in's delay, still starting."""
    host.loader_beside()
    b = 1500 + 2 * delay  # A is ready by then
    host.start("at", b, "nav", "B", "at", b + gap, "nav", "C", "at", b + 2 * gap, "nav", "D", "nav", "A",
               env={"HX_FAKE_WEBVIEW2_DELAY_MS": str(delay)})
    close_box(host, only_window_shows(host, "D"))
    # Each later request, made inside the loop of the window it replaces,
    # hands its window to the request running there and returns at once.
    assert host.finish() == ["nav-begin A", "nav-begin B", "nav-end B", "nav-begin C", "nav-end C", "nav-begin D",
                             "nav-end D", "nav-end A", "done"]
    assert host.log() == ["AAA"] * 3
    if delay == 0:
        assert navigated(host) == ["A", "B", "C", "D"]
    else:
        assert navigated(host) == ["A", "D"], "B and C were replaced while starting"


def test_closing_a_window_then_opening_another(host):
    host.loader_beside()
    host.start("at", "4000", "nav", "B", "at", "9000", "quit", "0", "nav", "A", "loop")
    close_box(host, only_window_shows(host, "A"))
    host.wait_line("nav-end A")
    close_box(host, only_window_shows(host, "B"))
    assert host.finish() == ["nav-begin A", "nav-end A", "nav-begin B", "nav-end B", "quit 0", "loop-end 0", "done"]
    assert host.log() == ["AAA"], "the closed window was still mainWebView"


def test_quit_while_nested_ends_every_loop_down_to_the_trays(host):
    host.loader_beside()
    host.start("at", "1500", "nav", "B", "at", "3000", "quit", "5", "nav", "A", "loop")
    assert host.finish() == ["nav-begin A", "nav-begin B", "nav-end B", "quit 5", "nav-end A", "loop-end 5", "done"]


def test_quit_while_starting_ends_the_wait_and_the_trays_loop(host):
    host.loader_beside()
    host.start("at", "500", "quit", "3", "nav", "A", "loop", env={"HX_FAKE_WEBVIEW2_DELAY_MS": "3000"})
    assert host.finish() == ["nav-begin A", "quit 3", "nav-end A", "loop-end 3", "done"]
    assert navigated(host) == []


def test_a_request_from_the_trays_thread_replaces_a_window_starting_on_another_thread(host):
    """The first window starts on the tray-ready thread; a click on the tray
    (main thread) comes before it is ready."""
    host.loader_beside()
    host.start("spawn", "nav", "A", "at", "400", "nav", "B", "at", "9000", "quit", "0", "loop",
               env={"HX_FAKE_WEBVIEW2_DELAY_MS": "1500"})
    hwnd = only_window_shows(host, "B")
    host.wait_line("nav-end A")
    close_box(host, hwnd)
    lines = host.finish()
    assert lines[-3:] == ["quit 0", "loop-end 0", "done"]
    assert sorted(lines[:-3]) == ["nav-begin A", "nav-begin B", "nav-end A", "nav-end B"]
    assert navigated(host) == ["B"]
