#!/usr/bin/env python3
"""Broken, truncated and garbage HTTP requests against the endpoint.

Each request goes on a connection of its own (some after a good request on
the same connection), the client half-closes after sending, and the answer
is tallied by status. A connection that neither answers nor closes within a
few seconds is a hang and fails the run. Requests whose answer is known must
get exactly that one answer: a second answer means a request smuggled inside
the first was served. Lines that never end are sent until the server answers
(up to ENDLESS_LIMIT bytes, which fails the run); with --pid the server's
peak memory is reported around them.
"""

import argparse
import collections
import random
import re
import select
import socket
import sys

GOOD = [
    b"GET / HTTP/1.1\r\nHost: h\r\n\r\n",
    b"GET /?a=1&b=2 HTTP/1.1\r\nHost: h\r\nUser-Agent: x\r\nAccept: */*\r\n\r\n",
    b"POST /form HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello",
    b"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
    b"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
    b"HEAD // HTTP/1.1\r\nHost: h\r\n\r\n",
    b"GET http://127.0.0.1:1888?q HTTP/1.1\r\nHost: h\r\n\r\n",
]

SMUGGLED = b"GET /smuggled HTTP/1.1\r\nHost: h\r\n\r\n"
# Requests and the one status each must get, on a connection of its own.
EXPECTED = [
    (b"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: xchunked\r\n\r\n" + SMUGGLED, "400"),
    (b"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked, identity\r\n\r\n" + SMUGGLED, "400"),
    (b"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n\r\n"
     + SMUGGLED, "400"),
    (b"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked,chunked\r\n\r\n0\r\n\r\n" + SMUGGLED, "400"),
    (b"GET / HTTP/1.0\r\nConnection: keep-alive\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + SMUGGLED, "200"),
    (b"GET http://127.0.0.1:1888 HTTP/1.1\r\nHost: h\r\n\r\n", "200"),
    (b"GET /  HTTP/1.1\r\nHost: h\r\n\r\n", "400"),
    (b"GET /  HTTP/2.0\r\nHost: h\r\n\r\n", "400"),
]

CHUNKED_HEAD = b"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"
# Heads of requests that go on for ever, and the bytes that repeat after them.
ENDLESS = [
    ("chunk-size line", CHUNKED_HEAD + b"1;", b"a"),
    ("last-chunk line", CHUNKED_HEAD + b"0;", b"a"),
    ("trailer field", CHUNKED_HEAD + b"3\r\nabc\r\n0\r\nX-Trailer: ", b"a"),
    ("trailer fields", CHUNKED_HEAD + b"0\r\n", b"X-T: 1\r\n"),
    ("header field", b"GET / HTTP/1.1\r\nHost: h\r\nX: ", b"v"),
]
ENDLESS_LIMIT = 64 << 20

KNOWN_BAD = [
    b"GET/ HTTP/1.1\r\nHost: h\r\n\r\n",
    b"GET / HTTP/1.1\r\nHost: h\r\nNoColonHere\r\n\r\n",
    b"GET / HTTP/2.0\r\nHost: h\r\n\r\n",
    b"GET / HTTP/1.10\r\nHost: h\r\n\r\n",
    b"GET / HTTPS/1.1\r\nHost: h\r\n\r\n",
    b"GET / HTTP/1.1\r\nHost: h\r\nContent-Length: -1\r\n\r\n",
    b"GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 99999999999999999999999\r\n\r\n",
    b"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
    b"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n",
    b"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n",
    b"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: gzip\r\n\r\nabc",
    b"GET /%zz HTTP/1.1\r\nHost: h\r\n\r\n",
    b"GET /%4 HTTP/1.1\r\nHost: h\r\n\r\n",
    b"GET / HTTP/1.1\r\n\r\n",
    b"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n",
    b"GET / HTTP/1.1\nHost: h\n\n",
    b"GET / HTTP/1.1\r\n Host: h\r\n\r\n",
    b"GET / HTTP/1.1\r\nHost : h\r\n\r\n",
    b"GET \x00/ HTTP/1.1\r\nHost: h\r\n\r\n",
    b" GET / HTTP/1.1\r\nHost: h\r\n\r\n",
    b"\r\n\r\n\r\n",
    b"G" * 100_000 + b" / HTTP/1.1\r\n\r\n",
    b"GET /" + b"a" * 2_000_000 + b" HTTP/1.1\r\n\r\n",
    b"GET / HTTP/1.1\r\nHost: h\r\nX: " + b"v" * 1_100_000 + b"\r\n\r\n",
    b"GET / HTTP/1.1\r\nHost: h\r\n" + b"X-Many: 1\r\n" * 200_000 + b"\r\n",
    b"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n",
]


def mutate(rng: random.Random) -> bytes:
    request = bytearray(rng.choice(GOOD))
    kind = rng.randrange(6)
    if kind == 0:  # truncated anywhere
        return bytes(request[: rng.randrange(len(request))])
    if kind == 1:  # bytes flipped
        for _ in range(rng.randint(1, 4)):
            request[rng.randrange(len(request))] = rng.randrange(256)
    elif kind == 2:  # bytes inserted
        for _ in range(rng.randint(1, 4)):
            request.insert(rng.randrange(len(request)), rng.randrange(256))
    elif kind == 3:  # bytes removed
        for _ in range(rng.randint(1, 4)):
            if request:
                del request[rng.randrange(len(request))]
    elif kind == 4:  # a slice repeated
        start = rng.randrange(len(request))
        end = min(len(request), start + rng.randint(1, 40))
        request[start:start] = request[start:end] * rng.randint(2, 50)
    else:  # garbage
        return bytes(rng.randrange(256) for _ in range(rng.randint(1, 300)))
    return bytes(request)


def read_until_closed(sock: socket.socket) -> bytes:
    data = bytearray()
    while True:
        chunk = sock.recv(65536)
        if not chunk:
            return bytes(data)
        data += chunk


def outcome(port: int, request: bytes, good_first: bool) -> str:
    sock = socket.create_connection(("127.0.0.1", port), timeout=5)
    try:
        if good_first:
            sock.sendall(GOOD[0])
            answer = sock.recv(4096)
            if not answer.startswith(b"HTTP/1.1 200"):
                return "bad answer to the good first request"
        try:
            sock.sendall(request)
            sock.shutdown(socket.SHUT_WR)
        except OSError:
            pass  # the server answered and closed before taking all of it
        data = read_until_closed(sock)
    except socket.timeout:
        return "HANG (no answer and no close)"
    except ConnectionResetError:
        return "reset"
    except OSError as error:
        return f"connection error {error.errno}"
    finally:
        sock.close()
    if not data:
        return "closed without answer"
    line = data.split(b"\r\n", 1)[0]
    parts = line.split(b" ")
    return parts[1].decode() if line.startswith(b"HTTP/1.") and len(parts) > 1 else "unparsable answer"


def statuses(data: bytes) -> list[str]:
    """The status of every answer in data, in order (an answer follows the
    body before it without a line end)."""
    return [status.decode() for status in re.findall(rb"HTTP/1\.[01] (\d{3}) ", data)]


def expected_outcome(port: int, request: bytes, status: str) -> str:
    with socket.create_connection(("127.0.0.1", port), timeout=5) as sock:
        sock.sendall(request)
        sock.shutdown(socket.SHUT_WR)
        try:
            got = statuses(read_until_closed(sock))
        except socket.timeout:
            return "HANG (no answer and no close)"
    return status if got == [status] else f"bad: {got} where [{status}] was due"


def endless_outcome(port: int, head: bytes, repeated: bytes) -> tuple[str, int]:
    """Sends head, then repeated until an answer comes; the answer's status
    (or why none came) and the bytes sent."""
    piece = repeated * (65536 // len(repeated))
    with socket.create_connection(("127.0.0.1", port), timeout=5) as sock:
        sock.sendall(head)
        sent = len(head)
        try:
            while sent < ENDLESS_LIMIT and not select.select([sock], [], [], 0)[0]:
                sock.sendall(piece)
                sent += len(piece)
        except OSError:
            pass  # the server answered and closed
        if sent >= ENDLESS_LIMIT:
            return f"bad: no answer after {sent >> 20} MiB", sent
        try:
            got = statuses(read_until_closed(sock))
        except socket.timeout:
            return "HANG (no answer and no close)", sent
        except ConnectionResetError:
            return "reset", sent
    return (got[0] if len(got) == 1 else f"bad: {got}"), sent


def peak_memory(pid: int) -> str:
    with open(f"/proc/{pid}/status") as f:
        fields = dict(line.split(":", 1) for line in f)
    return f"peak {int(fields['VmHWM'].split()[0]) // 1024} MiB, now {int(fields['VmRSS'].split()[0]) // 1024} MiB"


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--count", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=1888)
    parser.add_argument("--pid", type=int, help="the server's process, for its memory")
    args = parser.parse_args()

    failed = False
    if args.pid:
        print("   server memory before the endless lines:", peak_memory(args.pid))
    for name, head, repeated in ENDLESS:
        answer, sent = endless_outcome(args.port, head, repeated)
        print(f"   endless {name}: {answer} after {sent / (1 << 20):.1f} MiB sent")
        failed |= answer.startswith("HANG") or answer.startswith("bad")
    if args.pid:
        print("   server memory after them:", peak_memory(args.pid))

    for request, status in EXPECTED:
        answer = expected_outcome(args.port, request, status)
        if answer != status:
            print(f"   {request[:60]!r}...: {answer}")
            failed = True

    rng = random.Random(args.seed)
    tally = collections.Counter()
    for i in range(args.count):
        request = KNOWN_BAD[i] if i < len(KNOWN_BAD) else mutate(rng)
        tally[outcome(args.port, request, good_first=rng.random() < 0.1)] += 1

    print("   answers:", ", ".join(f"{key}: {n}" for key, n in sorted(tally.items())))
    hangs = sum(n for key, n in tally.items() if key.startswith("HANG") or key.startswith("bad"))
    return 1 if hangs or failed else 0


if __name__ == "__main__":
    sys.exit(main())
