#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end checks of live games over loopback with the real server: start,
append, list, watch and end; hostile streams; a viewer that stalls; and the
native viewer (--watch) ending on the same screen as the headless runner."""
import argparse, http.client, json, os, pwd, shutil, signal, socket, subprocess, sys, tempfile, threading, time

ap = argparse.ArgumentParser()
ap.add_argument("--server", required=True)
ap.add_argument("--recordings", required=True)
ap.add_argument("--client", required=True, help="the game, for --watch and the headless runner")
args = ap.parse_args()

AS_ROOT = os.geteuid() == 0
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def recording_lines(name):
    with open(os.path.join(args.recordings, name)) as f:
        return [line for line in f.read().splitlines() if line and not line.startswith("#")]


class Server:
    def __init__(self, work, *extra):
        cmd = [args.server, "--db", os.path.join(work, "world.db"), "--listen", "127.0.0.1:0", *extra]
        if AS_ROOT:
            cmd += ["--user", "nobody"]
        self.log = open(os.path.join(work, "server-%d.log" % time.monotonic_ns()), "wb")
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=self.log, cwd=work)
        line = self.proc.stdout.readline().decode()
        if "listening on" not in line:
            raise SystemExit("server did not start: %r" % line)
        self.port = int(line.rsplit(":", 1)[1])
        self.url = "http://127.0.0.1:%d" % self.port

    def request(self, method, path, body=None, token=None):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        headers = {"Authorization": "Bearer " + token} if token else {}
        c.request(method, path, body=body, headers=headers)
        r = c.getresponse()
        data = r.read()
        c.close()
        try:
            data = json.loads(data)
        except ValueError:
            pass
        return r.status, dict(r.getheaders()), data

    def start(self):
        status, _, game = self.request("POST", "/api/live")
        check(status == 201, "a live game starts: %r %r" % (status, game))
        return game

    def append(self, game, seq, lines_or_bytes, token=None):
        body = lines_or_bytes if isinstance(lines_or_bytes, bytes) else "".join(l + "\n" for l in lines_or_bytes).encode()
        return self.request("POST", "/api/live/%s/steps?seq=%d" % (game["id"], seq), body, token or game["token"])

    def end(self, game):
        return self.request("POST", "/api/live/%s/end" % game["id"], b"", game["token"])

    def listed(self, game_id):
        _, _, body = self.request("GET", "/live")
        return next((g for g in body["games"] if g["id"] == game_id), None)

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        self.proc.wait(timeout=60)
        self.log.close()


class Viewer(threading.Thread):
    """Reads a game's event stream to its end: each event's id, kind and lines."""

    def __init__(self, srv, game_id, last_event_id=None, count_only=False):
        super().__init__(daemon=True)
        self.count_only, self.data_lines = count_only, 0
        self.sock = socket.create_connection(("127.0.0.1", srv.port), timeout=60)
        extra = "Last-Event-ID: %s\r\n" % last_event_id if last_event_id is not None else ""
        self.sock.sendall(("GET /api/live/%s/stream HTTP/1.1\r\nHost: x\r\n%s\r\n" % (game_id, extra)).encode())
        self.status, self.events, self.bytes = None, [], 0
        self.start()

    def run(self):
        f = self.sock.makefile("rb")
        self.status = int(f.readline().split()[1])
        while f.readline() not in (b"\r\n", b""):
            pass
        if self.count_only:  # a fast reader: counts the idle steps, keeps the end
            tail = b""  # (the last bytes of a block: a step cut in two is counted once)
            while True:
                block = f.read1(1 << 20)
                if not block:
                    break
                both = tail + block
                self.data_lines += both.count(b"idle 1") - tail.count(b"idle 1")
                tail = both[-64:]
            self.events.append({"id": None, "kind": "end", "lines": [tail.decode(errors="replace")]}
                               if b"event: end" in tail else {"id": None, "kind": "steps", "lines": []})
            return
        event = {"id": None, "kind": "steps", "lines": []}
        for raw in f:
            self.bytes += len(raw)
            line = raw.decode().rstrip("\n")
            if line == "":
                self.events.append(event)
                event = {"id": None, "kind": "steps", "lines": []}
            elif line.startswith("id: "):
                event["id"] = int(line[4:])
            elif line.startswith("event: "):
                event["kind"] = line[7:]
            elif line.startswith("data: "):
                event["lines"].extend(line[6:].split("\t"))

    def lines(self):
        return [l for e in self.events if e["kind"] == "steps" for l in e["lines"]]

    def ended(self):
        return [e["lines"] for e in self.events if e["kind"] == "end"]


def wait_for(what, condition, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    check(False, "in time: " + what)
    return None


def flow_checks(srv):
    lines = recording_lines("game_ace.keys")
    play, farewell = lines[:-3], lines[-3:]
    game = srv.start()
    check(len(game["id"]) == 16 and len(game["token"]) == 64, "an id and a secret token")
    early = Viewer(srv, game["id"])
    wait_for("the early viewer is counted", lambda: (srv.listed(game["id"]) or {}).get("viewers") == 1)
    thirds = [play[: len(play) // 3], play[len(play) // 3: 2 * len(play) // 3], play[2 * len(play) // 3:]]
    for seq, part in enumerate(thirds):
        status, _, body = srv.append(game, seq, part)
        check(status == 200 and body == {"seq": seq + 1, "viewers": 1}, "append %d: %r %r" % (seq, status, body))
    # The server's own replay shows the score and the typed name.
    entry = wait_for("the listing shows the replay's name and score",
                     lambda: (lambda g: g if g and g["name"] == "ACE" else None)(srv.listed(game["id"])))
    if entry:
        check(entry["score"] == 20 and entry["viewers"] == 1 and entry["started"].endswith("Z"), "listing %r" % entry)
    late = Viewer(srv, game["id"])
    resumed = Viewer(srv, game["id"], last_event_id=0)
    wait_for("the late viewers are counted", lambda: (srv.listed(game["id"]) or {}).get("viewers") == 3)
    status, _, body = srv.end(game)
    check(status == 200, "end: %r %r" % (status, body))
    for v in (early, late, resumed):
        v.join(30)
        check(not v.is_alive() and v.status == 200, "a viewer's stream closes at the end")
        check(v.ended() == [["the player ended the stream"]], "the end reaches every viewer: %r" % v.ended())
    check(early.lines() == play and late.lines() == play, "viewers early and late get every step in order")
    check(resumed.lines() == thirds[1] + thirds[2], "Last-Event-ID resumes after that chunk")
    check(srv.listed(game["id"]) is None, "an ended game is not listed")
    status, _, _ = srv.request("GET", "/api/live/%s/stream" % game["id"])
    check(status == 404, "an ended game's stream is 404: %r" % status)


def hostile_checks(srv):
    game, other = srv.start(), srv.start()
    check(srv.append(game, 0, ["key Space"])[0] == 200, "a first chunk is taken")
    forged = dict(game, id="0123456789abcdef" if game["id"] != "0123456789abcdef" else "fedcba9876543210")
    cases = [
        # (what, request, status, words in the error)
        ("out of order", lambda: srv.append(game, 5, ["key Space"]), 409, "out of order"),
        ("a duplicate", lambda: srv.append(game, 0, ["key Space"]), 409, "came already"),
        ("a forged id", lambda: srv.append(forged, 1, ["key Space"]), 404, "no such live game"),
        ("another game's token", lambda: srv.append(game, 1, ["key Space"], token=other["token"]), 403, "token"),
        ("no token", lambda: srv.request("POST", "/api/live/%s/steps?seq=1" % game["id"], b"key L\n"), 401, "token"),
        ("no chunk number", lambda: srv.request("POST", "/api/live/%s/steps" % game["id"], b"key L\n",
                                                game["token"]), 400, "seq"),
        ("oversized", lambda: srv.append(game, 1, b"idle 1\n" * 10000), 413, "at most"),
        ("a screen step", lambda: srv.append(game, 1, ["screen x.txt"]), 400, "only key, type and idle"),
        ("a control byte", lambda: srv.append(game, 1, b"key L\r\n"), 400, "printable"),
        ("an unknown key", lambda: srv.append(game, 1, ["key Nonsense"]), 400, "line 1"),
        ("half a line", lambda: srv.append(game, 1, b"key L"), 400, "whole line"),
        ("a stream that is read", lambda: srv.request("POST", "/api/live/%s/stream" % game["id"]), 405, "GET"),
    ]
    for what, send, want, words in cases:
        status, _, body = send()
        check(status == want and words in body.get("error", ""), "%s: %r %r" % (what, status, body))
    check(srv.append(game, 1, ["key Space"])[0] == 200, "refused chunks take no number")

    # A flood: the rate's allowance runs out, with a clear 429.
    flood = srv.start()
    statuses = []
    for seq in range(8):
        statuses.append(srv.append(flood, seq, b"idle 1\n" * 285)[0])
        if statuses[-1] != 200:
            break
    check(statuses[-1] == 429 and statuses[0] == 200, "a flood is slowed: %r" % statuses)
    # A stream that would never end is ended at its bound of bytes.
    for g in (game, other, flood):
        srv.end(g)
    big = srv.start()
    seen = [srv.append(big, 0, b"idle 1\n" * 1000)[0], srv.append(big, 1, b"idle 1\n" * 2000)[0]]
    check(seen == [200, 413] and srv.listed(big["id"]) is None, "a game is ended at its bound of bytes: %r" % seen)
    # Live games at once are bounded.
    started = [srv.request("POST", "/api/live") for _ in range(5)]
    full = [s for s in started if s[0] == 503]
    check(full and "Retry-After" in full[0][1], "live games at once are bounded: %r" % [s[0] for s in started])
    for status, _, body in started:
        if status == 201:
            srv.end(body)


def stall_checks(work):
    srv = Server(work, "--live-viewers", "2", "--live-viewer-queue", "1048576", "--live-rate", "1000000000",
                 "--live-max-bytes", "67108864", "--live-idle", "2", "--live-starts-per-minute", "0")
    try:
        game = srv.start()
        reader = Viewer(srv, game["id"], count_only=True)
        stalled = socket.socket()
        stalled.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        stalled.connect(("127.0.0.1", srv.port))
        stalled.sendall(("GET /api/live/%s/stream HTTP/1.1\r\nHost: x\r\n\r\n" % game["id"]).encode())
        wait_for("both viewers are counted", lambda: (srv.listed(game["id"]) or {}).get("viewers") == 2)
        status, headers, _ = srv.request("GET", "/api/live/%s/stream" % game["id"])
        check(status == 503 and "Retry-After" in headers, "viewers at once are bounded: %r" % status)
        chunk = b"idle 1\n" * 9000
        for seq in range(320):  # some 37 MB: past the kernel's buffers and the bound for the stalled one
            check(srv.append(game, seq, chunk)[0] == 200, "append %d" % seq)
        wait_for("the stalled viewer is dropped", lambda: (srv.listed(game["id"]) or {}).get("viewers") == 1)
        srv.end(game)
        reader.join(60)
        check(not reader.is_alive() and reader.data_lines == 320 * 9000 and reader.ended(),
              "the viewer that keeps up gets everything and the end: %d lines, %r" % (reader.data_lines, reader.events))
        stalled.close()

        # A stream that stops sending is ended after the idle time.
        quiet = srv.start()
        watcher = Viewer(srv, quiet["id"])
        srv.append(quiet, 0, ["key Space"])
        watcher.join(30)
        check(watcher.ended() and "sent nothing" in watcher.ended()[0][0], "an idle stream is ended: %r" %
              watcher.ended())
        check(srv.listed(quiet["id"]) is None, "an idle game is no longer listed")
    finally:
        srv.stop()


def headless_screen(*extra):
    out = subprocess.run([args.client, "--headless", *extra], capture_output=True, timeout=120)
    check(out.returncode == 0, "%r: exit %d %r" % (extra, out.returncode, out.stderr[-300:]))
    return out.stdout


def native_checks(srv):
    lines = recording_lines("two_games.keys")
    expected = headless_screen("--keys", os.path.join(args.recordings, "two_games.keys"))
    game = srv.start()
    watcher = subprocess.Popen([args.client, "--headless", "--watch", srv.url + game["stream"]],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wait_for("the native viewer is counted", lambda: (srv.listed(game["id"]) or {}).get("viewers") == 1)
    for seq in range(0, len(lines), 40):
        srv.append(game, seq // 40, lines[seq: seq + 40])
        time.sleep(0.02)
    # The recording ends the program: the server's replay ends the game.
    out, err = watcher.communicate(timeout=120)
    check(watcher.returncode == 0, "the native viewer ends well: %r" % err[-300:])
    check(out == expected, "the native viewer's screen is the headless runner's")

    # A world-table recording is watched the same way.
    status, _, body = srv.request("POST", "/api/games", "".join(l + "\n" for l in lines).encode())
    check(status in (200, 201), "submitted: %r" % status)
    check(headless_screen("--watch", srv.url + "/api/games/%d/keys" % body["games"][0]["id"]) == expected,
          "a world-table recording watched ends on the headless runner's screen")
    # What is not a live game or a recording is refused with the server's reason.
    out = subprocess.run([args.client, "--headless", "--watch", srv.url + "/api/live/0123456789abcdef/stream"],
                         capture_output=True, timeout=60)
    check(out.returncode != 0 and b"no such live game" in out.stderr, "a missing game: %r" % out.stderr)


def main():
    work = tempfile.mkdtemp(prefix="glimmerdome-live-")
    os.chmod(work, 0o777)
    try:
        srv = Server(work, "--live-games", "4", "--live-max-bytes", "20000", "--live-rate", "1000", "--live-burst", "8000",
                     "--live-starts-per-minute", "0")
        try:
            flow_checks(srv)
            hostile_checks(srv)
            native_checks(srv)
        finally:
            srv.stop()
        stall_checks(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d checks failed" % len(failures), file=sys.stderr)
        sys.exit(1)
    print("live: all checks passed")


main()
