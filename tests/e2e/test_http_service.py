"""The loopback HTTP endpoint of the running program, reached from Linux."""

import re
import socket
import time
from email.utils import parsedate_to_datetime

import pytest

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
    harness.wait_ports_free(HTTP_PORT)


def test_a_held_http_port_leaves_one_failure_record_and_the_program_runs_on(app, workdir):
    with harness.hold_port(HTTP_PORT):
        app.start()
        wait_for(lambda: FAILURE_RECORD in messages(workdir), what="the failure record")
        assert app.program.running()
    assert app.quit() == 0
    log = messages(workdir)
    assert log.count(FAILURE_RECORD) == 1
    assert log[-3:] == ["onMenuQuit", "onAppExit", "SysTray..."]


# Each request and the whole answer a peer gets, byte for byte; DATE stands for
# the Date header's value, checked on its own.
OK = (b"HTTP/1.1 200 OK\r\nContent-Length: 11\r\nContent-Type: text/plain; charset=utf-8\r\n"
      b"Date: DATE\r\n\r\nHi hexizhou")
NOT_FOUND_HEAD = (b"HTTP/1.1 404 Not Found\r\nContent-Length: 18\r\nContent-Type: text/plain\r\n"
                  b"Date: DATE\r\n\r\n")
NOT_FOUND = NOT_FOUND_HEAD + b"404 page not found"
REDIRECT = (b"HTTP/1.1 301 Moved Permanently\r\nContent-Length: 35\r\nContent-Type: text/html; charset=utf-8\r\n"
            b"Date: DATE\r\nLocation: /\r\n\r\n<a href=\"/\">Moved Permanently</a>.\n")
BAD_REQUEST = (b"HTTP/1.1 400 Bad Request\r\nContent-Length: 15\r\nContent-Type: text/plain; charset=utf-8\r\n"
               b"Date: DATE\r\nConnection: close\r\n\r\n400 Bad Request")
ANSWERS = [
    (b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", OK),
    (b"GET /?q=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", OK),
    (b"GET http://127.0.0.1:1888 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", OK),
    (b"GET // HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", REDIRECT),
    (b"GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", NOT_FOUND),
    (b"GET /x/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", NOT_FOUND),
    (b"HEAD / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", NOT_FOUND_HEAD),
    (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 7\r\n\r\nname=hx", NOT_FOUND),
    (b"DELETE / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", NOT_FOUND),
    (b"OPTIONS / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", NOT_FOUND),
    # A body the layer cannot frame: refused, and the request hidden in it never served.
    (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked, identity\r\n\r\n"
     b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", BAD_REQUEST),
    # A chunk-size line longer than all a connection may buffer.
    (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n1;" + b"a" * 1_200_000,
     BAD_REQUEST),
]
DATE_RE = re.compile(rb"\r\nDate: ([^\r]*)\r\n")


def exchange(request: bytes, head: bool) -> bytes:
    """One request on a connection of its own; the answer read to its end by
    its Content-Length (a HEAD answer has no body)."""
    with socket.create_connection(("127.0.0.1", HTTP_PORT), timeout=10 * harness.TIME_SCALE) as s:
        s.sendall(request)
        data = b""
        while b"\r\n\r\n" not in data:
            data += s.recv(4096) or b"<closed early>"
        header, _, body = data.partition(b"\r\n\r\n")
        length = 0 if head else int(re.search(rb"Content-Length: (\d+)", header)[1])
        while len(body) < length:
            body += s.recv(4096) or b"<closed early>"
        return header + b"\r\n\r\n" + body


@pytest.mark.guest32
def test_every_answer_is_the_one_of_the_table_byte_for_byte(app):
    app.start()
    wait_for(lambda: harness.port_listening(HTTP_PORT), what="127.0.0.1:1888 to listen")
    for request, expected in ANSWERS:
        answer = exchange(request, head=request.startswith(b"HEAD"))
        date = DATE_RE.search(answer)
        assert date, answer
        served = parsedate_to_datetime(date[1].decode()).timestamp()
        assert abs(served - time.time()) < 300, f"{date[1]!r} is not now"
        assert DATE_RE.sub(b"\r\nDate: DATE\r\n", answer, count=1) == expected, request
    assert app.quit() == 0
