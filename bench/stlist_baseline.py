#!/usr/bin/env python3
"""The yardstick for bench_stlist: the full list's work in plain Python.

Parses the server's ASCII-escaped answer, builds the 27 cells of every stock,
drops rows by board and blacklist and orders them by the default order (the ST
time, descending), as the C++ fill does for the benchmark's settings.
Standard library only.

Run: bench/stlist_baseline.py ANSWER.json [--rows OUT.tsv]
prints the median milliseconds of one fill; --rows writes the rows it built,
one per line, cells joined by tabs (the C++ benchmark writes the same file).
"""
import argparse
import decimal
import json
import math
import re
import statistics
import sys
import time

# The benchmark's filter settings: the growth board and a blacklist are dropped.
BLACKLIST = "ST样本10、*ST测试21、ST样本300"
DROP_GROWTH_BOARD = True

LEADING_NUMBER = re.compile(r"[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?")


def leading_number(text):
    match = LEADING_NUMBER.match(text.strip(" \t\r\n"))
    if not match:
        return 0.0
    value = float(match.group(0))
    return value if math.isfinite(value) else 0.0


def shortest_decimal(value):
    if not math.isfinite(value) or value == 0:
        return "0"
    if 1e-6 <= abs(value) < 1e21:
        text = repr(value)
        if "e" in text:  # repr's exponent form, written out
            text = format(decimal.Decimal(text), "f")
        return text.removesuffix(".0")
    mantissa, exponent = repr(value).split("e")
    return mantissa.removesuffix(".0") + "e" + str(int(exponent))


def round_to_two(value):
    scaled = value * 100
    nudged = scaled + (1e-9 if scaled >= 0 else -1e-9)
    return math.copysign(math.floor(abs(nudged) + 0.5), nudged) / 100


def value_text(value):
    if type(value) is str:  # most members: the common case first
        return value
    if value is None:
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        return shortest_decimal(value)
    text = json.dumps(value, ensure_ascii=False, separators=(",", ":"))
    return text if "{" in text else text.replace('"', "")


def listed_count(totle, sent):
    total = leading_number(value_text(totle))
    return 0 if not total >= 1 else min(sent, int(total))


def number(value):
    """A member read as a number: numbers as they are, texts by their
    leading number."""
    kind = type(value)
    if kind is float or kind is int:
        return float(value)
    return leading_number(value_text(value))


def two_decimals(value):
    rounded = round_to_two(value)
    return shortest_decimal(rounded if math.isfinite(rounded) else value)


# The text members in the order of their cells below.
TEXT_KEYS = ("stockid", "name", "reforming", "Market_Cap", "co_name", "st_time", "st_jian", "brief",
             "Industry", "Actual", "Fin_report", "dar", "five_inc", "five_liuru", "an_info",
             "event_driven", "HOLD_FOCUS", "opinion", "punish", "freeholders")


def fill_rows(answer):
    document = json.loads(answer)
    data = document.get("data") if isinstance(document, dict) else None
    if not isinstance(data, list):
        data = []
    rows = []
    for element in data[: listed_count(document.get("totle"), len(data))]:
        if not isinstance(element, dict):
            continue
        get = element.get
        (code, name, reforming, market_cap, co_name, st_time, st_jian, brief, industry, actual,
         fin_report, dar, five_inc, five_liuru, an_info, event_driven, hold_focus, opinion, punish,
         freeholders) = [v if type(v) is str else value_text(v) for v in map(get, TEXT_KEYS)]
        if DROP_GROWTH_BOARD and code.startswith("30"):
            continue
        if name and name in BLACKLIST:
            continue
        increase = get("increase")
        # The change cell reads the member's text with "%" after it; a number
        # or a numeric text reads as that number.
        change = number(increase) if type(increase) is not str else leading_number(increase + "%")
        rank = number(get("rank"))
        rows.append([
            "", code, name, two_decimals(number(get("price"))), two_decimals(change), reforming,
            market_cap, co_name, shortest_decimal(number(get("net_asset"))), st_time,
            st_jian.replace("、", "＋"),
            str(int(rank)) if -(2**31) <= rank < 2**31 else "0", "", brief, industry, actual or "无",
            fin_report, dar, shortest_decimal(number(get("net_profit"))), five_inc, five_liuru,
            an_info, event_driven, hold_focus, opinion, punish, freeholders,
        ])
    # Text order is GBK byte order; descending is the exact reverse of the
    # stable ascending order.
    rows.sort(key=lambda row: row[9].encode("gbk", "replace"))
    rows.reverse()
    for position, row in enumerate(rows, 1):
        row[0] = str(position)
    return rows


def rows_text(rows):
    return "".join("\t".join(row) + "\n" for row in rows)


def median_ms(answer, repetitions=5, min_seconds=0.5):
    """Median over repetitions of the mean time of one fill, as Google
    Benchmark reports its repetitions."""
    means = []
    for _ in range(repetitions):
        iterations, started = 0, time.perf_counter()
        while True:
            fill_rows(answer)
            iterations += 1
            elapsed = time.perf_counter() - started
            if elapsed >= min_seconds:
                break
        means.append(elapsed / iterations * 1000)
    return statistics.median(means)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("answer")
    parser.add_argument("--rows", help="write the rows built to this file")
    args = parser.parse_args()
    with open(args.answer, encoding="ascii") as f:
        answer = f.read()
    if args.rows:
        with open(args.rows, "w", encoding="utf-8", newline="") as f:
            f.write(rows_text(fill_rows(answer)))
    print(f"{median_ms(answer):.3f} ms")


if __name__ == "__main__":
    sys.exit(main())
