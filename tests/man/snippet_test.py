"""Every code snippet of the README and the manual pages is compiled or run against the build.

In the README each fenced block follows an annotation line:
  <!-- snippet: program -->     a whole C or C++ program: compiled and run, it must exit with 0;
                                a block after "<!-- snippet: output -->" is its standard output
  <!-- snippet: calculator --> lines "$ zuzizi ARGS" each followed by what the calculator prints
                                (standard output and error as they interleave)
  <!-- snippet: not run (REASON) -->   a block that another test covers, as REASON says
In zuzizi(1) the EXAMPLES block is run as a calculator snippet, and the other blocks, samples of
the JSON output, must read as JSON. zuzizi(3)'s one block is the example host that manual_test
builds and runs. The workspace text of zuzizi-workspace(5) is loaded, evaluated and saved back.

Environment: ZUZIZI_README, ZUZIZI_MAN_DIR, ZUZIZI_CALCULATOR, ZUZIZI_HEADER,
ZUZIZI_GENERATED_INCLUDE_DIR (the directory of the generated version header), ZUZIZI_LIBRARY,
ZUZIZI_C_COMPILER, ZUZIZI_CXX_COMPILER.
"""
import json
import os
import re
import shlex
import subprocess
import tempfile
import unittest

from manual_test import page, section, unescape

README = os.environ["ZUZIZI_README"]
CALCULATOR = os.environ["ZUZIZI_CALCULATOR"]
INCLUDE_DIRS = [os.path.dirname(os.path.dirname(os.environ["ZUZIZI_HEADER"])),
                os.environ["ZUZIZI_GENERATED_INCLUDE_DIR"]]
LIBRARY_DIR = os.path.dirname(os.environ["ZUZIZI_LIBRARY"])
COMPILERS = {
    "c": [os.environ["ZUZIZI_C_COMPILER"], "-std=c99", "-x", "c"],
    "cpp": [os.environ["ZUZIZI_CXX_COMPILER"], "-std=c++17", "-x", "c++"],
}

FENCE = re.compile(r"^```(\w*)\n(.*?)^```\n", re.M | re.S)
ANNOTATION = re.compile(r"<!-- snippet: (program|output|calculator|not run \(.+\)) -->\n$")


def readme_blocks():
    """(annotation, language, text, line number) of every fenced block of the README."""
    with open(README, encoding="utf-8") as source:
        text = source.read()
    blocks = []
    for found in FENCE.finditer(text):
        before = text[:found.start()]
        line = before.count("\n") + 1
        annotation = ANNOTATION.search(before[before.rfind("\n", 0, len(before) - 1) + 1:])
        blocks.append((annotation.group(1) if annotation else None, found.group(1),
                       found.group(2), line))
    return blocks


def run_program(language, text, work, stdin=""):
    """Compiles the program against the source tree's headers and the built library, runs it
    with `stdin` on its standard input, and gives (exit status, standard output, standard
    error)."""
    program = os.path.join(work, "snippet")
    subprocess.run([*COMPILERS[language], "-Wall", "-Wextra", "-Werror",
                    *("-I" + directory for directory in INCLUDE_DIRS), "-",
                    "-x", "none", "-L", LIBRARY_DIR, "-lzuzizi", "-pthread", "-o", program],
                   input=text, text=True, check=True, timeout=300)
    done = subprocess.run([program], input=stdin, capture_output=True, text=True, timeout=120,
                          env=dict(os.environ, LD_LIBRARY_PATH=LIBRARY_DIR))
    return done.returncode, done.stdout, done.stderr


def calculator_steps(text):
    """The (arguments as the shell writes them, expected output) of each "$ zuzizi ..." line and
    the lines after it."""
    steps = []
    for line in text.splitlines():
        if line.startswith("$ "):
            assert line.startswith("$ zuzizi "), line
            steps.append((line[len("$ zuzizi "):], ""))
        else:
            steps[-1] = (steps[-1][0], steps[-1][1] + line + "\n")
    return steps


def run_calculator(test, text):
    """Runs each step through the shell, as a reader would type it, in a scratch directory."""
    with tempfile.TemporaryDirectory() as work:
        for arguments, expected in calculator_steps(text):
            with test.subTest(arguments=arguments):
                done = subprocess.run(["bash", "-c", shlex.quote(CALCULATOR) + " " + arguments],
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      text=True, timeout=120, cwd=work)
                if expected.startswith("{"):
                    test.assertEqual(json.loads(done.stdout), json.loads(expected))
                else:
                    test.assertEqual(done.stdout, expected)


class Readme(unittest.TestCase):
    def test_every_block_is_annotated(self):
        blocks = readme_blocks()
        self.assertGreater(len(blocks), 4)
        for annotation, language, _, line in blocks:
            with self.subTest(line=line):
                self.assertIsNotNone(annotation, "the block at line %d has no snippet "
                                                 "annotation" % line)

    def test_programs_compile_and_run(self):
        blocks = readme_blocks()
        programs = 0
        for index, (annotation, language, text, line) in enumerate(blocks):
            if annotation != "program":
                continue
            programs += 1
            with self.subTest(line=line), tempfile.TemporaryDirectory() as work:
                status, out, err = run_program(language, text, work)
                self.assertEqual(status, 0, err)
                following = blocks[index + 1] if index + 1 < len(blocks) else None
                if following and following[0] == "output":
                    self.assertEqual(out, following[2])
        self.assertGreaterEqual(programs, 2)

    def test_calculator_snippets(self):
        snippets = [text for annotation, _, text, _ in readme_blocks()
                    if annotation == "calculator"]
        self.assertTrue(snippets)
        for text in snippets:
            run_calculator(self, text)


# Loads the workspace text on standard input with the host function "cube" declared, evaluates
# pack P through b, prints b's value and the text the library saves.
WORKSPACE_HOST = r"""
#define _DEFAULT_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <zuzizi/zuzizi.h>

static volatile int reported = -1;
static void onEvaluated(int32_t status) { reported = status; }
static double cube(const double* x, int32_t count, void* data, int32_t* status)
{
    (void)count; (void)data; (void)status;
    return x[0] * x[0] * x[0];
}

int main(void)
{
    static char text[1 << 16];
    size_t length = fread(text, 1, sizeof text - 1, stdin);
    text[length] = '\0';
    qvDeclareHostFunction("cube", 1, cube, NULL);
    int32_t line = 0;
    char name[QV_SLOT_SIZE] = "";
    printf("loaded %d\n", (int)qvLoadWorkspace(text, &line, name));
    if (qvEvaluateExpression(onEvaluated, 0, "P", "b") != 0) return 1;
    while (reported < 0) usleep(1000);
    double b = 0;
    if (reported != 0 || qvGetValue(0, "P", "b", &b) != 0) return 1;
    printf("b = %.17g\n", b);
    int32_t size = 0;
    qvSaveWorkspace(NULL, 0, &size);
    char* saved = malloc((size_t)size);
    if (saved == NULL || qvSaveWorkspace(saved, size, &size) != 0) return 1;
    fputs(saved, stdout);
    free(saved);
    return 0;
}
"""


def examples(name, title=None):
    """The text of each .EX block of a page (of section `title` only when given)."""
    text = section(page(name), title) if title else page(name)
    return [unescape(found) for found in re.findall(r"^\.EX\n(.*?)^\.EE", text, re.M | re.S)]


class ManualPages(unittest.TestCase):
    def test_calculator_examples_run(self):
        blocks = examples("zuzizi.1", "EXAMPLES")
        self.assertEqual(len(blocks), 1)
        run_calculator(self, blocks[0])

    def test_json_samples_read_as_json(self):
        samples = examples("zuzizi.1", "OPTIONS")
        self.assertGreaterEqual(len(samples), 3)
        for sample in samples:
            with self.subTest(sample=sample):
                self.assertIsInstance(json.loads(sample), dict)

    def test_workspace_example_loads(self):
        """The workspace text of zuzizi-workspace(5) loads (with its host function declared),
        evaluates to the values it records, and saves back as the same text."""
        blocks = examples("zuzizi-workspace.5")
        self.assertEqual(len(blocks), 1)
        with tempfile.TemporaryDirectory() as work:
            status, out, err = run_program("c", WORKSPACE_HOST, work, blocks[0])
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "loaded 0\nb = 2502.6666666666665\n" + blocks[0])

    def test_library_page_has_only_the_example_host(self):
        # manual_test.LibraryPage.test_example_host compiles and runs it.
        self.assertEqual(len(examples("zuzizi.3")), 1)
        self.assertEqual(len(examples("zuzizi.3", "EXAMPLES")), 1)


if __name__ == "__main__":
    unittest.main()
