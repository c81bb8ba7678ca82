"""Fixtures of the end-to-end suites: a wine prefix per test, an X display
per module, a working directory per test, and a folder for artifacts."""

import os
from pathlib import Path

import pytest

import harness
import product


def pytest_configure(config):
    config.addinivalue_line("markers", "guest32: also run against the 32-bit product in the emulated 32-bit "
                                       "stage (tests/guest32)")


@pytest.fixture(scope="module")
def display():
    xvfb = harness.Xvfb().start()
    yield xvfb
    xvfb.stop()


@pytest.fixture
def wine(tmp_path):
    w = harness.Wine(tmp_path / "wine").start()
    yield w
    w.close()


@pytest.fixture
def gui_wine(tmp_path, display):
    w = harness.Wine(tmp_path / "wine", display=display.display).start()
    yield w
    w.close()


@pytest.fixture
def workdir(tmp_path):
    d = tmp_path / "work"
    d.mkdir()
    return d


@pytest.fixture(scope="session")
def artifacts():
    d = Path(os.environ.get("HX_ARTIFACTS", harness.REPO / "build" / "artifacts"))
    d.mkdir(parents=True, exist_ok=True)
    return d


@pytest.fixture
def app(gui_wine, workdir, tmp_path, display):
    """The real program in its own prefix, not yet started."""
    return product.App(gui_wine, workdir, tmp_path, display)
