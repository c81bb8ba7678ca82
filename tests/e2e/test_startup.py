"""Start-up of the real program under wine64: its log records, the
single-instance guard, the version record and the Windows 7 runtime
bootstrap with the stand-in installer."""

import json
import re
import shutil
import time
from datetime import datetime, timedelta, timezone

import pytest

import harness
import product
from harness import GUARD_PORT, HTTP_PORT, PRODUCT, messages, read_log, wait_for

INSTALLER = harness.BIN / "Webview2Setup.exe"
QUIT_RECORDS = ["onMenuQuit", "onAppExit", "SysTray..."]


def journal(path):
    if not path.exists():
        return []
    return [json.loads(line) for line in path.read_text().splitlines()]


@pytest.fixture
def installer(workdir, tmp_path):
    """The stand-in installer in the working directory, held until released."""
    shutil.copy(INSTALLER, workdir / "Webview2Setup.exe")
    log = tmp_path / "installer.jsonl"
    release = tmp_path / "release"

    class Installer:
        env = {"HX_FAKE_INSTALLER_JOURNAL": str(log), "HX_FAKE_INSTALLER_RELEASE": str(release)}

        def entries(self):
            return journal(log)

        def started(self):
            return [e for e in journal(log) if e["event"] == "started"]

        def release_now(self):
            release.touch()

    return Installer()


@pytest.mark.guest32
def test_a_normal_start_logs_in_the_record_format_and_a_quit_ends_it_with_status_0(app, workdir):
    app.start()
    app.settle_on(product.HOME, 1)  # the start is over: its first window is up
    assert app.quit() == 0
    records = read_log(workdir)
    assert [r.msg for r in records] == ["Starting...", "Windows version:Windows 7", *QUIT_RECORDS]
    assert all(r.level == "info" for r in records)
    assert records[0].line.endswith(" level=info msg=Starting...")
    assert records[1].line.endswith(' level=info msg="Windows version:Windows 7"')
    harness.wait_ports_free(GUARD_PORT)


@pytest.mark.parametrize("version, name", [
    ("win10", "Windows 8"),   # no manifest: Windows 10 reports itself as 6.2
    ("win81", "Windows 8"),
    ("win8", "Windows 8"),
    ("winxp64", "Windows Server 2003"),
])
def test_the_version_record_names_what_windows_reports_and_only_windows_7_runs_the_installer(
        app, workdir, installer, version, name):
    app.wine.set_windows_version(version)
    installer.release_now()
    app.start(**installer.env)
    assert messages(workdir)[:2] == ["Starting...", f"Windows version:{name}"]
    assert installer.entries() == []
    assert app.quit() == 0


def test_a_guard_port_held_by_another_program_ends_the_start_with_the_fatal_record(wine, workdir):
    with harness.hold_port(GUARD_PORT):
        program = wine.run(PRODUCT, workdir)
    assert program.returncode == 1
    records = read_log(workdir)
    assert [(r.level, r.msg) for r in records] == [("info", "Starting..."), ("fatal", "程序已在运行")]
    assert records[1].line.endswith(' level=fatal msg="程序已在运行"')


def test_a_second_start_while_the_first_waits_for_the_installer_is_refused(app, workdir, installer):
    first = app.wine.start_program(PRODUCT, workdir, env=installer.env)
    wait_for(installer.started, what="the first instance's installer")
    second = app.wine.run(PRODUCT, workdir)
    assert second.returncode == 1
    assert messages(workdir) == ["Starting...", "Windows version:Windows 7", "Starting...", "程序已在运行"]
    assert first.running()
    installer.release_now()
    app.program = first
    wait_for(app.tray_up, timeout=30, what="the first instance's tray")
    assert app.quit() == 0


def test_windows_7_runs_the_installer_from_the_working_directory_and_waits_for_it(
        app, workdir, installer):
    program = app.wine.start_program(PRODUCT, workdir, env={**app.env, **installer.env})
    (started,) = wait_for(installer.started, what="the installer to start")

    assert started["commandLine"] == "./Webview2Setup.exe"
    assert started["cwd"].rstrip("\\").lower() == app.wine.windows_path(workdir).lower()
    assert (started["stdin"], started["stdout"], started["stderr"]) == ("char", "char", "char")

    # Start-up waits: the port stays held, no tray, nothing logged after the version.
    assert program.running() and harness.port_listening(GUARD_PORT)
    assert not app.tray_up() and not harness.port_listening(harness.HTTP_PORT)
    assert messages(workdir) == ["Starting...", "Windows version:Windows 7"]

    installer.release_now()
    app.program = program
    wait_for(app.tray_up, timeout=30, what="the tray after the installer")
    assert [e["event"] for e in installer.entries()] == ["started", "ended"]
    assert app.quit() == 0
    assert messages(workdir) == ["Starting...", "Windows version:Windows 7", *QUIT_RECORDS]


def test_the_installer_does_not_inherit_the_guard_socket(wine, workdir, installer):
    program = wine.start_program(PRODUCT, workdir, env=installer.env)
    wait_for(installer.started, what="the installer to start")
    program.kill()
    wait_for(lambda: not harness.port_listening(GUARD_PORT), what="the guard port to be released")
    installer.release_now()


def test_a_failing_installer_is_ignored_and_nothing_is_logged_about_it(app, workdir, installer):
    installer.release_now()
    app.start(**installer.env, HX_FAKE_INSTALLER_EXIT="3")
    assert [e["event"] for e in installer.entries()] == ["started", "ended"]
    assert app.quit() == 0
    assert messages(workdir) == ["Starting...", "Windows version:Windows 7", *QUIT_RECORDS]


def test_the_installer_is_looked_for_in_the_working_directory_only(app, workdir, tmp_path):
    # An installer beside the executable and one on the search path are never run.
    folder = tmp_path / "app"
    folder.mkdir()
    shutil.copy(PRODUCT, folder / "hexizhou.exe")
    shutil.copy(INSTALLER, folder / "Webview2Setup.exe")
    log = tmp_path / "installer.jsonl"
    env = {**app.env, "HX_FAKE_INSTALLER_JOURNAL": str(log), "WINEPATH": app.wine.windows_path(folder)}
    app.program = app.wine.start_program(folder / "hexizhou.exe", workdir, env=env)
    wait_for(app.tray_up, timeout=30, what="the tray")
    assert app.quit() == 0
    assert not log.exists()
    assert messages(workdir) == ["Starting...", "Windows version:Windows 7", *QUIT_RECORDS]
    assert not (folder / "hexizhou.log").exists()


def test_a_second_run_appends_to_the_same_log_file(app, workdir):
    for _ in range(2):
        app.start()
        assert app.quit() == 0
    assert messages(workdir) == ["Starting...", "Windows version:Windows 7", *QUIT_RECORDS] * 2



def test_records_and_the_request_log_read_the_systems_local_time_whatever_tz_says(app, workdir):
    """wine takes the system's zone from the TZ of its process and passes TZ
    on to the program too: an IANA name there, as shells such as MSYS2 export
    it, is one the C runtime's localtime cannot read (it then shows UTC)."""
    app.start(TZ="Asia/Shanghai")
    wait_for(lambda: harness.port_listening(HTTP_PORT), what="127.0.0.1:1888 to listen")
    assert harness.http_get("/")[0] == 200
    served = time.time()
    assert app.quit() == 0

    records = read_log(workdir)
    assert records
    for record in records:
        assert record.time.endswith("+08:00"), record.line
        assert abs(datetime.fromisoformat(record.time).timestamp() - served) < 60, record.line
    line = next(l for l in app.program.stdout().splitlines() if l.endswith('| GET "/"'))
    local = datetime.strptime(line.split(" | ")[0], "%Y-%m-%d %H:%M:%S")
    assert abs(local.replace(tzinfo=timezone(timedelta(hours=8))).timestamp() - served) < 60, line

LOG_LIMIT = 5_242_880
BACKUP_RE = re.compile(r"hexizhou-(\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.\d{3})\.log")


def records_of_size(size: int) -> bytes:
    """Well-formed records of an earlier run, exactly `size` bytes in all."""
    record = 'time="2024-05-01T05:04:05Z" level=info msg='
    count = max(1, size // 100)
    widths = [100] * (count - 1) + [size - 100 * (count - 1)]  # the last one 100 to 199 bytes
    data = "".join(record + "x" * (width - len(record) - 1) + "\n" for width in widths).encode()
    assert len(data) == size
    return data


def backups(folder) -> dict[str, float]:
    """Backup file name -> the UTC time its name tells."""
    found = {}
    for path in folder.iterdir():
        if m := BACKUP_RE.fullmatch(path.name):
            stamp = datetime.strptime(m[1], "%Y-%m-%dT%H-%M-%S.%f").replace(tzinfo=timezone.utc)
            found[path.name] = stamp.timestamp()
    return found


@pytest.mark.guest32
def test_a_log_at_its_limit_becomes_a_time_stamped_backup_and_one_below_it_grows(wine, workdir):
    """The refused start writes two records: "Starting..." opens the file,
    and a file too full for it is renamed to a backup first."""
    full, roomy = workdir / "full", workdir / "roomy"
    for folder, size in ((full, LOG_LIMIT - 10), (roomy, LOG_LIMIT - 200)):
        folder.mkdir()
        (folder / harness.LOG_NAME).write_bytes(records_of_size(size))
    with harness.hold_port(GUARD_PORT):
        for folder in (full, roomy):
            assert wine.run(PRODUCT, folder).returncode == 1
    now = time.time()
    refused = ["Starting...", "程序已在运行"]

    found = backups(full)
    assert len(found) == 1, f"one backup expected beside the log: {sorted(p.name for p in full.iterdir())}"
    ((name, stamp),) = found.items()
    assert (full / name).read_bytes() == records_of_size(LOG_LIMIT - 10), "the old file, renamed as it was"
    assert abs(stamp - now) < 300, f"{name} is not stamped with the current UTC time"
    assert messages(full) == refused

    assert backups(roomy) == {}
    records = read_log(roomy)
    assert [r.msg for r in records[-2:]] == refused
    added = sum(len(r.line.encode()) + 1 for r in records[-2:])
    assert (roomy / harness.LOG_NAME).stat().st_size == LOG_LIMIT - 200 + added
    for record in records[-2:]:
        written = datetime.fromisoformat(record.time).timestamp()
        assert abs(written - now) < 300, f"{record.line} is not stamped with the current time"
