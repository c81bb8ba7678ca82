"""Reads the stage's result files (pytest's junit file, then the unit suites'
GoogleTest files) and says what ran. Fails (status 1) when the first file is
missing, no test ran, or any test failed, errored or was skipped: the stage
is there to run the 32-bit product, never to skip it."""

import sys
import xml.etree.ElementTree as ET
from pathlib import Path

paths = [Path(p) for p in sys.argv[1:]]
if not paths[0].exists():
    print(f"guest32: no test results ({paths[0]} missing)")
    sys.exit(1)
outcome = {"passed": [], "failed": [], "skipped": []}
for path in filter(Path.exists, paths):
    for case in ET.parse(path).getroot().iter("testcase"):
        name = f"{case.get('classname')}::{case.get('name')}"
        if case.find("failure") is not None or case.find("error") is not None:
            outcome["failed"].append(name)
        elif case.find("skipped") is not None or case.get("result") == "skipped":
            outcome["skipped"].append(name)
        else:
            outcome["passed"].append(name)
for kind in ("failed", "skipped"):
    for name in outcome[kind]:
        print(f"guest32: {kind}: {name}")
passed, failed, skipped = (len(outcome[k]) for k in ("passed", "failed", "skipped"))
print(f"guest32: {passed} passed, {failed} failed, {skipped} skipped")
sys.exit(0 if passed and not failed and not skipped else 1)
