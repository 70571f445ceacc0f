#!/usr/bin/env python3
"""Writes the script of a player's path through the game: the splash, then
LAPS times the garage (play, the chosen car), the track selection (the first
circuit), a race to its crash and the result panel's home button.

Where a race crashes only a run tells, so each lap's race is run once to find
its crash before the next lap is written. Runs are seeded, in fresh data
folders: the first car and circuit need no coins.

    tools/player_path/player_path.py build/laptap 3 /tmp/path.txt
prints the frame count that covers the path; then
    build/laptap --headless --realtime --start splash --seed 7 --frames N \\
        --script /tmp/path.txt --data-dir "$(mktemp -d)" --stats
tells the private memory on each screen of it.
"""
import json
import os
import subprocess
import sys
import tempfile

SEED = "7"
GARAGE_AT = 300  # the splash hands over
PANEL_IN = 150   # frames from the crash to a result panel that stands


def tap(frame, x, y):
    return [f"{frame} down {x} {y}", f"{frame + 1} up {x} {y}"]


def script_text(lines):
    return "\n".join(sorted(lines, key=lambda line: int(line.split()[0]))) + "\n"


def crash_after(binary, lines, start, frames):
    """The first game over after `start` in a run of `lines`, or None."""
    with tempfile.TemporaryDirectory() as d:
        script, trace = os.path.join(d, "path.txt"), os.path.join(d, "trace.jsonl")
        with open(script, "w") as f:
            f.write(script_text(lines))
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen")
        subprocess.run([binary, "--no-render", "--start", "splash", "--seed", SEED, "--data-dir", d,
                        "--frames", str(frames), "--script", script, "--trace", trace],
                       env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(trace) as f:
            for line in f:
                e = json.loads(line)
                if e["event"] == "service" and e.get("name") == "submitScore" and e["frame"] > start:
                    return e["frame"]
    return None


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: player_path.py LAPTAP LAPS OUT")
    binary, laps, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    lines, garage = [], GARAGE_AT
    for _ in range(laps):
        # Play, the garage's select (the layer raised), the track selection's select.
        race = garage + 230
        lines += tap(garage + 10, 580, 570) + tap(garage + 150, 1036, 610) + tap(race, 1036, 600)
        crash = crash_after(binary, lines, race, race + 4000)
        if crash is None:
            sys.exit(f"no crash after frame {race}")
        garage = crash + PANEL_IN
        lines += tap(garage, 365, 560)  # the result panel's home button
    with open(out, "w") as f:
        f.write(script_text(lines))
    print(garage + 200)


if __name__ == "__main__":
    main()
