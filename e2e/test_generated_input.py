"""The real program under generated settings files, for a bounded time.

Whatever the file holds, the program keeps running, docks one icon, opens its window on a tray
click, and either leaves the file as it was or rewrites the defaults with the old file kept as
the backup. Inputs that once failed live in e2e/regressions and run first, every time.

VEXTORIN_GENERATED_SECONDS sets the time (60 by default), VEXTORIN_GENERATED_SEED the seed; a
failing case is written to build/e2e-artifacts/failed-inputs, to be kept as a regression. A huge
file is kept as its first bytes, named NAME.sparse-SIZE.cfg: it is grown back to SIZE bytes.
"""

import hashlib
import os
import random
import re
import time

from .harness import ARTIFACTS, IDOK, E2ETest, tray_icons

SECONDS = float(os.environ.get("VEXTORIN_GENERATED_SECONDS", "60"))
SEED = int(os.environ.get("VEXTORIN_GENERATED_SEED", str(int(time.time()) % 100000)))
REGRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "regressions")
DEFAULTS = b"\r\n15\r\n"
HEAD = 1 << 20  # how much of a huge file is compared; its size and identity cover the rest

# Nothing here names a program that exists, so no case runs anything but the shell's own
# handling: folders open a folder window, the rest fails and is reported.
PIECES = [b"nosuch", b"no such.exe", b'"', b'""', b'"a b"', b"%", b"%PATH%", b"^", b"^^", b"\t",
          b" ", b"  ", b"&", b"|", b"<", b">", b"'", b"C:\\", b"C:\\windows", b"CON", b"NUL",
          b"COM1", b"LPT1", b"AUX", b"\\\\.\\NUL", b"\\\\?\\C:\\", b"..", b"\xe9", b"\xff",
          b"\x81\x40", b"\x7f", b"\x01", b"x" * 300, b"y" * 5000]
INTERVALS = [b"15", b"1", b"0", b"1440", b"1441", b"2.5", b"abc", b"", b" 7 ", b"1e3", b"-1",
             b"\xff\xfe", b"99999999999999999999", b"1,440", b"\t5", b"5" * 40]
ENDINGS = [b"\r\n", b"\n", b"\r", b"", b"\n\r", b"\r\r\n"]


def generate(rng):
    """One settings file: (name, head bytes, size); a size past the head makes a sparse file."""
    command = b"".join(rng.choice(PIECES) for _ in range(rng.randint(0, 5)))
    body = command + rng.choice(ENDINGS) + rng.choice(INTERVALS) + rng.choice(ENDINGS)
    if rng.random() < 0.3:
        body += b"extra line\r\n" * rng.randint(1, 3)
    kind = rng.choice(["plain", "plain", "bom", "utf16", "nul", "noise", "long", "huge", "empty"])
    if kind == "bom":
        body = rng.choice([b"\xef\xbb\xbf", b"\xff\xfe", b"\xfe\xff"]) + body
    elif kind == "utf16":
        body = b"\xff\xfe" + body.decode("latin-1").encode("utf-16-le")
    elif kind == "nul":
        at = rng.randint(0, len(body))
        body = body[:at] + b"\0" + body[at:]
    elif kind == "noise":
        body = bytes(rng.randint(0, 255) for _ in range(rng.randint(1, 400)))
    elif kind == "long":
        body = b"z" * rng.choice([32767, 32768, 70000]) + b"\r\n15\r\n"
    elif kind == "empty":
        body = rng.choice([b"", b"\r", b"\n", b"\r\n" * 3])
    size = rng.choice([200 << 20, 700 << 20]) if kind == "huge" else len(body)
    return kind, body, size


def fingerprint(path):
    """What identifies a file's bytes, without reading a huge one whole."""
    try:
        st = os.stat(path)
    except OSError:
        return None
    with open(path, "rb") as f:
        return st.st_size, hashlib.sha256(f.read(HEAD)).hexdigest()


def fingerprint_of(data):
    return len(data), hashlib.sha256(data[:HEAD]).hexdigest()


class GeneratedInputTest(E2ETest):
    def run_case(self, name, body, size):
        p = self.program()
        with open(p.cfg, "wb") as f:
            f.write(body)
            if size > len(body):
                f.truncate(size)
        original = fingerprint(p.cfg)
        try:
            p.start()
            # What a user would do: answer any box the start-up raised, then click the icon.
            for title in ("Vextorin Error", "Vextorin"):
                if p.box_count(title):
                    p.press(title, IDOK)
            self.assertTrue(p.running(), "the program ended")
            self.assertEqual(len(tray_icons()), 1, "not exactly one icon docked")
            p.reveal()
            self.assertTrue(p.running(), "the program ended")
            now = fingerprint(p.cfg)
            if now != original:
                self.assertEqual(now, fingerprint_of(DEFAULTS), "the file is neither kept nor reset")
                self.assertEqual(fingerprint(p.path("vextorin.cfg.bak")), original,
                                 "the old file is not the backup")
        except AssertionError:
            kept = os.path.join(ARTIFACTS, "failed-inputs")
            os.makedirs(kept, exist_ok=True)
            sparse = ".sparse-%d" % size if size > len(body) else ""
            path = os.path.join(kept, "%s%s.cfg" % (name, sparse))
            with open(path, "wb") as f:
                f.write(body)
            print("\nfailing input (%d bytes, file size %d) written to %s" % (len(body), size, path))
            raise
        finally:
            # A folder named as the command opens a window that could take the keyboard later.
            for _ in range(5):
                if p.probe("close", "ExplorerWClass").returncode != 0:
                    break
            p.stop()
            self.programs.remove(p)

    def test_1_kept_regression_inputs(self):
        names = sorted(os.listdir(REGRESSIONS))
        self.assertTrue(names, "no regression inputs")
        for name in names:
            with open(os.path.join(REGRESSIONS, name), "rb") as f:
                body = f.read()
            sparse = re.search(r"\.sparse-(\d+)\.cfg$", name)
            with self.subTest(input=name):
                self.run_case(name.split(".")[0], body, int(sparse.group(1)) if sparse else len(body))

    def test_2_generated_files(self):
        rng = random.Random(SEED)
        print("\nseed %d (VEXTORIN_GENERATED_SEED repeats this run)" % SEED)
        end = time.monotonic() + SECONDS
        count = 0
        kinds = set()
        while time.monotonic() < end:
            kind, body, size = generate(rng)
            kinds.add(kind)
            with self.subTest(case=count, kind=kind):
                self.run_case("seed%d-case%d-%s" % (SEED, count, kind), body, size)
            count += 1
        print("generated input: %d cases in %.0f s (%s)" % (count, SECONDS, ", ".join(sorted(kinds))))
