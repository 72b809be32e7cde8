"""The interactive session and Ctrl-C, driven through a pseudo-terminal."""
import os
import pty
import re
import select
import signal
import tempfile
import termios
import time
import unittest

from support import CALCULATOR, error, usage

PROMPT = b"\n> "
LONG_INTEGRAL = ["--integral", "trapezoid,2.3e-15,60", "-f", "f(x)=sgn(x-1/3)"]
ESCAPE = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b[=>]")
WAIT = 60  # seconds before a missing answer counts as a hang


class Terminal:
    """The calculator on a pseudo-terminal: standard input, output and error all the terminal."""

    def __init__(self, args):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.environ["TERM"] = "dumb"
            os.execv(CALCULATOR, [CALCULATOR, *args])
        self.seen = b""

    def expect(self, token):
        """Reads until `token` shows; gives everything read up to and including it."""
        deadline = time.monotonic() + WAIT
        while token not in self.seen:
            remaining = deadline - time.monotonic()
            ready, _, _ = select.select([self.fd], [], [], max(0.0, remaining))
            if not ready:
                raise AssertionError("no %r in %r" % (token, self.seen))
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                raise AssertionError("end of output before %r in %r" % (token, self.seen))
            self.seen += chunk
        end = self.seen.index(token) + len(token)
        taken, self.seen = self.seen[:end], self.seen[end:]
        return taken

    def type(self, text):
        """Types once the line editor reads the keys itself (the terminal out of canonical mode),
        so that the terminal does not echo them as well; a reader without line editing never
        leaves canonical mode, and then the terminal's echo is the only one. The wait is generous:
        a sanitizer build on a busy machine can take seconds to start its line editor."""
        deadline = time.monotonic() + 10
        while termios.tcgetattr(self.fd)[3] & termios.ICANON and time.monotonic() < deadline:
            time.sleep(0.01)
        os.write(self.fd, text)

    def await_line_editor(self, seconds=2.0):
        """Waits until the line editor has the terminal in its own, non-canonical mode again (as
        after a Ctrl-C at the prompt), so that the next keys are not echoed by the terminal too."""
        deadline = time.monotonic() + seconds
        while termios.tcgetattr(self.fd)[3] & termios.ICANON and time.monotonic() < deadline:
            time.sleep(0.005)

    def send(self, line):
        """Types a line and gives what it printed, without its echo and the next prompt."""
        self.type(line.encode() + b"\r")
        answer = self.expect(PROMPT)[: -len(PROMPT) + 1]
        text = ESCAPE.sub("", answer.decode()).replace("\r\n", "\n").replace("\r", "")
        echo, _, printed = text.partition("\n")
        assert echo.endswith(line), (echo, line)
        return printed

    def finish(self):
        """Waits for the end of the program; gives the output not yet read and the exit status."""
        try:
            while chunk := os.read(self.fd, 4096):
                self.seen += chunk
        except OSError:
            pass
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        return self.seen.replace(b"\r", b"").decode(), os.waitstatus_to_exitcode(status)

    def kill(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        except ChildProcessError:
            pass
        os.close(self.fd)


# (line typed, what it prints): values that a line changes, reports, rolled-back failures.
SESSION = [
    ("a = 2; b = a^2 + sin(30)", lambda: "a = 2\nb = 4.5\n"),
    ("a = 3", lambda: "a = 3\nb = 9.5\n"),
    ("", lambda: ""),
    ("d = 1/0", lambda: error(1027, "d = 1/0", "in statement d, column 8", 8)),
    ("a = (1", lambda: error(771, "a = (1", "in statement a")),
    (":show", lambda: "a = 3\nb = 9.5\n"),
    (":rad", lambda: "b = 8.01196837590714\n"),
    (":deg", lambda: "b = 9.5\n"),
    (":fn g(x)=x*2", lambda: ""),
    ("e = g(a)", lambda: "e = 6\n"),
    (":fn g(x) = x*3", lambda: "e = 9\n"),
    (":fn g(x)=x/0", lambda: error(1027, "e = g(a)", "in statement e, column 8, at 'g'", 8)
     + "zuzizi: :fn not applied: the statements failed with it\n"),
    ("a = 4", lambda: "a = 4\nb = 16.5\ne = 12\n"),
    (":const k=10", lambda: ""),
    ("f = k + 1; a = 1", lambda: "a = 1\nb = 1.5\ne = 3\nf = 11\n"),
    (":fn k(x)=x", lambda: error(256, "k(x)=x") + "zuzizi: :fn not applied\n"),
    # A bare expression prints its value and is not kept; a comment is no statement.
    ("3+4", lambda: "7\n"),
    ("x = 1  # a counter", lambda: "x = 1\n"),
    ("x = x + 1", lambda: "x = 2\n"),
    # New statements leave the others' values as they were: x does not count again.
    ("y = 5", lambda: "y = 5\n"),
    ("x*10", lambda: "20\n"),
    (":delete y", lambda: ""),
    ("y", lambda: error(1035, "y", "in the expression, column 1, at 'y'", 1)),
    (":delete y", lambda: "zuzizi: no statement named 'y'\n"),
    (":bogus", lambda: "zuzizi: unknown command ':bogus'; :help lists the commands\n"),
    # A statement name that expressions read as several names is warned of.
    ("w1z = 3", lambda: "warning: statement name 'w1z' reads as w1 times z in expressions "
     "(letters and '_' first, digits last): its value cannot be used by name\n"
     + error(1035, "w1z = 3", "in statement w1z, at 'w1'")),
]


# :delete keeps a statement that others use and names them; the commands after it still work.
DELETE = [
    ("a = 1; b = a + 1; c = b * 10; d = 7", "a = 1\nb = 2\nc = 20\nd = 7\n"),
    (":delete a", "zuzizi: :delete not applied: b, c use a; ':delete a b c' deletes them together\n"),
    (":delete b d", "zuzizi: :delete not applied: c uses b, d; ':delete b d c' deletes them together\n"),
    (":show", "a = 1\nb = 2\nc = 20\nd = 7\n"),
    (":fn f(x)=2x", ""),
    ("e = f(b)", "e = 4\n"),
    (":rad", ""),
    (":delete c d", ""),
    (":show", "a = 1\nb = 2\ne = 4\n"),
    (":delete a b e a", ""),
    (":show", ""),
    ("sin(PI/2)", "1\n"),
]


class Session(unittest.TestCase):
    def test_delete_keeps_what_others_use(self):
        terminal = Terminal([])
        try:
            terminal.expect(PROMPT)
            for line, printed in DELETE:
                with self.subTest(line=line):
                    self.assertEqual(terminal.send(line), printed)
            terminal.type(b":quit\r")
            self.assertEqual(terminal.finish()[1], 0)
        except BaseException:
            terminal.kill()
            raise

    def test_lines_accumulate_in_one_pack(self):
        terminal = Terminal([])
        try:
            terminal.expect(PROMPT)
            for line, printed in SESSION:
                with self.subTest(line=line):
                    self.assertEqual(terminal.send(line), printed())
            listing = terminal.send(":list constants")
            self.assertIn("PI = 3.14159265358979", listing)
            self.assertIn("\n  User constants\n    k = 10\n", listing)
            self.assertIn(":quit", terminal.send(":help"))
            terminal.type(b":quit\r")
            self.assertEqual(terminal.finish()[1], 0)
        except BaseException:
            terminal.kill()
            raise

    def test_ctrl_c_stops_an_evaluation_or_a_line_and_the_session_goes_on(self):
        terminal = Terminal(LONG_INTEGRAL)
        try:
            terminal.expect(PROMPT)
            self.assertEqual(terminal.send("a = 1"), "a = 1\n")
            terminal.type(b"i = f$(0, 1)\r")
            terminal.expect(b"evaluating...")
            os.write(terminal.fd, b"\x03")
            self.assertIn(error(3).encode(), terminal.expect(PROMPT).replace(b"\r", b""))
            self.assertEqual(terminal.send(":show"), "a = 1\n")
            self.assertEqual(terminal.send("z = a + 1"), "z = 2\n")
            # At the prompt, Ctrl-C abandons the line being typed.
            terminal.type(b"y = 1/0")
            terminal.expect(b"y = 1/0")
            os.write(terminal.fd, b"\x03")
            terminal.expect(PROMPT)
            terminal.await_line_editor()
            self.assertEqual(terminal.send("y = 3"), "y = 3\n")
            terminal.type(b"\x04")
            self.assertEqual(terminal.finish()[1], 0)
        except BaseException:
            terminal.kill()
            raise

    def test_target_needs_statements(self):
        output, status = Terminal(["-t", "a"]).finish()
        self.assertEqual(output, usage("-t needs statements, as an argument or with -i"))
        self.assertEqual(status, 2)


class Stop(unittest.TestCase):
    def test_ctrl_c_reports_the_stop(self):
        terminal = Terminal([*LONG_INTEGRAL, "a = 1; i = f$(0, 1)"])
        try:
            terminal.expect(b"evaluating...")
            os.write(terminal.fd, b"\x03")
            output, status = terminal.finish()
            # The values computed before the stop, then the stop line.
            self.assertIn("a = 1\n" + error(3), output)
            self.assertNotIn("i = ", output)
            self.assertEqual(status, 1)
        except BaseException:
            terminal.kill()
            raise


class SaveAndLoad(unittest.TestCase):
    def test_a_saved_workspace_loads_into_a_new_session(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "work.zws")
            broken = os.path.join(work, "broken.zws")
            with open(broken, "w", encoding="ascii") as out:
                out.write("zuzizi-workspace 1\nangle 1\nnot a line\n")
            first = [
                ("a = 2; n = n + 1", "a = 2\nn = 1\n"),
                (":fn f(x)=x*3", "n = 2\n"),
                ("c = f(a)", "c = 6\n"),
                (":save", "zuzizi: :save needs a file name\n"),
                (":save " + path, "saved %s\n" % path),
            ]
            # The loaded statements go on from their saved values, and the loaded function can be
            # declared again with a new body; a file that does not load changes nothing.
            second = [
                (":load " + path, "loaded %s\na = 2\nn = 2\nc = 6\n" % path),
                ("n = n + 10", "n = 12\n"),
                (":fn f(x)=x*4", "n = 22\nc = 8\n"),
                (":load " + broken, error(1795) + "zuzizi: %s:3: not loaded\n" % broken),
                (":show", "a = 2\nn = 22\nc = 8\n"),
            ]
            for lines in (first, second):
                terminal = Terminal([])
                try:
                    terminal.expect(PROMPT)
                    for line, printed in lines:
                        with self.subTest(line=line):
                            self.assertEqual(terminal.send(line), printed)
                    terminal.type(b":quit\r")
                    self.assertEqual(terminal.finish()[1], 0)
                except BaseException:
                    terminal.kill()
                    raise
                # The file is written under a temporary name and renamed: none is left behind.
                self.assertEqual(sorted(os.listdir(work)), ["broken.zws", "work.zws"])
            with open(path, encoding="ascii") as saved:
                self.assertTrue(saved.read().startswith("zuzizi-workspace 1\nangle 1\n"))


if __name__ == "__main__":
    unittest.main()
