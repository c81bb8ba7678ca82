"""Starts dist/x64/hexizhou.exe under wine64 as a user would see it.

The prefix lives in build/run/wine and the working directory (with the log
file) in build/run/work, both kept between runs. Without a DISPLAY a virtual
one is started. The stand-in WebView2 runtime of the tests is registered in
the prefix when it has been built, since this machine has no real one.
"""

import os
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import harness  # noqa: E402

RUN = harness.REPO / "build" / "run"


def main() -> int:
    RUN.mkdir(parents=True, exist_ok=True)
    xvfb = None
    display = os.environ.get("DISPLAY")
    if not display:
        xvfb = harness.Xvfb().start()
        display = xvfb.display
        print(f"virtual display {display}")
    wine = harness.Wine(RUN / "wine-session", display=display)
    if (RUN / "wine-session" / "prefix").exists():
        shutil.rmtree(RUN / "wine-session" / "prefix")
    wine.start()
    register_runtime = getattr(harness, "register_stand_in_runtime", None)
    if register_runtime:
        register_runtime(wine)
    work = RUN / "work"
    program = wine.start_program(harness.PRODUCT64, work)
    print(f"started {harness.PRODUCT64} in {work}")
    try:
        try:
            status = program.wait(timeout=8)
            print(f"the program ended with status {status}")
        except subprocess.TimeoutExpired:
            shot = RUN / "screenshot.png"
            xvfb.screenshot(shot) if xvfb else subprocess.run(["import", "-window", "root", str(shot)])
            print(f"the program is running; screenshot: {shot}")
            print(f"log: {work / harness.LOG_NAME}; press Ctrl-C to stop it")
            status = program.wait(timeout=None)
            print(f"the program ended with status {status}")
    except KeyboardInterrupt:
        print("stopping")
    finally:
        wine.close()
        if xvfb:
            xvfb.stop()
    print(f"--- {work / harness.LOG_NAME}")
    print((work / harness.LOG_NAME).read_text(encoding="utf-8"), end="")
    return 0


if __name__ == "__main__":
    sys.exit(main())
