#!/usr/bin/env python3
"""Writes the timer captures used by the decode tests: simulated races printed in the
timers' line layouts. Run from this folder; the output is committed."""


def tod(seconds):
    """hh:mm:ss.ffff (four decimals, ten-thousandths)."""
    t = round(seconds * 10000)
    h, rest = divmod(t, 36000000)
    m, rest = divmod(rest, 600000)
    s, f = divmod(rest, 10000)
    return f"{h:02d}:{m:02d}:{s:02d}.{f:04d}"


def net(seconds):
    """hh:mm:ss.ff (hundredths), as the TdC prints run and total times."""
    t = int(seconds * 100)
    h, rest = divmod(t, 360000)
    m, rest = divmod(rest, 6000)
    s, f = divmod(rest, 100)
    return f"{h:02d}:{m:02d}:{s:02d}.{f:02d}"


def tdc(flag, number, channel, time, tail="10"):
    """xNNNNxCCxxHH:MM:SS.zhtqxGR"""
    return f"{flag}{number:04d} {channel:<3} {time:<13} {tail}"


def race_times(bib):
    start = 36000 + bib * 40 + (bib * 7919 % 10000) / 10000
    run = 55 + (bib * 37 % 1000) / 100 + (bib * 13 % 100) / 10000
    return start, start + run * 0.48, start + run, run


def tdc8001():
    """Program 101 (numbers kept by the program): 60 racers with an intermediate on channel 2,
    run and total time records, a cancelled and re-inserted finish for bibs 7 and 23, a start
    without bib for 15, a keypad start for 40, a keypad DNF for 31 and a finish with three
    decimals for 50 (the timer set to 1/1000)."""
    lines = []
    for bib in range(1, 61):
        start, split, finish, run = race_times(bib)
        lines.append(f"n{bib:04d}")
        if bib == 15:
            lines.append(tdc("?", 0, "C0", tod(start)))
        else:
            lines.append(tdc(" ", bib, "C0", tod(start)))
        if bib == 40:
            lines.append(tdc(" ", bib, "C0M", tod(start + 0.5)))
        lines.append(tdc(" ", bib, "C2", tod(split)))
        if bib == 31:
            lines.append(tdc(" ", bib, "C1M", tod(finish)))
            continue
        if bib == 50:
            lines.append(tdc(" ", bib, "C1", tod(finish)[:-1]))
        else:
            lines.append(tdc(" ", bib, "C1", tod(finish)))
        if bib in (7, 23):
            lines.append(tdc("c", bib, "C1", tod(finish)))
            lines.append(tdc("i", bib, "C1", tod(finish + 0.0123)))
        lines.append(tdc(" ", bib, "RT", net(run)))
        lines.append(tdc(" ", bib, "TT", net(run * 2)))
    return lines


def tdc8000_master():
    """Program 1 (the timer numbers the racers): 20 racers with net intermediates on channel
    2, a cancelled start re-inserted for 5, a cancelled finish for 9 (re-inserted), a cancelled
    intermediate for 12, an impulse without bib for 14 and a keypad DNF for 17."""
    lines = []
    for bib in range(1, 21):
        start, split, finish, run = race_times(bib)
        lines.append(tdc(" ", bib, "C0", tod(start), "01"))
        if bib == 5:
            lines.append(tdc("c", bib, "C0", tod(start), "01"))
            lines.append(tdc("i", bib, "C0", tod(start + 0.25), "01"))
        if bib == 12:
            lines.append(tdc("c", bib, "C2", net(split - start), "01"))
        else:
            lines.append(tdc(" ", bib, "C2", net(split - start), "01"))
        if bib == 17:
            lines.append(tdc(" ", bib, "C1M", tod(finish), "01"))
            continue
        if bib == 14:
            lines.append(tdc("?", 0, "C1", tod(finish), "01"))
        else:
            lines.append(tdc(" ", bib, "C1", tod(finish), "01"))
        if bib == 9:
            lines.append(tdc("c", bib, "C1", tod(finish), "01"))
            lines.append(tdc("i", bib, "C1", tod(finish + 0.1), "01"))
        lines.append(tdc(" ", bib, "RT", net(run), "01"))
    return lines


def microgate_record(number, channel, status, time, field="123456"):
    """DLE "R", number in columns 13..17, channel 27..29, status 30, hhmmssffff 31..40."""
    hhmmssffff = time.replace(":", "").replace(".", "")
    return f"\x10R01 23 45 6{number:05d} {field}  {channel:03d}{status}{hhmmssffff} 12 34 56 "


def microgate():
    """Single Start: 30 racers, intermediate on channel 1; bib 4 finishes at a .0000
    fraction, bib 11 does not finish (status A on the finish), bib 20's finish carries status
    C, bib 25's record comes one blank short."""
    lines = []
    for bib in range(1, 31):
        start, split, finish, run = race_times(bib)
        lines.append(microgate_record(bib, 0, "0", tod(start)))
        lines.append(microgate_record(bib, 1, "0", tod(split)))
        if bib == 4:
            finish = int(finish)
        status = {11: "A", 20: "C"}.get(bib, "0")
        field = "12345" if bib == 25 else "123456"
        lines.append(microgate_record(bib, 255, status, tod(finish), field))
    return lines


def write(name, lines, terminator):
    with open(name, "wb") as f:
        for line in lines:
            f.write(line.encode("latin-1") + terminator)


if __name__ == "__main__":
    write("tdc8001.cap", tdc8001(), b"\r")
    write("tdc8000-master.cap", tdc8000_master(), b"\r")
    write("microgate.cap", microgate(), b"\r\n")
