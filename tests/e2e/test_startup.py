"""Start-up of the real program under wine64: its log records, the
single-instance guard, the version record and the Windows 7 runtime
bootstrap with the stand-in installer."""

import json
import shutil

import pytest

import harness
from harness import GUARD_PORT, PRODUCT64, messages, read_log, wait_for

INSTALLER = harness.BIN64 / "Webview2Setup.exe"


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
        journal_path = log
        release_path = release
        env = {"HX_FAKE_INSTALLER_JOURNAL": str(log), "HX_FAKE_INSTALLER_RELEASE": str(release)}

        def entries(self):
            return journal(log)

        def started(self):
            return [e for e in journal(log) if e["event"] == "started"]

        def release_now(self):
            release.touch()

    return Installer()


def test_a_normal_start_logs_in_the_record_format_and_ends_with_status_0(wine, workdir):
    program = wine.run(PRODUCT64, workdir)
    assert program.returncode == 0
    records = read_log(workdir)
    assert [r.msg for r in records] == ["Starting...", "Windows version:Windows 7", "SysTray..."]
    assert all(r.level == "info" for r in records)
    assert records[0].line.endswith(" level=info msg=Starting...")
    assert records[1].line.endswith(' level=info msg="Windows version:Windows 7"')


@pytest.mark.parametrize("version, name", [
    ("win10", "Windows 8"),   # no manifest: Windows 10 reports itself as 6.2
    ("win81", "Windows 8"),
    ("win8", "Windows 8"),
    ("winxp64", "Windows Server 2003"),
])
def test_the_version_record_names_what_windows_reports_and_only_windows_7_runs_the_installer(
        wine, workdir, installer, version, name):
    wine.set_windows_version(version)
    installer.release_now()
    program = wine.run(PRODUCT64, workdir, env=installer.env)
    assert program.returncode == 0
    assert messages(workdir)[:2] == ["Starting...", f"Windows version:{name}"]
    assert installer.entries() == []


@pytest.mark.parametrize("holder", ["linux", "first instance"])
def test_a_held_guard_port_ends_the_start_with_the_fatal_record(wine, workdir, installer, holder):
    if holder == "linux":
        with harness.hold_port(GUARD_PORT):
            program = wine.run(PRODUCT64, workdir)
        records = read_log(workdir)
    else:
        # The first instance holds the port while it waits for the installer.
        first = wine.start_program(PRODUCT64, workdir, env=installer.env)
        wait_for(installer.started, what="the first instance's installer")
        program = wine.run(PRODUCT64, workdir)
        assert first.running()
        records = read_log(workdir)[2:]
        installer.release_now()
        assert first.wait() == 0
    assert program.returncode == 1
    assert [(r.level, r.msg) for r in records] == [("info", "Starting..."), ("fatal", "程序已在运行")]
    assert records[1].line.endswith(' level=fatal msg="程序已在运行"')


def test_windows_7_runs_the_installer_from_the_working_directory_and_waits_for_it(wine, workdir, installer):
    program = wine.start_program(PRODUCT64, workdir, env=installer.env)
    (started,) = wait_for(installer.started, what="the installer to start")

    assert started["commandLine"] == "./Webview2Setup.exe"
    assert started["cwd"].rstrip("\\").lower() == wine.windows_path(workdir).lower()
    assert (started["stdin"], started["stdout"], started["stderr"]) == ("char", "char", "char")

    # Start-up waits: the port stays held and nothing is logged after the version.
    assert program.running() and harness.port_listening(GUARD_PORT)
    assert messages(workdir) == ["Starting...", "Windows version:Windows 7"]

    installer.release_now()
    assert program.wait() == 0
    assert [e["event"] for e in installer.entries()] == ["started", "ended"]
    assert messages(workdir) == ["Starting...", "Windows version:Windows 7", "SysTray..."]


def test_the_installer_does_not_inherit_the_guard_socket(wine, workdir, installer):
    program = wine.start_program(PRODUCT64, workdir, env=installer.env)
    wait_for(installer.started, what="the installer to start")
    program.kill()
    wait_for(lambda: not harness.port_listening(GUARD_PORT), what="the guard port to be released")
    installer.release_now()


def test_a_failing_installer_is_ignored_and_nothing_is_logged_about_it(wine, workdir, installer):
    installer.release_now()
    program = wine.run(PRODUCT64, workdir, env={**installer.env, "HX_FAKE_INSTALLER_EXIT": "3"})
    assert program.returncode == 0
    assert [e["event"] for e in installer.entries()] == ["started", "ended"]
    assert messages(workdir) == ["Starting...", "Windows version:Windows 7", "SysTray..."]


def test_the_installer_is_looked_for_in_the_working_directory_only(wine, workdir, tmp_path):
    # An installer beside the executable and one on the search path are never run.
    app = tmp_path / "app"
    app.mkdir()
    shutil.copy(PRODUCT64, app / "hexizhou.exe")
    shutil.copy(INSTALLER, app / "Webview2Setup.exe")
    log = tmp_path / "installer.jsonl"
    env = {"HX_FAKE_INSTALLER_JOURNAL": str(log), "PATH": f"{app}:/usr/bin:/bin",
           "WINEPATH": wine.windows_path(app)}
    program = wine.run(app / "hexizhou.exe", workdir, env=env)
    assert program.returncode == 0
    assert not log.exists()
    assert messages(workdir) == ["Starting...", "Windows version:Windows 7", "SysTray..."]
    assert not (app / "hexizhou.log").exists()


def test_a_second_run_appends_to_the_same_log_file(wine, workdir):
    wine.run(PRODUCT64, workdir)
    wine.run(PRODUCT64, workdir)
    assert messages(workdir) == ["Starting...", "Windows version:Windows 7", "SysTray..."] * 2
