#!/usr/bin/env python3
"""Broken, truncated and garbage HTTP requests against the endpoint.

Each request goes on a connection of its own (some after a good request on
the same connection), the client half-closes after sending, and the answer
is tallied by status. A connection that neither answers nor closes within a
few seconds is a hang and fails the run.
"""

import argparse
import collections
import random
import socket
import sys

GOOD = [
    b"GET / HTTP/1.1\r\nHost: h\r\n\r\n",
    b"GET /?a=1&b=2 HTTP/1.1\r\nHost: h\r\nUser-Agent: x\r\nAccept: */*\r\n\r\n",
    b"POST /form HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello",
    b"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
    b"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
    b"HEAD // HTTP/1.1\r\nHost: h\r\n\r\n",
]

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


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--count", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=1888)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    tally = collections.Counter()
    for i in range(args.count):
        request = KNOWN_BAD[i] if i < len(KNOWN_BAD) else mutate(rng)
        tally[outcome(args.port, request, good_first=rng.random() < 0.1)] += 1

    print("   answers:", ", ".join(f"{key}: {n}" for key, n in sorted(tally.items())))
    hangs = sum(n for key, n in tally.items() if key.startswith("HANG") or key.startswith("bad"))
    return 1 if hangs else 0


if __name__ == "__main__":
    sys.exit(main())
