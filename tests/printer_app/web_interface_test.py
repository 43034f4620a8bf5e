#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The printer application's web interface in a real browser.

Starts a private server (state, spool, socket and log in a temporary
directory, a free loopback port), adds one printer per family on file://
devices, and drives headless Chromium over its DevTools pipe as the
machine's administrator would (through the server's local socket, relayed
from a loopback port: changes over TCP need an authentication service): the printers page, a printer's page and its printing defaults are
shown (screenshots into the directory given as the first argument), the
options carry their labels (in the browser's language where there is a
translation) and nothing else is offered, values are saved or
refused, the media loaded stays loaded, and Print Test Page prints the
family's alignment page.

Usage: web_interface_test.py SCREENSHOT-DIR PRINTER-APP
Exit status 0 when every check holds, 1 when one fails, 77 when Chromium
is not installed (the test is then skipped).
"""
import base64
import json
import os
import re
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

SKIP = 77
WINDOW = (1100, 900)
PRINTERS = [("lx300", "quivan_epson"), ("proprinter", "quivan_ibm"), ("laserjet", "quivan_hp")]
LABELS = {
    "quivan-body-lines": "Body lines per page",
    "quivan-left-margin": "Left margin (columns)",
    "quivan-input-text": "Input text",
}
# Choices that change nothing on these printers; the defaults page has none.
NOT_OFFERED = ["orientation-requested", "print-color-mode", "print-quality", "print-scaling",
               "print-content-optimize", "sides"]
CONTINUOUS = "custom_continuous_8.5x11in"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what, file=sys.stderr)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """The application as a user runs it, stopped by its process id."""

    def __init__(self, program, directory, options=()):
        self.program = program
        self.dir = directory
        self.port = free_port()
        self.env = {
            "SNAP_COMMON": directory, "TMPDIR": directory, "XDG_CONFIG_HOME": directory,
            "HOME": directory, "TZ": "UTC", "PATH": "/usr/bin:/bin", "LANG": "C",
            "LSAN_OPTIONS": "suppressions=" + os.path.join(
                os.path.dirname(os.path.abspath(__file__)), "lsan.supp"),
        }
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        self.web = None
        self.log = open(os.path.join(directory, "server.out"), "wb")
        self.proc = subprocess.Popen(
            [program, "server", "-o", "server-port=%d" % self.port,
             "-o", "listen-hostname=127.0.0.1", "-o", "log-level=debug",
             "-o", "log-file=" + os.path.join(directory, "server.log"),
             "-o", "file-device-dir=" + directory, "-o", "device-discovery=local",
             *[word for option in options for word in ("-o", option)]],
            env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                if self.proc.poll() is not None:
                    break
                time.sleep(0.1)
        raise RuntimeError("the server does not answer:\n" + self.logs())

    def app(self, *args):
        """A sub-command against the server, over its local socket."""
        return subprocess.run(["timeout", "30", self.program, *args], env=self.env,
                              cwd=self.dir, capture_output=True, text=True)

    def url(self, path):
        """The page as the browser asks for it: through the relay to the
        local socket once there is one, else over TCP."""
        if self.web:
            return self.web.url(path)
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def tcp_url(self, path):
        """The page over the server's TCP port, as anyone on the machine sees it."""
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def socket_path(self):
        """Where PAPPL's main loop puts the local socket for this user."""
        if os.geteuid() == 0:
            return os.path.join(self.dir, "quivan-printer-app.sock")
        return os.path.join(self.dir, "quivan-printer-app%d.sock" % os.geteuid())

    def logs(self):
        text = ""
        for name in ("server.out", "server.log"):
            try:
                with open(os.path.join(self.dir, name), errors="replace") as f:
                    text += f.read()
            except OSError:
                pass
        return text[-4000:]

    def stop(self):
        """True when the server ended by itself on SIGTERM with status 0."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            return self.proc.wait(timeout=10) == 0
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return False


class Relay:
    """A loopback port whose connections go on to the server's local
    socket, where PAPPL takes every client as the machine's administrator
    (changes over TCP need an authentication service)."""

    def __init__(self, socket_path):
        self.path = socket_path
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                outer, _ = self.listener.accept()
            except OSError:
                return
            inner = socket.socket(socket.AF_UNIX)
            try:
                inner.connect(self.path)
            except OSError:
                outer.close()
                continue
            for a, b in ((outer, inner), (inner, outer)):
                threading.Thread(target=self.pump, args=(a, b), daemon=True).start()

    @staticmethod
    def pump(source, sink):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                sink.sendall(data)
        except OSError:
            pass
        try:
            sink.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def close(self):
        self.listener.close()


class Browser:
    """Headless Chromium driven over --remote-debugging-pipe: commands go to
    its descriptor 3 and answers come from its descriptor 4, each a JSON
    text ended by a NUL."""

    def __init__(self, chromium, profile):
        to_browser, self.commands = os.pipe()
        self.answers, from_browser = os.pipe()
        args = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + profile, "--remote-debugging-pipe",
                "--window-size=%d,%d" % WINDOW, "--hide-scrollbars", "--lang=en-US"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")

        def pipes_at_3_and_4():
            os.dup2(to_browser, 3)
            os.dup2(from_browser, 4)

        self.proc = subprocess.Popen(args, preexec_fn=pipes_at_3_and_4,
                                     pass_fds=(to_browser, from_browser, 3, 4),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser)
        os.close(from_browser)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.login = None
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.send("Target.attachToTarget",
                                 {"targetId": target, "flatten": True})["sessionId"]
        self.send("Page.enable", session=True)
        self.send("Runtime.enable", session=True)
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": WINDOW[0], "height": WINDOW[1], "deviceScaleFactor": 1,
                   "mobile": False}, session=True)

    def read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.monotonic() > deadline:
                raise RuntimeError("the browser did not answer in time")
            chunk = os.read(self.answers, 65536)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def post(self, method, params, session=False):
        """Sends a command without waiting for its answer; its id."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = self.session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        return self.next_id

    def answer_event(self, event):
        """While logins are on (log_in), every request goes on and a
        server's request for a login is answered with the user's name and
        password, as a person types them into the browser's login dialog."""
        method = event.get("method")
        if method == "Fetch.requestPaused":
            self.post("Fetch.continueRequest", {"requestId": event["params"]["requestId"]},
                      session=True)
        elif method == "Fetch.authRequired":
            response = {"response": "CancelAuth"}
            if self.login:
                self.logins_asked += 1
                response = {"response": "ProvideCredentials", "username": self.login[0],
                            "password": self.login[1]}
            self.post("Fetch.continueWithAuth", {"requestId": event["params"]["requestId"],
                                                 "authChallengeResponse": response},
                      session=True)
        else:
            self.events.append(event)

    def log_in(self, user, password):
        """From now on the browser logs in as `user` when a server asks."""
        self.login = (user, password)
        self.logins_asked = 0
        self.send("Fetch.enable", {"handleAuthRequests": True,
                                   "patterns": [{"urlPattern": "*"}]}, session=True)

    def send(self, method, params=None, session=False, timeout=20):
        sent = self.post(method, params or {}, session)
        deadline = time.monotonic() + timeout
        while True:
            answer = self.read_message(deadline)
            if answer.get("id") == sent:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            if "method" in answer:
                self.answer_event(answer)

    def resize(self, width, height):
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1,
                   "mobile": False}, session=True)

    def open(self, url):
        self.run("window.quivanOld = true")
        self.send("Page.navigate", {"url": url}, session=True)
        self.wait_for_new_page()

    def wait_for_new_page(self, timeout=20):
        """Waits until the page that was shown has gone and the new one is
        whole (its document loaded, its scripts run)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                if self.run("!window.quivanOld && document.readyState == 'complete'"):
                    self.events = []
                    return
            except RuntimeError:
                pass  # the old page's context went while it was asked
            time.sleep(0.05)
        raise RuntimeError("no new page within %d s: %s" % (timeout, self.run("document.URL")))

    def run(self, expression):
        """The value of a JavaScript expression in the page."""
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True},
                           session=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def submit(self, expression):
        """Runs an expression that sends a form, and waits for the answer page."""
        self.run("window.quivanOld = true")
        self.run(expression)
        self.wait_for_new_page()

    def screenshot(self, path):
        data = base64.b64decode(
            self.send("Page.captureScreenshot", {"format": "png"}, session=True)["data"])
        with open(path, "wb") as f:
            f.write(data)
        return data

    def close(self):
        try:
            self.send("Browser.close", timeout=5)
        except (RuntimeError, OSError):
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.commands)
        os.close(self.answers)


def check_screenshot(data, what, size=WINDOW):
    """A PNG of the window's size."""
    ok = data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR"
    check(ok, what + " is a PNG")
    if ok:
        width, height = struct.unpack(">II", data[16:24])
        check((width, height) == size, "%s is %dx%d, the window's size" % (what, width, height))


def banner(browser):
    return browser.run("(document.querySelector('.banner') || {}).textContent || ''")


def value_of(browser, name):
    """The control's value, or what the page shows in its place."""
    value = browser.run("(document.querySelector('[name=\"%s\"]') || {}).value" % name)
    if value is None:
        return "no control %s on %s: %s" % (name, browser.run("document.URL"),
                                              browser.run("document.body.innerText")[:300])
    return value


def set_and_save(browser, values, validate=True):
    """Fills the form's controls and sends it: with the Save button as a
    person does (the browser checks the fields first), or without the
    browser's checks, as any HTTP client can."""
    script = "".join("document.querySelector('[name=\"%s\"]').value = %s;" % (n, json.dumps(v))
                     for n, v in values.items())
    send = ("document.querySelector('input[type=submit]').click()" if validate
            else "document.forms['form'].submit()")
    browser.submit(script + send)


def defaults_page(browser, server, shots):
    browser.open(server.url("/lx300/printing"))
    check_screenshot(browser.screenshot(os.path.join(shots, "printing-defaults.png")),
                     "the printing defaults' screenshot")
    for name, text in LABELS.items():
        shown = browser.run(
            "(() => { const l = document.querySelector('label[for=\"%s\"]');"
            " return l && l.control && l.control.name == '%s' ? l.textContent : null; })()"
            % (name, name))
        check(shown == text + ":", "%s is labelled '%s:' (shows %r)" % (name, text, shown))
    for name in NOT_OFFERED:
        check(browser.run("document.querySelectorAll('[name=\"%s\"]').length" % name) == 0,
              "the defaults offer no %s" % name)
    inputs = browser.run("Array.from(document.querySelectorAll('.form [name]'))"
                         ".map(e => e.name).sort().join(',')")
    check(inputs == "printer-resolution,quivan-body-lines,quivan-input-text,quivan-left-margin",
          "the form holds the resolution and the printer's three options only, not "
          + str(inputs))
    # The family's own grid is the default, the square ones for clients
    # built for square dots beside it.
    resolutions = browser.run("Array.from(document.querySelectorAll("
                              "'[name=\"printer-resolution\"] option'))"
                              ".map(o => o.value + (o.selected ? '*' : '')).join(',')")
    check(resolutions == "120x72dpi*,150dpi,300dpi",
          "the resolutions offered are 120x72dpi (chosen), 150dpi and 300dpi, not "
          + str(resolutions))
    text = browser.run("document.body.innerText")
    check("Continuous form 8.5 × 11 in" in text, "the loaded continuous form is shown")
    check("UTF-8, printed in the printer's character set" in text,
          "the input text's values carry their labels")

    set_and_save(browser, {"quivan-body-lines": "60", "quivan-left-margin": "4",
                           "quivan-input-text": "bytes"})
    check(banner(browser) == "Changes saved.", "saving answers 'Changes saved.', not "
          + repr(banner(browser)))
    browser.open(server.url("/lx300/printing"))
    shown = [value_of(browser, n) for n in LABELS]
    check(shown == ["60", "4", "bytes"], "the saved values are shown again: %s" % shown)
    # Values outside what a job takes, sent past the browser's own checks.
    for name, value in [("quivan-body-lines", "7"), ("quivan-left-margin", "-1"),
                        ("quivan-body-lines", "99999"), ("quivan-left-margin", "3x")]:
        set_and_save(browser, {name: value}, validate=False)
        check("is not a value this printer takes" in banner(browser),
              "%s=%s is refused (banner %r)" % (name, value, banner(browser)))
        browser.open(server.url("/lx300/printing"))
        shown = [value_of(browser, n) for n in LABELS]
        check(shown == ["60", "4", "bytes"],
              "after %s=%s the saved values stay: %s" % (name, value, shown))
    # Over TCP the page is shown, but saving (sent without the Save button,
    # which a visitor is not offered) is refused with how to allow it.
    browser.open(server.tcp_url("/lx300/printing"))
    set_and_save(browser, {"quivan-body-lines": "30"}, validate=False)
    check("needs authentication: start the server with -o auth-service=SERVICE"
          in browser.run("document.body.innerText"),
          "saving over TCP is refused with how to allow it")
    browser.open(server.url("/lx300/printing"))
    check([value_of(browser, n) for n in LABELS] == ["60", "4", "bytes"],
          "a change refused over TCP changes nothing")
    # The browser's own checks keep a person from sending such a value.
    check(browser.run("(() => { const e = document.querySelector('[name=\"quivan-body-lines\"]');"
                      " e.value = '7'; return e.form.checkValidity(); })()") is False,
          "the browser refuses 7 body lines before sending")


def media_page(browser, server):
    browser.open(server.url("/lx300/media"))
    check(value_of(browser, "ready0-size") == CONTINUOUS, "the continuous form is shown loaded")
    options = browser.run("Array.from(document.querySelectorAll('[name=\"ready0-size\"] option'))"
                          ".map(o => o.textContent).join('|')")
    check(options == "US Letter|A4|Continuous form 8.5 × 11 in|European Fanfold",
          "every size the driver has is offered: " + str(options))
    browser.submit("document.querySelector('input[type=submit]').click()")
    check(banner(browser) == "Changes saved.", "the media page saves")
    check(value_of(browser, "ready0-size") == CONTINUOUS, "saving keeps the continuous form")
    browser.submit("document.querySelector('[name=\"ready0-size\"]').value = 'iso_a4_210x297mm';"
                   "document.querySelector('input[type=submit]').click()")
    browser.open(server.url("/lx300/printing"))
    check("A4, Stationery" in browser.run("document.body.innerText"),
          "the defaults show A4 once A4 is loaded")
    browser.open(server.url("/lx300/media"))
    check(value_of(browser, "ready0-size") == "iso_a4_210x297mm", "A4 stays loaded")
    browser.submit("document.querySelector('[name=\"ready0-size\"]').value = '%s';"
                   "document.querySelector('input[type=submit]').click()" % CONTINUOUS)
    check(value_of(browser, "ready0-size") == CONTINUOUS, "the continuous form is loaded again")


def labels_in_languages(server):
    """The defaults page as browsers set to other languages ask for it."""
    for language, label in [("de", "Textzeilen je Seite"), ("fr", "Lignes de texte par page"),
                            ("es", "Líneas de texto por página"),
                            ("it", "Righe di testo per pagina"), ("ja", "Body lines per page")]:
        request = urllib.request.Request(server.url("/lx300/printing"),
                                         headers={"Accept-Language": language})
        with urllib.request.urlopen(request, timeout=20) as answer:
            page = answer.read().decode("utf-8")
        check(label + ":" in page, "the defaults page in %s labels the body lines %r" %
              (language, label))


def test_pages(browser, server):
    for printer, driver in PRINTERS:
        browser.open(server.url("/%s/" % printer))
        browser.submit("Array.from(document.querySelectorAll('input[type=submit]'))"
                       ".find(b => b.value == 'Print Test Page').click()")
        check(banner(browser) == "Test page printed.",
              "%s: Print Test Page answers 'Test page printed.', not %r"
              % (printer, banner(browser)))
        output = os.path.join(server.dir, printer, "Test Page.prn")
        page = b""
        for _ in range(100):
            if os.path.exists(output):
                with open(output, "rb") as f:
                    page = f.read()
                if page.endswith(b"\f"):
                    break
            time.sleep(0.1)
        check(b"QUIVAN alignment page: " + printer.encode() in page,
              "%s: the alignment page reaches the printer" % printer)
        check(page.endswith(b"\f"), "%s: the alignment page ends with its form feed" % printer)
        check(page.startswith(b"\x1bE") == (driver == "quivan_hp"),
              "%s: the page is in the printer's own language" % printer)
        # The finished job shows the sheet it printed (PAPPL counts none for
        # a stream in the printer's language).
        pages = None
        for _ in range(50):
            with urllib.request.urlopen(server.url("/%s/" % printer), timeout=20) as answer:
                row = re.search(r"<td>Test Page</td><td>[^<]*</td><td>(\d+)</td>",
                                answer.read().decode("utf-8"))
            pages = row.group(1) if row else None
            if pages == "1":
                break
            time.sleep(0.1)
        check(pages == "1", "%s: the test page job shows 1 page, not %r" % (printer, pages))

# The buttons and button-drawn links that lead to a change.
CHANGE_BUTTONS = {"Add Printer", "Delete", "Delete Printer", "Change", "Cancel All Jobs",
                  "Set as Default", "Save Changes", "Hold New Jobs", "Identify Printer",
                  "Print Test Page", "Pause Printing", "Resume Printing"}
NARROW = (390, 900)
WIDE = (1280, 900)


def offered(browser):
    """The texts of the page's buttons and of its links drawn as buttons."""
    return set(browser.run("Array.from(document.querySelectorAll('input[type=submit], button, "
                           "a.btn')).map(e => (e.value || e.textContent).trim())"))


def check_refusal_page(browser, what, why, back):
    """A refusal in the web interface's own style: PAPPL's header,
    stylesheet and footer, what was refused, why and how to get the right,
    and a link back that leads back."""
    check(browser.run("Array.from(document.styleSheets).some(s => (s.href || '')"
                      ".endsWith('/style.css'))"), "the refusal of %s has the stylesheet" % what)
    check(browser.run("!!document.querySelector('.header .nav') && "
                      "!!document.querySelector('.footer')"),
          "the refusal of %s has the interface's header and footer" % what)
    check(browser.run("getComputedStyle(document.body).fontFamily") != "Times New Roman" and
          browser.run("getComputedStyle(document.querySelector('.header'))"
                      ".backgroundColor") != "rgba(0, 0, 0, 0)",
          "the refusal of %s is styled" % what)
    check(banner(browser) == what, "the refusal says %r, not %r" % (what, banner(browser)))
    text = browser.run("document.body.innerText")
    for words in why:
        check(words in text, "the refusal of %r says %r: %r" % (what, words, text[-600:]))
    href = browser.run("(Array.from(document.querySelectorAll('a.btn'))"
                       ".find(a => a.textContent == 'Back') || {}).href")
    check(href is not None and href.endswith(back), "the refusal links back to %s: %r"
          % (back, href))
    if href:
        browser.submit("Array.from(document.querySelectorAll('a.btn'))"
                       ".find(a => a.textContent == 'Back').click()")
        check(browser.run("location.pathname") == back, "Back leads to " + back)


def status_of(url, data=None, login=None):
    """The HTTP status, header and page of a request."""
    request = urllib.request.Request(url, data=data)
    if login:
        request.add_header("Authorization", "Basic " + base64.b64encode(
            ("%s:%s" % login).encode()).decode())
    try:
        with urllib.request.urlopen(request, timeout=20) as answer:
            return answer.status, answer.headers, answer.read().decode("utf-8", "replace")
    except urllib.error.HTTPError as refused:
        return refused.code, refused.headers, refused.read().decode("utf-8", "replace")


def shots_at_two_widths(browser, url, shots, name):
    """Screenshots of the page at 1280 and 390 px wide; true when nothing
    of it stands out past the narrow window's edge."""
    fits = True
    for size in (WIDE, NARROW):
        browser.resize(*size)
        browser.open(url)
        check_screenshot(browser.screenshot(os.path.join(shots, "%s-%d.png" % (name, size[0]))),
                         "the screenshot of %s at %d px" % (name, size[0]), size)
        if size == NARROW:
            fits = browser.run("document.documentElement.scrollWidth") <= size[0]
    browser.resize(*WINDOW)
    return fits


def visitor_pages(browser, server, shots):
    """Over TCP without an auth-service nobody may change printers: no page
    offers a change (through the local socket root is offered every one),
    and a change sent anyway is refused on a page of the interface's own
    with the way back."""
    for path in ["/", "/lx300/", "/proprinter/", "/lx300/printing", "/lx300/media"]:
        browser.open(server.tcp_url(path))
        shown = offered(browser) & CHANGE_BUTTONS
        check(not shown, "%s offers a visitor no change, not %s" % (path, sorted(shown)))
        check(browser.run("document.querySelectorAll('input[type=submit]').length") == 0,
              "%s offers a visitor no submit button" % path)
    shots_at_two_widths(browser, server.tcp_url("/"), shots, "visitor-printers")
    for path, buttons in [("/", {"Add Printer", "Delete", "Change"}),
                          ("/proprinter/", {"Set as Default", "Delete Printer", "Print Test Page",
                                            "Change"}),
                          ("/lx300/printing", {"Save Changes"})]:
        browser.open(server.url(path))
        check(buttons <= offered(browser), "%s offers root %s: %s"
              % (path, sorted(buttons), sorted(offered(browser))))

    # Set as Default sent past the page, as any HTTP client can.
    browser.open(server.tcp_url("/proprinter/"))
    browser.submit("Array.from(document.forms).find(f => f.querySelector("
                   "'[name=action][value=set-as-default]')).submit()")
    check_screenshot(browser.screenshot(os.path.join(shots, "refusal.png")),
                     "the refusal's screenshot")
    check_refusal_page(browser, "The change sent from /proprinter/ was not made.",
                       ["needs authentication: start the server with -o auth-service=SERVICE",
                        "or use the sub-commands as root"], "/proprinter/")
    browser.open(server.url("/proprinter/"))
    check("Set as Default" in offered(browser), "the refused Set as Default changed nothing")
    browser.open(server.tcp_url("/addprinter"))
    check_refusal_page(browser, "The page /addprinter is not shown.",
                       ["-o auth-service=SERVICE"], "/")
    code, headers, page = status_of(server.tcp_url("/proprinter/"), data=b"action=set-as-default")
    check(code == 403 and headers.get("Content-Type", "").startswith("text/html"),
          "the refusal is a 403 page (%d %s)" % (code, headers.get("Content-Type")))

    check(shots_at_two_widths(browser, server.url("/lx300/printing"), shots, "printing-defaults"),
          "the printing defaults fit a 390 px wide window")


def run_as_root(*command):
    r = subprocess.run(command, capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError("%s: %s" % (" ".join(command), r.stderr))


def test_accounts(tag, password):
    """A group, a user in it (beside his own primary group, as adduser puts
    him there), another user outside it, and a PAM service of the test's
    own checking their passwords (pam_unix): made by the caller's context
    and removed at its end, whatever happened."""

    class Accounts:
        def __enter__(self):
            self.group, self.admin, self.outsider = tag + "g", tag + "a", tag + "b"
            self.pam = "/etc/pam.d/" + tag
            self.undo = []
            try:
                run_as_root("groupadd", self.group)
                self.undo.append(("groupdel", self.group))
                for user, groups in ((self.admin, ["-G", self.group]), (self.outsider, [])):
                    run_as_root("useradd", "-M", "-N", "-g", "nogroup", "-s", "/usr/sbin/nologin",
                                *groups, user)
                    self.undo.insert(0, ("userdel", user))
                    r = subprocess.run(["chpasswd"], input="%s:%s\n" % (user, password),
                                       capture_output=True, text=True)
                    if r.returncode != 0:
                        raise RuntimeError("chpasswd: " + r.stderr)
                with open(self.pam, "x") as f:
                    f.write("auth required pam_unix.so\naccount required pam_unix.so\n")
                self.undo.insert(0, ("rm", "-f", self.pam))
            except BaseException:
                self.__exit__(None, None, None)
                raise
            return self

        def __exit__(self, *_):
            for command in self.undo:
                subprocess.run(command, capture_output=True)
            left = [n for n, db in ((self.admin, "passwd"), (self.outsider, "passwd"),
                                    (self.group, "group"))
                    if subprocess.run(["getent", db, n], capture_output=True).returncode == 0]
            check(not left and not os.path.exists(self.pam),
                  "the test's users, group and PAM service are removed: %s" % left)

    return Accounts()


def admin_login(browser, program, shots):
    """With an auth-service (a PAM service of the test's own) and an admin
    group, a visitor is offered no change but a login; a member of the
    group who logs in through the browser's login saves defaults and adds a
    printer; a user outside the group, a wrong password and no login are
    refused with how to get the right."""
    if os.geteuid() != 0 or not shutil.which("useradd"):
        print("SKIPPED: logging in needs root and useradd to make the test's users")
        return
    password = "Quivan-%d-pw" % os.getpid()
    ssl_before = sorted(os.listdir("/etc/cups/ssl")) if os.path.isdir("/etc/cups/ssl") else None
    with test_accounts("qvweb%d" % os.getpid(), password) as accounts, \
            tempfile.TemporaryDirectory(prefix="quivan-login-") as directory:
        server = Server(program, directory, ["auth-service=" + os.path.basename(accounts.pam),
                                             "admin-group=" + accounts.group])
        try:
            os.mkdir(os.path.join(directory, "lx300"))
            r = server.app("add", "-d", "lx300", "-m", "quivan_epson",
                           "-v", "file://" + os.path.join(directory, "lx300"))
            if r.returncode != 0:
                raise RuntimeError("add lx300: %s%s" % (r.stderr, server.logs()))

            browser.open(server.tcp_url("/"))
            shown = offered(browser)
            check("Log In" in shown and not shown & CHANGE_BUTTONS,
                  "a visitor is offered a login and no change: %s" % sorted(shown))
            shots_at_two_widths(browser, server.tcp_url("/lx300/"), shots, "login-visitor")
            # The pages that need a login, without one and with others.
            for login, code, words in [
                    (None, 401, "log in (Log In) with the user name and password of a member "
                                "of the admin group " + accounts.group),
                    ((accounts.admin, "wrong"), 401, "Changing printers needs a login"),
                    ((accounts.outsider, password), 403,
                     "root adds them with adduser %s %s" % (accounts.outsider, accounts.group))]:
                for url, data in [(server.tcp_url("/lx300/printing"), None),
                                  (server.tcp_url("/lx300/printing"), b"quivan-body-lines=40"),
                                  (server.tcp_url("/login"), None)]:
                    got, headers, page = status_of(url, data, login)
                    what = "%s %s as %s" % ("POST" if data else "GET", url, login and login[0])
                    check(got == code, "%s answers %d, not %d" % (what, code, got))
                    check('href="/style.css"' in page and words in page,
                          "%s is refused on a styled page saying %r" % (what, words))
                    if code == 401:
                        check(headers.get("WWW-Authenticate", "").startswith("Basic "),
                              "%s asks for a login" % what)

            browser.log_in(accounts.admin, password)
            browser.submit("Array.from(document.querySelectorAll('a.btn'))"
                           ".find(a => a.textContent == 'Log In').click()")
            check(browser.logins_asked >= 1, "Log In asks the browser for a login")
            check(browser.run("location.pathname") == "/", "the login leads to the printers page")
            shown = offered(browser)
            check({"Add Printer", "Delete", "Change"} <= shown and "Log In" not in shown,
                  "the admin is offered the changes and no login: %s" % sorted(shown))
            shots_at_two_widths(browser, server.tcp_url("/"), shots, "login-admin-printers")

            browser.open(server.tcp_url("/lx300/printing"))
            set_and_save(browser, {"quivan-body-lines": "58", "quivan-input-text": "bytes"})
            check(banner(browser) == "Changes saved.", "the admin saves the defaults: %r"
                  % banner(browser))
            browser.open(server.tcp_url("/lx300/printing"))
            check([value_of(browser, "quivan-body-lines"), value_of(browser, "quivan-input-text")]
                  == ["58", "bytes"], "the saved defaults are shown again")
            check(shots_at_two_widths(browser, server.tcp_url("/lx300/printing"), shots,
                                      "login-admin-printing-defaults"),
                  "the admin's printing defaults fit a 390 px wide window")

            os.mkdir(os.path.join(directory, "added"))
            browser.open(server.tcp_url("/addprinter"))
            device = "file://" + os.path.join(directory, "added")
            browser.submit(
                "(() => { const f = document.forms[0];"
                " f.querySelector('[name=printer_name]').value = 'added';"
                " f.querySelector('[name=driver_name]').value = 'quivan_ibm';"
                " const d = f.querySelector('[name=device_uri]');"
                " d.add(new Option('file', %s)); d.value = %s;"
                " f.querySelector('input[type=submit]').click(); })()"
                % (json.dumps(device), json.dumps(device)))
            check(browser.run("location.pathname").rstrip("/") == "/added",
                  "Add Printer leads to the new printer's page, not %s: %r"
                  % (browser.run("location.pathname"), banner(browser)))
            listed = server.app("printers").stdout
            check("added" in listed.split(), "the added printer is listed: %r" % listed)

            certificates = os.listdir(os.path.join(directory, "ssl"))
            check(any(n.endswith(".crt") for n in certificates) and
                  any(n.endswith(".key") for n in certificates),
                  "the TLS certificate and key are in the state folder: %s" % certificates)
            context = ssl.create_default_context()
            context.check_hostname = False
            context.verify_mode = ssl.CERT_NONE
            with socket.create_connection(("127.0.0.1", server.port), timeout=20) as raw, \
                    context.wrap_socket(raw) as tls:
                tls.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
                check(tls.recv(64).startswith(b"HTTP/1.1 200"), "the server answers over TLS")
        finally:
            browser.login = None
            browser.send("Fetch.disable", session=True)
            check(server.stop(), "the login server ends cleanly on SIGTERM")
            if failures:
                print(server.logs(), file=sys.stderr)
    if ssl_before is not None:
        check(sorted(os.listdir("/etc/cups/ssl")) == ssl_before, "nothing is put in /etc/cups/ssl")


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    shots, program = sys.argv[1], os.path.abspath(sys.argv[2])
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("SKIPPED: Chromium is not installed (Debian package chromium)")
        return SKIP
    os.makedirs(shots, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="quivan-web-") as directory:
        server = Server(program, directory)
        browser = None
        try:
            for printer, driver in PRINTERS:
                os.mkdir(os.path.join(directory, printer))
                r = server.app("add", "-d", printer, "-m", driver,
                               "-v", "file://" + os.path.join(directory, printer))
                if r.returncode != 0:
                    raise RuntimeError("add %s: %s%s" % (printer, r.stderr, server.logs()))
            server.web = Relay(server.socket_path())
            browser = Browser(chromium, os.path.join(directory, "profile"))
            browser.open(server.url("/"))
            check_screenshot(browser.screenshot(os.path.join(shots, "printers.png")),
                             "the printers page's screenshot")
            text = browser.run("document.body.innerText")
            for printer, _ in PRINTERS:
                check(printer in text, "the printers page lists " + printer)
            browser.open(server.url("/lx300/"))
            check_screenshot(browser.screenshot(os.path.join(shots, "printer.png")),
                             "the printer page's screenshot")
            defaults_page(browser, server, shots)
            media_page(browser, server)
            labels_in_languages(server)
            test_pages(browser, server)
            visitor_pages(browser, server, shots)
            admin_login(browser, program, shots)
        finally:
            if browser:
                browser.close()
            if server.web:
                server.web.close()
            check(server.stop(), "the server ends cleanly on SIGTERM")
        if failures:
            print(server.logs(), file=sys.stderr)
    print("%d checks failed" % len(failures) if failures else "all checks hold")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
