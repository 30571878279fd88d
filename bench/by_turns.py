"""Runs two commands by turns, for the scripts that time two builds against
each other: each turn the other side goes first, so that a disturbance that
comes back every other run does not fall on one side only."""
import resource
import subprocess
import time


def time_by_turns(commands, runs, **run_options):
    """Runs each of the commands (side -> argument list) `runs` times by
    turns; returns the wall-clock and the processor seconds (user and
    system) of each run, by side."""
    sides = list(commands)
    wall = {side: [] for side in sides}
    cpu = {side: [] for side in sides}
    for turn in range(runs):
        for side in sides if turn % 2 == 0 else reversed(sides):
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.perf_counter()
            subprocess.run(commands[side], check=True, **run_options)
            wall[side].append(time.perf_counter() - start)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpu[side].append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    return wall, cpu
