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

COLUMN_COUNT = 27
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


def two_decimal_text(text):
    value = leading_number(text)
    rounded = round_to_two(value)
    return shortest_decimal(rounded if math.isfinite(rounded) else value)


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
        text = lambda key: value_text(get(key))
        code, name = text("stockid"), text("name")
        if DROP_GROWTH_BOARD and code.startswith("30"):
            continue
        if name and name in BLACKLIST:
            continue
        rank = leading_number(text("rank"))
        cells = [""] * COLUMN_COUNT
        cells[1] = code
        cells[2] = name
        cells[3] = two_decimal_text(text("price"))
        cells[4] = two_decimal_text(text("increase") + "%")
        cells[5] = text("reforming")
        cells[6] = text("Market_Cap")
        cells[7] = text("co_name")
        cells[8] = shortest_decimal(leading_number(text("net_asset")))
        cells[9] = text("st_time")
        cells[10] = text("st_jian").replace("、", "＋")
        cells[11] = str(int(rank)) if -(2**31) <= rank < 2**31 else "0"
        cells[13] = text("brief")
        cells[14] = text("Industry")
        cells[15] = text("Actual") or "无"
        cells[16] = text("Fin_report")
        cells[17] = text("dar")
        cells[18] = shortest_decimal(leading_number(text("net_profit")))
        cells[19] = text("five_inc")
        cells[20] = text("five_liuru")
        cells[21] = text("an_info")
        cells[22] = text("event_driven")
        cells[23] = text("HOLD_FOCUS")
        cells[24] = text("opinion")
        cells[25] = text("punish")
        cells[26] = text("freeholders")
        rows.append(cells)
    # Text order is GBK byte order; descending is the exact reverse of the
    # stable ascending order.
    rows.sort(key=lambda row: row[9].encode("gbk", "replace"))
    rows.reverse()
    for number, row in enumerate(rows, 1):
        row[0] = str(number)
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
