"""Workspace snapshots from Python: save and load through files, the Snapshot value and its
pickle, a load in a fresh interpreter that saves the same bytes, refused loads, the per-item
series, and sweeps on a pool of processes and on a Dask cluster compared with the series of this
process bit for bit."""
import math
import os
import pickle
import struct
import subprocess
import sys
import tempfile
import unittest

import zuzizi
import zuzizi.dask

import sweep_hosts

HERE = os.path.dirname(os.path.abspath(__file__))


def reset():
    zuzizi.delete_all_packs()
    zuzizi.delete_all_constants()
    zuzizi.delete_all_functions()
    for name in ("damped",):
        try:
            zuzizi.delete_host_function(name)
        except zuzizi.ZuzError:
            pass
    zuzizi.set_degrees(True)


def bits(values):
    return [struct.unpack("<q", struct.pack("<d", float(v)))[0] for v in values]


def build_sweep_workspace():
    """A pack whose items read nothing an earlier item left: the target's value depends only on
    x. x = 0.5 divides by zero (1027); above 0.9 the host function raises (65536)."""
    zuzizi.declare_host_function("damped", sweep_hosts.damped, 1)
    zuzizi.declare_function("g(u)=u^3-u/7")
    zuzizi.set_degrees(False)
    zuzizi.Pack("P").add("x=0; y=sin(x)*exp(-(x^2)); r=y/(x-0.5)+g(x)+damped(x)")


class Files(unittest.TestCase):
    def setUp(self):
        reset()

    def tearDown(self):
        reset()

    def test_save_load_save_in_a_fresh_interpreter(self):
        zuzizi.declare_function("f(x,y)=x*y+1/3")
        zuzizi.declare_constant("c=2.5E+3")
        zuzizi.set_integration_method(2, 1e-7, 12, 4)
        pack = zuzizi.Pack("P").add("a=1/3; n=n+1; b=f(a,n)+c")
        pack.set_initial("n", 0.1)
        pack.evaluate()
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "work.zws")
            snapshot = zuzizi.save(path)
            with open(path, "rb") as saved:
                self.assertEqual(saved.read(), snapshot.text)
            self.assertEqual(os.listdir(work), ["work.zws"])  # no temporary file left behind
            again = os.path.join(work, "again.zws")
            program = ("import sys, zuzizi\n"
                       "zuzizi.load(sys.argv[1])\n"
                       "zuzizi.save(sys.argv[2])\n"
                       "print(repr(zuzizi.Pack.open('P').evaluate('b')['b']))\n")
            done = subprocess.run([sys.executable, "-c", program, path, again],
                                  capture_output=True, text=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(again, "rb") as reloaded:
                self.assertEqual(reloaded.read(), snapshot.text)
            # The other interpreter's next evaluation is this one's, bit for bit (n goes on).
            self.assertEqual(done.stdout.strip(), repr(pack.evaluate("b")["b"]))

    def test_load_restores_and_refuses_all_or_nothing(self):
        pack = zuzizi.Pack("P").add("a=2; b=a^2")
        pack.evaluate()
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "work.zws")
            zuzizi.save(path)
            zuzizi.delete_all_packs()
            zuzizi.Pack("Other").add("z=1")
            loaded = zuzizi.load(path)
            self.assertEqual(zuzizi.Pack.open("P")["b"], 4.0)
            self.assertEqual(zuzizi.pack_count(), 1)
            broken = loaded.text.replace(b"statement b 4 a^2", b"statement b 4 a^^")
            self.assertNotEqual(broken, loaded.text)
            with open(path, "wb") as out:
                out.write(broken.replace(b"angle 1", b"angle 01"))
            with self.assertRaises(zuzizi.ZuzError) as caught:
                zuzizi.load(path)
            self.assertEqual((caught.exception.code, caught.exception.line), (1795, 2))
            self.assertEqual(zuzizi.Snapshot.take(), loaded)

    def test_missing_host_function_names_it(self):
        build_sweep_workspace()
        snapshot = zuzizi.Snapshot.take()
        self.assertEqual(snapshot.host_functions, {"damped": 1})
        zuzizi.delete_all_packs()
        zuzizi.delete_all_functions()
        zuzizi.delete_host_function("damped")
        with self.assertRaises(zuzizi.ZuzError) as caught:
            snapshot.restore()
        self.assertEqual(caught.exception.code, 1796)
        self.assertEqual(caught.exception.name, "damped")
        self.assertGreater(caught.exception.line, 1)
        self.assertEqual(zuzizi.pack_count(), 0)

    def test_snapshot_pickles_as_its_text(self):
        zuzizi.Pack("P").add("a=0.1+0.2")
        snapshot = zuzizi.Snapshot.take()
        copy = pickle.loads(pickle.dumps(snapshot))
        self.assertEqual(copy, snapshot)
        self.assertEqual(copy.text, snapshot.text)
        self.assertTrue(copy.text.startswith(b"zuzizi-workspace 1\n"))
        self.assertEqual(hash(copy), hash(snapshot))


class Series(unittest.TestCase):
    def setUp(self):
        reset()

    def tearDown(self):
        reset()

    def test_one_result_and_status_per_item(self):
        build_sweep_workspace()
        values = [0.0, 0.25, 0.5, 0.95, 1e-300]
        results, statuses = zuzizi.series("P", "r", "x", values)
        self.assertEqual(statuses, [0, 0, 1027, 65536, 0])
        self.assertTrue(math.isnan(results[2]) and math.isnan(results[3]))
        x = 0.25
        expected = (math.sin(x) * math.exp(-(x * x)) / (x - 0.5) + (x ** 3 - x / 7)
                    + sweep_hosts.damped(x))
        self.assertAlmostEqual(results[1], expected, delta=1e-15)
        # The one-item evaluation path gives the same bits as the series.
        pack = zuzizi.Pack.open("P")
        pack.set_number("x", 0.25)
        self.assertEqual(bits([pack.evaluate("r")["r"]]), bits([results[1]]))


    def test_threads_change_no_bit(self):
        zuzizi.set_degrees(False)
        zuzizi.Pack("P").add("x=0; r=sin(x)*exp(-(x^2))/(x-0.5)")
        values = sweep_values(20000)
        one = zuzizi.series("P", "r", "x", values, threads=1)
        many = zuzizi.series("P", "r", "x", values)
        self.assertEqual(bits(many[0]), bits(one[0]))
        self.assertEqual(many[1], one[1])
        self.assertIn(1027, one[1])


def sweep_values(count):
    """count values over [0, 1), with x = 0.5 (division by zero) and some above 0.9 (a host
    exception) among them."""
    values = [i / count for i in range(count)]
    assert 0.5 in values
    return values


class PoolSweep(unittest.TestCase):
    def setUp(self):
        reset()

    def tearDown(self):
        reset()

    def test_processes_equal_the_series_bit_for_bit(self):
        build_sweep_workspace()
        snapshot = zuzizi.Snapshot.take()
        values = sweep_values(20000)
        reference, reference_statuses = zuzizi.series("P", "r", "x", values)
        # The pack by its Pack object: the workers receive its identity.
        results, statuses = zuzizi.dask.sweep(snapshot, zuzizi.Pack.open("P"), "r", "x", values,
                                              processes=2, chunks=7,
                                              host_functions={"damped": sweep_hosts.damped})
        self.assertEqual(len(results), len(values))
        self.assertEqual(bits(results), bits(reference))
        self.assertEqual(list(statuses), reference_statuses)
        self.assertEqual(sorted(set(reference_statuses)), [0, 1027, 65536])

    def test_series_reading_what_an_earlier_item_left_equals_the_series(self):
        # n carries the running sum from item to item: chunks starting from the snapshot would
        # each restart it, so the sweep runs this series as one chunk.
        zuzizi.Pack("C").add("x=0; n=n+x")
        snapshot = zuzizi.Snapshot.take()
        self.assertFalse(zuzizi.series_shareable("C", "n", "x"))
        values = [0.25 * i - 3.0 for i in range(40)]  # exact sums: Python adds the same bits
        reference, reference_statuses = zuzizi.series("C", "n", "x", values)
        running, total = [], 0.0
        for value in values:
            total += value
            running.append(total)
        self.assertEqual(bits(reference), bits(running))
        results, statuses = zuzizi.dask.sweep(snapshot, "C", "n", "x", values, processes=2,
                                              chunks=4)
        self.assertEqual(bits(results), bits(reference))
        self.assertEqual(list(statuses), reference_statuses)

    def test_shareable_tells_independent_items(self):
        build_sweep_workspace()
        self.assertTrue(zuzizi.series_shareable("P", "r", "x"))  # a host function counts not
        zuzizi.Pack.open("P").add("z=x+rand(0,1)")
        self.assertFalse(zuzizi.series_shareable("P", "z", "x"))
        with self.assertRaises(zuzizi.ZuzError) as caught:
            zuzizi.series_shareable("P", "missing", "x")
        self.assertEqual(caught.exception.code, 773)

    def test_missing_host_function_fails_before_any_chunk(self):
        build_sweep_workspace()
        snapshot = zuzizi.Snapshot.take()
        with self.assertRaisesRegex(ValueError, "damped"):
            zuzizi.dask.sweep(snapshot, "P", "r", "x", [1.0], processes=1)
        with self.assertRaisesRegex(TypeError, "damped"):
            zuzizi.dask.sweep(snapshot, "P", "r", "x", [1.0], processes=1,
                              host_functions={"damped": lambda x: x})

    def test_empty_values(self):
        zuzizi.Pack("P").add("x=0; r=x")
        results, statuses = zuzizi.dask.sweep(zuzizi.Snapshot.take(), "P", "r", "x", [],
                                              processes=1)
        self.assertEqual((len(results), len(statuses)), (0, 0))

    def test_import_needs_neither_dask_nor_numpy(self):
        program = ("import sys\n"
                   "sys.modules['numpy'] = None\n"
                   "sys.modules['dask'] = None\n"
                   "sys.modules['distributed'] = None\n"
                   "import zuzizi, zuzizi.dask\n"
                   "zuzizi.Pack('P').add('x=0; r=x*2')\n"
                   "s = zuzizi.Snapshot.take()\n"
                   "print(zuzizi.dask.sweep(s, 'P', 'r', 'x', [1, 2], processes=1))\n")
        done = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True,
                              timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.strip(), "([2.0, 4.0], [0, 0])")


def dask_available():
    try:
        import distributed  # noqa: F401
        import numpy  # noqa: F401
    except ImportError:
        return False
    return True


@unittest.skipUnless(dask_available() or os.environ.get("ZUZIZI_REQUIRE_DASK") == "1",
                     "python3-distributed and python3-numpy are not installed for this "
                     "interpreter")
class DaskSweep(unittest.TestCase):
    def setUp(self):
        reset()

    def tearDown(self):
        reset()

    def test_local_cluster_equals_the_series_bit_for_bit(self):
        import distributed
        import numpy
        build_sweep_workspace()
        snapshot = zuzizi.Snapshot.take()
        values = numpy.array(sweep_values(100000))
        reference, reference_statuses = zuzizi.series("P", "r", "x", values)
        with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                      dashboard_address=None) as cluster, \
                distributed.Client(cluster) as client:
            results, statuses = zuzizi.dask.sweep(
                snapshot, "P", "r", "x", values, client=client,
                host_functions={"damped": sweep_hosts.damped})
            # A second sweep on the same workers finds the snapshot loaded.
            again, _ = zuzizi.dask.sweep(snapshot, "P", "r", "x", values[:1000], client=client,
                                         host_functions={"damped": sweep_hosts.damped})
        self.assertIsInstance(results, numpy.ndarray)
        self.assertEqual(results.dtype, numpy.float64)
        self.assertEqual(statuses.dtype, numpy.int32)
        self.assertTrue(numpy.array_equal(results.view(numpy.int64),
                                          numpy.array(reference).view(numpy.int64)))
        self.assertEqual(statuses.tolist(), reference_statuses)
        self.assertEqual(sorted(set(reference_statuses)), [0, 1027, 65536])
        self.assertTrue(numpy.array_equal(again.view(numpy.int64),
                                          numpy.array(reference[:1000]).view(numpy.int64)))

    def test_workers_in_this_process_are_refused(self):
        import distributed
        zuzizi.Pack("P").add("x=0; r=x*2")
        snapshot = zuzizi.Snapshot.take()
        with distributed.LocalCluster(n_workers=1, processes=False,
                                      dashboard_address=None) as cluster, \
                distributed.Client(cluster) as client:
            with self.assertRaisesRegex(RuntimeError, "worker processes"):
                zuzizi.dask.sweep(snapshot, "P", "r", "x", [1.0, 2.0], client=client)
        # This process's workspace is the one it had.
        self.assertEqual(zuzizi.Snapshot.take(), snapshot)


if __name__ == "__main__":
    unittest.main()
