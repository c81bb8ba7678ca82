"""Starts dist/x64/hexizhou.exe under wine64 as a user would see it.

The working directory (with the log file) is build/run/work and is kept
between runs; the wine prefix is made fresh in build/run/session. Without a
DISPLAY a virtual one is started. This machine has no WebView2 runtime, so the
tests' stand-in runtime is registered in the prefix as the installed one: the
browser window shows the address it was sent to.
"""

import os
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import harness  # noqa: E402
import product  # noqa: E402

RUN = harness.REPO / "build" / "run"


def main() -> int:
    session = RUN / "session"
    shutil.rmtree(session, ignore_errors=True)
    session.mkdir(parents=True)
    xvfb = None
    display = os.environ.get("DISPLAY")
    if not display:
        xvfb = harness.Xvfb().start()
        display = xvfb.display
        print(f"no DISPLAY: started a virtual one, {display}")
    wine = harness.Wine(session / "wine", display=display).start()
    work = RUN / "work"
    log = work / harness.LOG_NAME
    app = product.App(wine, work, session, xvfb)
    try:
        app.program = wine.start_program(harness.PRODUCT, work, env=app.env)
        print(f"started {harness.PRODUCT.relative_to(harness.REPO)} in {work}")
        try:
            status = app.program.wait(timeout=8)
            print(f"it ended at once with status {status}")
        except subprocess.TimeoutExpired:
            shot = RUN / "screenshot.png"
            if xvfb:
                xvfb.screenshot(shot)
            else:
                subprocess.run(["import", "-window", "root", str(shot)], check=False)
            print(f"it is running in the notification area; screenshot: {shot}")
            print(f"log: {log}; press Ctrl-C to stop it, or pick 退出 from the icon's menu")
            status = app.program.wait(timeout=None)
            print(f"it ended with status {status}")
    except KeyboardInterrupt:
        print("stopped")
    finally:
        wine.close()
        if xvfb:
            xvfb.stop()
    print(f"--- {log}")
    print(log.read_text(encoding="utf-8") if log.exists() else "(no log)", end="")
    return 0


if __name__ == "__main__":
    sys.exit(main())
