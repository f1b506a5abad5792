"""Lays out the files a Windows user gets, for the setup to take, and packs them into the zip.

    windows_files.py EPOCH FOLDER ZIP NAME=SOURCE...
    windows_files.py --date EPOCH FILE...      (dates other files the setup takes, such as its
                                                pictures: NSIS keeps the time of each)

Each SOURCE is copied to FOLDER/NAME; a NAME ending in .txt is a text for Notepad and gets
CR LF line ends whatever the source has. Every file is dated EPOCH (SOURCE_DATE_EPOCH) with
the mode of a plain or a runnable file, whatever the clock, the umask or the checkout said, and
the zip holds them under one folder named like the zip, in name order, dated EPOCH in UTC: one
commit makes the same zip and the same setup wherever and whenever it is built.
"""

import os
import sys
import time
import zipfile


def windows_text(data):
    return data.replace(b"\r\n", b"\n").replace(b"\r", b"\n").replace(b"\n", b"\r\n")


def main(args):
    if len(args) >= 3 and args[0] == "--date":
        for path in args[2:]:
            os.utime(path, (int(args[1]), int(args[1])))
        return
    if len(args) < 4:
        sys.exit(__doc__)
    epoch, folder, archive = int(args[0]), args[1], args[2]
    files = {}
    for item in args[3:]:
        name, source = item.split("=", 1)
        with open(source, "rb") as f:
            data = f.read()
        files[name] = (windows_text(data) if name.endswith(".txt") else data,
                       0o755 if name.endswith(".exe") else 0o644)

    os.makedirs(folder, exist_ok=True)
    for name, (data, mode) in files.items():
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, mode)
        os.utime(path, (epoch, epoch))

    # A zip's times are local times without a zone; the epoch's UTC time, as everyone else's.
    stamp = time.gmtime(epoch)[:6]
    top = os.path.splitext(os.path.basename(archive))[0]
    with zipfile.ZipFile(archive + ".part", "w") as z:
        for name in sorted(files):
            data, mode = files[name]
            info = zipfile.ZipInfo("%s/%s" % (top, name), stamp)
            info.create_system = 3  # Unix, so that the mode below is read
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data, compresslevel=9)
    os.replace(archive + ".part", archive)


if __name__ == "__main__":
    main(sys.argv[1:])
