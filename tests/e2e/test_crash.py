"""A crash never passes silently: the real program under wine64, its
stand-in WebView2 runtime told to crash inside one of the host's calls
(HX_FAKE_WEBVIEW2_CRASH), on the tray-ready thread (the first window) or on
the main thread (a window opened from the tray menu). The process must end
at once with the exception code, after one fatal record naming the code, the
place and the thread, with a minidump beside the log, and leave both ports
free so that the next start works."""

from __future__ import annotations

import re
from pathlib import Path

import pytest

import harness
from harness import GUARD_PORT, HTTP_PORT, PRODUCT, read_log, wait_ports_free
from product import HOME, REGISTRATION_ITEM, App

DUMP_NAME = r"hexizhou-crash-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.\d{3}\.dmp"
CRASHES = {
    "access-violation": (0xC0000005, r"access violation writing 0x10"),
    "stack-overflow": (0xC00000FD, r"stack overflow"),
}


def dumps(workdir: Path) -> list[Path]:
    return sorted(p for p in workdir.iterdir() if re.fullmatch(DUMP_NAME, p.name))


def crash(app: App, thread: str, how: str) -> int:
    """Starts the program with its runtime crashing as asked, on the
    tray-ready thread (its first Navigate) or on the main thread (the
    Navigate of a window picked from the menu); returns the exit status."""
    if thread == "tray-ready":
        # Not App.start: the process may be gone before the icon is seen.
        app.program = app.wine.start_program(PRODUCT, app.workdir,
                                             env={**app.env, "HX_FAKE_WEBVIEW2_CRASH": f"Navigate:1:{how}"})
    else:
        app.start(HX_FAKE_WEBVIEW2_CRASH=f"Navigate:2:{how}")
        app.settle_on(HOME, 1)
        app.pick(REGISTRATION_ITEM)
    return app.program.wait(60)


def assert_one_crash_record(workdir: Path, thread: str, how: str) -> Path:
    """The log ends with the one fatal record; returns the dump it names."""
    code, what = CRASHES[how]
    records = read_log(workdir)
    fatal = [r for r in records if r.level == "fatal"]
    assert len(fatal) == 1 and records[-1] is fatal[0], [r.line for r in records]
    m = re.fullmatch(rf"Unhandled exception 0x{code:08X} \({what}\) at EmbeddedBrowserWebView\.dll\+0x[0-9a-f]+"
                     rf" in thread {thread} \(\d+\); dump ({DUMP_NAME})", fatal[0].msg)
    assert m, fatal[0].msg
    return workdir / m[1]


# The 32-bit stage shows each kind of crash once, one on each thread.
ON_THE_32_BIT_STAGE = pytest.mark.guest32


@pytest.mark.parametrize("thread, how", [
    pytest.param("tray-ready", "access-violation", marks=ON_THE_32_BIT_STAGE),
    ("tray-ready", "stack-overflow"),
    ("main", "access-violation"),
    pytest.param("main", "stack-overflow", marks=ON_THE_32_BIT_STAGE),
])
def test_a_crash_ends_the_process_with_its_code_one_record_and_a_dump(app, workdir, thread, how):
    status = crash(app, thread, how)

    assert status == CRASHES[how][0] % 256  # wine64 passes on the low byte of the code
    dump = assert_one_crash_record(workdir, thread, how)
    assert dumps(workdir) == [dump]
    assert dump.read_bytes()[:4] == b"MDMP"
    if thread == "main":
        assert "AAA" in app.log(), "the crash came in the window opened from the menu"
    wait_ports_free(GUARD_PORT, HTTP_PORT)

    # The next start works, and neither a refused second start (a fatal
    # record) nor a quit makes a dump or a crash record.
    navigations = len(app.navigations())
    app.start()
    app.settle_on(HOME, navigations + 1)
    refused = app.wine.run(PRODUCT, workdir, env=app.env, timeout=60)
    assert refused.returncode == 1
    assert app.quit() == 0
    assert app.log()[-5:] == ["Starting...", "程序已在运行", "onMenuQuit", "onAppExit", "SysTray..."]
    assert dumps(workdir) == [dump]
    assert len([r for r in read_log(workdir) if r.level == "fatal"]) == 2  # the crash and the refusal


def test_only_the_five_newest_dumps_are_kept(app, workdir):
    old = [workdir / f"hexizhou-crash-2024-05-0{day}T12-00-00.000.dmp" for day in range(1, 6)]
    for path in old:
        path.write_bytes(b"MDMP old")
    other = workdir / "hexizhou-crash-notes.dmp"
    other.write_bytes(b"not a dump of a crash")

    assert crash(app, "tray-ready", "access-violation") == 5
    dump = assert_one_crash_record(workdir, "tray-ready", "access-violation")
    assert dumps(workdir) == old[1:] + [dump], "the oldest goes"
    assert other.exists()


# Crashes the program cannot be made to have from outside, in
# tests/doubles/crash_probe: its own log and crash reporter, set up as the
# program sets them up, crashing as told.

PROBE = harness.BIN / "crash_probe.exe"


@pytest.mark.parametrize("case, status, message", [
    ("connection-stack-overflow", 0xC00000FD,
     r"Unhandled exception 0xC00000FD \(stack overflow\) at crash_probe\.exe\+0x[0-9a-f]+"
     r" in thread HTTP connection \(\d+\)"),
    ("crash-while-log-is-held", 0xC0000005,
     r"Unhandled exception 0xC0000005 \(access violation writing 0x10\) at crash_probe\.exe\+0x[0-9a-f]+"
     r" in thread main \(\d+\)"),
    ("thread-of-no-name", 0xC0000005,
     r"Unhandled exception 0xC0000005 \(access violation writing 0x10\) at crash_probe\.exe\+0x[0-9a-f]+"
     r" in thread \d+"),
    ("exception-leaves-a-thread", 0x40000015,
     r"Unhandled exception 0x40000015 \(fatal application exit\) at [\w.]+\.dll\+0x[0-9a-f]+ in thread \d+"),
])
def test_a_crash_of_the_probe_is_reported_the_same_way(wine, workdir, case, status, message):
    probe = wine.run(PROBE, workdir, [case], timeout=60)
    assert probe.returncode == status % 256, probe.stderr()
    records = read_log(workdir)
    assert [r.msg for r in records[:-1]] == ["probe ready"], "the held record never reaches the file"
    assert records[-1].level == "fatal"
    m = re.fullmatch(rf"{message}; dump ({DUMP_NAME})", records[-1].msg)
    assert m, records[-1].msg
    assert dumps(workdir) == [workdir / m[1]]
    assert (workdir / m[1]).read_bytes()[:4] == b"MDMP"
