"""Reads exported CSV files the way the README tells users to, with pandas,
and checks each against FILE.expect: a first line "rows<TAB>N", then lines
"row<TAB>column label<TAB>value as written". Prints every mismatch; the exit
status is 1 when there was one."""
import sys

import pandas


def check(path):
    failures = []
    frame = pandas.read_csv(path, skiprows=2, skipinitialspace=True)
    with open(path + ".expect") as expect:
        lines = expect.read().splitlines()
    rows = int(lines[0].split("\t")[1])
    if len(frame) != rows:
        failures.append(f"{path}: {len(frame)} rows, expected {rows}")
    for line in lines[1:]:
        row, label, value = line.split("\t")
        if label not in frame.columns:
            failures.append(f"{path}: no column {label!r} in {list(frame.columns)}")
            continue
        read = frame[label].iloc[int(row)]
        if float(read) != float(value):
            failures.append(f"{path}: row {row} column {label!r} reads {read!r}, written {value}")
    return failures


def main():
    failures = []
    for path in sys.argv[1:]:
        try:
            failures += check(path)
        except Exception as error:  # a file pandas refuses is a failure of its own
            failures.append(f"{path}: {error}")
    for failure in failures[:40]:
        print(failure)
    print(f"{len(sys.argv) - 1} files read, {len(failures)} mismatches")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
