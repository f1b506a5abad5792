import os
import re
import struct
import subprocess
import unittest

from .harness import BUILD

# DLLs that ship with every Windows.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "ole32.dll",
               "comctl32.dll", "msvcrt.dll", "advapi32.dll"}


class BinaryTest(unittest.TestCase):
    exe = os.path.join(BUILD, "vextorin.exe")

    def headers(self):
        return subprocess.run(["i686-w64-mingw32-objdump", "-p", self.exe], capture_output=True,
                              text=True, check=True).stdout

    def test_imports_only_system_dlls(self):
        dlls = {d.lower() for d in re.findall(r"DLL Name: (\S+)", self.headers())}
        self.assertTrue(dlls)
        self.assertLessEqual(dlls, SYSTEM_DLLS, "imports beyond Windows: %s" % (dlls - SYSTEM_DLLS))

    def test_is_a_32_bit_gui_program_with_aslr_and_dep(self):
        with open(self.exe, "rb") as f:
            data = f.read()
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        self.assertEqual(data[pe:pe + 4], b"PE\0\0")
        machine = struct.unpack_from("<H", data, pe + 4)[0]
        self.assertEqual(machine, 0x14C)  # i386
        optional = pe + 24
        self.assertEqual(struct.unpack_from("<H", data, optional)[0], 0x10B)  # PE32
        subsystem, characteristics = struct.unpack_from("<HH", data, optional + 68)
        self.assertEqual(subsystem, 2)  # Windows GUI
        self.assertTrue(characteristics & 0x40, "no DYNAMIC_BASE")
        self.assertTrue(characteristics & 0x100, "no NX_COMPAT")
        self.assertIn(".reloc", self.headers())
        self.assertIn(b'level="asInvoker"', data)
        self.assertIn("ProductName".encode("utf-16-le"), data)

    def test_release_is_stripped_and_small(self):
        flags = subprocess.run(["i686-w64-mingw32-objdump", "-f", self.exe], capture_output=True,
                               text=True, check=True).stdout
        self.assertNotIn("HAS_SYMS", flags)
        sections = subprocess.run(["i686-w64-mingw32-objdump", "-h", self.exe],
                                  capture_output=True, text=True, check=True).stdout
        self.assertNotIn(".debug", sections)
        self.assertLess(os.path.getsize(self.exe), 1024 * 1024)
