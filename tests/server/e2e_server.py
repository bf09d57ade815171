#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end checks of glimmerdome-server over loopback: the real server on
SQLite, or on a PostgreSQL cluster this script starts in a temporary folder
(as an unprivileged user when run as root) and stops. Exit 77: skipped."""
import argparse, http.client, json, os, pwd, shutil, signal, socket, subprocess, sys, tempfile, threading, time

ap = argparse.ArgumentParser()
ap.add_argument("--server", required=True)
ap.add_argument("--recordings", required=True)
ap.add_argument("--db", choices=["sqlite", "postgres"], required=True)
ap.add_argument("--client", help="the game, to check its --submit")
args = ap.parse_args()

AS_ROOT = os.geteuid() == 0
RUN_AS = "nobody"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def recording(name):
    with open(os.path.join(args.recordings, name), "rb") as f:
        return f.read()


def give_away(path):
    if AS_ROOT:
        pw = pwd.getpwnam(RUN_AS)
        os.chown(path, pw.pw_uid, pw.pw_gid)


class Server:
    def __init__(self, db, work, *extra):
        cmd = [args.server, "--db", db, "--listen", "127.0.0.1:0", *extra]
        if AS_ROOT:
            cmd += ["--user", RUN_AS]
        self.log_path = os.path.join(work, "server-%d.log" % time.monotonic_ns())
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=self.log, cwd=work)
        line = self.proc.stdout.readline().decode()
        if "listening on" not in line:
            raise SystemExit("server did not start: %r (log %s)" % (line, self.log_path))
        self.port = int(line.rsplit(":", 1)[1])

    def request(self, method, path, body=None, timeout=60):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        c.request(method, path, body=body)
        r = c.getresponse()
        data = r.read()
        c.close()
        return r.status, dict(r.getheaders()), data

    def json(self, method, path, body=None):
        status, headers, data = self.request(method, path, body)
        return status, json.loads(data)

    def raw(self, data, wait=10):
        s = socket.create_connection(("127.0.0.1", self.port), timeout=wait)
        s.sendall(data)
        out = b""
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                out += chunk
        except socket.timeout:
            pass
        s.close()
        return out

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        self.proc.wait(timeout=30)
        self.log.close()
        with open(self.log_path, "rb") as f:
            log = f.read()
        check(self.proc.returncode == 0, "the server ends cleanly on SIGTERM: %s %r" % (self.proc.returncode, log[-2000:]))
        return log


def status_of(raw):
    return int(raw.split(b" ", 2)[1]) if raw.startswith(b"HTTP/1.1 ") else None


def api_checks(srv, named):
    ace = recording("game_ace.keys")
    st, body = srv.json("POST", "/api/games", ace)
    check(st == 201, "first submission is 201, got %s %s" % (st, body))
    g = body["games"][0]
    check((g["score"], g["name"]) == (20, "ACE"), "derived game: %s" % g)
    st, again = srv.json("POST", "/api/games", ace)
    check(st == 200 and again["games"][0]["id"] == g["id"], "a repeat is 200 with the same game: %s %s" % (st, again))

    # two_games.keys plays ACE's game again, then BOB's: ACE's is answered, not added.
    st, two = srv.json("POST", "/api/games", recording("two_games.keys"))
    check(st == 201 and [x["name"] for x in two["games"]] == ["ACE", "BOB"], "two games: %s %s" % (st, two))
    check(two["games"][0]["id"] == g["id"] and two["games"][1]["rank"] == 1, "ACE's game once: %s" % two)
    st, again = srv.json("POST", "/api/games", recording("two_games.keys") + b"idle 25\n")
    check(st == 200 and [x["id"] for x in again["games"]] == [x["id"] for x in two["games"]],
          "only games already stored is 200: %s %s" % (st, again))
    st, best = srv.json("GET", "/api/best")
    names = [(e["rank"], e["name"], e["score"]) for e in best["entries"]]
    check(names == [(1, "BOB", 220), (2, "ACE", 20)], "table: %s" % names)
    check(best["entries"][1]["game"] == g["id"], "ACE's entry is the first submission's")

    st, one = srv.json("GET", "/api/games/%d" % g["id"])
    check(st == 200 and one["passes"] > 0 and one["ended"] == "AMMO" and one["keys"].endswith("/keys"),
          "one game: %s" % one)
    st, headers, keys = srv.request("GET", "/api/games/%d/keys" % g["id"])
    check(st == 200 and keys == ace, "the recording comes back byte for byte")

    # A name that looks like SQL is a name.
    sqlish = named("x'); DROP TABLE games; --")
    st, body = srv.json("POST", "/api/games", sqlish)
    check(st == 201 and body["games"][0]["name"] == "x'); DROP TABLE games; --", "SQL-looking name: %s" % body)
    st, best = srv.json("GET", "/api/best?limit=1000")
    check(len(best["entries"]) == 3, "the table is whole after a SQL-looking name")


def hostile_checks(srv, site_secret):
    ace = recording("game_ace.keys")
    cases = [
        ("screen step", ace.replace(b"key Space\n", b"screen /tmp/glimmer-pwned.txt\n", 1), 400),
        ("binary", bytes(range(256)) * 4, 400),
        ("malformed", b"key Nope\n", 400),
        ("no game", b"key Space\ntype a\nkey Enter\n", 422),
        ("name never typed", ace[: ace.index(b"type ACE")], 422),
        ("endless idle", b"key Space\ntype a\nkey Enter\nidle 1000000000\n", 422),
    ]
    for what, body, want in cases:
        st, headers, data = srv.request("POST", "/api/games", body)
        reason = json.loads(data).get("error", "") if data.startswith(b"{") else ""
        check(st == want and reason and "\n" not in reason, "%s: %s %r" % (what, st, data[:200]))
    check(not os.path.exists("/tmp/glimmer-pwned.txt"), "a screen step wrote nothing")
    # Oversized: refused from its declared length, before the body is read.
    out = srv.raw(b"POST /api/games HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\nidle 1\n" % ((1 << 20) + 1))
    check(status_of(out) == 413, "oversized: %r" % out[:80])
    out = srv.raw(b"POST /api/games HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                  + b"".join(b"10000\r\n" + b"i" * 0x10000 + b"\r\n" for _ in range(17)) + b"0\r\n\r\n")
    check(status_of(out) == 413, "oversized in chunks: %r" % out[:80])
    for path, want in [("/api/best?limit=0", 400), ("/api/best?limit=1001", 400), ("/api/best?limit=x", 400),
                       ("/api/games/0", 404), ("/api/games/99999", 404), ("/api/games/1/other", 404),
                       ("/api/nothing", 404)]:
        st, headers, data = srv.request("GET", path)
        check(st == want, "%s: %s" % (path, st))
    st, headers, data = srv.request("PUT", "/api/games", b"x")
    check(st == 405, "PUT: %s" % st)
    for target in [b"/../" + site_secret, b"/%2e%2e/" + site_secret, b"/x/..%2f..%2f" + site_secret, b"/.hidden"]:
        out = srv.raw(b"GET " + target + b" HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        check(status_of(out) == 404 and b"outside" not in out, "path trick %r: %r" % (target, out[:60]))
    out = srv.raw(b"GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
    check(status_of(out) == 200 and out.endswith(b"home"), "the site's index: %r" % out[:80])
    # Truncated: a body cut short, then the sender goes away; the server goes on.
    srv.raw(b"POST /api/games HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\nkey Space\n", wait=0.5)
    # Garbage instead of HTTP.
    out = srv.raw(b"\x00\x01\x02 GARBAGE\r\n\r\n")
    check(status_of(out) == 400, "garbage request: %r" % out[:60])
    # Slow: one byte a second gets the time bound (2 s here), not a hang.
    s = socket.create_connection(("127.0.0.1", srv.port), timeout=30)
    s.sendall(b"POST /api/games HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n")
    got = b""
    for _ in range(20):
        try:
            s.sendall(b"k")
        except OSError:
            break
        s.settimeout(1)
        try:
            got = s.recv(4096)
            if got:
                break
        except socket.timeout:
            pass
    s.close()
    check(status_of(got) == 408, "slow sender: %r" % got[:60])
    st, best = srv.json("GET", "/api/best")
    check(st == 200, "the server still answers")


def client_checks(srv, work):
    # glimmerdome --submit: 0 accepted, 1 refused, 2 usage or I/O error.
    good, bad = os.path.join(work, "good.keys"), os.path.join(work, "bad.keys")
    with open(good, "wb") as f:
        f.write(named(recording("game_ace.keys"), "CLI"))
    with open(bad, "wb") as f:
        f.write(b"key Space\nscreen x\n")
    url = "http://127.0.0.1:%d" % srv.port
    for what, argv, code, part in [
        ("accepted", ["--submit", good, "--server", url], 0, "CLI - 20 - rank"),
        ("a repeat", ["--submit", good, "--server", url], 0, "Already in the table"),
        ("refused", ["--submit", bad, "--server", url], 1, "Refused (400): line 2"),
        ("no file", ["--submit", os.path.join(work, "none"), "--server", url], 2, ""),
        ("not a URL", ["--submit", good, "--server", "ftp://x"], 2, ""),
        ("no server", ["--submit", good, "--server", "http://127.0.0.1:1"], 2, ""),
    ]:
        r = subprocess.run([args.client] + argv, capture_output=True, timeout=120)
        check(r.returncode == code and part.encode() in r.stdout, "--submit %s: %d %r %r" % (what, r.returncode, r.stdout, r.stderr))


def busy_checks(work, db):
    # One replay at a time: while a long one runs, another gets 503 with Retry-After.
    srv = Server(db, work, "--max-replays", "1", "--max-cpu-ms", "3000", "--max-steps", "1000000000000")
    result = {}
    def long_replay():
        while True:  # the quick ones below may hold the one replay a moment
            result["long"] = srv.request("POST", "/api/games", b"key Space\ntype a\nkey Enter\nidle 1000000000\n")
            if result["long"][0] != 503:
                return

    long_one = threading.Thread(target=long_replay)
    long_one.start()
    saw = None
    while long_one.is_alive() and saw is None:
        st, headers, data = srv.request("POST", "/api/games", b"key Nope\n")
        if st == 503:
            saw = headers
        time.sleep(0.05)
    long_one.join()
    check(saw is not None and "Retry-After" in saw, "a full replay pool answers 503 with Retry-After")
    check(result["long"][0] == 422, "the long replay ends at its CPU bound: %s" % (result["long"][:1],))
    srv.stop()
    # Submissions per address per minute.
    srv = Server(db, work, "--submissions-per-minute", "3")
    codes = [srv.request("POST", "/api/games", b"key Nope\n")[0] for _ in range(5)]
    check(codes[:3] == [400] * 3 and codes[3:] == [429] * 2, "per-address limit: %s" % codes)
    srv.stop()


def named(base, name):
    return base.replace(b"type ACE", ("type " + name).encode())


def concurrent_checks(servers, base, count, writers):
    # Every accepted submission is in the table exactly once, whichever server took it.
    accepted = {}
    lock = threading.Lock()

    def writer(k):
        for i in range(k, count, writers):
            body = named(base, "P%03d" % (i % (count // 2)))  # each recording is sent twice
            srv = servers[i % len(servers)]
            st, reply = srv.json("POST", "/api/games", body)
            while st == 503:  # every replay busy: try again shortly, as Retry-After asks
                time.sleep(0.1)
                st, reply = srv.json("POST", "/api/games", body)
            with lock:
                accepted.setdefault(reply["games"][0]["name"], set()).add((st, reply["games"][0]["id"]))

    threads = [threading.Thread(target=writer, args=(k,)) for k in range(writers)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    st, best = servers[0].json("GET", "/api/best?limit=1000")
    ids = [e["game"] for e in best["entries"] if e["name"].startswith("P")]
    check(len(ids) == len(set(ids)) == count // 2, "each recording once: %d entries, %d distinct" % (len(ids), len(set(ids))))
    for name, replies in accepted.items():
        check(len({i for _, i in replies}) == 1 and {s for s, _ in replies} <= {200, 201},
              "%s answered %s" % (name, replies))
    check(all(i in ids for r in accepted.values() for _, i in r), "every acknowledged game is listed")
    ranks = [e["rank"] for e in best["entries"]]
    check(ranks == list(range(1, len(ranks) + 1)), "ranks run 1..N")
    keys = [(-e["score"], e["game"]) for e in best["entries"]]
    check(keys == sorted(keys), "best first, ties to the earlier game")


def no_raw_bytes(log, what):
    bad = [b for b in log if b < 0x20 and b not in (0x0a,)]
    check(not bad, "%s log holds raw control bytes %r" % (what, bad[:5]))


def start_postgres(work):
    bindir = "/usr/lib/postgresql/15/bin"
    if not os.path.exists(os.path.join(bindir, "initdb")):
        print("skipped: PostgreSQL 15 is not installed")
        sys.exit(77)
    data, sock = os.path.join(work, "pgdata"), os.path.join(work, "pgsock")
    os.makedirs(sock)
    give_away(sock)
    as_user = ["runuser", "-u", RUN_AS, "--"] if AS_ROOT else []
    subprocess.run(as_user + [bindir + "/initdb", "-D", data, "-A", "trust", "-U", "glimmer", "--no-sync"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(as_user + [bindir + "/pg_ctl", "-D", data, "-w", "-l", os.path.join(work, "pg.log"), "-o",
                              "-c listen_addresses='' -k %s -c fsync=off" % sock, "start"],
                   check=True, stdout=subprocess.DEVNULL)
    stop = lambda: subprocess.run(as_user + [bindir + "/pg_ctl", "-D", data, "-w", "-m", "fast", "stop"],
                                  stdout=subprocess.DEVNULL)
    return "postgresql://glimmer@/postgres?host=%s" % sock, stop


def main():
    work = tempfile.mkdtemp(prefix="glimmerdome-e2e-")
    os.chmod(work, 0o755)
    give_away(work)
    stop_pg = None
    servers = []
    try:
        site = os.path.join(work, "site")
        os.makedirs(site)
        with open(os.path.join(site, "index.html"), "w") as f:
            f.write("home")
        with open(os.path.join(work, "secret.txt"), "w") as f:
            f.write("outside")
        if args.db == "postgres":
            db, stop_pg = start_postgres(work)
        else:
            db = os.path.join(work, "world.db")
        ace = recording("game_ace.keys")
        srv = Server(db, work, "--site", site, "--request-time", "2", "--submissions-per-minute", "0")
        servers.append(srv)
        api_checks(srv, lambda n: named(ace, n))
        hostile_checks(srv, b"secret.txt")
        if args.client:
            client_checks(srv, work)
        if args.db == "postgres":
            other = Server(db, work, "--submissions-per-minute", "0")
            servers.append(other)
            concurrent_checks(servers, ace, 24, 6)
        # kill -9 loses nothing acknowledged: a fresh server finds it all.
        st, before = srv.json("GET", "/api/best?limit=1000")
        for s in servers[1:]:
            no_raw_bytes(s.stop(), "second server")
        servers = servers[:1]
        srv.proc.kill()
        srv.proc.wait()
        srv.log.close()
        with open(srv.log_path, "rb") as f:
            no_raw_bytes(f.read(), "server")
        servers = []
        again = Server(db, work)
        servers.append(again)
        st, after = again.json("GET", "/api/best?limit=1000")
        check(after == before, "the table after kill -9 is the table before")
        no_raw_bytes(again.stop(), "restarted server")
        servers = []
        busy_checks(work, db)
    finally:
        for s in servers:
            try:
                s.stop()
            except Exception:
                s.proc.kill()
        if stop_pg:
            stop_pg()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d failure(s)" % len(failures), file=sys.stderr)
        sys.exit(1)
    print("all server checks passed on", args.db)


main()
