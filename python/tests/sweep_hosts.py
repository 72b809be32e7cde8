"""Host functions for the sweep tests: module-level, so that they pickle by name into the worker
processes."""
import math


def damped(x):
    """sin(x) damped by x^2, refused (an exception, so status 65536) beyond 0.9."""
    if x > 0.9:
        raise ValueError("beyond the range")
    return math.sin(x) / (1 + x * x)
