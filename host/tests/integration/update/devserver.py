"""The project's devserver as the update server of a test, and the update banner as a test sees it."""
import json
import os
import re
import shutil
import subprocess

from harness import wait_until
from update.release import BUNDLE_NAME, manifest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "..", ".."))


class DevServer:
    """The project's devserver on free ports, serving releases from its data directory."""

    def __init__(self, tmp):
        self.data = os.path.join(tmp, "devserver")
        os.makedirs(os.path.join(self.data, "updates"))
        self.log_path = os.path.join(tmp, "devserver.log")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(
            [os.path.join(ROOT, "node_modules", ".bin", "tsx"), os.path.join(ROOT, "devserver", "src", "main.ts"),
             "--auth-port", "0", "--tenant-port", "0", "--tenant-port", "0", "--data", self.data],
            cwd=ROOT, stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        self.url = wait_until(self._ready, timeout=60, what="devserver ready")

    def _ready(self):
        if self.process.poll() is not None:
            raise AssertionError(f"devserver exited: {self.output()}")
        found = re.search(r"devserver ready: auth (http://127\.0\.0\.1:\d+)", self.output())
        return found and found.group(1)

    def output(self):
        self.log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

    def publish(self, version, bundle_file, signature):
        shutil.copyfile(bundle_file, os.path.join(self.data, "updates", BUNDLE_NAME))
        body = manifest(version, f"{self.url}/downloads/desk/updater/{BUNDLE_NAME}", signature)
        with open(os.path.join(self.data, "updates", "latest.json"), "w", encoding="utf-8") as f:
            json.dump(body, f)

    def serve(self, *files):
        """Serves files as they are (a release's bundle, signature and manifest) by their names."""
        for path in files:
            shutil.copyfile(path, os.path.join(self.data, "updates", os.path.basename(path)))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


BANNER = """
const status = [...document.querySelectorAll('[role=status]')].find((e) => /is available/.test(e.textContent));
return status ? status.textContent : null;
"""

UPDATE_NOW = """
const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Update now');
if (!button) return false;
button.click();
return true;
"""
