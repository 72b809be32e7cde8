"""The Python binding against the shared library: packs and evaluation, failures, stopping,
user functions and constants, the catalogue, conversions and loading the library."""
import gc
import inspect
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import zuzizi


def reset_workspace():
    zuzizi.delete_all_packs()
    zuzizi.delete_all_constants()
    zuzizi.delete_all_functions()
    zuzizi.set_degrees(True)


class Evaluation(unittest.TestCase):
    def setUp(self):
        reset_workspace()

    def test_pack_with_user_function_and_constant(self):
        zuzizi.declare_function("f(x,y) = x^2 + y")
        zuzizi.declare_constant("c = 2*PI")
        with zuzizi.Pack("P") as pack:
            pack.add("a = 2; b = a^2 + sin(30)").add("r = f(a, 1) + c")
            values = pack.evaluate()
            self.assertEqual(list(values), ["a", "b", "r"])
            self.assertEqual(values["a"], 2.0)
            self.assertAlmostEqual(values["b"], 4.5, delta=1e-14)
            self.assertAlmostEqual(values["r"], 5 + 2 * math.pi, delta=1e-13)
            # Evaluation up to a target leaves the later statements unevaluated.
            pack.set("a = 3")
            pack.evaluate("b")
            self.assertAlmostEqual(pack.value("b"), 9.5, delta=1e-14)
        self.assertEqual(zuzizi.pack_count(), 0)

    def test_packs_by_handle_numbers_and_initial_values(self):
        pack = zuzizi.Pack(handle=7)
        pack.add("n = n + 1; m = 10 * n")
        pack.set_initial("n", 41)
        self.assertEqual(pack.evaluate(), {"n": 42.0, "m": 420.0})
        pack.set_number("m", 0.25)
        self.assertEqual(pack.evaluate()["m"], 0.25)
        pack.delete("m")
        self.assertEqual(pack.names, ["n"])
        pack.close()

    def test_every_report_belongs_to_its_evaluation(self):
        pack = zuzizi.Pack("counter").add("n = n + 1")
        for i in range(1, 101):
            self.assertEqual(pack.evaluate(), {"n": float(i)})

    def test_radians(self):
        pack = zuzizi.Pack("angles").add("s = sin(PI/2); d = cos(60)")
        zuzizi.set_degrees(False)
        self.assertAlmostEqual(pack.evaluate()["s"], 1.0, delta=1e-15)
        zuzizi.set_degrees(True)
        self.assertAlmostEqual(pack.evaluate()["d"], 0.5, delta=1e-15)


class Failures(unittest.TestCase):
    def setUp(self):
        reset_workspace()

    def test_statuses_raise_zuz_error(self):
        pack = zuzizi.Pack("P").add("a = 1")
        cases = [
            ("evaluation", lambda: zuzizi.Pack("Q").add("x = 1/0").evaluate(), 1027),
            ("unknown name", lambda: zuzizi.Pack("R").add("y = nothing + 1").evaluate(), 1035),
            ("missing target", lambda: pack.evaluate("zz"), 773),
            ("name in both packs", lambda: pack.add("a = 2"), 778),
            ("missing equals", lambda: pack.add("b"), 775),
            ("pack taken", lambda: zuzizi.Pack("P"), 256),
            ("four parameters", lambda: zuzizi.declare_function("g(a,b,c,d)=a"), 1319),
            ("no such function", lambda: zuzizi.delete_function("nope"), 257),
            ("digit not in base", lambda: zuzizi.convert_base("12", 2, 10), 1361),
        ]
        for what, call, code in cases:
            with self.subTest(what):
                with self.assertRaises(zuzizi.ZuzError) as caught:
                    call()
                self.assertEqual(caught.exception.code, code)
                self.assertEqual(caught.exception.text, zuzizi.status_text(code))
                self.assertNotEqual(caught.exception.text, "unknown status")
                self.assertIn("error %d: " % code, str(caught.exception))
        # A refused call changes nothing.
        self.assertEqual(pack.evaluate(), {"a": 1.0})

    def test_status_texts(self):
        self.assertEqual(zuzizi.status_text(123456), "unknown status")
        self.assertNotEqual(zuzizi.status_text(3), zuzizi.status_text(2))
        self.assertTrue(zuzizi.status_text(0))


class Stopping(unittest.TestCase):
    def setUp(self):
        reset_workspace()

    def tearDown(self):
        zuzizi.set_integration_method(1, 1e-05, 20)

    def test_timeout_stops_the_evaluation(self):
        # The trapezoid method at the smallest tolerance never finishes its 40 stages; it polls
        # the stop flag, so the stop ends it without a report of its own.
        zuzizi.set_integration_method(0, 2.220446049250313e-15, 40)
        zuzizi.declare_function("f(x) = exp(-x*x)*sin(x)")
        slow = zuzizi.Pack("slow").add("a = f$(0, 3)")
        with self.assertRaises(zuzizi.ZuzError) as caught:
            slow.evaluate(timeout=0.2)
        self.assertEqual(caught.exception.code, 3)
        # The library is free again and the next evaluation reports its own status.
        quick = zuzizi.Pack("quick").add("b = 6 * 7")
        self.assertEqual(quick.evaluate(timeout=60), {"b": 42.0})


class FunctionsAndConstants(unittest.TestCase):
    def setUp(self):
        reset_workspace()

    def test_listings(self):
        long_body = "+".join(["x"] * 200)  # longer than a listing slot
        zuzizi.declare_function("f(x,y) = x^2 + y")
        zuzizi.declare_function("g() = 2")
        zuzizi.declare_function("h(x) = " + long_body)
        zuzizi.declare_constant("c = 1.5")
        self.assertEqual(zuzizi.functions(),
                         [("f(x,y)", "x^2+y"), ("g()", "2"), ("h(x)", long_body)])
        zuzizi.set_constant("c", 1e20)
        self.assertEqual(zuzizi.constants(), [("c", "1E20")])
        zuzizi.set_function("f", "x - y")
        zuzizi.set_constant_expression("c", "f(5, 1) * 2")
        self.assertEqual(zuzizi.Pack("P").add("v = c + h(1)").evaluate(), {"v": 208.0})
        with self.assertRaises(zuzizi.ZuzError) as caught:
            zuzizi.delete_function("f")  # c calls it
        self.assertEqual(caught.exception.code, 1320)
        zuzizi.delete_constant("c")
        zuzizi.delete_function("f")
        self.assertEqual([head for head, _ in zuzizi.functions()], ["g()", "h(x)"])
        self.assertEqual(zuzizi.constants(), [])


class HostFunctions(unittest.TestCase):
    def setUp(self):
        reset_workspace()
        self.addCleanup(self._delete_host_functions)

    @staticmethod
    def _delete_host_functions():
        reset_workspace()
        for name in ("scale", "bad", "limit"):
            try:
                zuzizi.delete_host_function(name)
            except zuzizi.ZuzError:
                pass

    def test_callable_in_expressions_and_user_functions(self):
        seen = []

        def scale(x):
            seen.append(x)
            return 3 * x
        zuzizi.declare_host_function("scale", scale, 1)
        zuzizi.declare_function("u(x) = scale(x) + 1")
        values = zuzizi.Pack("P").add("a = 0.1; r = scale(a + 0.2); s = u(2); d = scale'(1)") \
            .evaluate()
        self.assertEqual(seen[0], 0.1 + 0.2)  # the exact value, not a text of it
        self.assertEqual(values["r"], 3 * (0.1 + 0.2))
        self.assertEqual(values["s"], 7.0)
        self.assertAlmostEqual(values["d"], 3.0, delta=1e-9)
        with self.assertRaises(zuzizi.ZuzError) as caught:
            zuzizi.delete_host_function("scale")  # u calls it
        self.assertEqual(caught.exception.code, 1320)
        zuzizi.delete_function("u")
        zuzizi.delete_host_function("scale")
        with self.assertRaises(zuzizi.ZuzError) as caught:
            zuzizi.Pack("Q").add("r = scale(1)").evaluate()
        self.assertEqual(caught.exception.code, 1035)

    def test_raising_callables_become_statuses(self):
        def bad(x):
            if x < 0:
                raise ValueError("negative")
            if x == 0:
                raise zuzizi.ZuzError(70000)
            if x == 1:
                return "not a number"
            return float("inf")
        zuzizi.declare_host_function("bad", bad, 1)
        pack = zuzizi.Pack("P").add("a = bad(-1); b = bad(0); c = bad(1); d = bad(2)")
        for target, code, cause in (("a", zuzizi.HOST_EXCEPTION, ValueError),
                                    ("b", 70000, None),
                                    ("c", zuzizi.HOST_EXCEPTION, ValueError),
                                    ("d", 1025, None)):
            pack.delete().add("r = bad(%s)" % {"a": -1, "b": 0, "c": 1, "d": 2}[target])
            with self.subTest(target=target):
                with self.assertRaises(zuzizi.ZuzError) as caught:
                    pack.evaluate("r")
                self.assertEqual(caught.exception.code, code)
                self.assertIsInstance(caught.exception.__cause__, cause or type(None))
        # The interpreter and the library go on as before.
        self.assertEqual(pack.delete().add("r = 2").evaluate(), {"r": 2.0})

    def test_signature_checked_at_declaration(self):
        def two(x, y):
            return x + y
        refused = ((lambda x: x, 2), (lambda x: x, 0), (two, 1), (lambda: 1.0, 3))
        for function, parameters in refused:
            with self.subTest(parameters=parameters):
                with self.assertRaises(TypeError) as raised:
                    zuzizi.declare_host_function("scale", function, parameters)
                self.assertIn("%d argument" % parameters, str(raised.exception))
        # Nothing was declared.
        with self.assertRaises(zuzizi.ZuzError) as caught:
            zuzizi.Pack("P").add("r = scale(1)").evaluate()
        self.assertEqual(caught.exception.code, 1035)
        # Defaults, *args and callables without a signature to inspect are taken.
        for function, parameters in ((lambda x, y=1: x * y, 1), (lambda *x: sum(x), 3),
                                     (math.sqrt, 1), (max, 2)):
            with self.subTest(function=function):
                zuzizi.declare_host_function("scale", function, parameters)
                zuzizi.delete_host_function("scale")

    def test_host_statuses_and_exceptions_read_as_such(self):
        def bad(x):
            if x < 0:
                raise ValueError("negative input")
            raise zuzizi.ZuzError(70000)
        zuzizi.declare_host_function("bad", bad, 1)
        pack = zuzizi.Pack("P")
        for text, code, words in (("r = bad(1)", 70000, "host function status 70000"),
                                  ("r = bad(-1)", 65536, "host function status 65536")):
            with self.subTest(text=text):
                pack.delete().add(text)
                with self.assertRaises(zuzizi.ZuzError) as caught:
                    pack.evaluate("r")
                self.assertEqual(caught.exception.code, code)
                self.assertIn(words, str(caught.exception))
                self.assertNotIn("unknown status", str(caught.exception))
        self.assertIn("negative input", str(caught.exception))
        self.assertEqual(str(zuzizi.ZuzError(65600)), "host function status 65600")

    def test_closing_stops_the_packs_own_evaluation(self):
        entered, release = threading.Event(), threading.Event()

        def gate():
            entered.set()
            release.wait(30)
            return 1.0
        zuzizi.declare_host_function("scale", gate, 0)
        pack = zuzizi.Pack("P").add("a = scale; b = scale + 1; r = scale + 2")
        outcome = []

        def run():
            try:
                pack.evaluate("r")
                outcome.append(0)
            except zuzizi.ZuzError as error:
                outcome.append(error.code)
        runner = threading.Thread(target=run)
        runner.start()
        self.assertTrue(entered.wait(30))
        threading.Timer(0.2, release.set).start()
        pack.close()  # stops the evaluation, waits for it, then deletes the pack
        runner.join(30)
        self.assertEqual(outcome, [zuzizi.STOPPED])
        self.assertEqual(zuzizi.pack_count(), 0)

    def test_with_block_left_after_a_timeout(self):
        def slow():
            time.sleep(0.3)
            return 1.0
        zuzizi.declare_host_function("scale", slow, 0)
        with self.assertRaises(zuzizi.ZuzError) as caught:
            with zuzizi.Pack("P") as pack:
                pack.add("a = scale; b = scale + 1; r = scale + 2")
                pack.evaluate("r", timeout=0.05)
        self.assertEqual(caught.exception.code, zuzizi.STOPPED)  # not BUSY from the exit
        self.assertEqual(zuzizi.pack_count(), 0)

    def test_declaration_refusals(self):
        cases = (("sin", 1, 16), ("2x", 1, 18), ("limit", 4, 1322), ("P", 0, 256))
        zuzizi.Pack("P")
        for name, parameters, code in cases:
            with self.subTest(name=name):
                with self.assertRaises(zuzizi.ZuzError) as caught:
                    zuzizi.declare_host_function(name, lambda *x: 0.0, parameters)
                self.assertEqual(caught.exception.code, code)
        zuzizi.declare_host_function("limit", lambda: 2.5, 0)
        gc.collect()  # the binding alone keeps the callback alive
        self.assertEqual(zuzizi.Pack("Q").add("r = 2*limit").evaluate(), {"r": 5.0})


class Diagnostics(unittest.TestCase):
    def setUp(self):
        reset_workspace()

    def test_failure_carries_statement_offset_and_name(self):
        zuzizi.declare_function("g(x) = sqrt(x - 5)")
        cases = [("a = 1; b = nosuch(a) + 1", "b", 1035, "b", 0, "nosuch"),
                 ("a = 1; b = 2 +* 3; c = 4", "c", 1038, "b", 2, None),
                 ("a = 1; b = a + g(2)", "b", 1026, "b", 5, "g")]
        for text, target, code, statement, offset, name in cases:
            with self.subTest(text), zuzizi.Pack("P") as pack:
                pack.add(text)
                with self.assertRaises(zuzizi.ZuzError) as caught:
                    pack.evaluate(target)
                error = caught.exception
                self.assertEqual((error.code, error.statement, error.offset, error.name),
                                 (code, statement, offset, name))
                self.assertIn("statement %s" % statement, str(error))

    def test_wrong_argument_counts_name_the_function(self):
        zuzizi.declare_function("g(x) = x + 1")
        zuzizi.declare_function("h(x, y) = x * y")
        cases = [("r = g(1, 2)", 1321, "g", "g takes 1 argument"),
                 ("r = atan2(1)", 1038, "atan2", "atan2 takes 2 arguments"),
                 ("r = 2 * h(sin(3))", 1038, "h", "h takes 2 arguments"),
                 ("r = h(1, 2, 3)", 1321, "h", "h takes 2 arguments"),
                 ("r = g'(1, 2)", 1321, "g", "g takes 1 argument"),
                 ("r = g(1 +)", 1038, None, None),
                 ("r = (1, 2)", 1321, None, None)]
        for text, code, name, words in cases:
            with self.subTest(text), zuzizi.Pack("P") as pack:
                pack.add(text)
                with self.assertRaises(zuzizi.ZuzError) as caught:
                    pack.evaluate("r")
                self.assertEqual((caught.exception.code, caught.exception.name), (code, name))
                if words is not None:
                    self.assertIn(words, str(caught.exception))
                else:
                    self.assertNotIn("takes", str(caught.exception))
        self.assertEqual([zuzizi.parameter_count(n) for n in ("g", "h", "atan2", "betai")],
                         [1, 2, 2, 3])
        with self.assertRaises(zuzizi.ZuzError) as caught:
            zuzizi.parameter_count("PI")
        self.assertEqual(caught.exception.code, 257)

    def test_check_warns_of_a_split_name_and_texts_read_back(self):
        with zuzizi.Pack("P") as pack:
            pack.add("x1 = 2; b = sin( x1 ) +* 2")
            self.assertEqual(pack.check("x1y = 3"), 0)
            self.assertEqual(zuzizi.check_warning(), "x1y")
            self.assertEqual(pack.check("ab_2 = 3"), 0)
            self.assertIsNone(zuzizi.check_warning())
            self.assertEqual(pack.text("b"), "sin(x1)+*2")
            with self.assertRaises(zuzizi.ZuzError) as caught:
                pack.evaluate("b")
            self.assertEqual(pack.text("b")[caught.exception.offset], "*")
            with self.assertRaises(zuzizi.ZuzError) as caught:
                pack.text("nosuch")
            self.assertEqual(caught.exception.code, 773)

    def test_checks_evaluate_nothing(self):
        zuzizi.declare_function("f(x) = x^2")
        with zuzizi.Pack("P") as pack:
            pack.add("a = 1")
            self.assertEqual(pack.check("b = a +* 2"), 1038)
            self.assertEqual(pack.check("b = f(a) / 0"), 0)
            self.assertEqual(pack.check("b = nosuch(a)"), 1035)
            self.assertEqual(pack.names, ["a"])
        self.assertEqual(zuzizi.check_function("g(x) = nosuch(x)"), 1035)
        self.assertEqual(zuzizi.check_function("g(x) = x + f(x)"), 0)
        self.assertEqual([head for head, _ in zuzizi.functions()], ["f(x)"])


class PackAccess(unittest.TestCase):
    def setUp(self):
        reset_workspace()

    def test_item_open_and_computed_values_only(self):
        with zuzizi.Pack("P") as pack:
            pack.add("a = 2; b = a * 3; c = b + 1")
            # Only what the evaluation computed: c lies after the target.
            self.assertEqual(pack.evaluate("b"), {"a": 2.0, "b": 6.0})
            self.assertEqual(pack["b"], 6.0)
            other = zuzizi.Pack.open("P")
            self.assertEqual(other.evaluate("c"), {"c": 7.0})
            self.assertEqual(other["a"], 2.0)
        with self.assertRaises(zuzizi.ZuzError) as caught:
            zuzizi.Pack.open("P")
        self.assertEqual(caught.exception.code, 257)

    def test_opened_pack_asks_for_a_target(self):
        with zuzizi.Pack("P") as pack:
            pack.add("a = 2")
            with self.assertRaises(zuzizi.ZuzError) as caught:
                zuzizi.Pack.open("P").evaluate()
            self.assertEqual(caught.exception.code, 773)
            self.assertIn('evaluate("name")', str(caught.exception))
            self.assertNotIn("evaluating through :", str(caught.exception))

    def test_user_function_as_callable(self):
        zuzizi.declare_function("f(x, y) = x^2 + y")
        zuzizi.declare_constant("k = 2*PI")
        f = zuzizi.function("f")
        self.assertEqual(f(3, 1), 10.0)
        self.assertEqual(f(0.5, -0.25), 0.0)
        # A user function's arguments reach its body as 15-digit texts.
        self.assertEqual(f(0, 0.30000000000000004), 0.3)
        self.assertAlmostEqual(zuzizi.function("k")(), 2 * math.pi, delta=1e-14)
        with self.assertRaises(TypeError):
            f(1)
        zuzizi.delete_all_packs()
        self.assertEqual(f(2, 0), 4.0)  # its pack is made again
        with self.assertRaises(zuzizi.ZuzError) as caught:
            zuzizi.function("nosuch")
        self.assertEqual(caught.exception.code, 257)

    def test_listing_holds_long_bodies(self):
        body = "x+" + "1" * 500
        zuzizi.declare_function("f(x) = " + body)
        self.assertEqual(zuzizi.functions(), [("f(x)", body)])


class Catalogue(unittest.TestCase):
    def test_builtins(self):
        functions = zuzizi.builtin_functions()
        constants = zuzizi.builtin_constants()
        self.assertEqual((len(functions), len(constants)), (76, 13))
        for record in functions + constants:
            with self.subTest(record.name):
                self.assertIn(record.category, range(1, 7))
                self.assertTrue(record.key.startswith("DESC_"), record.key)
                # An English sentence, not a key: the shared texts cover every built-in.
                self.assertNotEqual(record.description, record.key)
                self.assertIn(" ", record.description + " ")
        by_name = {record.name: record for record in constants}
        self.assertEqual(by_name["PI"].value, math.pi)
        self.assertIn("circumference", by_name["PI"].description)
        functions_by_name = {record.name: record for record in functions}
        arities = {"sin": ("x", 1), "atan2": ("x,y", 2), "besselj": ("x,n", 2),
                   "betai": ("x,y,z", 3)}
        for name, (parameters, arity) in arities.items():
            with self.subTest(name):
                record = functions_by_name[name]
                self.assertEqual((record.parameters, record.arity), (parameters, arity))
        self.assertEqual(sum(record.arity for record in functions), 57 + 12 * 2 + 5 * 2 + 2 * 3)


def digits(number, base):
    """The numeral of a non-negative integer, as Python writes it, upper case."""
    text = ""
    while True:
        number, digit = divmod(number, base)
        text = "0123456789ABCDEF"[digit] + text
        if number == 0:
            return text


class Conversions(unittest.TestCase):
    def test_base_conversion_matches_python_integers(self):
        numbers = [0, 5, 15, 16, 255, 1000, 2**31, 2**32 - 1, 2**63 + 12345, 2**64 - 1]
        for number in numbers:
            for source, target in [(10, 2), (10, 16), (16, 8), (3, 7), (2, 10)]:
                with self.subTest(number=number, source=source, target=target):
                    expected = digits(number, target)
                    if number < target:
                        expected = "0" + expected  # a single digit keeps two places
                    self.assertEqual(
                        zuzizi.convert_base(digits(number, source), source, target), expected)

    def test_negative_numerals_are_twos_complement(self):
        for magnitude, width in [(1, 8), (128, 8), (300, 16), (2**31, 32), (2**63 - 1, 64)]:
            with self.subTest(magnitude=magnitude, width=width):
                self.assertEqual(zuzizi.convert_base("-%d" % magnitude, 10, 16, width),
                                 digits(2**width - magnitude, 16))

    def test_gray_code_round_trip(self):
        for number in [1, 2, 3, 10, 1000, 2**31 + 7, 2**32 - 1]:
            code = number ^ (number >> 1)
            for base in (2, 10, 16):
                with self.subTest(number=number, base=base):
                    self.assertEqual(int(zuzizi.gray(digits(number, base), base), base), code)
                    self.assertEqual(
                        int(zuzizi.gray(digits(code, base), base, inverse=True), base), number)

    def test_conversion_failures(self):
        cases = [(lambda: zuzizi.convert_base("1", 17, 2), 1360),
                 (lambda: zuzizi.convert_base("  ", 10, 2), 1362),
                 (lambda: zuzizi.convert_base("-5", 10, 2, 12), 1363),
                 (lambda: zuzizi.convert_base("-256", 10, 2, 8), 1364),
                 (lambda: zuzizi.convert_base("1" * 80, 2, 16), 1365),
                 (lambda: zuzizi.gray("-1", 10), 1366),
                 (lambda: zuzizi.gray(str(2**32), 10), 1365)]
        for call, code in cases:
            with self.subTest(code=code):
                with self.assertRaises(zuzizi.ZuzError) as caught:
                    call()
                self.assertEqual(caught.exception.code, code)


class FloatLike:
    """An element as NumPy yields it: not a float, but convertible to one."""

    def __init__(self, value):
        self.value = value

    def __float__(self):
        return self.value


class Sweep(unittest.TestCase):
    def setUp(self):
        reset_workspace()

    def test_values_of_any_iterable(self):
        with zuzizi.Pack("S") as pack:
            pack.add("x = 0; y = x^2 + 1; z = 2*y")
            for values in ([0, 1.5, -2], (v / 2 for v in (0, 3, -4)),
                           [FloatLike(0.0), FloatLike(1.5), FloatLike(-2.0)]):
                with self.subTest(values=values):
                    self.assertEqual(pack.sweep("y", "x", values), [1.0, 3.25, 5.0])
            self.assertEqual(pack.sweep("z", "x", range(3)), [2.0, 4.0, 10.0])
            self.assertEqual(pack.sweep("y", "x", []), [])

    def test_numpy_array(self):
        try:
            import numpy
        except ImportError:
            # The test scripts install Debian's NumPy and require it, so that this runs there.
            if os.environ.get("ZUZIZI_REQUIRE_NUMPY"):
                raise
            self.skipTest("NumPy is not installed")
        with zuzizi.Pack("S") as pack:
            pack.add("x = 0; y = 3*x")
            self.assertEqual(pack.sweep("y", "x", numpy.linspace(0, 1, 3)), [0.0, 1.5, 3.0])

    def test_threads_give_the_values_of_one_thread(self):
        # 5000 values: enough for four threads to share them, when the series allows it.
        values = [i / 1024 - 2.5 for i in range(5000)]  # each exact in 15 digits
        with zuzizi.Pack("S") as pack:
            pack.add("x = 0; a = 2; y = sin(x)*exp(-(x^2))*a")
            one = pack.sweep("y", "x", values, threads=1)
            for threads in (None, 4):
                with self.subTest(threads=threads):
                    self.assertEqual(pack.sweep("y", "x", values, threads=threads), one)
                    self.assertEqual(pack.value("x"), values[-1])
        with zuzizi.Pack("S") as pack:
            pack.add("x = 0; y = x")
            with self.assertRaises(zuzizi.ZuzError) as raised:
                pack.sweep("y", "x", [1.0], threads=-1)
            self.assertEqual(raised.exception.code, 783)

    def test_each_number_goes_through_the_statement_text(self):
        # "%.15G" writes 0.1 + 0.2 as 0.3, so the variable takes 0.3 itself.
        with zuzizi.Pack("S") as pack:
            pack.add("x = 0; y = x")
            self.assertEqual(pack.sweep("y", "x", [0.1 + 0.2]), [0.3])

    def test_values_and_statuses_of_every_item(self):
        with zuzizi.Pack("S") as pack:
            pack.add("x = 1; y = 1/x")
            series = pack.sweep("y", "x", [2, 0, 4])
            # The item 1/0 fails alone: the series goes on and keeps every other value.
            self.assertEqual(series.statuses, [0, 1027, 0])
            self.assertEqual(series[0], 0.5)
            self.assertTrue(math.isnan(series[1]))
            self.assertEqual(series[2], 0.25)
            self.assertEqual(pack["x"], 4.0)
            self.assertEqual(pack.sweep("y", "x", [1, 2]).statuses, [0, 0])
            with self.assertRaises(zuzizi.ZuzError) as raised:
                pack.sweep("y", "x", [2, 0, 1], raise_errors=True)
            self.assertEqual(raised.exception.code, 1027)
            self.assertIn("x = 0.0", str(raised.exception))

    def test_failures(self):
        cases = [("y", "w", [1], zuzizi.ZuzError, 773),       # no such statement
                 ("y", "x", [float("inf")], zuzizi.ZuzError, 1025),
                 ("nothing", "x", [1], zuzizi.ZuzError, 773),
                 ("y", "x", ["one"], ValueError, None),
                 ("y", "x", [object()], TypeError, None)]
        for target, variable, values, error, code in cases:
            with self.subTest(target=target, variable=variable, values=values):
                with zuzizi.Pack("S") as pack:
                    pack.add("x = 1; y = 1/x")
                    with self.assertRaises(error) as raised:
                        pack.sweep(target, variable, values)
                    if code is not None:
                        self.assertEqual(raised.exception.code, code)


class Interface(unittest.TestCase):
    """Every public name is documented and every public function carries type hints."""

    def public_callables(self):
        for name in zuzizi.__all__:
            item = getattr(zuzizi, name)
            if inspect.isfunction(item) or inspect.isclass(item):
                yield name, item
        for name, item in vars(zuzizi.Pack).items():
            if not name.startswith("_") or name == "__init__":
                yield "Pack." + name, item.fget if isinstance(item, property) else item

    def test_docstrings_and_hints(self):
        for name, item in self.public_callables():
            with self.subTest(name=name):
                if name != "Pack.__init__":
                    self.assertTrue(inspect.getdoc(item), "no docstring")
                if not inspect.isfunction(item):
                    continue
                signature = inspect.signature(item)
                self.assertIsNot(signature.return_annotation, inspect.Signature.empty,
                                 "no return type")
                for parameter in signature.parameters.values():
                    if parameter.name != "self":
                        self.assertIsNot(parameter.annotation, inspect.Parameter.empty,
                                         "parameter %s has no type" % parameter.name)

    def test_typed_marker(self):
        package = os.path.dirname(zuzizi.__file__)
        self.assertTrue(os.path.isfile(os.path.join(package, "py.typed")))


class Version(unittest.TestCase):
    """The loaded library and the binding report the version of the CMake project."""

    def test_library_and_binding_report_the_project_version(self):
        cmake_lists = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                                   os.pardir, "CMakeLists.txt")
        with open(cmake_lists, encoding="utf-8") as source:
            found = re.search(r"project\(\s*zuzizi\s+VERSION\s+(\d+)\.(\d+)\.(\d+)\s",
                              source.read())
        self.assertIsNotNone(found)
        major, minor, patch = (int(part) for part in found.groups())
        text = "%d.%d.%d" % (major, minor, patch)
        self.assertEqual(zuzizi.library_version(),
                         (major, minor, patch, major * 10000 + minor * 100 + patch, text))
        self.assertEqual(zuzizi.library_version().text, text)
        self.assertEqual(zuzizi.__version__, text)


class Loading(unittest.TestCase):
    """Each case imports the package in a fresh interpreter."""

    def run_python(self, package_parent, environment):
        code = "import zuzizi; print(zuzizi.library_path); print(zuzizi.convert_base('FF', 16, 2))"
        env = {key: value for key, value in os.environ.items() if key != "ZUZIZI_LIBRARY"}
        env.update(environment)
        env["PYTHONPATH"] = package_parent
        return subprocess.run([sys.executable, "-c", code], env=env, cwd=package_parent,
                              capture_output=True, text=True, timeout=120)

    def test_library_next_to_the_package(self):
        library = os.path.realpath(zuzizi.library_path)
        with tempfile.TemporaryDirectory() as parent:
            package = os.path.join(parent, "zuzizi")
            # An installed package carries its own library copy: leave it out, so that only the
            # link decides.
            shutil.copytree(os.path.dirname(zuzizi.__file__), package,
                            ignore=shutil.ignore_patterns("__pycache__", "libzuzizi.so*"))
            os.symlink(library, os.path.join(package, "libzuzizi.so.0"))
            result = self.run_python(parent, {})
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout.split(),
                             [os.path.join(package, "libzuzizi.so.0"), "11111111"])

    def test_named_library_must_load(self):
        result = self.run_python(os.path.dirname(os.path.dirname(zuzizi.__file__)),
                                 {"ZUZIZI_LIBRARY": "/nonexistent/libzuzizi.so"})
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("/nonexistent/libzuzizi.so", result.stderr)
        self.assertIn("Point ZUZIZI_LIBRARY at the libzuzizi.so", result.stderr)

    def test_missing_library_explains_zuzizi_library(self):
        with tempfile.TemporaryDirectory() as parent:
            shutil.copytree(os.path.dirname(zuzizi.__file__), os.path.join(parent, "zuzizi"),
                            ignore=shutil.ignore_patterns("__pycache__"))
            # No copy next to the package and none on the loader's path.
            result = self.run_python(parent, {"LD_LIBRARY_PATH": parent})
        if result.returncode == 0:
            self.skipTest("a zuzizi library is installed on the system's library path")
        self.assertIn("set ZUZIZI_LIBRARY to the path of libzuzizi.so", result.stderr)


if __name__ == "__main__":
    unittest.main()
