#!/usr/bin/env python3
"""Writes the feeds the updater's end-to-end tests serve, each a file of its
own that a test copies to the served folder's appcast.xml when it needs it.
The feed an installation should accept is made by the vendor's own tool
with the options make appcast gives it; every other one is that feed (or the
tool's output for other parameters) changed in exactly one way and, where the
change is not the signature itself, signed again with the tool's own
functions, so that the updater meets exactly one fault at a time.

usage: e2e_feeds.py --setup NEW_SETUP --installed-setup SETUP --new-version V
                    --installed-version V --server http://127.0.0.1:PORT
                    --feed-url URL --out DIR

The signing key is RFC 8032's TEST 1 seed, whose public key the tests' builds
trust; "other-key" is TEST 2's. Writes into DIR:
  test.key, other.key          the two seeds as make update-key writes a key
  good.xml                     the new release, as make appcast writes it
  history.xml                  the installed release, then the new one added
                               before it (make appcast APPCAST=...)
  other-key.xml                good.xml's release signed with the other key
  unsigned.xml                 good.xml without its signature block
  changed.xml                  good.xml with one byte of its title changed
                               after signing
  same-version.xml             the installed release offered again (its own
                               setup, at its own name on the server)
  older-version.xml            a version below the installed one (absent
                               when the installed one is all zeros)
  other-os.xml                 the enclosure for another OS
  remote-http.xml              the setup at a plain-http address of a host
                               other than this machine
  oversized.xml                good.xml padded to more than 1 MiB, signed
  setup.exe, setup-changed.exe the setup, and it with one byte changed
  variants.txt                 the feeds' names, one a line; written last
Any failure is one line on standard error and exit code 1.
"""
import argparse
import base64
import importlib.util
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WRITER = os.path.join(ROOT, "tools", "updates", "write-appcast.py")
# RFC 8032, 7.1: TEST 1's secret key (the tests' builds trust its public key),
# and TEST 2's, a valid key they do not trust.
TEST_SEED = bytes.fromhex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60")
OTHER_SEED = bytes.fromhex("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb")
MIB = 1024 * 1024


def fail(message):
    print("e2e_feeds: " + message, file=sys.stderr)
    sys.exit(1)


def writer_module():
    """write-appcast.py's own functions, so that a feed signed again here is
    signed exactly as the tool signs."""
    spec = importlib.util.spec_from_file_location("write_appcast", WRITER)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def run_writer(out, setup, version, key, download_url, feed_url, appcast=""):
    """The tool as make appcast runs it."""
    result = subprocess.run([sys.executable, WRITER, "--setup", setup, "--version", version, "--signing-key", key,
                             "--download-url", download_url, "--notes-url", "", "--feed-url", feed_url,
                             "--appcast", appcast, "--out", out], capture_output=True, text=True)
    if result.returncode != 0:
        fail("write-appcast.py for %s: %s" % (os.path.basename(out), result.stderr.strip()))


def document_of(path, writer):
    data = open(path, "rb").read()
    at = data.rfind(writer.MARKER)
    if at < 0:
        fail("%s has no signature block" % path)
    return data[:at]


def write(path, data):
    with open(path, "wb") as stream:
        stream.write(data)


def resigned(document, key, writer):
    return document + writer.signature_block(document, key)


def changed_once(document, old, new, what):
    if document.count(old) != 1:
        fail("the feed holds %r %d times, not once (%s)" % (old, document.count(old), what))
    return document.replace(old, new)


def older_version(version):
    """The version with its last nonzero number one lower; None for all zeros."""
    numbers = [int(n) for n in version.split(".")]
    for i in range(len(numbers) - 1, -1, -1):
        if numbers[i] > 0:
            numbers[i] -= 1
            return ".".join(str(n) for n in numbers)
    return None


def main():
    parser = argparse.ArgumentParser()
    for option in ("--setup", "--installed-setup", "--new-version", "--installed-version", "--server", "--feed-url", "--out"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    out = args.out
    os.makedirs(out, exist_ok=True)
    writer = writer_module()
    test_key_file = os.path.join(out, "test.key")
    other_key_file = os.path.join(out, "other.key")
    write(test_key_file, base64.b64encode(TEST_SEED) + b"\n")
    write(other_key_file, base64.b64encode(OTHER_SEED) + b"\n")
    test_key = writer.signing_key(test_key_file)

    setup = os.path.join(out, "setup.exe")
    shutil.copyfile(args.setup, setup)
    data = bytearray(open(setup, "rb").read())
    data[len(data) // 2] ^= 0x01
    write(os.path.join(out, "setup-changed.exe"), bytes(data))

    download = "%s/velmarrow-%s-setup.exe" % (args.server, args.new_version)
    variants = []

    def tool(name, version, key=test_key_file, appcast="", release=setup, url=download):
        run_writer(os.path.join(out, name + ".xml"), release, version, key, url, args.feed_url, appcast)
        variants.append(name)

    def derived(name, data_bytes):
        write(os.path.join(out, name + ".xml"), data_bytes)
        variants.append(name)

    tool("good", args.new_version)
    tool("same-version", args.installed_version, release=args.installed_setup,
         url="%s/velmarrow-%s-setup.exe" % (args.server, args.installed_version))
    tool("history", args.new_version, appcast=os.path.join(out, "same-version.xml"))
    tool("other-key", args.new_version, key=other_key_file)
    older = older_version(args.installed_version)
    if older is not None:
        tool("older-version", older)

    good = document_of(os.path.join(out, "good.xml"), writer)
    derived("unsigned", good)
    title = ("<title>Library by Velmarrow %s</title>" % args.new_version).encode()
    changed = changed_once(good, title, title.replace(b"Library", b"Librarz"), "changed")
    derived("changed", changed + writer.signature_block(good, test_key))
    derived("other-os", resigned(changed_once(good, b'sparkle:os="windows-x64"', b'sparkle:os="macos"', "other-os"),
                                 test_key, writer))
    remote = ("http://updates.example.invalid/velmarrow-%s-setup.exe" % args.new_version).encode()
    derived("remote-http", resigned(changed_once(good, download.encode(), remote, "remote-http"), test_key, writer))
    padding = b"<!-- " + b"p" * (MIB + 1024) + b" -->\n"
    derived("oversized", resigned(changed_once(good, b"</channel>", padding + b"</channel>", "oversized"),
                                  test_key, writer))

    with open(os.path.join(out, "variants.txt"), "w") as stream:
        stream.write("".join(name + "\n" for name in variants))


if __name__ == "__main__":
    main()
