#!/usr/bin/env python3
"""Writes species5.dat and chemical_reaction7.dat from the published values
below, kept here in the units of their sources so that every conversion is
visible. README.md names the sources. Run from any directory:

    python3 Database/make_databases.py
"""
import math
import os

R = 8.314462618  # J/(mol K), CODATA 2018
CAL = 4.184  # J, thermochemical calorie
NA = 6.02214076e23  # 1/mol
EV_K = 11604.518  # K per eV (e / k_B)
EV_KJ = 96.4853321  # kJ/mol per eV
T_REF = 298.15
ELECTRON_MASS = 5.48579909e-4  # g/mol

# Standard atomic weights, IUPAC abridged values (g/mol).
ATOMIC = {"H": 1.008, "He": 4.0026, "C": 12.011, "N": 14.007, "O": 15.999, "Ar": 39.948}

# ---------------------------------------------------------------- species
# Neutral species: name, composition, NIST-JANAF 4th ed. (Chase 1998)
# enthalpy of formation at 298.15 K (kJ/mol), entropy at 298.15 K and 1 bar
# (J/(mol K)), and cp (J/(mol K)) at 300, 400, ..., 1500 K. None: cp from the
# rigid-rotor harmonic-oscillator model below instead of the tables.
FIT_T = list(range(300, 1501, 100))
MONATOMIC_CP = [20.786] * 13

NEUTRALS = [
    # name, composition, dHf, S, cp
    ("H2", {"H": 2}, 0.0, 130.680,
     [28.849, 29.181, 29.260, 29.327, 29.441, 29.624, 29.881, 30.205, 30.581, 30.992, 31.423, 31.861, 32.298]),
    ("He", {"He": 1}, 0.0, 126.152, MONATOMIC_CP),
    ("Ar", {"Ar": 1}, 0.0, 154.846, MONATOMIC_CP),
    ("N2", {"N": 2}, 0.0, 191.609,
     [29.125, 29.249, 29.580, 30.109, 30.754, 31.433, 32.090, 32.696, 33.241, 33.723, 34.147, 34.517, 34.842]),
    ("O2", {"O": 2}, 0.0, 205.147,
     [29.385, 30.106, 31.091, 32.090, 32.981, 33.733, 34.355, 34.870, 35.300, 35.667, 35.988, 36.277, 36.544]),
    ("CO2", {"C": 1, "O": 2}, -393.522, 213.795,
     [37.221, 41.325, 44.627, 47.321, 49.564, 51.434, 52.999, 54.308, 55.409, 56.342, 57.137, 57.802, 58.379]),
    ("CO", {"C": 1, "O": 1}, -110.527, 197.653,
     [29.142, 29.342, 29.794, 30.443, 31.171, 31.899, 32.577, 33.183, 33.710, 34.175, 34.572, 34.920, 35.217]),
    ("H2O", {"H": 2, "O": 1}, -241.826, 188.834,
     [33.596, 34.262, 35.226, 36.325, 37.495, 38.721, 39.987, 41.268, 42.536, 43.768, 44.945, 46.054, 47.090]),
    ("OH", {"O": 1, "H": 1}, 38.987, 183.708,
     [29.879, 29.604, 29.495, 29.513, 29.655, 29.914, 30.265, 30.682, 31.135, 31.603, 32.069, 32.522, 32.956]),
    ("NO", {"N": 1, "O": 1}, 90.291, 210.758,
     [29.841, 29.944, 30.486, 31.238, 32.028, 32.767, 33.422, 33.987, 34.468, 34.877, 35.226, 35.524, 35.780]),
    ("H", {"H": 1}, 217.999, 114.716, MONATOMIC_CP),
    ("O", {"O": 1}, 249.173, 161.059,
     [21.901, 21.482, 21.257, 21.124, 21.040, 20.984, 20.944, 20.915, 20.893, 20.877, 20.864, 20.853, 20.845]),
    ("N", {"N": 1}, 472.683, 153.301, MONATOMIC_CP),
    # HO2: enthalpy from Active Thermochemical Tables (Ruscic et al. 2006);
    # the JANAF value (2.1 kJ/mol) is known to be too low.
    ("HO2", {"H": 1, "O": 2}, 12.3, 229.1, None),
    ("H2O2", {"H": 2, "O": 2}, -136.106, 232.95, None),
]

# Rigid rotor / harmonic oscillator with electronic levels, for the species
# JANAF-type tables were not used for: (electronic levels (degeneracy,
# cm-1), rotational constants cm-1 (one for linear molecules), symmetry
# number, vibrational wavenumbers cm-1). Constants: Huber & Herzberg (1979)
# for diatomics, NIST Atomic Spectra Database for atomic levels, Shimanouchi
# (NSRDS-NBS 39) / NIST WebBook for the HO2 and H2O2 fundamentals.
RRHO = {
    "HO2": ([(2, 0.0)], (20.36, 1.118, 1.056), 1, (3436, 1392, 1098)),
    "H2O2": ([(1, 0.0)], (10.07, 0.8742, 0.8383), 2, (3599, 1402, 877, 371, 3608, 1266)),
    "N2+": ([(2, 0.0), (4, 9167.5)], (1.932,), 2, (2207.0,)),
    "O2+": ([(2, 0.0), (2, 200.3)], (1.6913,), 2, (1904.7,)),
    "Ar+": ([(4, 0.0), (2, 1431.58)], (), 1, ()),
    "He+": ([(2, 0.0)], (), 1, ()),
    "O+": ([(4, 0.0), (10, 26810.0)], (), 1, ()),
}

# Ions: neutral parent and its ionisation energy (eV, NIST WebBook).
IONS = [("Ar+", "Ar", 15.759610), ("He+", "He", 24.587387), ("N2+", "N2", 15.5808),
        ("O2+", "O2", 12.0697), ("O+", "O", 13.618055)]

H_PLANCK = 6.62607015e-34
K_B = 1.380649e-23
C2 = H_PLANCK * 2.99792458e10 / K_B  # second radiation constant, cm K


def rrho(molar_mass, levels, rotation, sigma, vibrations, t):
    """Entropy at 1 bar and cp, J/(mol K), at temperature t."""
    m = molar_mass * 1e-3 / NA
    q = (2 * math.pi * m * K_B * t / H_PLANCK**2) ** 1.5 * K_B * t / 1e5
    s, cp = R * (math.log(q) + 2.5), 2.5 * R
    x = [(g, e * C2 / t) for g, e in levels]
    qe = sum(g * math.exp(-y) for g, y in x)
    u = sum(g * y * math.exp(-y) for g, y in x) / qe
    u2 = sum(g * y * y * math.exp(-y) for g, y in x) / qe
    s += R * (math.log(qe) + u)
    cp += R * (u2 - u * u)
    if len(rotation) == 1:
        s += R * (math.log(t / (sigma * rotation[0] * C2)) + 1)
        cp += R
    elif len(rotation) == 3:
        qr = math.sqrt(math.pi) / sigma * math.prod(math.sqrt(t / (b * C2)) for b in rotation)
        s += R * (math.log(qr) + 1.5)
        cp += 1.5 * R
    for w in vibrations:
        y = w * C2 / t
        s += R * (y / math.expm1(y) - math.log(-math.expm1(-y)))
        cp += R * y * y * math.exp(y) / math.expm1(y) ** 2
    return s, cp


def linear_fit(ts, ys):
    """Least-squares A, B of y = A + B t."""
    n = len(ts)
    mt, my = sum(ts) / n, sum(ys) / n
    b = sum((t - mt) * (y - my) for t, y in zip(ts, ys)) / sum((t - mt) ** 2 for t in ts)
    return my - b * mt, b


def molar_mass(composition):
    return sum(ATOMIC[a] * n for a, n in composition.items())


def species_rows():
    rows = [("E", ELECTRON_MASS, -1, 0.0, 20.979, 20.786, 0.0)]
    mass = {}
    for name, composition, hf, s, cp in NEUTRALS:
        mass[name] = molar_mass(composition)
        if cp is None:
            levels, rotation, sigma, vibrations = RRHO[name]
            cp = [rrho(mass[name], levels, rotation, sigma, vibrations, t)[1] for t in FIT_T]
        a, b = linear_fit(FIT_T, cp)
        rows.append((name, mass[name], 0, hf * 1e3, s, a, b))
    enthalpy = {n: hf for n, _, hf, _, _ in NEUTRALS}
    for ion, parent, ie in IONS:
        m = mass[parent] - ELECTRON_MASS
        levels, rotation, sigma, vibrations = RRHO[ion]
        s = rrho(m, levels, rotation, sigma, vibrations, T_REF)[0]
        cp = [rrho(m, levels, rotation, sigma, vibrations, t)[1] for t in FIT_T]
        a, b = linear_fit(FIT_T, cp)
        # Electron convention: the ion's enthalpy includes the electron's
        # 5/2 R T from 0 to 298 K; ion and parent cp are taken as equal there.
        hf = enthalpy[parent] + ie * EV_KJ + 2.5 * R * T_REF * 1e-3
        rows.append((ion, m, 1, hf * 1e3, s, a, b))
    return rows


# -------------------------------------------------------------- reactions
def ea_cal(ea):
    """c of exp(c / T) from an activation energy in cal/mol."""
    return -ea * CAL / R


def per_cm3_molecule(k):
    """cm3/s per molecule to cm3/(mol s)."""
    return k * NA


def lieberman(k, b, e):
    """K = k Te^b exp(-e / Te), m3/s with Te in eV, to A, b, c in K and cm3/mol."""
    return (per_cm3_molecule(k * 1e6) * EV_K ** (-b), b, -e * EV_K)


def power_300(k300, n):
    """k300 (300/T)^n in cm3/s per molecule to A T^-n in cm3/(mol s)."""
    return (per_cm3_molecule(k300 * 300.0**n), -n, 0.0)


LI_EFF = [("H2", 2.5), ("H2O", 12.0), ("CO", 1.9), ("CO2", 3.8)]

# type, reactants, products, (A, b, c), tail
# Li, Zhao, Kazakov & Dryer (2004) H2/O2 mechanism, A in cm3, mol, s;
# activation energies in cal/mol.
REACTIONS = [
    (1, ("H", "O2"), ("O", "OH"), (3.547e15, -0.406, ea_cal(1.6599e4)), None),
    (1, ("O", "H2"), ("H", "OH"), (0.508e5, 2.67, ea_cal(0.629e4)), None),
    (1, ("H2", "OH"), ("H2O", "H"), (0.216e9, 1.51, ea_cal(0.343e4)), None),
    (1, ("O", "H2O"), ("OH", "OH"), (2.97e6, 2.02, ea_cal(1.34e4)), None),
    (2, ("H2",), ("H", "H"), (4.577e19, -1.40, ea_cal(1.0438e5)), LI_EFF + [("Ar", 0.0), ("He", 0.0)]),
    (1, ("H2", "Ar"), ("H", "H", "Ar"), (5.84e18, -1.10, ea_cal(1.0438e5)), None),
    (1, ("H2", "He"), ("H", "H", "He"), (5.84e18, -1.10, ea_cal(1.0438e5)), None),
    (2, ("O", "O"), ("O2",), (6.165e15, -0.50, 0.0), LI_EFF + [("Ar", 0.0), ("He", 0.0)]),
    (1, ("O", "O", "Ar"), ("O2", "Ar"), (1.886e13, 0.0, ea_cal(-1.788e3)), None),
    (1, ("O", "O", "He"), ("O2", "He"), (1.886e13, 0.0, ea_cal(-1.788e3)), None),
    (2, ("O", "H"), ("OH",), (4.714e18, -1.00, 0.0), LI_EFF + [("Ar", 0.75), ("He", 0.75)]),
    (2, ("H", "OH"), ("H2O",), (3.800e22, -2.00, 0.0), LI_EFF + [("Ar", 0.38), ("He", 0.38)]),
    # Troe fall-off: LOW A, b, c; alpha, T***, T*, T** (T** absent: 1e30).
    (4, ("H", "O2"), ("HO2",), (1.475e12, 0.60, 0.0),
     ([6.366e20, -1.72, ea_cal(5.248e2), 0.8, 1e-30, 1e30, 1e30],
      [("H2", 2.0), ("H2O", 11.0), ("O2", 0.78), ("CO", 1.9), ("CO2", 3.8), ("Ar", 0.67), ("He", 0.8)])),
    (1, ("HO2", "H"), ("H2", "O2"), (1.66e13, 0.0, ea_cal(0.823e3)), None),
    (1, ("HO2", "H"), ("OH", "OH"), (7.079e13, 0.0, ea_cal(2.95e2)), None),
    (1, ("HO2", "O"), ("O2", "OH"), (0.325e14, 0.0, 0.0), None),
    (1, ("HO2", "OH"), ("H2O", "O2"), (2.890e13, 0.0, ea_cal(-4.970e2)), None),
    (1, ("HO2", "HO2"), ("H2O2", "O2"), (4.200e14, 0.0, ea_cal(1.1982e4)), None),
    (1, ("HO2", "HO2"), ("H2O2", "O2"), (1.300e11, 0.0, ea_cal(-1.6293e3)), None),
    (4, ("H2O2",), ("OH", "OH"), (2.951e14, 0.0, ea_cal(4.843e4)),
     ([1.202e17, 0.0, ea_cal(4.55e4), 0.5, 1e-30, 1e30, 1e30],
      LI_EFF + [("Ar", 0.64), ("He", 0.64)])),
    (1, ("H2O2", "H"), ("H2O", "OH"), (0.241e14, 0.0, ea_cal(0.397e4)), None),
    (1, ("H2O2", "H"), ("HO2", "H2"), (0.482e14, 0.0, ea_cal(0.795e4)), None),
    (1, ("H2O2", "O"), ("OH", "HO2"), (9.550e6, 2.0, ea_cal(3.970e3)), None),
    (1, ("H2O2", "OH"), ("HO2", "H2O"), (1.000e12, 0.0, 0.0), None),
    (1, ("H2O2", "OH"), ("HO2", "H2O"), (5.8e14, 0.0, ea_cal(9.557e3)), None),
    # GRI-Mech 3.0: CO oxidation; Lindemann fall-off (LOW only).
    (1, ("OH", "CO"), ("H", "CO2"), (4.760e7, 1.228, ea_cal(70.0)), None),
    (3, ("O", "CO"), ("CO2",), (1.800e10, 0.0, ea_cal(2385.0)),
     ([6.020e14, 0.0, ea_cal(3000.0)],
      [("H2", 2.0), ("O2", 6.0), ("H2O", 6.0), ("CO", 1.5), ("CO2", 3.5), ("Ar", 0.5)])),
    # Extended Zeldovich NO, forward rates of Heywood (1988), Table 11.1.
    (1, ("O", "N2"), ("NO", "N"), (7.6e13, 0.0, -38000.0), None),
    (1, ("N", "O2"), ("NO", "O"), (6.4e9, 1.0, -3150.0), None),
    (1, ("N", "OH"), ("NO", "H"), (4.1e13, 0.0, 0.0), None),
    # Charge transfer, Kossyi et al. (1992): 6e-11 (300/T)^0.5 cm3/s.
    (1, ("N2+", "O2"), ("N2", "O2+"), power_300(6e-11, 0.5), None),
    # Electron impact in the electron temperature, Lieberman & Lichtenberg
    # (2005): argon, Table 3.3; oxygen, Table 8.2.
    (7, ("E", "Ar"), ("Ar+", "E", "E"), lieberman(2.34e-14, 0.59, 17.44), None),
    (7, ("E", "O2"), ("O2+", "E", "E"), lieberman(9.0e-16, 2.0, 12.6), None),
    (7, ("E", "O2"), ("O", "O", "E"), lieberman(4.2e-15, 0.0, 5.6), None),
    (7, ("E", "O"), ("O+", "E", "E"), lieberman(9.0e-15, 0.7, 13.6), None),
    # Dissociative recombination, Mehr & Biondi (1969).
    (7, ("E", "O2+"), ("O", "O"), power_300(1.95e-7, 0.70), None),
    (7, ("E", "N2+"), ("N", "N"), power_300(1.8e-7, 0.39), None),
    # Radiative and electron three-body recombination of atomic ions,
    # Stevefelt, Boulmer & Delpech (1975): 1.55e-10 Te^-0.63 cm3/s and
    # 3.8e-9 Te^-4.5 ne cm3/s, Te in K.
    (7, ("E", "Ar+"), ("Ar",), (per_cm3_molecule(1.55e-10), -0.63, 0.0), None),
    (7, ("E", "E", "Ar+"), ("Ar", "E"), (3.8e-9 * NA**2, -4.5, 0.0), None),
    (7, ("E", "He+"), ("He",), (per_cm3_molecule(1.55e-10), -0.63, 0.0), None),
    (7, ("E", "E", "He+"), ("He", "E"), (3.8e-9 * NA**2, -4.5, 0.0), None),
]


def number(x, digits=5):
    return f"{x:.{digits}g}"


def side(names):
    return " ".join(list(names) + ["0"] * (3 - len(names)))


def reaction_line(kind, reactants, products, rate, tail):
    words = [str(kind), side(reactants), side(products)] + [number(v) for v in rate]
    if kind == 2:
        words.append(str(len(tail)))
        words += [f"{n} {number(e)}" for n, e in tail]
    elif kind in (3, 4):
        params, efficiencies = tail
        words.append(str(len(efficiencies)))
        words += [number(v) for v in params]
        words += [f"{n} {number(e)}" for n, e in efficiencies]
    return " ".join(words)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "species5.dat"), "w", newline="\n") as out:
        for name, m, charge, h, s, a, b in species_rows():
            b = round(b, 7)  # J/(mol K^2); finer digits mean nothing in a linear fit
            out.write(f"{name} {m:.8g} {charge} {h:.0f} {s:.3f} {a:.5g} {b:.5g}\n")
    with open(os.path.join(here, "chemical_reaction7.dat"), "w", newline="\n") as out:
        for reaction in REACTIONS:
            out.write(reaction_line(*reaction) + "\n")


if __name__ == "__main__":
    main()
