"""Reads the stage's junit file and says what ran. Fails (status 1) when the
file is missing, no test ran, or any test failed, errored or was skipped:
the stage is there to run the 32-bit product, never to skip it."""

import sys
import xml.etree.ElementTree as ET
from pathlib import Path

path = Path(sys.argv[1])
if not path.exists():
    print(f"guest32: no test results ({path} missing)")
    sys.exit(1)
cases = list(ET.parse(path).getroot().iter("testcase"))
outcome = {"passed": [], "failed": [], "skipped": []}
for case in cases:
    name = f"{case.get('classname')}::{case.get('name')}"
    if case.find("failure") is not None or case.find("error") is not None:
        outcome["failed"].append(name)
    elif case.find("skipped") is not None:
        outcome["skipped"].append(name)
    else:
        outcome["passed"].append(name)
for kind in ("failed", "skipped"):
    for name in outcome[kind]:
        print(f"guest32: {kind}: {name}")
print(f"guest32: {len(outcome['passed'])} passed, {len(outcome['failed'])} failed, {len(outcome['skipped'])} skipped")
sys.exit(0 if cases and not outcome["failed"] and not outcome["skipped"] else 1)
