#!/usr/bin/env bash
# Checks every board sprite and renders contact sheets for a look over the set.
#   tools/art/preview.sh [output-dir]      (default /tmp/fernfizz-art)
# Fails (exit 1) if a required sprite is missing, does not parse, has a size that
# disagrees with its viewBox or the size the game draws it at, or uses anything the
# game's simple SVG rasteriser cannot draw (filters, masks, clips, patterns, text,
# CSS, <use>, images or outside references).
# Output: sheet.png (every file, labelled) and board.png (a mock 7x7 board).
set -euo pipefail
trap 'echo "preview: FAILED (line $LINENO)" >&2' ERR

root="$(cd "$(dirname "$0")/../.." && pwd)"
sprites="$root/assets/sprites"
out="${1:-/tmp/fernfizz-art}"
case "$out" in
  /tmp/?*) ;;
  *) echo "preview: the output directory must be under /tmp (got $out)" >&2; exit 1 ;;
esac

for tool in python3 rsvg-convert convert montage identify; do
  command -v "$tool" >/dev/null || { echo "preview: missing tool: $tool" >&2; exit 1; }
done

# ------------------------------------------------------------------ checks
python3 - "$sprites" <<'PY'
import os, re, sys
import xml.dom.minidom as minidom

base = sys.argv[1]
want = {
    "board/cell_0.svg": (160, 160), "board/cell_1.svg": (160, 160),
    "board/outline_edge.svg": (10, 84), "board/outline_inner.svg": (100, 100), "board/outline_outer.svg": (100, 100),
    "pieces/stripe_arrow.svg": (40, 28), "pieces/chocobomb.svg": (160, 160),
    "pieces/ingredient_arrow.svg": (50, 60),
    "blockers/block.svg": (160, 160), "blockers/block_double.svg": (160, 160), "blockers/cage.svg": (160, 160),
    "blockers/solid.svg": (160, 160), "blockers/solid_double.svg": (160, 160),
    "blockers/undestroyable.svg": (160, 160), "blockers/thriving.svg": (160, 160),
    "effects/explosion.svg": (200, 200), "effects/particles_sheet.svg": (384, 64), "effects/flower.svg": (80, 80),
    "effects/flower_trail.svg": (24, 24), "effects/stripe_flash.svg": (1600, 60), "effects/firework.svg": (32, 32),
    "effects/break.svg": (200, 200), "effects/cage_hit.svg": (160, 160), "effects/light.svg": (160, 160),
    "effects/appear.svg": (200, 200),
    "ui/hand.svg": (120, 140), "ui/star.svg": (100, 100), "ui/star_empty.svg": (100, 100),
    "ui/gem.svg": (100, 100), "ui/heart.svg": (100, 100),
}
for c in range(6):
    for n in (f"item_{c}", f"item_{c}_selected", f"package_{c}", f"bomb_{c}", f"stripe_glow_{c}"):
        want[f"pieces/{n}.svg"] = (160, 160)
for i in range(4):
    want[f"pieces/ingredient_{i}.svg"] = (160, 160)
for n in ("extra_moves", "extra_time", "stripes", "colorful_bomb", "bomb", "shovel", "energy"):
    want[f"boosts/{n}.svg"] = (160, 160)
for n in ("badge", "plus", "check"):
    want[f"boosts/{n}.svg"] = (56, 56)
want.update({
    "effects/boost_bomb.svg": (160, 160), "effects/boost_shovel.svg": (160, 160),
    "effects/boost_energy.svg": (160, 160), "effects/bolt.svg": (800, 80), "effects/shockwave.svg": (200, 200),
    "effects/dirt.svg": (120, 80), "effects/mix_swirl.svg": (300, 300), "effects/blast.svg": (200, 200),
})

# Elements the rasteriser draws; anything else is refused.
allowed = {"svg", "defs", "g", "path", "rect", "circle", "ellipse", "line", "polyline", "polygon",
           "linearGradient", "radialGradient", "stop"}
banned_attrs = {"style", "class", "href", "xlink:href", "filter", "mask", "clip-path", "font-family"}

errors = []
found = set()
for dirpath, _, files in os.walk(base):
    for fn in files:
        rel = os.path.relpath(os.path.join(dirpath, fn), base)
        if fn.endswith(".svg"):
            found.add(rel)
for rel in sorted(set(want) - found):
    errors.append(f"{rel}: missing")
for rel in sorted(found - set(want)):
    print(f"preview: note: {rel} is not one of the sprites the game asks for")

num = re.compile(r"^\s*([0-9.]+)\s*(px)?\s*$")
for rel in sorted(found):
    path = os.path.join(base, rel)
    text = open(path, encoding="utf-8").read()
    try:
        doc = minidom.parseString(text)
    except Exception as e:  # the parser's message already names line and column
        errors.append(f"{rel}: does not parse: {e}")
        continue
    svg = doc.documentElement
    if svg.tagName != "svg":
        errors.append(f"{rel}: root element is <{svg.tagName}>, not <svg>")
        continue
    w, h, vb = svg.getAttribute("width"), svg.getAttribute("height"), svg.getAttribute("viewBox")
    mw, mh = num.match(w), num.match(h)
    if not (mw and mh):
        errors.append(f"{rel}: width/height must be plain px numbers (got {w!r} x {h!r})")
        continue
    wv, hv = float(mw.group(1)), float(mh.group(1))
    parts = vb.replace(",", " ").split()
    if len(parts) != 4 or [float(p) for p in parts] != [0, 0, wv, hv]:
        errors.append(f"{rel}: viewBox {vb!r} differs from width/height {w} x {h}")
    if rel in want and (wv, hv) != want[rel]:
        errors.append(f"{rel}: is {w} x {h}, the game draws it at {want[rel][0]} x {want[rel][1]}")
    ids = set()
    refs = set()
    for el in doc.getElementsByTagName("*"):
        if el.tagName not in allowed:
            errors.append(f"{rel}: <{el.tagName}> is not drawn by the game's rasteriser")
        for k, v in el.attributes.items():
            if k in banned_attrs:
                errors.append(f"{rel}: attribute {k}= on <{el.tagName}> is not supported")
            if k == "id":
                ids.add(v)
            for m in re.finditer(r"url\(([^)]*)\)", v):
                target = m.group(1).strip()
                if not target.startswith("#"):
                    errors.append(f"{rel}: outside reference {target!r}")
                else:
                    refs.add(target[1:])
    for r in sorted(refs - ids):
        errors.append(f"{rel}: url(#{r}) points at nothing")
    if re.search(r"https?:|data:", text.replace('xmlns="http://www.w3.org/2000/svg"', "")):
        errors.append(f"{rel}: contains an outside link or embedded data")

if errors:
    print("preview: SPRITE CHECK FAILED", file=sys.stderr)
    for e in errors:
        print("  " + e, file=sys.stderr)
    sys.exit(1)
print(f"preview: {len(found)} sprites checked, all fine")
PY

# ------------------------------------------------------------------ rendering
png="$out/png"
rm -rf "$png"
mkdir -p "$png"
cd "$sprites"
mapfile -t files < <(find . -name '*.svg' | sed 's|^\./||' | sort)
for f in "${files[@]}"; do
  mkdir -p "$png/$(dirname "$f")"
  rsvg-convert "$f" -o "$png/${f%.svg}.png"
done

# The game rasterises with a nanosvg-style parser, as SDL2_image does. When its
# headers are here, render every sprite through it too and fail if a sprite comes
# out visibly different from librsvg's picture (a sign of unsupported SVG).
if command -v sdl2-config >/dev/null && [[ -f /usr/include/SDL2/SDL_image.h ]] && command -v cc >/dev/null; then
  ns="$out/nanosvg"
  rm -rf "$ns"
  mkdir -p "$ns"
  cat >"$ns/render.c" <<'C'
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <stdio.h>
int main(int argc, char **argv) {
  for (int i = 1; i + 1 < argc; i += 2) {
    SDL_RWops *rw = SDL_RWFromFile(argv[i], "rb");
    SDL_Surface *s = rw ? IMG_LoadSizedSVG_RW(rw, 0, 0) : NULL;
    if (rw) SDL_RWclose(rw);
    if (!s || IMG_SavePNG(s, argv[i + 1]) != 0) {
      fprintf(stderr, "%s: %s\n", argv[i], IMG_GetError());
      return 1;
    }
    SDL_FreeSurface(s);
  }
  return 0;
}
C
  # shellcheck disable=SC2046
  cc -O1 "$ns/render.c" -o "$ns/render" $(sdl2-config --cflags --libs) -lSDL2_image
  pairs=()
  for f in "${files[@]}"; do
    mkdir -p "$ns/$(dirname "$f")"
    pairs+=("$f" "$ns/${f%.svg}.png")
  done
  "$ns/render" "${pairs[@]}"
  bad=0
  for f in "${files[@]}"; do
    # compare exits non-zero whenever the pictures differ at all; its metric is what counts
    d="$( (compare -metric RMSE "$png/${f%.svg}.png" "$ns/${f%.svg}.png" null: 2>&1 || true) |
      sed -n 's/.*(\(.*\)).*/\1/p')"
    if python3 -c "import sys; sys.exit(0 if float('$d') <= 0.06 else 1)"; then :; else
      echo "preview: $f renders differently in the nanosvg-style rasteriser (RMSE $d)" >&2
      bad=1
    fi
  done
  ((bad == 0)) || { echo "preview: RASTERISER CHECK FAILED" >&2; exit 1; }
  echo "preview: nanosvg-style renders match librsvg"
else
  echo "preview: note: SDL2_image headers not found, skipping the nanosvg-style cross-check"
fi

# (a) every file, labelled, on a mid garden green so white effects show; each is
# rasterised to fit its tile so small sprites are seen sharp
fit="$out/fit"
rm -rf "$fit"
labelled=()
for f in "${files[@]}"; do
  mkdir -p "$fit/$(dirname "$f")"
  rsvg-convert -a -w 180 -h 180 "$f" -o "$fit/${f%.svg}.png"
  labelled+=(-label "${f%.svg}" "$fit/${f%.svg}.png")
done
montage -background '#7E9E5E' -fill '#1E2A14' -font DejaVu-Sans -pointsize 13 \
  "${labelled[@]}" -tile 10x -geometry '+8+8' "$out/sheet.png"

# (b) a mock board. 100 px = 1 world unit, a cell is 160 px, pieces are drawn at
# scale 0.9 and the outline at scale 2, as in the game.
cell=160
margin=120
n=7
size=$((n * cell + 2 * margin))
layers=()
cache="$out/cache"
rm -rf "$cache"
mkdir -p "$cache"

# render <svg> at <scale>, rotated <ccw degrees>; prints the png path
render() {
  local svg=$1 scale=$2 rot=${3:-0}
  local key
  key="$(echo "$svg-$scale-$rot" | tr '/.' '__')"
  local p="$cache/$key.png"
  if [[ ! -f $p ]]; then
    rsvg-convert -z "$scale" "$sprites/$svg" -o "$p"
    if [[ $rot != 0 ]]; then
      convert "$p" -background none -rotate "$((360 - rot))" "$p"
    fi
  fi
  echo "$p"
}
# place <svg> centred at world pixel (x, y)
at() {
  local svg=$1 x=$2 y=$3 scale=${4:-1} rot=${5:-0}
  local p w h
  p="$(render "$svg" "$scale" "$rot")"
  read -r w h <<<"$(identify -format '%w %h' "$p")"
  layers+=(-page "+$((x - w / 2))+$((y - h / 2))" "$p")
}
# place <svg> with its top-left corner at (x, y)
at_tl() {
  local svg=$1 x=$2 y=$3 scale=${4:-1} rot=${5:-0}
  layers+=(-page "+$x+$y" "$(render "$svg" "$scale" "$rot")")
}
cx() { echo $((margin + $1 * cell + cell / 2)); }
cy() { echo $((margin + $2 * cell + cell / 2)); }

# cells that are not part of the board (notches to show inner corners)
gap() { [[ "$1,$2" == "6,6" || "$1,$2" == "0,0" ]]; }
present() { (($1 >= 0 && $1 < n && $2 >= 0 && $2 < n)) && ! gap "$1" "$2"; }

for ((r = 0; r < n; r++)); do
  for ((c = 0; c < n; c++)); do
    present $c $r || continue
    at "board/cell_$(((c + r) % 2)).svg" "$(cx $c $r)" "$(cy $c $r)"
  done
done

# contents, row by row ('.' = plain piece of a colour from the pattern)
contents=(
  "x . . . . . ."
  ". s0 s0 . bl . ."
  ". . s0 s0 . cg ."
  "I0 . st . pk . th"
  ". bd . sh . bm ."
  ". so . cb . sd un"
  "I1 I2 . I3 . . x"
)
pattern=(3 1 4 0 5 2 2 0 4 1 5 3 4 2 1 5 3 0 2 4 0 3 1 5 2 0 1 4 3 5 0 2)
for ((r = 0; r < n; r++)); do
  read -r -a row <<<"${contents[$r]}"
  for ((c = 0; c < n; c++)); do
    present $c $r || continue
    x=$(cx $c $r)
    y=$(cy $c $r)
    col=${pattern[$(((r * n + c) % ${#pattern[@]}))]}
    case ${row[$c]} in
      .) at "pieces/item_$col.svg" "$x" "$y" 0.9 ;;
      s0) at "pieces/item_0_selected.svg" "$x" "$y" 0.9 ;;
      bl) at blockers/block.svg "$x" "$y"; at "pieces/item_$col.svg" "$x" "$y" 0.9 ;;
      bd) at blockers/block_double.svg "$x" "$y"; at "pieces/item_$col.svg" "$x" "$y" 0.9 ;;
      cg) at "pieces/item_$col.svg" "$x" "$y" 0.9; at blockers/cage.svg "$x" "$y" ;;
      st) at "pieces/item_3.svg" "$x" "$y" 0.9; at pieces/stripe_glow_3.svg "$x" "$y" 0.9
          at pieces/stripe_arrow.svg "$x" $((y - 58)) 0.9; at pieces/stripe_arrow.svg "$x" $((y + 58)) 0.9 180 ;;
      sh) at "pieces/item_1.svg" "$x" "$y" 0.9; at pieces/stripe_glow_1.svg "$x" "$y" 0.9
          at pieces/stripe_arrow.svg $((x - 58)) "$y" 0.9 90; at pieces/stripe_arrow.svg $((x + 58)) "$y" 0.9 270 ;;
      pk) at "pieces/package_$col.svg" "$x" "$y" 0.9 ;;
      bm) at "pieces/bomb_$col.svg" "$x" "$y" 0.9 ;;
      cb) at pieces/chocobomb.svg "$x" "$y" 0.9 ;;
      so) at blockers/solid.svg "$x" "$y" ;;
      sd) at blockers/solid_double.svg "$x" "$y" ;;
      un) at blockers/undestroyable.svg "$x" "$y" ;;
      th) at blockers/thriving.svg "$x" "$y" ;;
      I*) at "pieces/ingredient_${row[$c]#I}.svg" "$x" "$y" 0.9 ;;
    esac
  done
done
# the light marker on the sixth piece of a chain
at effects/light.svg "$(cx 4 0)" "$(cy 4 0)" 0.9
# exits for ingredients under the bottom row
at pieces/ingredient_arrow.svg "$(cx 0 6)" $((margin + n * cell + 50))
at pieces/ingredient_arrow.svg "$(cx 3 6)" $((margin + n * cell + 50))

# The frame: an edge bar lies just outside each open side of a cell, its light edge
# towards the board; an inner corner sits on a notch cell whose left and top
# neighbours are present; an outer corner sits on the corner cell, pushed one bar
# thickness out so its bars meet the edge bars.
bar=20
for ((r = 0; r < n; r++)); do
  for ((c = 0; c < n; c++)); do
    present $c $r || continue
    x0=$((margin + c * cell))
    y0=$((margin + r * cell))
    present $((c - 1)) $r || at_tl board/outline_edge.svg $((x0 - bar)) "$y0" 2 0
    present $((c + 1)) $r || at_tl board/outline_edge.svg $((x0 + cell)) "$y0" 2 180
    present $c $((r - 1)) || at_tl board/outline_edge.svg "$x0" $((y0 - bar)) 2 270
    present $c $((r + 1)) || at_tl board/outline_edge.svg "$x0" $((y0 + cell)) 2 90
    # outer corners: both sides around the corner open, and the diagonal open too
    present $((c + 1)) $r || present $c $((r + 1)) || at_tl board/outline_outer.svg $((x0 + bar)) $((y0 + bar)) 2 0
    present $((c + 1)) $r || present $c $((r - 1)) || at_tl board/outline_outer.svg $((x0 + bar)) $((y0 - bar)) 2 90
    present $((c - 1)) $r || present $c $((r - 1)) || at_tl board/outline_outer.svg $((x0 - bar)) $((y0 - bar)) 2 180
    present $((c - 1)) $r || present $c $((r + 1)) || at_tl board/outline_outer.svg $((x0 - bar)) $((y0 + bar)) 2 270
  done
done
# inner corners on notch cells: rotation 0 has its neighbours left and above
for ((r = 0; r < n; r++)); do
  for ((c = 0; c < n; c++)); do
    gap $c $r || continue
    x0=$((margin + c * cell))
    y0=$((margin + r * cell))
    if present $((c - 1)) $r && present $c $((r - 1)); then at_tl board/outline_inner.svg "$x0" "$y0" 2 0; fi
    if present $((c + 1)) $r && present $c $((r - 1)); then at_tl board/outline_inner.svg "$x0" "$y0" 2 270; fi
    if present $((c + 1)) $r && present $c $((r + 1)); then at_tl board/outline_inner.svg "$x0" "$y0" 2 180; fi
    if present $((c - 1)) $r && present $c $((r + 1)); then at_tl board/outline_inner.svg "$x0" "$y0" 2 90; fi
  done
done

convert -size "${size}x${size}" xc:'#8DB86A' "${layers[@]}" -background none -layers flatten \
  -font DejaVu-Sans-Bold -pointsize 34 -fill '#5A3A22' -gravity NorthWest \
  -annotate "+$(($(cx 5 2) + 39))+$(($(cy 5 2) + 32))" 3 \
  -fill white -stroke '#3A2414' -strokewidth 2 \
  -annotate "+$(($(cx 5 4) + 30))+$(($(cy 5 4) + 22))" 5 \
  "$out/board.png"
convert "$out/board.png" -resize 50% "$out/board_half.png"

echo "preview: wrote $out/sheet.png, $out/board.png and $out/board_half.png"
