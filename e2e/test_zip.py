"""The Windows package that `cmake --build build/win --target zip` makes, as a user gets it."""

import os
import re
import struct
import subprocess
import time
import unittest
import zipfile

from .harness import BUILD, ROOT


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(\s*vextorin\s+VERSION\s+([0-9.]+)", f.read()).group(1)


def fixed_file_version(exe):
    """The four numbers of the version resource (VS_FIXEDFILEINFO, after its signature)."""
    at = exe.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        return None
    ms, ls = struct.unpack_from("<II", exe, at + 8)
    return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def version_strings(exe):
    """The texts of a program's version resource (StringFileInfo), as Explorer's Details tab
    lists them: {name: text}. Each block is a length, a value length, a type and a name, then
    its value and its children, each on a four-byte boundary from the start of the resource."""
    start = exe.find("VS_VERSION_INFO\0".encode("utf-16-le")) - 6
    if start < 0:
        return None

    def aligned(at):
        return start + ((at - start + 3) & ~3)

    def text_at(at):
        end = at
        while exe[end:end + 2] != b"\0\0":
            end += 2
        return exe[at:end].decode("utf-16-le"), end + 2

    def blocks(at, end):
        while at < end:
            length, value_length, kind = struct.unpack_from("<HHH", exe, at)
            name, after = text_at(at + 6)
            value = aligned(after)
            size = value_length * 2 if kind == 1 else value_length
            yield name, value, aligned(value + size), at + length
            at = aligned(at + length)

    strings = {}
    _, value, children, end = next(blocks(start, start + 6))
    for name, _, tables, table_end in blocks(children, end):
        if name != "StringFileInfo":
            continue
        for _, _, entries, entries_end in blocks(tables, table_end):
            for key, value, _, _ in blocks(entries, entries_end):
                strings[key] = text_at(value)[0]
    return strings


def licence_copyright():
    """The copyright line of the licence, which the version resources repeat."""
    with open(os.path.join(ROOT, "LICENSE")) as f:
        return next(line.strip() for line in f if line.startswith("Copyright "))


def commit_time():
    """The time the packages are stamped with: SOURCE_DATE_EPOCH when the builder set it, else
    the commit's."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    r = subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%ct"], capture_output=True,
                       text=True)
    if r.returncode != 0:
        raise unittest.SkipTest("no git history to take the commit's time from")
    return int(r.stdout)


def pe_time_stamp(exe):
    """The linker's time stamp in the PE file header."""
    pe = struct.unpack_from("<I", exe, 0x3C)[0]
    return struct.unpack_from("<I", exe, pe + 8)[0]


def windows_text(data):
    """A text as Notepad wants it: every line ended by CR LF."""
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


class PackageTest(unittest.TestCase):
    def setUp(self):
        self.version = project_version()
        self.folder = "vextorin-%s-win32" % self.version
        self.path = os.path.join(BUILD, self.folder + ".zip")
        self.assertTrue(os.path.exists(self.path),
                        "no %s: cmake --build build/win --target zip" % self.path)

    def test_holds_the_program_the_read_me_and_the_licence_in_one_folder(self):
        with zipfile.ZipFile(self.path) as z:
            self.assertIsNone(z.testzip())
            names = sorted(n for n in z.namelist() if not n.endswith("/"))
            self.assertEqual(names, [self.folder + "/" + n
                                     for n in ("LICENSE.txt", "README.txt", "vextorin.exe")])
            files = {n.split("/", 1)[1]: z.read(n) for n in names}
        with open(os.path.join(BUILD, "vextorin.exe"), "rb") as f:
            self.assertEqual(files["vextorin.exe"], f.read(), "not the program just built")
        for name, source in (("LICENSE.txt", "LICENSE"), ("README.txt", "docs/README.txt")):
            with self.subTest(name), open(os.path.join(ROOT, source), "rb") as f:
                text = files[name]
                # Notepad before Windows 10 1809 shows a text with LF alone as one line.
                self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), "a line ends in LF alone")
                self.assertEqual(text.count(b"\r"), text.count(b"\r\n"), "a line ends in CR alone")
                self.assertEqual(text, windows_text(f.read()))
        self.assertIn(b"MIT License\r\n", files["LICENSE.txt"])

    def test_one_version_in_the_name_the_resource_and_the_manifest(self):
        with zipfile.ZipFile(self.path) as z:
            exe = z.read(self.folder + "/vextorin.exe")
        numbers = tuple(int(n) for n in self.version.split("."))
        numbers += (0,) * (4 - len(numbers))
        self.assertEqual(fixed_file_version(exe), numbers)
        dotted = ".".join(map(str, numbers))
        self.assertIn(dotted.encode("utf-16-le"), exe)  # the FileVersion text
        self.assertIn(('name="Vextorin" version="%s"' % dotted).encode(), exe)

    def test_the_program_names_its_copyright_as_the_licence_does(self):
        with zipfile.ZipFile(self.path) as z:
            strings = version_strings(z.read(self.folder + "/vextorin.exe"))
        self.assertEqual(strings.get("LegalCopyright"), licence_copyright())
        self.assertEqual(strings.get("ProductName"), "Vextorin")
        self.assertEqual(strings.get("ProductVersion"), self.version)
        self.assertEqual(strings.get("OriginalFilename"), "vextorin.exe")

    def test_every_time_in_it_is_the_commits(self):
        epoch = commit_time()
        with open(os.path.join(BUILD, "vextorin.exe"), "rb") as f:
            self.assertEqual(pe_time_stamp(f.read()), epoch, "the linker's time stamp")
        # A zip keeps times to two seconds, without a zone: the commit's in UTC.
        day_and_time = time.gmtime(epoch - epoch % 2)[:6]
        with zipfile.ZipFile(self.path) as z:
            members = z.infolist()
            self.assertEqual([m.filename for m in members], sorted(m.filename for m in members))
            for member in members:
                with self.subTest(member.filename):
                    self.assertEqual(member.date_time, day_and_time)
                    mode = member.external_attr >> 16
                    self.assertEqual(mode, 0o100755 if member.filename.endswith(".exe")
                                     else 0o100644)
