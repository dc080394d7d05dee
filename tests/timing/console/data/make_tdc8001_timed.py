#!/usr/bin/env python3
"""Works out what `gatelog-cli time --replay` prints for the TdC 8001 capture
(../../protocols/data/tdc8001.cap), independently of the program: the rules of the timing
console written out by hand over the capture's lines. Run from this folder; the output
(tdc8001-timed.txt) is committed.

The run: race 2 "Men GS", bibs 1..60 starting in that order; the TdC in Program 101 (no racer
numbers), start channel 0, finish channel 1, split 1 on channel 2; finish queue 0.

What the console makes of the capture:
- "n" bib lines, the cancelled ("c") and re-inserted ("i") impulses and the RT/TT records carry
  no event without racer numbers; the keypad start "C0M" of bib 40 is no channel the console
  listens to; the keypad DNF "C1M" of bib 31 is a DNF without a number, which is dropped.
- bib 50's finish has three decimals: the line fails the length test and is an error for the
  operator (on the error stream), not an event.
- A start goes to the racer in the gate (start order), split 1 to the first-started racer on
  course who has not passed it, a finish to the first-started racer on course.
So from bib 31 on every finish goes to the racer who started before the one who crossed the
line, and after bib 50's lost finish to the one two before. At the end the finish area is posted
oldest first."""

CAPTURE = "../../protocols/data/tdc8001.cap"


def ticks(text):
    """hh:mm:ss.ffff in ten-thousandths of a second."""
    h, m, s = text.split(":")
    sec, frac = s.split(".")
    return ((int(h) * 60 + int(m)) * 60 + int(sec)) * 10000 + int(frac)


def hundredths_text(t):
    """A duration in ten-thousandths as the console shows it: cut (not rounded) to hundredths,
    without leading zeros: 55.37, 1:36.63."""
    c = t // 100
    h, rest = divmod(c, 360000)
    m, rest = divmod(rest, 6000)
    s, f = divmod(rest, 100)
    if h:
        return f"{h}:{m:02d}:{s:02d}.{f:02d}"
    if m:
        return f"{m}:{s:02d}.{f:02d}"
    return f"{s}.{f:02d}"


def line(time, event, bib, result):
    who = f"bib {bib}" if bib else "-"
    return f"{time:<13}  {event:<8}  {who:<6}  {result}"


def main():
    raw = open(CAPTURE, "rb").read().decode("latin-1").split("\r")
    waiting = list(range(1, 61))
    course = []  # first started first
    finish_area = []  # oldest first
    start, split_passed, finish = {}, set(), {}
    out = ['# timing run 1 of race 2 "Men GS": 60 at the start, 0 on course, 0 in the finish area, 0 posted']
    logged = 0
    for l in raw:
        if len(l) < 23 or l[0] not in " ?":
            continue
        channel, time = l[6:9].strip(), l[10:23].strip()
        if channel not in ("C0", "C1", "C2") or len(time) != 13:
            continue  # no event (bib 50's finish: an error on the error stream)
        t = ticks(time)
        logged += 1
        if channel == "C0":
            bib = waiting.pop(0)
            start[bib] = t
            course.append(bib)
            out.append(line(time, "start", bib, "on course"))
        elif channel == "C2":
            bib = next((b for b in course if b not in split_passed), None)
            if bib is None:
                out.append(line(time, "split 1", None, "ignored: nobody on course has yet to pass split 1"))
                continue
            split_passed.add(bib)
            out.append(line(time, "split 1", bib, hundredths_text(t - start[bib])))
        else:
            if not course:
                out.append(line(time, "finish", None, "ignored: nobody on course"))
                continue
            bib = course.pop(0)
            finish[bib] = t
            finish_area.append(bib)
            out.append(line(time, "finish", bib, hundredths_text(t - start[bib])))
    for bib in finish_area:
        out.append(line("", "post", bib, hundredths_text(finish[bib] - start[bib])))
    on_course = " ".join(str(b) for b in course) or "-"
    out.append(f"# end: {len(finish_area)} posted, on course {on_course}; logged A {logged}, B 0")
    with open("tdc8001-timed.txt", "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
