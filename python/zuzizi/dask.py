"""Sweeps beyond one process: the values of a series split into chunks that worker processes
evaluate, each with its own library loaded from one snapshot, on a Dask cluster or on a local
pool of processes.

    import zuzizi, zuzizi.dask
    snapshot = zuzizi.Snapshot.take()
    results, statuses = zuzizi.dask.sweep(snapshot, "P", "r", "x", values, processes=8)
    results, statuses = zuzizi.dask.sweep(snapshot, "P", "r", "x", values, client=client)

Each worker process loads the library and the snapshot once and keeps them for its later
chunks; a chunk runs the library's own series (qvEvaluateSeries) on its values, starting from the
snapshot's state. The results are those of the single-process series bit for bit: a worker first
asks the library (qvGetSeriesShareable) whether the items are independent of one another, and a
series whose items are not (one reading a variable an earlier item left, as in "n = n + 1", or
drawing rand) runs as a single chunk on one worker, exactly as the sequential series. Dask (Debian's python3-distributed) is needed only with a
client, NumPy (python3-numpy) only for array results; `import zuzizi` needs neither.
"""
import array
import concurrent.futures
import hashlib
import importlib.util
import multiprocessing
import os
import pickle
import threading
from typing import Any, Callable, Dict, Iterable, List, Optional, SupportsFloat, Tuple, Union

import zuzizi as _zuzizi
from .snapshot import Snapshot, _numbers, _series_arrays, series_shareable

__all__ = ["sweep"]

HostFunctions = Dict[str, Callable[..., SupportsFloat]]

# What this worker process has loaded: one snapshot with its host functions at a time. The lock
# keeps the tasks of a worker with several threads from meeting in its one library.
_worker_lock = threading.Lock()
_worker_loaded: Optional[bytes] = None


def _identity(snapshot: Snapshot, host_functions: HostFunctions) -> bytes:
    digest = hashlib.sha256(snapshot.text)
    for name in sorted(host_functions):
        function = host_functions[name]
        digest.update(("\0%s\0%s.%s" % (name, getattr(function, "__module__", ""),
                                         getattr(function, "__qualname__", ""))).encode())
    return digest.digest()


def _prepare(snapshot: Snapshot, host_functions: HostFunctions) -> None:
    """Loads the snapshot into this process's library unless it is the one loaded already."""
    global _worker_loaded
    identity = _identity(snapshot, host_functions)
    if _worker_loaded == identity:
        return
    _worker_loaded = None
    # An earlier snapshot's functions may call the host functions: they go first.
    _zuzizi.delete_all_packs()
    _zuzizi.delete_all_functions()
    _zuzizi.delete_all_constants()
    for name in list(_zuzizi._host_functions):
        _zuzizi.delete_host_function(name)
    for name, count in snapshot.host_functions.items():
        _zuzizi.declare_host_function(name, host_functions[name], count)
    snapshot.restore()
    _worker_loaded = identity


def _set_series_threads(threads: int) -> None:
    """The threads one series of this worker process may use (qvSetSeriesThreads)."""
    _zuzizi._check(_zuzizi._lib.qvSetSeriesThreads(threads), "setting the series threads")


_IN_PROCESS = ("zuzizi.dask.sweep needs worker processes: a worker in the calling process would "
               "replace its workspace (start the Dask workers as processes, e.g. "
               "LocalCluster(processes=True))")


def _run_chunk(snapshot: Snapshot, host_functions: HostFunctions, pack: Union[str, int],
               target: str, variable: str, values: "array.array", caller: int,
               threads: int = 1) -> Tuple["array.array", "array.array"]:
    """One chunk on a worker: (results, statuses) as arrays of types "d" and "i"."""
    if os.getpid() == caller:
        raise RuntimeError(_IN_PROCESS)
    with _worker_lock:
        _prepare(snapshot, host_functions)
        _set_series_threads(threads)
        return _series_arrays(pack, target, variable, values)


def _shareable(snapshot: Snapshot, host_functions: HostFunctions, pack: Union[str, int],
               target: str, variable: str, caller: int) -> bool:
    """On a worker: whether the series' items are independent of one another in the snapshot's
    state (qvGetSeriesShareable). False when the library refuses: the one chunk then reports the
    series' own refusal, as a single-process series would."""
    if os.getpid() == caller:
        raise RuntimeError(_IN_PROCESS)
    with _worker_lock:
        _prepare(snapshot, host_functions)
        try:
            return series_shareable(pack, target, variable)
        except _zuzizi.ZuzError:
            return False


# The snapshot of a process of the local pool, loaded by its initializer.
_pool_snapshot: Optional[Tuple[Snapshot, HostFunctions]] = None


def _start_pool_worker(snapshot: Snapshot, host_functions: HostFunctions) -> None:
    global _pool_snapshot
    _pool_snapshot = (snapshot, host_functions)
    with _worker_lock:
        _prepare(snapshot, host_functions)


def _run_pool_chunk(pack: Union[str, int], target: str, variable: str, values: "array.array",
                    caller: int, threads: int) -> Tuple["array.array", "array.array"]:
    assert _pool_snapshot is not None
    return _run_chunk(_pool_snapshot[0], _pool_snapshot[1], pack, target, variable, values,
                      caller, threads)


def _pool_shareable(pack: Union[str, int], target: str, variable: str, caller: int) -> bool:
    assert _pool_snapshot is not None
    return _shareable(_pool_snapshot[0], _pool_snapshot[1], pack, target, variable, caller)


def _checked_host_functions(snapshot: Snapshot,
                            host_functions: Optional[HostFunctions]) -> HostFunctions:
    """The host functions the snapshot needs, each one a module-level function that pickles;
    raises before any chunk runs otherwise."""
    given = dict(host_functions or {})
    needed = snapshot.host_functions
    missing = sorted(set(needed) - set(given))
    if missing:
        raise ValueError("the snapshot uses host function(s) %s: give each one in host_functions "
                         "as a module-level Python function" % ", ".join(missing))
    chosen = {name: given[name] for name in needed}
    for name, function in chosen.items():
        try:
            pickle.dumps(function)
        except Exception as error:
            raise TypeError("host function %r cannot be sent to the workers: give a "
                            "module-level function (%s)" % (name, error)) from error
    return chosen


def _chunks(numbers: "array.array", pieces: int) -> List["array.array"]:
    count = len(numbers)
    pieces = max(1, min(pieces, count))
    size = -(-count // pieces)
    return [numbers[start:start + size] for start in range(0, count, size)] or [numbers]


def _assemble(parts: List[Tuple["array.array", "array.array"]]) -> Tuple[Any, Any]:
    if importlib.util.find_spec("numpy") is not None:
        import numpy
        results = numpy.concatenate([numpy.frombuffer(r, dtype=numpy.float64) for r, _ in parts])
        statuses = numpy.concatenate([numpy.frombuffer(s, dtype=numpy.int32) for _, s in parts])
        return results, statuses
    results: List[float] = []
    statuses: List[int] = []
    for part_results, part_statuses in parts:
        results.extend(part_results.tolist())
        statuses.extend(part_statuses.tolist())
    return results, statuses


def _pool_sweep(snapshot: Snapshot, hosts: HostFunctions, key: Union[str, int], target: str,
                variable: str, numbers: "array.array", processes: int, chunks: Optional[int],
                threads: int) -> List[Tuple["array.array", "array.array"]]:
    # Spawned, not forked: a forked child would inherit a library whose evaluation thread it
    # does not have.
    context = multiprocessing.get_context("spawn")
    with concurrent.futures.ProcessPoolExecutor(max_workers=processes, mp_context=context,
                                                initializer=_start_pool_worker,
                                                initargs=(snapshot, hosts)) as pool:
        if not pool.submit(_pool_shareable, key, target, variable, os.getpid()).result():
            chunks = 1
        futures = [pool.submit(_run_pool_chunk, key, target, variable, chunk, os.getpid(),
                               threads)
                   for chunk in _chunks(numbers, chunks or 4 * processes)]
        return [future.result() for future in futures]


def _dask_sweep(client: Any, snapshot: Snapshot, hosts: HostFunctions, key: Union[str, int],
                target: str, variable: str, numbers: "array.array", chunks: Optional[int],
                threads: int) -> List[Tuple["array.array", "array.array"]]:
    if client is None:
        import distributed
        client = distributed.get_client()
    if os.getpid() in client.run(os.getpid).values():
        raise RuntimeError(_IN_PROCESS)
    workers = max(1, len(client.scheduler_info().get("workers", {})))
    # Unhashed: a key shared with an earlier sweep's data could be released under this one.
    shared = client.scatter([(snapshot, hosts)], broadcast=True, hash=False)[0]
    shareable = client.submit(_shareable_shared, shared, key, target, variable, os.getpid(),
                              pure=False)
    try:
        if not shareable.result():
            chunks = 1
    except BaseException:
        client.cancel([shareable, shared])
        raise
    pieces = client.scatter(_chunks(numbers, chunks or 4 * workers), hash=False)
    futures = [client.submit(_run_chunk_shared, shared, key, target, variable, piece, os.getpid(),
                             threads, pure=False)
               for piece in pieces]
    try:
        return client.gather(futures)
    except BaseException:  # the other chunks are of no use once one has failed
        client.cancel(futures + pieces + [shared])
        raise


def _shareable_shared(shared: Tuple[Snapshot, HostFunctions], pack: Union[str, int], target: str,
                      variable: str, caller: int) -> bool:
    return _shareable(shared[0], shared[1], pack, target, variable, caller)


def _run_chunk_shared(shared: Tuple[Snapshot, HostFunctions], pack: Union[str, int], target: str,
                      variable: str, values: "array.array", caller: int,
                      threads: int) -> Tuple["array.array", "array.array"]:
    return _run_chunk(shared[0], shared[1], pack, target, variable, values, caller, threads)


def sweep(snapshot: Union[Snapshot, bytes, str], pack: Union[str, int, "_zuzizi.Pack"], target: str,
          variable: str, values: Iterable[SupportsFloat], client: Any = None, *,
          processes: Optional[int] = None, host_functions: Optional[HostFunctions] = None,
          chunks: Optional[int] = None, threads: int = 1) -> Tuple[Any, Any]:
    """The series of `pack` (a name, a handle or a Pack) of `snapshot` over `values`, run on worker
    processes: each one loads the library and the snapshot once and evaluates chunks of the
    values in order, as Pack.sweep would, setting statement `variable` to each value and
    evaluating through `target`. Returns (results, statuses) in the order of `values`: NumPy
    arrays (float64 and int32) where NumPy is present, lists otherwise; a failing item gives NaN
    and its status.

    With `processes=N` the chunks go to N local processes (concurrent.futures, no Dask needed);
    otherwise to the Dask `client`, or to the current one (distributed.get_client()) when it is
    None. Its workers must be processes. `host_functions` gives a module-level Python function
    for each host function the snapshot uses ({name: function}); a missing one raises ValueError
    before any chunk runs. `chunks` is the number of chunks (four per worker by default) for a
    series whose items are independent of one another (see series_shareable, asked on a worker
    in the snapshot's state; host functions do not count against it, each process calling its
    own, their results taken to depend on their arguments alone); any other series, one that
    reads a variable an earlier item left (as in "n = n + 1") or reaches rand, runs as a single
    chunk on one worker, exactly the sequential series, so that the results are those of the
    single-process series bit for bit either way.
    `threads` is the number of threads one worker's series may share its items over when they
    are independent (1 by default: a cluster runs one worker process per core; 0 for every
    processor of the worker)."""
    if not isinstance(snapshot, Snapshot):
        snapshot = Snapshot(snapshot)
    if isinstance(pack, _zuzizi.Pack):  # the workers need only its identity
        pack = pack.name or pack.handle
    hosts = _checked_host_functions(snapshot, host_functions)
    numbers = _numbers(values)
    if len(numbers) == 0:
        return _assemble([(array.array("d"), array.array("i"))])
    if processes is not None:
        if processes < 1:
            raise ValueError("processes must be at least 1")
        parts = _pool_sweep(snapshot, hosts, pack, target, variable, numbers, processes, chunks,
                            threads)
    else:
        parts = _dask_sweep(client, snapshot, hosts, pack, target, variable, numbers, chunks,
                            threads)
    return _assemble(parts)
