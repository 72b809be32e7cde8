"""The calculator run as a program: output, errors and exit status over a table of invocations."""
import os
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from support import VERSION, error, run, usage

SVG = "{http://www.w3.org/2000/svg}"

# (arguments, standard input, standard output, standard error, exit status); standard error is
# a function so that the status texts are read from the library only when the case runs.
EVALUATIONS = [
    (["-f", "f(x,y) = x^2 + y", "-c", "c = 2*PI", "a = 2; b = a^2 + sin(30); r = f(3, 1) + c"],
     "", "a = 2\nb = 4.5\nr = 16.2831853071796\n", lambda: "", 0),
    (["-r", "a = sin(PI/2); b = asin(1)"], "", "a = 1\nb = 1.5707963267949\n", lambda: "", 0),
    (["a = 10^20; b = 1/8; c = 0-0.000001; d = 2E3"], "",
     "a = 1E+20\nb = 0.125\nc = -1E-06\nd = 2000\n", lambda: "", 0),
    # The statement after the target is not evaluated, so its failure does not show.
    (["-t", "b", "a = 1; b = a + 1; c = 1/0"], "", "a = 1\nb = 2\n", lambda: "", 0),
    (["--target=z", "a = 1"], "", "", lambda: error(773, "z"), 1),
    # The values before the statement at fault are printed, the fault is named.
    (["a = 2; b = a/0; c = 3"], "", "a = 2\n", lambda: error(1027, "b = a/0", "in statement b, column 8", 8), 1),
    (["a = q + 1"], "", "", lambda: error(1035, "a = q + 1", "in statement a, column 5, at 'q'", 5), 1),
    # Refused texts change nothing and name the statement the library refuses alone.
    (["a = 2; b = (a + 1"], "", "", lambda: error(771, "b = (a + 1", "in statement b"), 1),
    (["a = 1; a = 2"], "", "", lambda: error(772, "a = 2", "in statement a"), 1),
    (["-f", "f(x,y,z,w)=x", "a = 1"], "", "", lambda: error(1319, "f(x,y,z,w)=x"), 1),
    (["-c", "PI=3", "a = 1"], "", "", lambda: error(16, "PI=3"), 1),
    # Settings reach the library: a central difference of step 0.5 of x^3 at 1 is 3.25, not 3.
    (["--derivative", "central,0.5", "-f", "f(x)=x^3", "d = f'(1)"], "", "d = 3.25\n",
     lambda: "", 0),
    (["--derivative=central,1e-20", "a = 1"], "", "",
     lambda: error(1305, "--derivative central,1e-20"), 1),
    (["--integral", "trapezoid,1e-14,2", "-f", "f(x)=x^2", "i = f$(0, 1)"], "", "",
     lambda: error(1540, "i = f$(0, 1)", "in statement i, column 12, at 'f'", 12), 1),
    (["--integral", "romberg,1e-5,20,0", "a = 1"], "", "",
     lambda: error(1538, "--integral romberg,1e-5,20,0"), 1),
    # Statements from standard input: a line end ends a statement, blank lines are skipped.
    (["-i", "-"], "a = 2\n\nb = a*3;\r\nc = b - 1; d = c\n", "a = 2\nb = 6\nc = 5\nd = 5\n",
     lambda: "", 0),
    ([], "a = 2\nb = a^2 + sin(30)\n", "a = 2\nb = 4.5\n", lambda: "", 0),
    ([], "a = 1\nb = a +\n", "a = 1\n", lambda: error(1038, "b = a +", "in statement b, column 8", 8), 1),
    ([], "", "", lambda: "", 0),
    # A bare expression prints its value alone; "#" comments run to the line end.
    (["1+1"], "", "2\n", lambda: "", 0),
    (["a = 2; a*3 # the rest is a comment; b = 1"], "", "a = 2\n6\n", lambda: "", 0),
    (["-i", "-"], "# a file\na = 2  # two\n\na^2\n", "a = 2\n4\n", lambda: "", 0),
    (["2 +* 3"], "", "", lambda: error(1038, "2 +* 3", "in the expression, column 4", 4), 1),
    (["-f", "g(x)=sqrt(x-5)", "a = 1; b = a  +  g(2)"], "", "a = 1\n",
     lambda: error(1026, "b = a  +  g(2)", "in statement b, column 14, at 'g'", 14), 1),
    # An argument that starts with "-" and reads as an expression is one, not an option.
    (["-2^2"], "", "4\n", lambda: "", 0),
    (["-r", "-(1+2)*2; -x+1"], "", "-6\n",
     lambda: error(1035, "-x+1", "in the expression, column 2, at 'x'", 2), 1),
    (["--", "-2^2"], "", "4\n", lambda: "", 0),
    # A wrong number of arguments names the function and what it takes.
    (["-f", "g(x)=x+1", "r = g(1, 2)"], "", "",
     lambda: error(1321, "r = g(1, 2)", "in statement r, column 8, at 'g' (g takes 1 argument)",
                   8), 1),
    (["r = atan2(1)"], "", "",
     lambda: error(1038, "r = atan2(1)",
                   "in statement r, column 12, at 'atan2' (atan2 takes 2 arguments)", 12), 1),
    (["r = sin(1 +)"], "", "", lambda: error(1038, "r = sin(1 +)", "in statement r, column 12",
                                             12), 1),
    # A statement name that expressions read as several names is warned of; the run goes on.
    (["x1 = 2; x1y = 3; r = x1 + 1"], "", "x1 = 2\nx1y = 0\nr = 3\n",
     lambda: SPLIT_NAME_WARNING % ("x1y", "x1 times y"), 0),
    (["x_1a = 1"], "", "",
     lambda: SPLIT_NAME_WARNING % ("x_1a", "x_1 times a") +
     error(1035, "x_1a = 1", "in statement x_1a, at 'x_1'"), 1),
]

SPLIT_NAME_WARNING = ("warning: statement name '%s' reads as %s in expressions (letters and '_' "
                      "first, digits last): its value cannot be used by name\n")

CONVERSIONS = [
    (["base", "FF", "16", "2"], "11111111\n", lambda: "", 0),
    (["base", "--", "-1", "10", "16", "8"], "FF\n", lambda: "", 0),
    (["base", "-1", "10", "16", "16"], "FFFF\n", lambda: "", 0),
    (["base", "255", "10", "16"], "FF\n", lambda: "", 0),
    (["base", "5", "10", "16"], "05\n", lambda: "", 0),
    (["base", "2", "10", "20"], "", lambda: error(1360, "2"), 1),
    (["base", "9", "8", "10"], "", lambda: error(1361, "9"), 1),
    (["base", "-1", "10", "16", "12"], "", lambda: error(1363, "-1"), 1),
    (["gray", "5", "10"], "07\n", lambda: "", 0),
    (["gray", "111", "2"], "100\n", lambda: "", 0),
    (["gray", "7", "10", "--inverse"], "05\n", lambda: "", 0),
    (["gray", "-1", "2"], "", lambda: error(1366, "-1"), 1),
]

USAGE_ERRORS = [
    (["-x"], usage("unknown option '-x' (statements that start with '-' go after '--': "
                   "zuzizi -- '-x')")),
    (["--bogus=1+1"], usage("unknown option '--bogus=1+1' (statements that start with '-' go "
                            "after '--': zuzizi -- '--bogus=1+1')")),
    (["a = 1", "b = 2"], usage("give the statements as one argument (quote them)")),
    (["-i", "-", "a = 1"],
     usage("give the statements either as an argument or with -i, not both")),
    (["-t", "a", "list"], usage("-i and -t apply only to statements")),
    (["-o", "x.svg", "a = 1"], usage("-o, -n and --ylim apply only to plot")),
    (["--inverse", "base", "1", "10", "2"], usage("--inverse applies only to gray")),
    (["-f"], usage("option '-f' needs a value")),
    (["--radians=1", "a = 1"], usage("option '--radians' takes no value")),
    (["--derivative", "newton,1", "a = 1"],
     usage("--derivative needs ridders,STEP, central,STEP or polynomial,SPACING,COUNT")),
    (["--derivative", "polynomial,0.001", "a = 1"],
     usage("--derivative needs ridders,STEP, central,STEP or polynomial,SPACING,COUNT")),
    (["--integral", "simpson,1e-5", "a = 1"],
     usage("--integral needs trapezoid|simpson,TOLERANCE,STAGES or "
           "romberg,TOLERANCE,STAGES,EXTRA")),
    (["-n", "1", "plot", "f(x)=x", "0", "1"],
     usage("--samples needs a whole number from 2 to 100000")),
    (["base", "FF", "16"],
     usage("base needs NUMERAL FROM TO [WIDTH], the bases and width whole numbers")),
    (["base", "FF", "sixteen", "2"],
     usage("base needs NUMERAL FROM TO [WIDTH], the bases and width whole numbers")),
    (["gray", "5", "ten"], usage("gray needs NUMERAL BASE, the base a whole number")),
    (["list", "bogus"], usage("list takes 'functions' or 'constants'")),
    (["plot", "f(x)=x", "0"], usage("plot needs 'f(x)=BODY' FROM TO")),
    (["plot", "f(x,y)=x", "0", "1"],
     usage("plot needs a function of one parameter, such as 'f(x)=x^2'")),
    (["plot", "f(x)=x", "1", "0"], usage("plot needs FROM below TO")),
    (["-i", "/nonexistent/statements"],
     usage("cannot read /nonexistent/statements: No such file or directory")),
    (["-i", "/"], usage("cannot read /: Is a directory")),
]


class Evaluations(unittest.TestCase):
    def test_table(self):
        for args, stdin, stdout, stderr, status in EVALUATIONS:
            with self.subTest(args=args, stdin=stdin):
                self.assertEqual(run(args, stdin), (stdout, stderr(), status))

    def test_input_file(self):
        with tempfile.NamedTemporaryFile("w", suffix=".zz", delete=False) as file:
            file.write("a = 2\nb = a^2 + sin(30)\n")
        try:
            self.assertEqual(run(["-i", file.name]), ("a = 2\nb = 4.5\n", "", 0))
        finally:
            os.unlink(file.name)


class Conversions(unittest.TestCase):
    def test_table(self):
        for args, stdout, stderr, status in CONVERSIONS:
            with self.subTest(args=args):
                self.assertEqual(run(args), (stdout, stderr(), status))


class UsageErrors(unittest.TestCase):
    def test_table(self):
        for args, stderr in USAGE_ERRORS:
            with self.subTest(args=args):
                self.assertEqual(run(args), ("", stderr, 2))

    def test_help_and_version(self):
        stdout, stderr, status = run(["--help"])
        self.assertTrue(stdout.startswith("Usage: zuzizi"), stdout)
        self.assertEqual((stderr, status), ("", 0))
        self.assertEqual(run(["--version"]), ("zuzizi %s\n" % VERSION, "", 0))


class Listing(unittest.TestCase):
    """Every entry of the library's catalogue is listed with a shape or value and a text."""

    def entries(self, args):
        stdout, stderr, status = run(args)
        self.assertEqual((stderr, status), ("", 0))
        return stdout, [line.strip() for line in stdout.splitlines() if line.startswith("    ")]

    def test_every_key_has_a_description(self):
        stdout, entries = self.entries(["list"])
        self.assertEqual(len(entries), 76 + 13)
        for entry in entries:
            with self.subTest(entry=entry):
                self.assertNotIn("no description", entry)
                self.assertRegex(entry, r"^\S+(\([x-z,n]+\)| = \S+) +\S")

    def test_groups_and_shapes(self):
        stdout, functions = self.entries(["list", "functions"])
        self.assertNotIn("Constants", stdout)
        for heading in ["Circular functions", "Hyperbolic functions", "Gamma and beta functions",
                        "Other functions"]:
            self.assertIn("\n  %s\n" % heading, stdout)
        shapes = {entry.split()[0] for entry in functions}
        for shape in ["sin(x)", "atan2(x,y)", "round(x,n)", "betareg(x,y,z)"]:
            self.assertIn(shape, shapes)
        self.assertRegex(stdout, r"\n    exp\(x\) +exponential")

    def test_constants_and_user_definitions(self):
        stdout, constants = self.entries(["-f", "g(x, y) = x*y", "-c", "k = 2*PI",
                                          "list", "constants"])
        self.assertNotIn("Functions", stdout)
        self.assertEqual(stdout.count("Constants"), 1, stdout)
        self.assertTrue(stdout.startswith("Constants\n\n    "), stdout)
        self.assertEqual(len(constants), 13 + 1)
        self.assertIn("PI = 3.14159265358979", stdout)
        self.assertIn("\n  User constants\n    k = 2*PI\n", stdout)
        stdout, _ = self.entries(["-f", "g(x, y) = x*y", "list", "functions"])
        self.assertIn("\n  User functions\n    g(x,y) = x*y\n", stdout)


class Check(unittest.TestCase):
    def test_every_statement_is_checked_and_nothing_evaluated(self):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "statements.txt")
            with open(path, "w") as file:
                file.write("a = 1/0  # never evaluated\nb = a +* 2\nx = 1; c = nosuch(b)\n"
                           "d = b + 1\n\te = 2 + q\n")
            out, err, status = run(["--check", path])
            self.assertEqual((out, status), ("", 1))
            # The file's line, the column in it, the name at fault and a caret under it.
            self.assertTrue(err.startswith(
                error(1038, "b = a +* 2", "%s:2:8: in statement b" % path, 8)), err)
            self.assertTrue(err.endswith(
                error(1035, "x = 1; c = nosuch(b)",
                      "%s:3:12: in statement c, at 'nosuch'" % path, 12)
                + error(1035) + "%s:5:10: in statement e, at 'q':\n\te = 2 + q\n\t        ^\n"
                % path), err)
            with open(path, "w") as file:
                file.write("a = 1\nb = a + q\n")
            self.assertEqual(run(["--check", "-"], "a = 1\nb = a + q\n"), (
                "", error(1035, "b = a + q", "standard input:2:9: in statement b, at 'q'", 9),
                1))
            # A statement name that an expression reads as two names, and the warning of it.
            self.assertEqual(run(["--check", "-"], "x1y = 3\n"), (
                "", SPLIT_NAME_WARNING % ("x1y", "x1 times y") +
                error(1035, "x1y = 3", "standard input:1:1: in statement x1y, at 'x1'", 1), 1))
            with open(path, "w") as file:
                file.write("a = 1/0\nb = a*2\n")
            self.assertEqual(run(["--check", path]), ("no problems found\n", "", 0))


class Plot(unittest.TestCase):
    def polylines(self, svg):
        root = ElementTree.fromstring(svg)
        self.assertEqual(root.tag, SVG + "svg")
        runs = []
        for line in root.iter(SVG + "polyline"):
            runs.append([tuple(map(float, p.split(","))) for p in line.get("points").split()])
        return root, runs

    def test_points_skip_failures(self):
        # 1/x fails at x = 0, the middle of 21 samples: two runs of 10 points each.
        stdout, stderr, status = run(["plot", "f(x)=1/x", "-1", "1", "-n", "21"])
        self.assertEqual((stderr, status), ("", 0))
        root, runs = self.polylines(stdout)
        self.assertEqual([len(r) for r in runs], [10, 10])
        labels = [t.text for t in root.iter(SVG + "text")]
        self.assertIn("f(x)=1/x", labels)
        self.assertIn("-1", labels)
        self.assertIn("0.4", labels)

    def test_curve_follows_the_function(self):
        # Bounds are expressions; sqrt fails below 0, leaving the 11 samples from 0 to 1.
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "out.svg")
            self.assertEqual(run(["plot", "f(x)=sqrt(x)", "0-1", "2/2", "-n", "21", "-o", path]),
                             ("", "", 0))
            with open(path) as file:
                _, runs = self.polylines(file.read())
        self.assertEqual(len(runs), 1)
        points = runs[0]
        self.assertEqual(len(points), 11)
        # Left to right and upwards (SVG's y grows downwards).
        self.assertEqual(points, sorted(points, key=lambda p: (p[0], -p[1])))
        self.assertTrue(all(a[1] > b[1] for a, b in zip(points, points[1:])))

    def test_bare_expression_breaks_at_poles_within_limits(self):
        # tan has poles at 90 and 270 degrees: three runs, each inside the frame of --ylim.
        stdout, stderr, status = run(["plot", "tan(x)", "0", "360", "-n", "721",
                                      "--ylim", "-10,10"])
        self.assertEqual((stderr, status), ("", 0))
        root, runs = self.polylines(stdout)
        self.assertEqual(len(runs), 3)
        self.assertTrue(all(40 <= y <= 400 for run_ in runs for _, y in run_))
        self.assertIn("tan(x)", [t.text for t in root.iter(SVG + "text")])

    def test_jumps_break_the_line(self):
        # 1/x with no sample at 0 and floor's steps: no stroke joins the two sides of a jump.
        _, runs = self.polylines(run(["plot", "1/x", "-1", "1", "-n", "20"])[0])
        self.assertEqual([len(r) for r in runs], [10, 10])
        _, runs = self.polylines(run(["plot", "floor(x)", "0", "2.9", "-n", "30"])[0])
        self.assertEqual(len(runs), 3)

    def test_many_samples(self):
        stdout, stderr, status = run(["plot", "sin(x)", "0", "360", "-n", "100000"])
        self.assertEqual((stderr, status), ("", 0))
        self.assertEqual([len(r) for r in self.polylines(stdout)[1]], [100000])

    def test_no_point_evaluates(self):
        self.assertEqual(run(["plot", "f(x)=sqrt(0-1-x*x)", "0", "1"]),
                         ("", error(1026, "f(x)=sqrt(0-1-x*x)"), 1))

    def test_declaration_refused(self):
        self.assertEqual(run(["plot", "f(x=x", "0", "1"]), ("", error(1317, "f(x=x"), 1))

    def test_unwritable_output(self):
        stdout, stderr, status = run(["plot", "f(x)=x", "0", "1", "-o", "/nonexistent/p.svg"])
        self.assertEqual((stdout, status), ("", 1))
        self.assertEqual(stderr, "zuzizi: cannot write /nonexistent/p.svg: "
                                 "No such file or directory\n")


class Workspace(unittest.TestCase):
    def test_statements_run_after_a_loaded_workspace(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "work.zws")
            with open(path, "w", encoding="ascii") as out:
                out.write("zuzizi-workspace 1\nangle 0\nderivative 0 20 1e-04 0.001 9\n"
                          "integration 1 1e-05 1e-05 1e-05 20 20 20 5\n"
                          "function f(x)=x*3\npack 0 calculator\nstatement n 3 n+1\n"
                          "variable n 3\nend\n")
            # n goes on from its saved 3; the angle mode comes from the file (radians).
            self.assertEqual(run(["-w", path, "d = f(n) + sin(PI/2)"]), ("d = 13\n", "", 0))
            self.assertEqual(run(["--workspace", path, "n = 1"]),
                             ("", error(778), 1))
            with open(path, "w", encoding="ascii") as out:
                out.write("zuzizi-workspace 7\n")
            self.assertEqual(run(["-w", path, "1+1"]),
                             ("", error(1794) + "zuzizi: %s:1: not loaded\n" % path, 1))
            self.assertEqual(run(["-w", os.path.join(work, "absent.zws"), "1+1"]),
                             ("", "zuzizi: cannot read %s: No such file or directory\n"
                              % os.path.join(work, "absent.zws"), 1))


if __name__ == "__main__":
    unittest.main()
