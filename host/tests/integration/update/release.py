"""Installations, signed bundles and a loopback update server for the update tests."""
import base64
import hashlib
import http.server
import os
import shutil
import stat
import subprocess
import threading

MARKER = ".tavrix-installation"
EXECUTABLE = os.path.join("bin", "tavrix")
BUNDLE_NAME = "tavrix-linux-x86_64.tar.gz"
MANIFEST_PATH = "/downloads/desk/updater/latest.json"


class Key:
    """A passwordless minisign key pair made for one test."""

    def __init__(self, minisign, directory, name="update"):
        self.minisign = minisign
        self.public_file = os.path.join(directory, f"{name}.pub")
        self.secret_file = os.path.join(directory, f"{name}.key")
        subprocess.run([minisign, "-G", "-W", "-f", "-p", self.public_file, "-s", self.secret_file],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def setting(self):
        """The form the host takes its update key in: Base64 of the public-key file."""
        with open(self.public_file, "rb") as f:
            return base64.b64encode(f.read()).decode()

    def sign(self, path):
        """Signs `path` (prehashed, the default) and answers the signature file's text."""
        signature = path + ".minisig"
        subprocess.run([self.minisign, "-S", "-s", self.secret_file, "-m", path, "-x", signature,
                        "-t", "tavrix update test"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(signature, encoding="utf-8") as f:
            return f.read()


def make_installation(directory, executable, files):
    """Lays out an installed application: the marker, `bin/tavrix` and `files` (name -> text)."""
    os.makedirs(os.path.join(directory, "bin"))
    with open(os.path.join(directory, MARKER), "w", encoding="utf-8"):
        pass
    exe = os.path.join(directory, EXECUTABLE)
    shutil.copyfile(executable, exe)
    os.chmod(exe, 0o755)
    for name, text in files.items():
        path = os.path.join(directory, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    return directory


def make_bundle(installation, path):
    """Packs an installation the way releases are packed; answers the bundle's bytes."""
    subprocess.run(["tar", "-czf", path, "-C", installation, "."], check=True)
    with open(path, "rb") as f:
        return f.read()


def tree(directory):
    """What a test compares installations by: every entry's kind, content and executable bit."""
    entries = {}
    for root, dirs, files in os.walk(directory):
        for name in dirs + files:
            path = os.path.join(root, name)
            info = os.lstat(path)
            relative = os.path.relpath(path, directory)
            if stat.S_ISDIR(info.st_mode):
                entries[relative] = "dir"
            elif stat.S_ISLNK(info.st_mode):
                entries[relative] = "link " + os.readlink(path)
            else:
                with open(path, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
                entries[relative] = f"file {digest} {'x' if info.st_mode & stat.S_IXUSR else '-'}"
    return entries


def manifest(version, bundle_url, signature, notes="Fixes and improvements"):
    return {
        "version": version,
        "notes": notes,
        "pub_date": "2025-06-01T12:00:00Z",
        "platforms": {"linux-x86_64": {"url": bundle_url, "signature": signature}},
    }


class ReleaseServer:
    """A loopback HTTP server answering GETs from a table of path -> (content type, bytes)."""

    def __init__(self):
        self.files = {}
        self.stalls = {}
        self.requests = []
        # Set on close, so that a stalled answer ends with the server.
        self.released = threading.Event()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append(self.path)
                entry = server.files.get(self.path)
                if entry is None:
                    self.send_error(404)
                    return
                content_type, body = entry
                self.send_response(200)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                stall = server.stalls.get(self.path)
                if stall is None:
                    self.wfile.write(body)
                    return
                # Part of the body, then nothing until the server closes: a download in progress.
                self.wfile.write(body[:stall])
                self.wfile.flush()
                server.released.wait()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def serve(self, path, content_type, body, stall_after=None):
        """Answers GETs of `path`; with `stall_after`, sends that many bytes of the body and stalls."""
        self.files[path] = (content_type, body)
        if stall_after is None:
            self.stalls.pop(path, None)
        else:
            self.stalls[path] = stall_after

    def close(self):
        self.released.set()
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join()
