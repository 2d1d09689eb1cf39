#!/usr/bin/env bash
# Builds the Debian package with CPack, unpacks it into a scratch folder as dpkg would install
# it, and checks what a plant PC gets: the files, the dependencies, the installed monitor
# measuring headless in virtual time on each board of the example configuration, the tools'
# --help against their manual pages, and the desktop entries.
# Usage: package_test.sh CPACK BUILD_DIR BUILD_TYPE
set -uo pipefail
cpack=$1 build=$2 build_type=$3

if [[ "$build_type" != Release ]]; then
  echo "skipped: the package is made from the optimised build; this $build_type build carries" \
       "the sanitizers"
  exit 77
fi
for tool in dpkg-deb dpkg-shlibdeps desktop-file-validate groff readelf; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"
    exit 1
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# ---- Build and unpack ---------------------------------------------------------------------------
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" \
     >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
debs=("$scratch"/out/overtravel-monitor_*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || { echo "FAIL: no single .deb: ${debs[*]}"; exit 1; }
deb=${debs[0]}
root=$scratch/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x $deb"; exit 1; }
bin=$root/usr/bin
share=$root/usr/share
tools=(overtravel-replay overtravel-simulate overtravel-export overtravel-board-check overtravel-plant)

# ---- Files --------------------------------------------------------------------------------------
for f in usr/bin/overtravel "${tools[@]/#/usr/bin/}" \
         usr/share/applications/overtravel-monitor.desktop \
         usr/share/overtravel/overtravel-monitor-kiosk.desktop \
         usr/share/overtravel/board.cfg.example \
         usr/share/overtravel/monitor.cfg.example \
         usr/share/overtravel/README.comedi \
         usr/lib/systemd/user/overtravel-monitor.service \
         usr/share/overtravel/overtravel-plant.conf.example \
         usr/lib/systemd/system/overtravel-plant.service \
         usr/share/icons/hicolor/scalable/apps/overtravel-monitor.svg; do
  [[ -f "$root/$f" ]] || fail "the package lacks /$f"
done
for p in overtravel "${tools[@]}"; do
  [[ -x "$bin/$p" ]] || fail "/usr/bin/$p is not executable"
done
# A PNG's width and height are the big-endian words at bytes 16 and 20 of its header.
for size in 16 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/overtravel-monitor.png
  if [[ ! -f "$png" ]]; then
    fail "no ${size}x${size} icon"
    continue
  fi
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '
    { print (($1 * 256 + $2) * 256 + $3) * 256 + $4, (($5 * 256 + $6) * 256 + $7) * 256 + $8 }')
  [[ "$w" == "$size" && "$h" == "$size" ]] || fail "the ${size}x${size} icon is ${w}x${h}"
done
grep -q '<svg ' "$share/icons/hicolor/scalable/apps/overtravel-monitor.svg" 2>/dev/null ||
  fail "the scalable icon is no SVG"
programs=$(ls "$bin" | tr '\n' ' ')
[[ "$programs" == "overtravel overtravel-board-check overtravel-export overtravel-plant \
overtravel-replay overtravel-simulate " ]] ||
  fail "/usr/bin holds $programs"

# ---- Dependencies -------------------------------------------------------------------------------
# Every library an installed program links must come from a package it depends on; the fonts
# and libcups are opened at run time, so they are named.
depends=$(dpkg-deb -f "$deb" Depends)
dep_names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
has_dep() { grep -qxF -- "$1" <<<"$dep_names"; }
for pkg in fonts-liberation fonts-dejavu-core libcomedi0; do
  has_dep "$pkg" || fail "Depends lacks $pkg: $depends"
done
needed=$(for p in overtravel "${tools[@]}"; do
  readelf -d "$bin/$p" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
done | sort -u)
for lib in libSDL2-2.0.so.0 libfreetype.so.6 libfontconfig.so.1 libpng16.so.16 libsodium.so.23 \
           libcomedi.so.0; do
  grep -qx "$lib" <<<"$needed" || fail "no installed program links $lib"
done
for lib in $needed libcups.so.2; do
  owners=$(dpkg -S "*/$lib" 2>/dev/null | sed -n "s|^\([^:,]*\)[^ ]*: .*/$lib\$|\1|p" | sort -u)
  [[ -n "$owners" ]] || { fail "no package of this system holds $lib"; continue; }
  found=0
  for o in $owners; do has_dep "$o" && found=1; done
  ((found)) || fail "$lib comes from $(echo $owners), which Depends lacks: $depends"
done

# ---- The installed monitor, headless in virtual time --------------------------------------------
# Each run gets a home of its own, its board file where OVERTRAVEL_ROOT maps it (none when the
# text is empty), and a recording beside it for the example's replay section. It must exit 0
# with between FEWEST and MOST strokes in 5 s (300 a minute make 25), and its stderr must be
# empty or hold COMPLAINT.
check_run() {  # NAME FEWEST MOST COMPLAINT BOARD_FILE_TEXT
  local name=$1 fewest=$2 most=$3 complaint=$4 config=$5
  local home=$scratch/home-$name
  local board="$home/Program Files/Measurement Computing/DAQ"
  mkdir -p "$board/recordings"
  "$bin/overtravel-simulate" steady 10 "$board/recordings/line4.wav" ||
    fail "$name: overtravel-simulate could not write the recording"
  [[ -n "$config" ]] && printf '%s\n' "$config" >"$board/CB.CFG"
  OVERTRAVEL_ROOT=$home timeout 120 "$bin/overtravel" --run-for 5 \
    >"$scratch/$name.out" 2>"$scratch/$name.err"
  local code=$?
  local err strokes
  err=$(cat "$scratch/$name.err")
  strokes=$(sed -n 's/^overtravel: \([0-9]*\) strokes measured in 5 s of virtual time$/\1/p' \
    "$scratch/$name.out")
  [[ $code -eq 0 ]] || fail "$name: the monitor exited with $code: $err"
  if [[ -z "$strokes" ]]; then
    fail "$name: no closing line: $(cat "$scratch/$name.out")"
  elif ((strokes < fewest || strokes > most)); then
    fail "$name: $strokes strokes in 5 s, not $fewest to $most"
  fi
  if [[ -z "$complaint" ]]; then
    [[ -z "$err" ]] || fail "$name: the monitor complained: $err"
  else
    grep -qF "$complaint" <<<"$err" || fail "$name: stderr lacks \"$complaint\": $err"
  fi
}
example=$share/overtravel/board.cfg.example
# The example with the "key = value" lines of one numbered section taken out of comment.
uncomment_section() { sed -E "/^# ---- $1\./,/^# ---- /s/^#([a-z_]+ = )/\1/" "$example"; }
grep -q '^board = simulator$' "$example" || fail "the example's live section is not the simulator"

check_run no-file   15 40 "" ""
check_run simulator 15 40 "" "$(cat "$example")"
check_run replay    15 40 "" "$(uncomment_section 2)"
# No board is attached here: the comedi section finds no device and says so.
check_run comedi    0  0  "There is no comedi device /dev/comedi0" "$(uncomment_section 3)"
check_run none      0  0  "" "$(uncomment_section 4)"
check_run typo      0  0  "board must be simulator, replay, comedi or none" "board = simulater"

# ---- The tools' --help and their manual pages ---------------------------------------------------
for p in overtravel "${tools[@]}"; do
  usage=$("$bin/$p" --help 2>&1)
  code=$?
  [[ $code -eq 0 ]] || fail "$p --help exited with $code"
  [[ "$usage" == "usage: $p "* ]] || fail "$p --help: $usage"
  page=$share/man/man1/$p.1.gz
  if [[ ! -f "$page" ]]; then
    fail "no manual page for $p"
    continue
  fi
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
  [[ -z "$warnings" ]] || fail "$p.1: $warnings"
  # Every option the usage names is in the page (its source, where no line break hyphenates).
  source=$(zcat "$page" | sed 's/\\-/-/g')
  for option in $(grep -o -- '--[a-z-]*' <<<"$usage" | sort -u); do
    grep -q -- "$option" <<<"$source" || fail "$p.1 does not describe $option"
  done
done

# ---- Desktop entries ----------------------------------------------------------------------------
for entry in "$share/applications/overtravel-monitor.desktop" \
             "$share/overtravel/overtravel-monitor-kiosk.desktop"; do
  name=$(basename "$entry")
  # Hints and warnings count too: the entry must be clean.
  if ! report=$(desktop-file-validate "$entry" 2>&1) || [[ -n "$report" ]]; then
    fail "$name does not validate cleanly: $report"
  fi
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  program=${exec_line##* }
  program=${program%\"}
  [[ -x "$bin/$program" || -f "$root/usr/lib/systemd/user/$program" ]] ||
    fail "$name starts $program, which the package lacks"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [[ -f "$share/icons/hicolor/128x128/apps/$icon.png" ]] ||
    fail "$name shows icon $icon, which the package lacks"
done
grep -q 'systemctl --user start overtravel-monitor.service' \
  "$share/overtravel/overtravel-monitor-kiosk.desktop" ||
  fail "the kiosk entry does not start the kiosk's service"

# ---- The kiosk's user service -------------------------------------------------------------------
unit=$root/usr/lib/systemd/user/overtravel-monitor.service
grep -qx 'ExecStart=/usr/bin/overtravel --lock' "$unit" ||
  fail "the kiosk's service does not start the monitor locked"
grep -qx 'Environment=OVERTRAVEL_FULLSCREEN=1' "$unit" ||
  fail "the kiosk's service does not start the monitor full screen"
grep -qx 'Restart=on-failure' "$unit" || fail "the kiosk's service is not started again"
# systemd checks the unit as it would load it, with the program where the package put it; any
# word it says (an unknown key, say) is a problem too.
mkdir -p "$scratch/unit"
sed "s|^ExecStart=/usr/bin/|ExecStart=$bin/|" "$unit" >"$scratch/unit/overtravel-monitor.service"
if ! report=$(systemd-analyze --man=no verify "$scratch/unit/overtravel-monitor.service" 2>&1) ||
   [[ -n "$report" ]]; then
  fail "systemd-analyze verify: $report"
fi

# ---- The plant overview's system service -------------------------------------------------------
unit=$root/usr/lib/systemd/system/overtravel-plant.service
grep -q '^ExecStart=/usr/bin/overtravel-plant --config /etc/overtravel/plant.conf' "$unit" ||
  fail "the plant overview's service does not start it with its configuration"
sed "s|^ExecStart=/usr/bin/|ExecStart=$bin/|" "$unit" >"$scratch/unit/overtravel-plant.service"
if ! report=$(systemd-analyze --man=no verify "$scratch/unit/overtravel-plant.service" 2>&1) ||
   [[ -n "$report" ]]; then
  fail "systemd-analyze verify overtravel-plant.service: $report"
fi
# The example is a configuration the service takes, once given a broker it can reach.
if ! report=$("$bin/overtravel-plant" --config "$root/usr/share/overtravel/overtravel-plant.conf.example" \
                --check 2>&1); then
  fail "overtravel-plant does not take its example configuration: $report"
fi

if ((failures > 0)); then
  echo "$failures problem(s) with $(basename "$deb")"
  exit 1
fi
echo "$(basename "$deb"): files, dependencies, headless runs, --help, manual pages, desktop" \
     "entries and the kiosk's service checked"
