#!/usr/bin/env python3
"""Prints the machine identity's section of `hwid probe --json` as lines
that a shell test can look for: one "choice|kind|source|value" line per
part (value "null" where the probe shows none), then
"taken|NETWORK|DISK|MACHINE_ID|CONSIDERED". Fails on anything that is not
JSON, lacks a member or gives a part without its reason, so that the
text is checked by a real parser.

usage: probe_parts.py PROBE_JSON_FILE
"""
import json
import sys

KINDS = ("network address", "disk serial", "machine id")


def main(path):
    with open(path, encoding="ascii") as report_file:
        section = json.load(report_file)["machine_identity"]
    for part in section["parts"]:
        if part["kind"] not in KINDS or not isinstance(part["reason"], str) or not part["reason"]:
            raise ValueError("malformed part: %r" % (part,))
        value = "null" if part["value"] is None else part["value"]
        print("|".join((part["choice"], part["kind"], part["source"], value)))
    taken = section["taken"]
    if sorted(taken) != sorted(KINDS):
        raise ValueError("taken names other kinds: %r" % (taken,))
    counts = [taken[kind] for kind in KINDS] + [section["considered"]]
    if counts[-1] != len(section["parts"]):
        raise ValueError("considered is %d for %d parts" % (counts[-1], len(section["parts"])))
    print("taken|" + "|".join(str(count) for count in counts))


if __name__ == "__main__":
    main(sys.argv[1])
