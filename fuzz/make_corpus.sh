#!/usr/bin/env bash
# Seed corpora of the fuzz targets, from generated race days, the test fixtures and the real
# files of one day: small files (one venue block each where the file has blocks) so the fuzzer
# mutates something it can run often.
#
#   fuzz/make_corpus.sh [BUILD_DIR] [CORPUS_DIR]
#
# BUILD_DIR holds gen_raceday (default build-fuzz, built there when missing); CORPUS_DIR defaults to
# BUILD_DIR/corpus, one folder per target. Existing corpus files are kept.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-fuzz}"
corpus="${2:-$build/corpus}"
real="$root/tests/data/real"
data="$root/tests/data"

if [ ! -x "$build/gen_raceday" ]; then ninja -C "$build" -j1 gen_raceday >/dev/null; fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for seed in 1 7 20240401; do
    "$build/gen_raceday" --seed "$seed" --out "$work/gen$seed" >/dev/null
done

for t in entry_file racer_file results forecast_check settings archive archive_member download_accept model history; do mkdir -p "$corpus/$t"; done

python3 - "$work" "$corpus" "$real" "$data" "$root/models/win_model.ubj" <<'PY'
import os, re, sys, glob, struct
work, corpus, real, data, model = sys.argv[1:6]
SPLIT = b"\n=====AQ-SPLIT=====\n"

def put(target, name, payload):
    with open(os.path.join(corpus, target, name), "wb") as f:
        f.write(payload)

def read(path):
    with open(path, "rb") as f:
        return f.read()

def blocks(text, begin, end):
    """Venue blocks of an entry (B) or results (K) file, each from its begin to its end line."""
    lines = text.split(b"\r\n")
    out, cur = [], None
    for line in lines:
        s = line.strip()
        if re.fullmatch(rb"\d\d" + begin, s):
            cur = [line]
        elif cur is not None:
            cur.append(line)
            if re.fullmatch(rb"\d\d" + end, s):
                out.append(b"\r\n".join(cur) + b"\r\n")
                cur = None
    return out

def sources(pattern):
    found = sorted(glob.glob(os.path.join(work, "gen*", pattern)))
    r = os.path.join(real, pattern)
    return found + ([r] if os.path.exists(r) else [])

# Entry files: each venue block alone between the file's start and end lines, and a few whole days.
for i, path in enumerate(sources("B240401.TXT")):
    for k, b in enumerate(blocks(read(path), b"BBGN", b"BEND")[:6]):
        put("entry_file", f"b{i}-{k}.txt", b"STARTB\r\n" + b + b"FINALB\r\n")
put("entry_file", "real-whole.txt", read(os.path.join(real, "B240401.TXT")))
put("entry_file", "nodata.txt", read(os.path.join(data, "today", "entry_nodata_blocks.TXT")))
put("entry_file", "stored.lzh", read(os.path.join(data, "sample_lh0.lzh")))

# Results files: each venue block alone, the same for the forecast check beside its forecast block.
for i, path in enumerate(sources("K240401.TXT")):
    for k, b in enumerate(blocks(read(path), b"KBGN", b"KEND")[:6]):
        put("results", f"k{i}-{k}.txt", b"STARTK\r\n" + b + b"FINALK\r\n")

forecast = read(os.path.join(data, "golden", "AP240401.TXT"))
results7 = read(os.path.join(work, "gen7", "K240401.TXT"))
head = forecast.split(b"\r\n")[0] + b"\r\n"
for k, (fb, rb) in enumerate(zip(blocks(forecast, b"KBGN", b"KEND"), blocks(results7, b"KBGN", b"KEND"))):
    put("forecast_check", f"c{k}.txt", head + fb + SPLIT + b"STARTK\r\n" + rb + b"FINALK\r\n")
put("forecast_check", "whole-day.txt", forecast + SPLIT + results7)

# Race history days: each venue's results block with its entry block after the separator, and
# the results block alone.
for i, (kpath, bpath) in enumerate(zip(sources("K240401.TXT"), sources("B240401.TXT"))):
    entry_blocks = {b[:2]: b for b in blocks(read(bpath), b"BBGN", b"BEND")}
    for k, rb in enumerate(blocks(read(kpath), b"KBGN", b"KEND")[:4]):
        results = b"STARTK\r\n" + rb + b"FINALK\r\n"
        put("history", f"k{i}-{k}.txt", results)
        if rb[:2] in entry_blocks:
            put("history", f"kb{i}-{k}.txt", results + SPLIT + b"STARTB\r\n" + entry_blocks[rb[:2]] + b"FINALB\r\n")

# Racer files: a few records of each layout.
gen_fan = read(os.path.join(work, "gen1", "fan2404.txt"))
put("racer_file", "fan412-3.txt", gen_fan[: 3 * 412])
put("racer_file", "fan412-1-short.txt", gen_fan[: 412 + 100])
put("racer_file", "fan418-3.txt", read(os.path.join(data, "today", "racer_fan2210_3rec.txt")))
put("racer_file", "fan418-11.txt", read(os.path.join(real, "fan2210_excerpt_11rec.cp932.txt")))

# Settings files.
put("settings", "plain.ini", "[PATH]\r\nFanDATA=fan2404.txt\r\nFanPATH=/data/\r\nDataPATH=/data/レース/\r\nF_Format=1\r\n".encode("cp932"))
put("settings", "mixed.ini", b"; comment\r\n[Other]\r\nDataPATH=x\r\n[path]\r\n  fandata = \"fan 2404.lzh\" \r\n[PATH\nF_Format=2\r\n[PATH]\r\nDataPATH = /old/\r")
put("settings", "empty.ini", b"")

# Archives: the fixtures and the real archives of the day; the member reader takes the same, and
# the download's acceptance test each archive as the body of the kind its name tells (the first
# byte chooses the kind: 0 entry, 1 results, 2 racer).
for path in sorted(glob.glob(os.path.join(data, "*.lzh"))) + sorted(glob.glob(os.path.join(real, "*.lzh"))):
    name = os.path.basename(path)
    put("archive", name, read(path))
    put("archive_member", name, read(path))
    kind = {"b": 0, "k": 1, "f": 2}.get(name[:1].lower(), 0)
    put("download_accept", name, bytes([kind]) + read(path))

# Models: the shipped model cut down to a few trees (the XGBoost bytes only: the target frames them
# as a whole file), as UBJSON read and written back the way XGBoost writes it.
INT = {b"i": ">b", b"U": ">B", b"I": ">h", b"l": ">i", b"L": ">q"}
FLOAT = {b"d": ">f", b"D": ">d"}

def ubj(b, i, t=None):
    if t is None:
        t, i = b[i:i + 1], i + 1
    if t in INT or t in FLOAT:
        f = INT.get(t) or FLOAT[t]
        return [t, struct.unpack_from(f, b, i)[0]], i + struct.calcsize(f)
    if t in (b"T", b"F", b"Z"):
        return [t, None], i
    if t == b"S":
        n = struct.unpack_from(">q", b, i + 1)[0]
        return [t, b[i + 9:i + 9 + n]], i + 9 + n
    if t == b"{":
        members = []
        while b[i:i + 1] != b"}":
            n = struct.unpack_from(">q", b, i + 1)[0]
            key = b[i + 9:i + 9 + n].decode()
            v, i = ubj(b, i + 9 + n)
            members.append([key, v])
        return [t, members], i + 1
    if b[i:i + 1] == b"$":
        et = b[i + 1:i + 2]
        n = struct.unpack_from(">q", b, i + 4)[0]
        i += 12
        items = []
        for _ in range(n):
            v, i = ubj(b, i, et)
            items.append(v[1])
        return [b"$", (et, items)], i
    n = struct.unpack_from(">q", b, i + 2)[0]
    i += 10
    items = []
    for _ in range(n):
        v, i = ubj(b, i)
        items.append(v)
    return [b"[", items], i

def unj(v):
    t, x = v
    if t in INT or t in FLOAT:
        return t + struct.pack(INT.get(t) or FLOAT[t], x)
    if t in (b"T", b"F", b"Z"):
        return t
    if t == b"S":
        return b"SL" + struct.pack(">q", len(x)) + x
    if t == b"{":
        return b"{" + b"".join(b"L" + struct.pack(">q", len(k)) + k.encode() + unj(m) for k, m in x) + b"}"
    if t == b"$":
        et, items = x
        f = INT.get(et) or FLOAT[et]
        return b"[$" + et + b"#L" + struct.pack(">q", len(items)) + b"".join(struct.pack(f, e) for e in items)
    return b"[#L" + struct.pack(">q", len(x)) + b"".join(unj(e) for e in x)

def get(v, *path):
    for key in path:
        v = dict(v[1])[key]
    return v

def stump(tree):
    """The tree's root split with its two children made leaves."""
    for key, v in tree[1]:
        if v[0] == b"$":
            v[1][1][:] = v[1][1][:3]
        if key in ("left_children", "right_children"):
            v[1][1][1:] = [-1, -1]
        if key == "split_conditions":
            v[1][1][1:] = [0.25, -0.25]
        if key == "tree_param":
            dict(v[1])["num_nodes"][1:] = [b"3"]
    return tree

payload = read(model)[24:]
for name, count, cut in (("one-tree", 1, False), ("two-trees", 2, False), ("stumps", 4, True)):
    doc, _ = ubj(payload, 0)
    booster = get(doc, "learner", "gradient_booster", "model")
    trees = get(booster, "trees")
    trees[1][:] = [stump(t) if cut else t for t in trees[1][:count]]
    get(booster, "tree_info")[1][:] = get(booster, "tree_info")[1][:count]
    get(booster, "gbtree_model_param", "num_trees")[1:] = [str(count).encode()]
    put("model", name + ".ubj", unj(doc))
PY

# Compressed (-lh5-) archives of one venue block, for the entry load and the extractor.
if command -v lha >/dev/null; then
    for f in b0-0 b0-3 b3-1; do
        [ -f "$corpus/entry_file/$f.txt" ] || continue
        (cd "$work" && cp "$corpus/entry_file/$f.txt" B240401.TXT && rm -f a.lzh &&
            lha aq a.lzh B240401.TXT >/dev/null 2>&1 &&
            cp a.lzh "$corpus/entry_file/$f.lzh" && cp a.lzh "$corpus/archive/$f.lzh" &&
            cp a.lzh "$corpus/archive_member/$f.lzh" &&
            { printf '\0'; cat a.lzh; } > "$corpus/download_accept/$f.lzh") || true
    done
fi

for t in entry_file racer_file results forecast_check settings archive archive_member download_accept model history; do
    echo "$t: $(ls "$corpus/$t" | wc -l) seeds"
done
