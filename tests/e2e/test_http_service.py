"""The loopback HTTP endpoint of the running program, reached from Linux."""

import harness
from harness import HTTP_PORT, messages, wait_for

GREETING = b"Hi hexizhou"
FAILURE_RECORD = "HTTP service failed to start"


def test_curl_gets_the_greeting_and_not_found_answers(app):
    app.start()
    wait_for(lambda: harness.port_listening(HTTP_PORT), what="127.0.0.1:1888 to listen")
    status, headers, body = harness.http_get("/")
    assert (status, headers["content-type"], headers["content-length"], body) == \
        (200, "text/plain; charset=utf-8", "11", GREETING)
    assert "date" in headers
    status, headers, body = harness.http_get("/index.html")
    assert (status, headers["content-type"], body) == (404, "text/plain", b"404 page not found")
    assert app.quit() == 0
    assert not harness.port_listening(HTTP_PORT)


def test_a_held_http_port_leaves_one_failure_record_and_the_program_runs_on(app, workdir):
    with harness.hold_port(HTTP_PORT):
        app.start()
        wait_for(lambda: FAILURE_RECORD in messages(workdir), what="the failure record")
        assert app.program.running()
    assert app.quit() == 0
    log = messages(workdir)
    assert log.count(FAILURE_RECORD) == 1
    assert log[-3:] == ["onMenuQuit", "onAppExit", "SysTray..."]
