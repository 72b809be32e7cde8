"""The manual pages zuzizi(1) and zuzizi(3): they render without a warning, zuzizi(1) lists the
options --help lists and the commands the session's :help lists, and no others, zuzizi(3)
describes every export of the header and no other, and its example host builds and runs.

Environment: ZUZIZI_MAN_DIR (the built pages), ZUZIZI_CALCULATOR, ZUZIZI_HEADER, ZUZIZI_LIBRARY,
ZUZIZI_C_COMPILER, ZUZIZI_GENERATED_INCLUDE_DIR (the directory of the generated version header).
"""
import os
import pty
import re
import select
import subprocess
import tempfile
import time
import unittest

MAN_DIR = os.environ["ZUZIZI_MAN_DIR"]
CALCULATOR = os.environ["ZUZIZI_CALCULATOR"]
HEADER = os.environ["ZUZIZI_HEADER"]
LIBRARY = os.environ["ZUZIZI_LIBRARY"]
C_COMPILER = os.environ["ZUZIZI_C_COMPILER"]

PAGES = ("zuzizi.1", "zuzizi.3", "zuzizi-workspace.5")


def page(name):
    with open(os.path.join(MAN_DIR, name), encoding="utf-8") as source:
        return source.read()


def section(text, title):
    """The source lines of section `title` (from its .SH to the next one)."""
    found = re.search(r"^\.SH %s\n(.*?)(?=^\.SH )" % re.escape(title), text, re.M | re.S)
    if not found:
        raise AssertionError("no section %s" % title)
    return found.group(1)


def unescape(text):
    """Roff source as it reads: \\- \\e \\(aq \\(ha \\(dq and font changes resolved."""
    for escape, plain in (("\\-", "-"), ("\\e", "\\"), ("\\(aq", "'"), ("\\(ha", "^"),
                          ("\\(dq", '"'), ("\\&", "")):
        text = text.replace(escape, plain)
    return re.sub(r"\\f[BIRP]", "", text)


class Rendering(unittest.TestCase):
    def test_pages_render_without_warnings(self):
        for name in PAGES:
            with self.subTest(page=name):
                done = subprocess.run(["groff", "-man", "-ww", "-z", os.path.join(MAN_DIR, name)],
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual((done.returncode, done.stderr), (0, ""))


OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")

FONT_MACROS = {".B", ".I", ".R"}
ALTERNATING_MACROS = {".BR", ".RB", ".BI", ".IB", ".IR", ".RI"}


def macro_arguments(text):
    """The arguments of a macro line: blank-separated, "..." quoting one with blanks."""
    return [quoted if quoted or plain == "" else plain
            for quoted, plain in re.findall(r'"([^"]*)"|(\S+)', text)]


def roff_text(lines):
    """The words the lines of roff source print: the font macros' arguments joined by blanks,
    the alternating ones' joined together, plain lines as they are; blanks made single."""
    words = []
    for line in lines:
        macro, _, rest = line.partition(" ")
        if macro in FONT_MACROS:
            words.append(" ".join(macro_arguments(rest)))
        elif macro in ALTERNATING_MACROS:
            words.append("".join(macro_arguments(rest)))
        elif not line.startswith("."):
            words.append(line)
    return " ".join(unescape(" ".join(words)).split())


def help_text():
    return subprocess.run([CALCULATOR, "--help"], capture_output=True, text=True, check=True,
                          timeout=60).stdout


class CalculatorPage(unittest.TestCase):
    def test_every_synopsis_form_in_both(self):
        usage = help_text().split("\n\n", 1)[0]
        in_help = []
        for line in usage.replace("Usage:", "      ", 1).splitlines():
            if line.strip().startswith("zuzizi"):
                in_help.append(line.strip())
            else:
                in_help[-1] += " " + line.strip()
        in_help = [" ".join(form.split()) for form in in_help]
        in_page = [roff_text(form.strip("\n").splitlines())
                   for form in section(page("zuzizi.1"), "SYNOPSIS").split(".br\n")]
        self.assertGreaterEqual(len(in_help), 7)
        self.assertEqual(in_page, in_help)

    def test_every_option_with_its_value_in_both(self):
        """Each option line of --help ("-f, --function 'f(x,y)=BODY'") is the tag of one option
        of the page, and the other way round."""
        block = help_text().split("Options:\n", 1)[1].split("\n\n", 1)[0]
        in_help = {re.split(r"\s{2,}", line.strip(), maxsplit=1)[0]
                   for line in block.splitlines() if re.match(r"\s{2,}-", line)}
        lines = section(page("zuzizi.1"), "OPTIONS").splitlines()
        in_page = {" ".join(unescape(line).split())
                   for tag, line in zip(lines, lines[1:]) if tag == ".TP"}
        self.assertIn("-f, --function 'f(x,y)=BODY'", in_help)
        problems = ["'%s' is in --help but not in zuzizi(1)'s OPTIONS" % option
                    for option in sorted(in_help - in_page)]
        problems += ["'%s' is in zuzizi(1)'s OPTIONS but not in --help" % option
                     for option in sorted(in_page - in_help)]
        if problems:
            self.fail("\n".join(problems))

    def help_options(self):
        """The options of the Options part of --help: the words that start with "-" before
        the description of each option line."""
        text = subprocess.run([CALCULATOR, "--help"], capture_output=True, text=True, check=True,
                              timeout=60).stdout
        block = text.split("Options:\n", 1)[1].split("\n\n", 1)[0]
        options = set()
        for line in block.splitlines():
            if re.match(r"\s{2,}-", line):
                head = re.split(r"\s{2,}", line.strip(), maxsplit=1)[0]
                options.update(word.rstrip(",") for word in head.split()
                               if OPTION.fullmatch(word.rstrip(",")))
        return options

    def page_options(self):
        """The options of the OPTIONS section of zuzizi(1): the tag line after each .TP."""
        lines = section(page("zuzizi.1"), "OPTIONS").splitlines()
        options = set()
        for tag, line in zip(lines, lines[1:]):
            if tag == ".TP":
                words = unescape(line).split()
                options.update(word.rstrip(",") for word in words[:2]
                               if OPTION.fullmatch(word.rstrip(",")))
        return options

    def test_every_option_in_both(self):
        in_help, in_page = self.help_options(), self.page_options()
        self.assertIn("--help", in_help)
        self.assertIn("--help", in_page)
        problems = ["%s is in --help but not in zuzizi(1)'s OPTIONS" % option
                    for option in sorted(in_help - in_page)]
        problems += ["%s is in zuzizi(1)'s OPTIONS but not in --help" % option
                     for option in sorted(in_page - in_help)]
        if problems:
            self.fail("\n".join(problems))


def session_help():
    """What :help prints in an interactive session, run on a pseudo-terminal."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "dumb"
        os.execv(CALCULATOR, [CALCULATOR])
    seen = b""

    def read_until(token):
        nonlocal seen
        deadline = time.monotonic() + 60
        while token not in seen:
            ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                raise AssertionError("no %r in the session's output %r" % (token, seen))
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                raise AssertionError("the session ended before %r: %r" % (token, seen))
            seen += chunk
        taken, seen = seen[:seen.index(token) + len(token)], seen[seen.index(token) + len(token):]
        return taken

    try:
        read_until(b"> ")
        os.write(fd, b":help\r")
        text = read_until(b"\n> ").decode("utf-8", "replace")
        os.write(fd, b":quit\r")
    finally:
        os.waitpid(pid, 0)
        os.close(fd)
    return text.replace("\r", "")


class SessionCommands(unittest.TestCase):
    def test_every_command_in_both(self):
        in_help = set()
        for line in session_help().splitlines():
            if line.startswith("  :"):
                head = re.split(r"\s{2,}", line.strip(), maxsplit=1)[0]
                in_help.update(re.findall(r"(?<!\w):[a-z]+", head))
        lines = section(page("zuzizi.1"), "SESSION COMMANDS").splitlines()
        in_page = set()
        for tag, line in zip(lines, lines[1:]):
            if tag == ".TP":
                in_page.update(re.findall(r"(?<!\w):[a-z]+", unescape(line)))
        self.assertIn(":quit", in_help)
        problems = ["%s is in the session's :help but not in zuzizi(1)'s SESSION COMMANDS" % command
                    for command in sorted(in_help - in_page)]
        problems += ["%s is in zuzizi(1)'s SESSION COMMANDS but not in the session's :help"
                     % command for command in sorted(in_page - in_help)]
        if problems:
            self.fail("\n".join(problems))


class LibraryPage(unittest.TestCase):
    def test_every_export_described(self):
        with open(HEADER, encoding="utf-8") as header:
            exports = set(re.findall(r"QV_API\s[^;(]*?\b(qv\w+)\(", header.read()))
        functions = section(page("zuzizi.3"), "FUNCTIONS")
        described = set(re.findall(r"^\.(?:TP|TQ)\n\.BI? [^(\n]*?\b(qv\w+)\(", functions, re.M))
        self.assertGreater(len(exports), 30)
        problems = ["%s is exported but not described in zuzizi(3)" % name
                    for name in sorted(exports - described)]
        problems += ["%s is described in zuzizi(3) but not exported" % name
                     for name in sorted(described - exports)]
        if problems:
            self.fail("\n".join(problems))

    def test_example_host(self):
        example = re.search(r"^\.EX\n(.*?)^\.EE", section(page("zuzizi.3"), "EXAMPLES"),
                            re.M | re.S).group(1)
        with tempfile.TemporaryDirectory() as work:
            source, program = os.path.join(work, "host.c"), os.path.join(work, "host")
            with open(source, "w", encoding="utf-8") as out:
                out.write(unescape(example))
            library_dir = os.path.dirname(LIBRARY)
            subprocess.run([C_COMPILER, "-std=c99", "-Wall", "-Wextra", "-Werror",
                            "-I", os.path.dirname(os.path.dirname(HEADER)),
                            "-I", os.environ["ZUZIZI_GENERATED_INCLUDE_DIR"], source,
                            "-L", library_dir, "-lzuzizi", "-pthread", "-o", program],
                           check=True, timeout=120)
            done = subprocess.run([program], capture_output=True, text=True, timeout=60,
                                  env=dict(os.environ, LD_LIBRARY_PATH=library_dir))
            self.assertEqual((done.returncode, done.stdout), (0, "b = 5.5\n"), done.stderr)


if __name__ == "__main__":
    unittest.main()
