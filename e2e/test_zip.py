"""The Windows package that `cmake --build build/win --target package` makes, as a user gets it."""

import os
import re
import struct
import unittest
import zipfile

from harness import BUILD, ROOT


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


class PackageTest(unittest.TestCase):
    def setUp(self):
        self.version = project_version()
        self.folder = "vextorin-%s-win32" % self.version
        self.path = os.path.join(BUILD, self.folder + ".zip")
        self.assertTrue(os.path.exists(self.path),
                        "no %s: cmake --build build/win --target package" % self.path)

    def test_holds_the_program_the_read_me_and_the_licence_in_one_folder(self):
        with zipfile.ZipFile(self.path) as z:
            self.assertIsNone(z.testzip())
            names = sorted(n for n in z.namelist() if not n.endswith("/"))
            self.assertEqual(names, [self.folder + "/" + n
                                     for n in ("LICENSE.txt", "README.txt", "vextorin.exe")])
            files = {n.split("/", 1)[1]: z.read(n) for n in names}
        with open(os.path.join(BUILD, "vextorin.exe"), "rb") as f:
            self.assertEqual(files["vextorin.exe"], f.read(), "not the program just built")
        with open(os.path.join(ROOT, "LICENSE"), "rb") as f:
            self.assertEqual(files["LICENSE.txt"], f.read())
        self.assertIn(b"MIT License", files["LICENSE.txt"])
        with open(os.path.join(ROOT, "docs", "README.txt"), "rb") as f:
            self.assertEqual(files["README.txt"], f.read())

    def test_one_version_in_the_name_the_resource_and_the_manifest(self):
        with zipfile.ZipFile(self.path) as z:
            exe = z.read(self.folder + "/vextorin.exe")
        numbers = tuple(int(n) for n in self.version.split("."))
        numbers += (0,) * (4 - len(numbers))
        self.assertEqual(fixed_file_version(exe), numbers)
        dotted = ".".join(map(str, numbers))
        self.assertIn(dotted.encode("utf-16-le"), exe)  # the FileVersion text
        self.assertIn(('name="Vextorin" version="%s"' % dotted).encode(), exe)
