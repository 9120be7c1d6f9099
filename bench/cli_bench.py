#!/usr/bin/python3
"""corvuna-cli beside the tools a person would reach for, on the same files:
Python's urllib.parse, jq's @uri, Perl's URI::Escape, Node's encodeURIComponent
and querystring, and gridsite-clients' urlencode, with cat as the bound. Checks
first that each peer's output is ours wherever their rules agree, then prints
MB/s and each ratio against its target.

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
CORPORA = ["prose", "query", "multilingual", "random", "clean"]
TARGET = 10  # times the fastest peer
PREFIX = b"http%3A%2F%2F"  # what our URL type puts in front of these corpora

PY_ENCODE = ("import sys, urllib.parse as u; "
             "sys.stdout.buffer.write(u.quote_plus(sys.stdin.buffer.read(), safe='').encode())")
PY_DECODE = "import sys, urllib.parse as u; sys.stdout.buffer.write(u.unquote_to_bytes(sys.stdin.buffer.read()))"
NODE_ENCODE = ("process.stdin.setEncoding('utf8');"
               "process.stdin.on('data', c => process.stdout.write(encodeURIComponent(c)));")
NODE_DECODE = ("let s = '';process.stdin.setEncoding('latin1');process.stdin.on('data', c => s += c);"
               "process.stdin.on('end', () => process.stdout.write(decodeURIComponent(s)));")
# querystring's byte decoder, streamed: each chunk is decoded up to an escape
# it may cut, which waits for the next.
NODE_QS_DECODE = r'''
const qs = require('querystring');
let rest = Buffer.alloc(0);
const decode = bytes => process.stdout.write(qs.unescapeBuffer(bytes.toString('latin1')));
process.stdin.on('data', chunk => {
  const bytes = rest.length ? Buffer.concat([rest, chunk]) : chunk;
  const percent = bytes.lastIndexOf(37);
  const cut = percent >= 0 && percent > bytes.length - 3 ? percent : bytes.length;
  rest = bytes.subarray(cut);
  decode(bytes.subarray(0, cut));
});
process.stdin.on('end', () => decode(rest));
'''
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
    "jq -s": ["jq", "-rRs", "@uri"],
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
    "node qs": ["node", "-e", NODE_QS_DECODE],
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
        if peer in ("jq", "jq -s", "node") and corpus == "random":
            return None  # they read text: ill-formed UTF-8 becomes U+FFFD
        # Both leave ! * ' ( ) alone, as RFC 2396 did.
        older = re.sub(rb"%2[1A789]", lambda m: bytes.fromhex(m.group()[1:].decode()), url)
        if peer == "jq":  # line by line, each line ended by a line break
            lines = older.split(b"%0A")
            return b"\n".join(lines) + (b"\n" if lines[-1] else b"")
        if peer == "jq -s":  # the whole file as one string, and a line break after it
            return older + b"\n"
        if peer == "node":
            return older
        if peer == "urlencode":  # escapes ~; breaks bytes above 7F
            return url.replace(b"~", b"%7E") if corpus in ("prose", "query", "clean") else None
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


def speed(command, source, runs):
    """MB/s of the better of runs (None when it failed), and its peak KiB."""
    results = [run(command, source) for _ in range(runs)]
    seconds, kib = min(results, key=lambda r: r[0] if r[0] is not None else float("inf"))
    return (os.path.getsize(source) / 1e6 / seconds if seconds else None), kib


def main():
    os.makedirs(data, exist_ok=True)
    print("Checking the peers' output against ours, on 64 MiB of each corpus:")
    for op in ("encode", "decode"):
        for corpus in CORPORA:
            print(f"  {op} {corpus}: " + ", ".join(check(op, corpus)))
    print()
    print(f"| size | op | corpus | ours MB/s | cat MB/s | fastest peer MB/s | ours/peer | {TARGET}x target "
          "| ours/cat | our peak RSS |")
    print("|---|---|---|---:|---:|---|---:|---|---:|---:|")
    ranking = {}  # the peers by their speed at 64 MiB, fastest first
    for size in sizes:
        for op in ("encode", "decode"):
            peers = ENCODERS if op == "encode" else DECODERS
            for corpus in CORPORA:
                source = file_for(corpus, size, op == "decode")
                ours, rss = speed(peers["corvuna-cli"], source, 2)
                cat, _ = speed(peers["cat"], source, 2)
                others = {}
                if (op, corpus) in ranking:
                    # The slow peers run on 64 MiB only; on larger files, the
                    # fastest of them that takes the file.
                    for peer in ranking[(op, corpus)]:
                        others[peer], _ = speed(peers[peer], source, 1)
                        if others[peer]:
                            break
                else:
                    for peer, command in peers.items():
                        if peer not in ("corvuna-cli", "cat"):
                            others[peer], _ = speed(command, source, 1)
                    # Node's decodeURIComponent makes one JavaScript string of the
                    # file; 1 GiB is beyond V8's longest.
                    takes_any_size = [p for p in others if others[p] and (op == "encode" or p != "node")]
                    ranking[(op, corpus)] = sorted(takes_any_size, key=others.get, reverse=True)
                others = {p: s for p, s in others.items() if s}
                peer = max(others, key=others.get) if others else None
                ratio = ours / others[peer] if peer and ours else None
                print(f"| {size} | {op} | {corpus} | {ours or 0:.0f} | {cat or 0:.0f} | "
                      + (f"{others[peer]:.0f} ({peer}) | {ratio:.1f}x | " if ratio else "- | - | ")
                      + ("met" if ratio and ratio >= TARGET else "**missed**" if ratio else "-")
                      + f" | {(ours or 0) / cat:.2f}x | {rss / 1024:.1f} MiB |", flush=True)


main()
