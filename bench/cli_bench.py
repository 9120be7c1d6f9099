#!/usr/bin/python3
"""corvuna-cli beside the tools a person would reach for, on the same files:
Python's urllib.parse, jq's @uri, Perl's URI::Escape, Node's encodeURIComponent
and gridsite-clients' urlencode, with cat as the bound. Checks first that each
peer's output is ours wherever their rules agree, then prints MB/s and ratios.

    cli_bench.py BUILD_DIR DATA_DIR [--sizes 64M,1G]

Run by bench/run-cli, which builds and installs what it needs."""
import os
import re
import subprocess
import sys
import tempfile
import time

build, data = sys.argv[1], sys.argv[2]
sizes = sys.argv[sys.argv.index("--sizes") + 1].split(",") if "--sizes" in sys.argv else ["64M", "1G"]
cli = os.path.join(build, "cli", "corvuna-cli")
make_corpus = os.path.join(build, "bench", "make_corpus")
BYTES = {"64M": 64 << 20, "1G": 1 << 30}
CORPORA = ["prose", "multilingual", "random", "clean"]
PREFIX = b"http%3A%2F%2F"  # what our URL type puts in front of these corpora

PY_ENCODE = ("import sys, urllib.parse as u; "
             "sys.stdout.buffer.write(u.quote_plus(sys.stdin.buffer.read(), safe='').encode())")
PY_DECODE = "import sys, urllib.parse as u; sys.stdout.buffer.write(u.unquote_to_bytes(sys.stdin.buffer.read()))"
NODE_ENCODE = ("process.stdin.setEncoding('utf8');"
               "process.stdin.on('data', c => process.stdout.write(encodeURIComponent(c)));")
NODE_DECODE = ("let s = '';process.stdin.setEncoding('latin1');process.stdin.on('data', c => s += c);"
               "process.stdin.on('end', () => process.stdout.write(decodeURIComponent(s)));")
# gridsite's urlencode takes its text as arguments, at most 128 KiB each;
# this feeds it the input in pieces, cut where no escape is cut.
URLENCODE = r'''
import subprocess, sys
data, decode = sys.stdin.buffer.read(), sys.argv[1:] == ["-d"]
out, at = sys.stdout.buffer, 0
while at < len(data):
    end = min(at + 100000, len(data))
    while decode and end < len(data) and b"%" in data[end - 2:end]:
        end -= 1
    piece = subprocess.run(["urlencode"] + sys.argv[1:] + [data[at:end]], capture_output=True).stdout
    out.write(piece[:-1] if piece.endswith(b"\n") else piece)  # it ends each answer with a line break
    at = end
'''

ENCODERS = {
    "corvuna-cli": [cli, "encode", "--type", "string"],
    "python": ["/usr/bin/python3", "-c", PY_ENCODE],
    "jq": ["jq", "-rR", "@uri"],
    "perl": ["perl", "-MURI::Escape", "-0777", "-ne", "print uri_escape($_)"],
    "node": ["node", "-e", NODE_ENCODE],
    "urlencode": ["/usr/bin/python3", "-c", URLENCODE],
    "cat": ["cat"],
}
DECODERS = {
    "corvuna-cli": [cli, "decode"],
    "python": ["/usr/bin/python3", "-c", PY_DECODE],
    "perl": ["perl", "-MURI::Escape", "-0777", "-ne", "print uri_unescape($_)"],
    "node": ["node", "-e", NODE_DECODE],
    "urlencode": ["/usr/bin/python3", "-c", URLENCODE, "-d"],
    "cat": ["cat"],
}


def run(command, source):
    """Runs command on a file; returns seconds (None when it failed) and peak
    resident KiB, which GNU time reads off the command itself."""
    with open(source, "rb") as stdin, tempfile.NamedTemporaryFile("r") as peak:
        start = time.perf_counter()
        status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name] + command,
                                stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
        kib = int(peak.read().split()[-1] or 0)
    return (seconds if status.returncode == 0 else None), kib


def output_of(command, source):
    with open(source, "rb") as stdin:
        return subprocess.run(command, stdin=stdin, capture_output=True).stdout


def file_for(corpus, size, encoded):
    path = os.path.join(data, f"{corpus}.{size}" + (".encoded" if encoded else ""))
    if not os.path.exists(path):
        if encoded:
            plain = file_for(corpus, size, False)
            # Our URL encoding, less the prefix: what a decoder is given.
            with open(plain, "rb") as stdin, open(path + ".part", "wb") as out:
                encoder = subprocess.Popen([cli, "encode"], stdin=stdin, stdout=subprocess.PIPE)
                encoder.stdout.read(len(PREFIX))
                while chunk := encoder.stdout.read(1 << 20):
                    out.write(chunk)
                encoder.wait()
        else:
            with open(path + ".part", "wb") as out:
                subprocess.run([make_corpus, corpus, str(BYTES[size])], stdout=out, check=True)
        os.rename(path + ".part", path)
    return path


# Where a peer's rules differ from ours, what is made of ours to compare.
def expected(peer, op, corpus, ours):
    if op == "encode":
        url = ours.replace(b"+", b"%20")  # ours was --type string; the URL rules write %20
        if peer == "python":
            return ours
        if peer in ("jq", "node") and corpus == "random":
            return None  # they read text: ill-formed UTF-8 becomes U+FFFD
        # Both leave ! * ' ( ) alone, as RFC 2396 did.
        older = re.sub(rb"%2[1A789]", lambda m: bytes.fromhex(m.group()[1:].decode()), url)
        if peer == "jq":  # line by line, each line ended by a line break
            lines = older.split(b"%0A")
            return b"\n".join(lines) + (b"\n" if lines[-1] else b"")
        if peer == "node":
            return older
        if peer == "urlencode":  # escapes ~; breaks bytes above 7F
            return url.replace(b"~", b"%7E") if corpus in ("prose", "clean") else None
        return url
    if peer == "node" and corpus == "random":
        return None  # decodes to a JavaScript string: ill-formed UTF-8 is an error
    if peer == "urlencode":
        return None  # decodes "+" to a space, and breaks bytes above 7F
    return ours


def check(op, corpus):
    peers = ENCODERS if op == "encode" else DECODERS
    source = file_for(corpus, "64M", op == "decode")
    ours = output_of(peers["corvuna-cli"], source)
    notes = []
    for peer, command in peers.items():
        if peer in ("corvuna-cli", "cat"):
            continue
        want = expected(peer, op, corpus, ours)
        if want is None:
            notes.append(f"{peer}: rules differ")
            continue
        got = output_of(command, source)
        notes.append(f"{peer}: {'same' if got == want else 'DIFFERS'}")
        if got != want:
            print(f"  {op} {corpus}: {peer} gives other bytes ({len(got)} against {len(want)})")
    return notes


def main():
    os.makedirs(data, exist_ok=True)
    print("Checking the peers' output against ours, on 64 MiB of each corpus:")
    for op in ("encode", "decode"):
        for corpus in CORPORA:
            print(f"  {op} {corpus}: " + ", ".join(check(op, corpus)))
    print()
    print("| size | op | corpus | ours MB/s | cat MB/s | fastest peer MB/s | ours/peer | ours/cat | our peak RSS |")
    print("|---|---|---|---:|---:|---|---:|---:|---:|")
    fastest = {}
    for size in sizes:
        for op in ("encode", "decode"):
            peers = ENCODERS if op == "encode" else DECODERS
            for corpus in CORPORA:
                source = file_for(corpus, size, op == "decode")
                megabytes = os.path.getsize(source) / 1e6
                speeds = {}
                rss = 0
                for peer, command in peers.items():
                    if size != "64M" and peer not in ("corvuna-cli", "cat", fastest.get((op, corpus))):
                        continue  # the slow peers run on 64 MiB only
                    best, peak = min((run(command, source) for _ in range(2 if peer in ("corvuna-cli", "cat") else 1)),
                                     key=lambda r: r[0] if r[0] is not None else float("inf"))
                    if best is not None:
                        speeds[peer] = megabytes / best
                    if peer == "corvuna-cli":
                        rss = peak
                others = {p: s for p, s in speeds.items() if p not in ("corvuna-cli", "cat")}
                peer = max(others, key=others.get) if others else None
                if size == "64M" and peer:
                    # The fastest that can take a larger file: a JavaScript string
                    # of 1 GiB is beyond V8's longest, so node decodes 64 MiB only.
                    runnable = {p: s for p, s in others.items() if not (p == "node" and op == "decode")}
                    fastest[(op, corpus)] = max(runnable, key=runnable.get) if runnable else None
                ours = speeds.get("corvuna-cli", 0)
                cat = speeds.get("cat", 0)
                print(f"| {size} | {op} | {corpus} | {ours:.0f} | {cat:.0f} | "
                      + (f"{others[peer]:.0f} ({peer}) | {ours / others[peer]:.1f}x" if peer else "- | -")
                      + f" | {ours / cat:.2f}x | {rss / 1024:.1f} MiB |", flush=True)


main()
