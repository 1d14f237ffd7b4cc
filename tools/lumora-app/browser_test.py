#!/usr/bin/python3
"""The runner's browser face in a real browser: Debian's chromium, headless,
driven through its DevTools protocol over --remote-debugging-pipe. The page
loads and shows the screen; its command box shows what a command printed
(help, a refusal); clicks accept the terms, open the settings, whose list
the mouse wheel scrolls; an enterprise server with an expired certificate
brings the refusal popup, which a click beneath does not pass and a click
on its Cancel closes; the sign-up's alert is answered by a click on its
button; the mailed link activates the account; the about screen shows its
web page (drawn by the application's own browser) in the picture; the
camera panel's file chooser gives the QR scanner a picture; the sign-in
panel answers the Dropbox sign-in page the source opened.

    browser_test.py LUMORA_APP CHROMIUM
"""
import fcntl
import json
import os
import queue
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

LIMIT = 150


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Runner:
    def __init__(self, program, port):
        self.proc = subprocess.Popen([program, "--serve", str(port), "--expired-certificate"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))

    def wait_for(self, text):
        end = time.time() + LIMIT
        while time.time() < end:
            try:
                line = self.lines.get(timeout=1)
            except queue.Empty:
                continue
            if text in line:
                return line
        raise AssertionError("the runner never printed " + text)

    def stop(self):
        try:
            self.proc.stdin.write("quit\n")
            self.proc.stdin.flush()
            self.proc.wait(timeout=10)
        except Exception:
            self.proc.kill()


class Browser:
    """Chromium with the DevTools protocol on fds 3 (in) and 4 (out)."""

    def __init__(self, chromium, profile):
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()

        def wire():
            # Both ends first move above 4, so that neither is overwritten by
            # the other's dup2 and each copy on 3 and 4 is a new descriptor
            # (a dup2 onto itself would keep close-on-exec).
            high_r = fcntl.fcntl(to_chrome_r, fcntl.F_DUPFD, 10)
            high_w = fcntl.fcntl(from_chrome_w, fcntl.F_DUPFD, 10)
            os.dup2(high_r, 3)
            os.dup2(high_w, 4)

        self.proc = subprocess.Popen(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile, "--remote-debugging-pipe", "about:blank"],
            preexec_fn=wire, close_fds=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.buffer = b""
        self.next_id = 0

    def call(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_chrome, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self.buffer:
                chunk = os.read(self.from_chrome, 65536)
                if not chunk:
                    raise AssertionError("chromium closed the pipe")
                self.buffer += chunk
            raw, self.buffer = self.buffer.split(b"\0", 1)
            reply = json.loads(raw)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise AssertionError("%s: %s" % (method, reply["error"]))
                return reply["result"]

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def until(what, probe):
    end = time.time() + LIMIT
    while time.time() < end:
        value = probe()
        if value:
            return value
        time.sleep(0.2)
    raise AssertionError("never: " + what)


def main():
    program, chromium = sys.argv[1], sys.argv[2]
    port = free_port()
    base = "http://127.0.0.1:%d" % port
    profile = tempfile.mkdtemp(prefix="lumora-chromium-")
    runner = Runner(program, port)
    browser = None
    try:
        enterprise = runner.wait_for("enterprise print server at https://").split("https://")[1].split(" ")[0]
        runner.wait_for("open " + base)
        browser = Browser(chromium, profile)
        target = browser.call("Target.createTarget", {"url": base + "/"})["targetId"]
        session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]

        def js(expression):
            result = browser.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                       "awaitPromise": True}, session)
            return result["result"].get("value")

        def describe():
            return js("fetch('/describe').then(r => r.text())") or ""

        def on_page(x, y):
            # A point of the screen on the page: the picture is drawn at one
            # pixel per point, wherever the page put it.
            box = js("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
                     " return [r.left, r.top]; })()")
            return box[0] + x, box[1] + y

        def middle_of(label):
            frames = js("fetch('/targets').then(r => r.text())")
            for line in frames.splitlines():
                name, x, y, w, h = line.split("\t")
                if name == label:
                    return float(x) + float(w) / 2, float(y) + float(h) / 2
            raise AssertionError("no target %r in %r" % (label, frames))

        def click_at(x, y):
            px, py = on_page(x, y)
            js("document.getElementById('out').textContent = ''")
            for kind in ("mousePressed", "mouseReleased"):
                browser.call("Input.dispatchMouseEvent", {"type": kind, "x": px, "y": py, "button": "left",
                                                          "clickCount": 1}, session)
            # What the page showed of the tap's answer.
            return until("the tap's answer", lambda: js("document.getElementById('out').textContent"))

        def click_on(label):
            return click_at(*middle_of(label))

        def wheel_at(x, y, dy):
            px, py = on_page(x, y)
            browser.call("Input.dispatchMouseEvent", {"type": "mouseWheel", "x": px, "y": py, "deltaX": 0,
                                                      "deltaY": dy}, session)

        # How far the settings' list is scrolled, in rows: the table's line
        # names the rows in view when others lie outside it.
        def settings_offset():
            text = describe()
            match = re.search(r"TableView \(rows ([0-9]+)-[0-9]+ of [0-9]+[^)]*\) #7001", text)
            if match:
                return int(match.group(1)) - 1
            return 0 if "TableView #7001" in text else None

        # The page loads and shows the screen's picture. Its width is read
        # in the same look: the page puts a newer picture in its place as the
        # screen changes, and one still coming has no width yet.
        width = until("the screen's picture", lambda: js(
            "(() => { const i = document.getElementById('screen');"
            " return i.complete && i.naturalWidth > 0 ? i.naturalWidth : 0; })()"))
        assert width == 320, "the picture is %r pixels wide" % width
        assert "KVTermsOfUseViewController" in describe()
        first_src = js("document.getElementById('screen').src")

        # The page's command box shows what a command printed: help's text,
        # and a refusal with its reason.
        def run_in_box(command, start):
            js("(() => { document.getElementById('out').textContent = '';"
               " document.getElementById('command').value = %s;"
               " document.getElementById('run').click(); })()" % json.dumps(command))

            def answered():
                text = js("document.getElementById('out').textContent") or ""
                return text if text.startswith(start) else ""
            return until("the answer to " + command, answered)

        answer = run_in_box("help", "commands:\n")
        assert "  help, quit\n" in answer, answer
        answer = run_in_box("bogus", "! unknown command (help lists them): bogus\n")
        assert "== KVTermsOfUseViewController ==" in answer, answer

        # A fresh install signs up through the screens: the terms, the
        # settings' public printing switch, the address, then the link of the
        # mailed code.
        click_on("Accept")
        until("the dashboard", lambda: "== DashBoardViewController ==" in describe())
        # The settings are a bar button: the page's command line taps it.
        js("fetch('/command', {method: 'POST', body: 'tap \"Settings\"'}).then(r => r.text())")
        until("the settings", lambda: "== MoreViewController ==" in describe())
        # The wheel over the settings' list scrolls it, and back.
        assert settings_offset() == 0, describe()
        wheel_at(160, 300, 240)
        until("the settings scrolled", lambda: (settings_offset() or 0) > 0)
        wheel_at(160, 300, -5000)
        until("the settings at their top", lambda: settings_offset() == 0)
        print("browser face: the wheel scrolls the list under the pointer")

        # An enterprise server whose certificate expired: the refusal popup.
        click_on("Enterprise printing switch")
        until("the enterprise server screen", lambda: "== VerifyHostnameEnterpriseViewController ==" in describe())
        click_on("print.example.com")
        js("fetch('/type', {method: 'POST', body: %s}).then(r => r.text())" % json.dumps(enterprise))
        verify = middle_of("Verify enterprise server")
        click_at(*verify)
        until("the refusal popup", lambda: '-- popup "Server refused": alert N or tap N --' in describe())
        # The popup comes in moving, its Cancel passing where a click may
        # land: the click beneath it waits until it rests.
        seen = []

        def popup_rests():
            seen.append(middle_of("Cancel"))
            return len(seen) > 1 and seen[-1] == seen[-2]

        until("the refusal popup at rest", popup_rests)
        answer = click_at(*verify)
        assert answer.startswith("nothing there takes a tap\n"), answer
        assert "SmartPopupPanel" in describe(), "a click beneath the popup closed it"
        click_on("Cancel")
        until("the popup closed", lambda: "SmartPopupPanel" not in describe())
        assert "== VerifyHostnameEnterpriseViewController ==" in describe()
        print("browser face: the refusal popup takes the clicks and its Cancel closes it")
        js("fetch('/command', {method: 'POST', body: 'back'}).then(r => r.text())")
        until("the settings again", lambda: "== MoreViewController ==" in describe())

        click_on("Public printing switch")
        until("the sign-up screen", lambda: "== RequestActivationViewController ==" in describe())
        # The page notices the change and shows the new picture.
        until("a new picture", lambda: js("document.getElementById('screen').src") != first_src and js(
            "document.getElementById('screen').complete"))
        # An address the screen refuses: its alert is answered by a click.
        click_on("Your e-mail address")
        js("fetch('/type', {method: 'POST', body: 'ann.print@example'}).then(r => r.text())")
        click_on("Go")
        until("the address refused", lambda: '-- alert "Information": alert N or tap N --' in describe())
        click_on("Dismiss")
        until("the alert answered", lambda: "AlertView" not in describe())
        click_on("Your e-mail address")
        js("fetch('/type', {method: 'POST', body: '.org'}).then(r => r.text())")
        click_on("Go")
        until("the activation code screen", lambda: "== ActivateAppViewController ==" in describe())
        until("the mail on the page", lambda: js(
            "(() => { const b = document.querySelector('#mails button'); return b ? b.title : ''; })()"))
        link = js("document.querySelector('#mails button').title")
        assert link.startswith("lumora://") and "activationtag=" in link and "dir=PPL" in link, link
        js("document.querySelector('#mails button').click()")
        until("the settings, activated", lambda: "== MoreViewController ==" in describe())
        js("fetch('/command', {method: 'POST', body: 'back'}).then(r => r.text())")
        until("the dashboard", lambda: "== DashBoardViewController ==" in describe())
        print("browser face: signed up and activated through the screens with the mailed link")
        # The about screen's page, drawn by the application's own web view,
        # shows in the face's picture: its heading's blue is there.
        js("fetch('/command', {method: 'POST', body: 'push AboutViewController'}).then(r => r.text())")
        until("the about screen", lambda: "== AboutViewController ==" in describe())
        until("the page in the picture", lambda: js(
            "new Promise(done => { const i = new Image(); i.onload = () => {"
            " const c = document.createElement('canvas'); c.width = i.width; c.height = i.height;"
            " const g = c.getContext('2d'); g.drawImage(i, 0, 0);"
            " const d = g.getImageData(0, 0, i.width, i.height).data; let blue = false;"
            " for (let k = 0; k < d.length && !blue; k += 4) blue = d[k] < 20 && d[k+1] > 140 && d[k+1] < 160 && d[k+2] > 204 && d[k+2] < 224;"
            " done(blue); }; i.onerror = () => done(false); i.src = '/screen.png?' + Date.now(); })"))
        print("browser face: the about screen's web page shows")

        # The camera panel: a QR picture chosen in the page's file chooser
        # goes to the QR scanner's camera, and "No camera" takes it away.
        picture = os.path.join(profile, "printer-qr.png")
        run_in_box("qr make 10.20.30.40 " + picture, "")
        until("the QR picture", lambda: os.path.exists(picture))
        document = browser.call("DOM.getDocument", {}, session)["root"]["nodeId"]
        chooser = browser.call("DOM.querySelector", {"nodeId": document, "selector": "#camerafile"},
                               session)["nodeId"]
        browser.call("DOM.setFileInputFiles", {"files": [picture], "nodeId": chooser}, session)
        js("document.getElementById('out').textContent = ''; document.getElementById('camerause').click()")
        answer = until("the camera's answer", lambda: js("document.getElementById('out').textContent"))
        assert answer.startswith("the camera sees the picture ("), answer
        js("document.getElementById('out').textContent = ''; document.getElementById('cameranone').click()")
        until("no camera", lambda: js("document.getElementById('out').textContent"))
        print("browser face: the camera panel gives the scanner a picture")

        # The Dropbox sign-in panel: the page the source's Connect opened,
        # answered by the panel's Allow; then no page waits.
        assert js("document.getElementById('signinallow').disabled"), "Allow without a page"
        js("fetch('/command', {method: 'POST', body: 'back'}).then(r => r.text())")
        until("the dashboard", lambda: "== DashBoardViewController ==" in describe())
        js("fetch('/command', {method: 'POST', body: 'tap \"Dropbox\"'}).then(r => r.text())")
        until("the Dropbox source", lambda: "Connect your Dropbox" in describe())
        js("fetch('/command', {method: 'POST', body: 'tap \"Connect\"'}).then(r => r.text())")
        until("the sign-in page on the panel", lambda: not js("document.getElementById('signinallow').disabled"))
        page = js("document.getElementById('signinpage').textContent")
        assert "/oauth2/authorize?" in page, page
        js("document.getElementById('signinallow').click()")
        until("the Dropbox files", lambda: "Welcome.pdf" in describe())
        until("no page waiting", lambda: js("document.getElementById('signinallow').disabled"))
        assert js("document.getElementById('signinpage').textContent") == "none open"
        print("browser face: the sign-in panel allows the Dropbox page the application opened")
        return 0
    finally:
        if browser:
            browser.stop()
        runner.stop()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
