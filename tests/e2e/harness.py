"""Runs the real Windows programs under wine64 and looks at what they leave.

Every test gets a prefix of its own, copied from the template that
tests/wine/make-template makes once per run, with its own persistent
wineserver. Programs run with their standard streams on files, never pipes:
wine's background services inherit the streams of the first wine process of
a prefix and would hold a pipe open long after the program ended.
"""

from __future__ import annotations

import contextlib
import fcntl
import json
import os
import re
import shutil
import socket
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

REPO = Path(os.environ.get("HX_REPO", Path(__file__).resolve().parents[2]))
WINE_ROOT = Path(os.environ.get("HX_WINE_ROOT", REPO / "build" / "linux" / "wine"))

# What runs: by default the 64-bit twin and the win64 build's test programs
# under wine64. The 32-bit stage (tests/guest32) points these at the 32-bit
# product, the win32 build's programs and the 32-bit wine of its guest.
BUILD64 = Path(os.environ.get("HX_BUILD64", REPO / "build" / "win64"))
BIN = Path(os.environ.get("HX_TEST_BIN", BUILD64 / "bin"))
PRODUCT = Path(os.environ.get("HX_PRODUCT", REPO / "dist" / "x64" / "hexizhou.exe"))
WINE = os.environ.get("HX_WINE", "/usr/lib/wine/wine64")
WINESERVER = os.environ.get("HX_WINESERVER", "/usr/lib/wine/wineserver")
# The product's architecture names the folder of the runtime's engine DLL.
ARCH = os.environ.get("HX_ARCH", "x64")
# The runtime's updater is a 32-bit program: on 64-bit Windows its machine-wide
# key lands in the 32-bit registry view; 32-bit Windows has no such view.
RUNTIME_KEY = ((r"HKLM\SOFTWARE\WOW6432Node" if ARCH == "x64" else r"HKLM\SOFTWARE")
               + r"\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}")
# Emulated machines are several times slower: every wait is stretched by this.
TIME_SCALE = float(os.environ.get("HX_TIME_SCALE", "1"))

GUARD_PORT = 12345
HTTP_PORT = 1888
LOG_NAME = "hexizhou.log"

# The parts of a prefix that no program writes to: hard links instead of copies.
_LINKED_DIRS = ("drive_c/windows/system32", "drive_c/windows/syswow64")


def wait_for(predicate, timeout: float = 10.0, interval: float = 0.05, what: str = "condition"):
    """Polls until predicate() is truthy and returns its value; fails after timeout."""
    timeout *= TIME_SCALE
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


def template_prefix() -> Path:
    """This run's template prefix, made on first use when no fixture made it."""
    template = WINE_ROOT / "template"
    WINE_ROOT.mkdir(parents=True, exist_ok=True)
    with open(WINE_ROOT / ".template.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not (template / "system.reg").exists():
            subprocess.run([str(REPO / "tests" / "wine" / "make-template")],
                           env={**os.environ, "HX_WINE_ROOT": str(WINE_ROOT)},
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True)
    return template


def _copy_prefix(template: Path, prefix: Path) -> None:
    def ignore(directory, names):
        rel = Path(directory).relative_to(template).as_posix()
        return [n for n in names if f"{rel}/{n}".lstrip("./") in _LINKED_DIRS]

    shutil.copytree(template, prefix, symlinks=True, ignore=ignore)
    for rel in _LINKED_DIRS:
        if (template / rel).exists():
            subprocess.run(["cp", "-al", str(template / rel), str(prefix / rel)], check=True)


class Program:
    """A Windows program started under wine64, its streams on files."""

    def __init__(self, popen: subprocess.Popen, stdout_path: Path, stderr_path: Path, cwd: Path):
        self.popen = popen
        self.stdout_path = stdout_path
        self.stderr_path = stderr_path
        self.cwd = cwd

    def wait(self, timeout: float = 30.0) -> int:
        return self.popen.wait(timeout=timeout * TIME_SCALE)

    def running(self) -> bool:
        return self.popen.poll() is None

    @property
    def returncode(self):
        return self.popen.poll()

    def stdout(self) -> str:
        return self.stdout_path.read_text(encoding="utf-8", errors="replace")

    def stderr(self) -> str:
        return self.stderr_path.read_text(encoding="utf-8", errors="replace")

    def kill(self) -> None:
        if self.running():
            self.popen.kill()
            self.popen.wait(timeout=10)


class Wine:
    """A fresh wine prefix of one test, with its own persistent wineserver."""

    def __init__(self, root: Path, display: str | None = None):
        self.root = Path(root)
        self.prefix = self.root / "prefix"
        self.display = display
        self._programs: list[Program] = []
        self._counter = 0
        self.env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        self.env.update({
            "WINEPREFIX": str(self.prefix),
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree=;mshtml=;winemenubuilder.exe=d",
        })
        if display:
            self.env["DISPLAY"] = display

    def start(self) -> "Wine":
        self.root.mkdir(parents=True, exist_ok=True)
        _copy_prefix(template_prefix(), self.prefix)
        self._quiet([WINESERVER, "-p"])
        self._quiet([WINE, "wineboot"])
        return self

    def close(self) -> None:
        for program in self._programs:
            program.kill()
        self._quiet([WINESERVER, "-k"], check=False)
        self._quiet([WINESERVER, "-w"], check=False)

    def _quiet(self, argv, check=True, env=None):
        return subprocess.run(argv, env=env or self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              check=check, timeout=120 * TIME_SCALE)

    # Registry and system settings ------------------------------------------

    def reg_add(self, key: str, name: str, data: str, kind: str = "REG_SZ") -> None:
        self._quiet([WINE, "reg", "add", key, "/v", name, "/t", kind, "/d", data, "/f"])

    def set_windows_version(self, version: str) -> None:
        """win7, win8, win81, win10, winxp64: what GetVersion reports next."""
        self.reg_add(r"HKCU\Software\Wine", "Version", version)

    def windows_path(self, path: Path) -> str:
        """The Windows form of a Linux path, through drive Z:."""
        return "Z:" + str(Path(path).resolve()).replace("/", "\\")

    # Programs ---------------------------------------------------------------

    def start_program(self, exe: Path, cwd: Path, args=(), env: dict | None = None) -> Program:
        cwd = Path(cwd)
        cwd.mkdir(parents=True, exist_ok=True)
        self._counter += 1
        streams = self.root / "streams"
        streams.mkdir(exist_ok=True)
        stem = f"{self._counter:02d}-{Path(exe).stem}"
        out_path, err_path = streams / f"{stem}.out", streams / f"{stem}.err"
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            popen = subprocess.Popen([WINE, str(exe), *map(str, args)], cwd=cwd,
                                     env={**self.env, **(env or {})},
                                     stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        program = Program(popen, out_path, err_path, cwd)
        self._programs.append(program)
        return program

    def run(self, exe: Path, cwd: Path, args=(), env: dict | None = None, timeout: float = 60) -> Program:
        program = self.start_program(exe, cwd, args, env)
        program.wait(timeout)
        return program


def read_journal(path: Path) -> list[dict]:
    """The stand-in runtime's journal, one JSON object a line. A last line
    without its newline is still being written (a page's text can make it
    long): it is left for the next read."""
    if not path.exists():
        return []
    text = path.read_bytes()
    whole = text[:text.rfind(b"\n") + 1].decode("utf-8")
    return [json.loads(line) for line in whole.splitlines() if line.strip()]


# The log file ---------------------------------------------------------------

RECORD_RE = re.compile(
    r'^time="(?P<time>\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(?:Z|[+-]\d\d:\d\d))"'
    r' level=(?P<level>panic|fatal|error|warning|info|debug|trace)'
    r'(?: msg=(?P<msg>"(?:[^"\\]|\\.)*"|[A-Za-z0-9\-._/@^+]+))?$')

_ESCAPES = {"a": "\a", "b": "\b", "f": "\f", "n": "\n", "r": "\r", "t": "\t", "v": "\v",
            "\\": "\\", '"': '"'}


def unquote(value: str) -> str:
    if not value.startswith('"'):
        return value
    body, out, i = value[1:-1], [], 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        e = body[i + 1]
        if e in _ESCAPES:
            out.append(_ESCAPES[e])
            i += 2
        else:
            width = {"x": 2, "u": 4, "U": 8}[e]
            out.append(chr(int(body[i + 2:i + 2 + width], 16)))
            i += 2 + width
    return "".join(out)


@dataclass
class Record:
    time: str
    level: str
    msg: str
    line: str


def read_log(directory: Path, name: str = LOG_NAME) -> list[Record]:
    """Every record of the log file; a line that is not a well-formed record fails."""
    path = Path(directory) / name
    if not path.exists():
        return []
    data = path.read_bytes()
    assert data == b"" or data.endswith(b"\n"), "the log must end with a whole record"
    records = []
    for line in data.decode("utf-8").split("\n")[:-1]:
        m = RECORD_RE.match(line)
        assert m, f"not a record: {line!r}"
        records.append(Record(m["time"], m["level"], unquote(m["msg"] or ""), line))
    return records


def messages(directory: Path) -> list[str]:
    return [r.msg for r in read_log(directory)]


# Ports ----------------------------------------------------------------------

def _listening_ports() -> set[int]:
    ports = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as f:
            for row in f.readlines()[1:]:
                cols = row.split()
                if cols[3] == "0A":  # LISTEN
                    ports.add(int(cols[1].rsplit(":", 1)[1], 16))
    return ports


def port_listening(port: int) -> bool:
    return port in _listening_ports()


def wait_ports_free(*ports: int) -> None:
    """Waits, bounded, until none of the ports listens: wine releases a dead
    process's sockets a moment after its exit status can be read."""
    wait_for(lambda: not any(port_listening(port) for port in ports), timeout=20,
             what=f"127.0.0.1 ports {', '.join(map(str, ports))} to be free")


@contextlib.contextmanager
def hold_port(port: int, host: str = "127.0.0.1"):
    """Holds a listening TCP port from Linux for the duration of the block."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        s.bind((host, port))
        s.listen(1)
        yield s
    finally:
        s.close()


def http_get(path: str = "/", port: int = HTTP_PORT, timeout: float = 5.0) -> tuple[int, dict, bytes]:
    """One HTTP/1.1 GET through curl, the client a user would have."""
    out = subprocess.run(["curl", "-s", "-i", "--max-time", str(timeout), f"http://127.0.0.1:{port}{path}"],
                         capture_output=True, timeout=timeout + 5)
    if out.returncode != 0:
        raise ConnectionError(f"curl exit {out.returncode}")
    head, _, body = out.stdout.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1])
    headers = {k.strip().lower(): v.strip() for k, v in (l.split(":", 1) for l in lines[1:] if ":" in l)}
    return status, headers, body


# The display ----------------------------------------------------------------

class Xvfb:
    """A virtual X display of its own, started on the first free number."""

    def __init__(self, width: int = 1280, height: int = 1024):
        self.width, self.height = width, height
        self.proc = None
        self.display = None

    def start(self) -> "Xvfb":
        for number in range(90, 200):
            if Path(f"/tmp/.X11-unix/X{number}").exists() or Path(f"/tmp/.X{number}-lock").exists():
                continue
            proc = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", f"{self.width}x{self.height}x24",
                                     "-nolisten", "tcp"], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wait_for(lambda: Path(f"/tmp/.X11-unix/X{number}").exists() or proc.poll() is not None,
                         timeout=10, what="Xvfb")
            except AssertionError:
                proc.kill()
                raise
            if proc.poll() is None:
                self.proc, self.display = proc, f":{number}"
                return self
        raise RuntimeError("no free X display")

    def stop(self) -> None:
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)

    def screenshot(self, path: Path) -> Path:
        subprocess.run(["import", "-display", self.display, "-window", "root", str(path)], check=True,
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        return Path(path)

    def xdotool(self, *args) -> str:
        out = subprocess.run(["xdotool", *map(str, args)], env={**os.environ, "DISPLAY": self.display},
                             capture_output=True, text=True, timeout=30)
        return out.stdout.strip()
