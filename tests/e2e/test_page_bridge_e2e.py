"""The page bridge of the real program under wine64: texts a page posts
through window.chrome.webview.postMessage, raised by the stand-in runtime
(fakewv-send), in a window opened from the tray, so that its loop runs on the
tray's own thread."""

from __future__ import annotations

import pytest

from harness import wait_for
from product import HOME, HOME_ITEM, App

DEPTH = 100_000
DIAGNOSTIC = "invalid RPC message: "


def arrays() -> str:
    return "[" * DEPTH + "]" * DEPTH


def objects() -> str:
    return '{"a":' * DEPTH + "null" + "}" * DEPTH


def reply(call_id: int) -> str:
    return f"window._rpc[{call_id}].resolve(null); window._rpc[{call_id}] = undefined"


def diagnostics(app: App) -> list[str]:
    return [l for l in app.program.stderr().splitlines() if l.startswith(DIAGNOSTIC)]


@pytest.mark.guest32
def test_texts_nested_100000_deep_are_answered_and_the_tray_still_answers(app):
    app.start()
    app.settle_on(HOME, 1)
    app.pick(HOME_ITEM)
    hwnd = app.settle_on(HOME, 2)["hwnd"]

    # (text, the call's reply or None for the diagnostic line)
    cases = [
        ('{"id":1,"method":"m","params":' + arrays() + "}", 1),
        ('{"id":' + arrays() + "}", None),
        ('{"id":2,"method":' + objects() + "}", None),
        ('{"id":3,"params":' + objects() + "}", None),
        (arrays(), None),
        ('{"id":4,"params":[' + objects() + "]}", 4),
        ('{"id":7,"method":"x","params":[]}', 7),
    ]
    for sent, (text, _) in enumerate(cases, start=1):
        app.page_message(hwnd, text)
        echoes = wait_for(lambda: (e := app.calls("PostWebMessageAsString", hwnd)) and len(e) >= sent and e,
                          timeout=30, what=f"the echo of text {sent}")
        assert echoes[-1]["text"] == text, f"text {sent} must come back unchanged"

    expected_replies = [reply(i) for _, i in cases if i is not None]
    replies = wait_for(lambda: len(r := [c["script"] for c in app.calls("ExecuteScript", hwnd)]) >= len(
        expected_replies) and r, what="the replies, run later on the window's thread")
    assert replies == expected_replies
    expected_diagnostics = sum(1 for _, i in cases if i is None)
    wait_for(lambda: len(diagnostics(app)) >= expected_diagnostics, what="the diagnostic lines")
    assert len(diagnostics(app)) == expected_diagnostics
    assert all(len(l) < 400 for l in diagnostics(app)), "nothing nested is printed"

    assert [w["hwnd"] for w in app.windows()] == [hwnd], "the window stays"
    before = app.log()
    assert app.quit() == 0, "the tray still answers"
    assert app.log()[len(before):] == ["onMenuQuit", "onAppExit", "SysTray..."]
