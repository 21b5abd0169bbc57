#!/usr/bin/env python3
"""Writes core/degree_table.cpp: the sine and cosine of every whole degree
the game turns through, each the double nearest the true value.

The game's angle of d degrees is the double d * pi / 180 worked out in
doubles (pi the double nearest pi, one rounding after the product and one
after the quotient); the table holds the sine and cosine of exactly that
double. Exact rationals carry the argument, the series run in 120 decimal
digits, and Python's rational-to-float conversion rounds to nearest, so no
host's libm takes part. Run from the top of the tree:
    python3 tools/make_degree_table.py > core/degree_table.cpp
"""
import decimal
import math
import sys
from fractions import Fraction

LOWEST, HIGHEST = -720, 1080  # keep in step with core/degree_table.h
DIGITS = 120
decimal.getcontext().prec = DIGITS


def game_radians(d):
    return float(d) * math.pi / 180.0  # Python floats are IEEE doubles


def sin_cos(x):
    """Sine and cosine of the exact rational x, as Decimals."""
    t = decimal.Decimal(x.numerator) / decimal.Decimal(x.denominator)
    s, c = decimal.Decimal(0), decimal.Decimal(0)
    term, n = decimal.Decimal(1), 0  # t**n / n!
    tiny = decimal.Decimal(10) ** -(DIGITS - 5)
    while True:
        if n % 4 == 0: c += term
        elif n % 4 == 1: s += term
        elif n % 4 == 2: c -= term
        else: s -= term
        n += 1
        term = term * t / n
        if n > 20 and abs(term) < tiny:
            return s, c


def nearest_double(v):
    exact = Fraction(v)
    f = float(exact)  # correctly rounded
    # The series is good to far below half a unit in the last place; a value
    # this close to halfway between two doubles would need more digits.
    if f != 0.0:
        ulp = Fraction(math.ulp(f))
        gap = abs(abs(exact - Fraction(f)) - ulp / 2)
        assert gap > ulp * Fraction(1, 10**40), "too close to a halfway point"
    return f


def main():
    out = sys.stdout
    out.write("// Made by tools/make_degree_table.py; run it again rather than edit.\n")
    out.write("#include \"core/degree_table.h\"\n\nnamespace spaceduel {\n\n")
    for name in ("kSinOfDegrees", "kCosOfDegrees"):
        index = 0 if name == "kSinOfDegrees" else 1
        out.write(f"const std::array<double, kDegreeTableSize> {name} = {{\n")
        for d in range(LOWEST, HIGHEST + 1):
            value = nearest_double(sin_cos(Fraction(game_radians(d)))[index])
            out.write(f"    {value.hex()},  // {d}\n")
        out.write("};\n\n")
    out.write("}  // namespace spaceduel\n")


if __name__ == "__main__":
    main()
