"""The real program as the end-to-end suites drive it: started in its own
prefix and working directory with the stand-in WebView2 runtime registered as
the installed one, its tray driven as the shell drives it (tray_poke.exe),
its browser windows looked at from outside (window_inspect.exe), and what the
stand-in was asked to show read from its journal."""

from __future__ import annotations

import json
import shutil
import subprocess
from pathlib import Path

import harness
from harness import PRODUCT, messages, wait_for

POKE = harness.BIN / "tray_poke.exe"
INSPECT = harness.BIN / "window_inspect.exe"
STAND_IN = harness.BIN / "fake_webview2.dll"
SEND = harness.BIN / "fakewv-send.exe"

HOME = "https://www.hexizhou.com"
TOOLTIP = "禾溪舟APP"
DOCUMENT_SCRIPT = "window.external={invoke:s=>window.chrome.webview.postMessage(s)}"
REGISTRATION = HOME + "/register/index.html"
LOGIN = HOME + "/customer/index.html"

WM_NULL, WM_QUERYENDSESSION, WM_ENDSESSION, WM_COMMAND = 0x0000, 0x0011, 0x0016, 0x0111
WM_LBUTTONDBLCLK = 0x0203
ICON_CALLBACK = 0x8000  # WM_APP
QUIT_ITEM, HOME_ITEM, REGISTRATION_ITEM, LOGIN_ITEM = 6, 1, 3, 4

ICON_AT = (13, 32)          # the first icon in wine's tray window, top-left of the screen
ICON_BOX = (4, 22, 20, 20)  # around it

class App:
    """The product running in its own prefix and working directory."""

    def __init__(self, wine: harness.Wine, workdir: Path, tmp_path: Path, display: harness.Xvfb):
        self.wine, self.workdir, self.display = wine, workdir, display
        engine = tmp_path / "runtime" / "EBWebView" / harness.ARCH
        engine.mkdir(parents=True)
        shutil.copy(STAND_IN, engine / "EmbeddedBrowserWebView.dll")
        wine.reg_add(harness.RUNTIME_KEY, "EBWebView", wine.windows_path(tmp_path / "runtime"))
        self.journal_path = tmp_path / "webview2.jsonl"
        self.env = {"HX_FAKE_WEBVIEW2_JOURNAL": wine.windows_path(self.journal_path)}
        self.program: harness.Program | None = None

    def start(self, **env) -> "App":
        self.program = self.wine.start_program(PRODUCT, self.workdir, env={**self.env, **env})
        wait_for(lambda: self.tray_up() or not self.program.running(), timeout=30, what="the tray icon")
        assert self.program.running(), self.program.stderr()
        return self

    # The tray, as the shell sees it -------------------------------------------

    def poke(self, *args, check: bool = True, timeout: float = 60) -> str:
        program = self.wine.run(POKE, self.workdir, [str(a) for a in args], timeout=timeout)
        if check:
            assert program.returncode == 0, f"tray_poke {args}: {program.stdout()}"
        return program.stdout().strip()

    def tray_up(self) -> bool:
        return self.poke("icon-exists", check=False) == "yes"

    def post(self, message: int | str, wparam: int = 0, lparam: int = 0, count: int = 1) -> None:
        """Posted, as the shell posts the icon's notifications and a menu its
        commands: a handler that opens a page stays inside the window's loop."""
        message = hex(message) if isinstance(message, int) else message
        self.poke("post", message, hex(wparam), hex(lparam), count)

    def send(self, message: int, wparam: int = 0, lparam: int = 0) -> str:
        return self.poke("send", hex(message), hex(wparam), hex(lparam))

    def pick(self, item: int, count: int = 1) -> None:
        self.post(WM_COMMAND, item, 0, count)

    def pick_in_turn(self, items, count: int, pause_ms: int) -> None:
        """`count` menu picks cycling through `items`, `pause_ms` apart, as a
        user picks at that pace; returns when the last has been posted."""
        self.poke("commands", pause_ms, count, *items, timeout=60 + count * pause_ms / 1000)

    def resident_kb(self) -> int:
        """The program's resident memory, as Linux counts the wine process."""
        status = (Path("/proc") / str(self.program.popen.pid) / "status").read_text()
        return int(next(l.split()[1] for l in status.splitlines() if l.startswith("VmRSS:")))

    # The browser windows --------------------------------------------------------

    def windows(self) -> list[dict]:
        program = self.wine.run(INSPECT, self.workdir, ["list"], timeout=30)
        assert program.returncode == 0
        return json.loads(program.stdout())

    def close_box(self, hwnd: int) -> None:
        assert self.wine.run(INSPECT, self.workdir, ["close", hwnd], timeout=30).returncode == 0

    def calls(self, method: str | None = None, hwnd: int | None = None) -> list[dict]:
        """The stand-in's journal: every call the program made, or those of one
        method, or of one window."""
        calls = [c for c in harness.read_journal(self.journal_path) if "call" in c]
        return [c for c in calls if (method is None or c["call"] == method)
                and (hwnd is None or int(c["hwnd"], 16) == hwnd)]

    def navigations(self) -> list[str]:
        return [c["uri"] for c in self.calls("Navigate")]

    def page_message(self, hwnd: int, text: str) -> None:
        """The page in window `hwnd` posts `text` through the page bridge."""
        path = self.workdir.parent / "page-message.txt"
        path.write_text(text, encoding="utf-8")
        program = self.wine.run(SEND, self.workdir, ["--host", hwnd, "message-file", self.wine.windows_path(path)],
                                timeout=60)
        assert program.returncode == 0, f"fakewv-send: {program.returncode} {program.stderr()}"

    def settle_on(self, address: str, navigations: int) -> dict:
        """Waits until at least `navigations` pages have been asked for, the
        last one `address`, and exactly one window is left; returns it."""
        def settled():
            asked = self.navigations()
            if len(asked) < navigations or asked[-1] != address:
                return None
            windows = self.windows()
            return windows[0] if len(windows) == 1 else None
        return wait_for(settled, timeout=30, what=f"one window on {address} after {navigations} navigations")

    def quit(self, timeout: float = 30) -> int:
        """Picks "退出" and returns the exit status."""
        self.pick(QUIT_ITEM)
        return self.program.wait(timeout)

    def log(self) -> list[str]:
        return messages(self.workdir)

    def icon_pixels(self, path: Path) -> bytes:
        self.display.screenshot(path)
        x, y, w, h = ICON_BOX
        subprocess.run(["convert", str(path), "-crop", f"{w}x{h}+{x}+{y}", "+repage", str(path)], check=True)
        return subprocess.run(["convert", str(path), "rgb:-"], check=True, capture_output=True).stdout
