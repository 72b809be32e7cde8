"""`zuzizi --json`: the output is one JSON object, read back here with the json module."""
import json
import subprocess
import unittest

from support import CALCULATOR, run, status_text


def run_json(args, stdin=""):
    """The parsed object, standard error and exit status of `zuzizi --json ARGS`."""
    out, err, status = run(["--json", *args], stdin)
    return json.loads(out), err, status


class Values(unittest.TestCase):
    def test_every_value_in_statement_order(self):
        cases = [
            (["-f", "f(x,y) = x^2 + y", "a = 2; b = a^2 + sin(30); r = f(3, 1)"],
             "", [("a", 2), ("b", 4.5), ("r", 10)]),
            # Each number reads back as the very double the library computed.
            (["t = 1/3; u = 10^20; v = 2^-1074; w = 0-1E-300"], "",
             [("t", 1 / 3), ("u", 1e20), ("v", 5e-324), ("w", -1e-300)]),
            (["-t", "b", "a = 1; b = a + 1; c = 1/0"], "", [("a", 1), ("b", 2)]),
            (["-i", "-"], "z = 7\ny = z*2\n", [("z", 7), ("y", 14)]),
        ]
        for args, stdin, expected in cases:
            with self.subTest(args=args):
                report, err, status = run_json(args, stdin)
                self.assertEqual((err, status), ("", 0))
                self.assertEqual(list(report), ["values"])
                self.assertEqual(list(report["values"].items()), expected)


class BareExpressions(unittest.TestCase):
    def test_values_of_bare_expressions_inside_the_object(self):
        cases = [
            (["1+1"], {}, [{"expression": "1+1", "value": 2}]),
            (["a = 2; a*3; b = a + 1; 2^10"], {"a": 2, "b": 3},
             [{"expression": "a*3", "value": 6}, {"expression": "2^10", "value": 1024}]),
        ]
        for args, values, expressions in cases:
            with self.subTest(args=args):
                report, err, status = run_json(args)
                self.assertEqual((err, status), ("", 0))
                self.assertEqual(report, {"values": values, "expressions": expressions})

    def test_failing_bare_expression(self):
        report, err, status = run_json(["a = 1; a/0"])
        self.assertEqual((err, status), ("", 1))
        self.assertEqual(report["values"], {"a": 1})
        self.assertNotIn("expressions", report)
        self.assertEqual(report["error"]["code"], 1027)
        self.assertEqual(report["error"]["statement"], "a/0")


class LibraryOutput(unittest.TestCase):
    def test_cycle_message_goes_to_standard_error(self):
        report, err, status = run_json(["-f", "f(x)=g(x)", "-f", "g(x)=f(x)", "a = f(1)"])
        self.assertEqual(status, 1)
        self.assertEqual(report["error"]["code"], 781)
        self.assertIn("CICLO INFINITO", err)


class Failures(unittest.TestCase):
    def test_code_text_and_place_of_the_fault(self):
        # (arguments, values before the fault, code, statement, column, name)
        cases = [
            (["a = 2; b = a/0; c = 3"], {"a": 2}, 1027, "b = a/0", 8, None),
            (["a = 1; b = 2 + q"], {"a": 1}, 1035, "b = 2 + q", 9, "q"),
            (["-f", "f(x)=x/0", "a = 1; b = 2*f(a)"], {"a": 1}, 1027, "b = 2*f(a)", 10, "f"),
            (["a = 2; b = (a + 1"], {}, 771, "b = (a + 1", None, None),
            (["-f", "f(x,y,z,w)=x", "a = 1"], {}, 1319, "f(x,y,z,w)=x", None, None),
            (["--target=z", "a = 1"], {}, 773, "z", None, None),
            # Quotes, backslashes and control characters are escaped in the statement.
            (['a = "1\\\x01'], {}, 18, 'a = "1\\\x01', None, None),
        ]
        for args, values, code, statement, column, name in cases:
            with self.subTest(args=args):
                report, err, status = run_json(args)
                self.assertEqual((err, status), ("", 1))
                self.assertEqual(report["values"], values)
                self.assertEqual(report["error"],
                                 {"code": code, "text": status_text(code), "statement": statement,
                                  "column": column, "name": name})

    def test_bytes_that_are_not_utf8(self):
        done = subprocess.run([CALCULATOR, "--json", b"a = \xff\xc3\xa9"], capture_output=True,
                              timeout=120)
        self.assertEqual(done.returncode, 1)
        report = json.loads(done.stdout.decode("utf-8"))
        self.assertEqual(report["error"]["statement"], "a = \ufffd\u00e9")

    def test_usage_errors_stay_messages(self):
        for args in (["--json", "list"], ["--json", "-i", "/nonexistent/file"],
                     ["--json", "base", "FF", "16", "2"], ["--json", "--check", "-"]):
            with self.subTest(args=args):
                out, err, status = run(args)
                self.assertEqual((out, status), ("", 2))
                self.assertTrue(err.startswith("zuzizi: "), err)


if __name__ == "__main__":
    unittest.main()
