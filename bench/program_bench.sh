#!/usr/bin/env bash
# Whole-program figures for the built desktop program: the time from process start to the main
# window's first paint and to the home page loaded, that time against a bare Qt WebEngine window
# loading the same page (build/bench/vemto_bare_window, started in turn with the program and timed
# the same way, from its process start to the line that says the page has loaded), and
# the resident memory of the program and its browser helper processes once the home page has
# loaded. Each run starts the program in a fresh temporary, data and browser-cache folder (a
# first start on the machine), offscreen and, when xvfb-run is installed, on a virtual X server.
#
# Usage: bench/program_bench.sh [PROGRAM_FOLDER]   (default: build/program beside this folder)
# Environment: RUNS (starts per platform, 5), SETTLE (seconds between the home page and the
# memory reading, 3), SCREENSHOT (a PNG path: the first X run saves the screen there; needs
# ImageMagick's import).
set -euo pipefail
export LC_ALL=C

Here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
OnXServer=false
if [[ ${1:-} == --x-server ]]; then
    OnXServer=true
    shift
fi
ProgramFolder=$(cd "${1:-$Here/../build/program}" && pwd)
Program=$ProgramFolder/vemtocode
BareWindow=${BARE_WINDOW:-$Here/../build/bench/vemto_bare_window}
Runs=${RUNS:-5}
Settle=${SETTLE:-3}
StartTimeOutS=60
EndTimeOutS=15

# Microseconds since the epoch.
Now()
{
    local T=$EPOCHREALTIME
    echo $((10#${T/./}))
}

# Every process below APid, one per line.
Descendants()
{
    ps -e -o pid=,ppid= | awk -v Root="$1" '
        { Parent[$1] = $2; Pids[NR] = $1 }
        END {
            for (I = 1; I <= NR; I++) {
                P = Parent[Pids[I]]
                while (P != "" && P != Root && P > 1) P = Parent[P]
                if (P == Root) print Pids[I]
            }
        }'
}

# A field of /proc/PID/status or smaps_rollup in KiB, 0 when the process is gone.
KiB()
{
    local Text
    Text=$(cat "/proc/$1/$2" 2>/dev/null) || Text=""
    awk -v Key="$3:" '$1 == Key { print $2; Found = 1 } END { if (!Found) print 0 }' <<<"$Text"
}

# Median and minimum of the numbers on standard input, whole values.
Summary()
{
    sort -n | awk '{ V[NR] = $1 } END {
        if (NR == 0) { print "no runs"; exit }
        M = (NR % 2) ? V[(NR + 1) / 2] : (V[NR / 2] + V[NR / 2 + 1]) / 2
        printf "median %d, min %d, max %d (%d runs)\n", M, V[1], V[NR], NR }'
}

# Asks the program to close as a session end would, then makes sure nothing of it is left.
EndProgram()
{
    local Pid=$1 Children
    Children=$(Descendants "$Pid")
    kill -TERM "$Pid" 2>/dev/null || true
    for ((I = 0; I < EndTimeOutS * 10; I++)); do
        kill -0 "$Pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$Pid" 2>/dev/null || true
    wait "$Pid" 2>/dev/null || true
    for Child in $Children; do
        kill -KILL "$Child" 2>/dev/null || true
    done
}

# One start on the platform in APlatform; appends "paint_ms home_ms loaded_ms main_kib
# helpers_kib helper_count pss_kib" to the results file AResults and leaves the home page's
# address in the file AHomeFile.
RunOnce()
{
    local Platform=$1 Results=$2 Shot=$3 HomeFile=$4
    local Folder Start Line Stamp Paint="" Home="" Loaded="" Pid Err
    Folder=$(mktemp -d)
    mkfifo "$Folder/stderr"
    Start=$(Now)
    env QT_QPA_PLATFORM="$Platform" QTWEBENGINE_DISABLE_SANDBOX=1 TMPDIR="$Folder" \
        XDG_DATA_HOME="$Folder" VEMTO_PROGRAM_DIR="$ProgramFolder" \
        "$Program" >/dev/null 2>"$Folder/stderr" &
    Pid=$!
    exec {Err}<"$Folder/stderr"
    while IFS= read -r -t "$StartTimeOutS" -u "$Err" Line; do
        Stamp=$(Now)
        if [[ -z $Paint && $Line == *"TfmMainOfVemtoCode.FormPaint - first"* ]]; then
            Paint=$(((Stamp - Start) / 1000))
        elif [[ -z $Home && $Line == *"GoHome - "* ]]; then
            Home=$(((Stamp - Start) / 1000))
        elif [[ $Line == *"LoadEnd (fmMainOfVemtoCode) - "* && $Line != *"about:blank"* ]]; then
            Loaded=$(((Stamp - Start) / 1000))
            echo "${Line#*LoadEnd (fmMainOfVemtoCode) - }" >"$HomeFile"
            break
        fi
    done
    # The program keeps writing; its lines must keep flowing so it never blocks on them.
    cat <&"$Err" >/dev/null &
    local Drain=$!
    exec {Err}<&-
    if [[ -z $Paint || -z $Home || -z $Loaded ]]; then
        echo "  $Platform: no first paint or home page within ${StartTimeOutS}s" >&2
    else
        sleep "$Settle"
        if [[ -n $Shot ]]; then
            if command -v import >/dev/null; then
                import -window root "$Shot" && echo "  screen saved to $Shot"
            else
                echo "  no screenshot: ImageMagick's import is not installed"
            fi
        fi
        local Main Helpers=0 Count=0 Pss
        Main=$(KiB "$Pid" status VmRSS)
        Pss=$(KiB "$Pid" smaps_rollup Pss)
        for Child in $(Descendants "$Pid"); do
            [[ $(cat "/proc/$Child/comm" 2>/dev/null) == QtWebEngineProc* ]] || continue
            Helpers=$((Helpers + $(KiB "$Child" status VmRSS)))
            Pss=$((Pss + $(KiB "$Child" smaps_rollup Pss)))
            Count=$((Count + 1))
        done
        echo "$Paint $Home $Loaded $Main $Helpers $Count $Pss" >>"$Results"
        printf '  run: first paint %5d ms, home page asked %5d ms, loaded %5d ms, main %6d KiB, %d helpers %7d KiB, all PSS %7d KiB\n' \
            "$Paint" "$Home" "$Loaded" "$Main" "$Count" "$Helpers" "$Pss"
    fi
    EndProgram "$Pid"
    wait "$Drain" 2>/dev/null || true
    rm -rf "$Folder"
}

# One start of the bare window on the page AAddress; appends its "loaded_ms" to AResults. The
# time runs from the process start, as the program's does, to the moment its line saying the
# page has loaded arrives: loading its libraries counts for both.
RunBare()
{
    local Platform=$1 Results=$2 Address=$3 Folder Start Line Loaded="" Pid Out
    Folder=$(mktemp -d)
    mkfifo "$Folder/stdout"
    Start=$(Now)
    env QT_QPA_PLATFORM="$Platform" QTWEBENGINE_DISABLE_SANDBOX=1 TMPDIR="$Folder" \
        XDG_DATA_HOME="$Folder" HOME="$Folder" timeout "$StartTimeOutS" "$BareWindow" "$Address" \
        >"$Folder/stdout" 2>/dev/null &
    Pid=$!
    exec {Out}<"$Folder/stdout"
    while IFS= read -r -t "$StartTimeOutS" -u "$Out" Line; do
        if [[ $Line == "page loaded "* ]]; then
            Loaded=$((($(Now) - Start) / 1000))
            break
        fi
    done
    cat <&"$Out" >/dev/null
    exec {Out}<&-
    wait "$Pid" 2>/dev/null || true
    if [[ -n $Loaded ]]; then
        echo "$Loaded" >>"$Results"
        printf '  bare window: page loaded %5d ms\n' "$Loaded"
    else
        echo "  $Platform: the bare window did not load $Address" >&2
    fi
    rm -rf "$Folder"
}

# The median of the numbers on standard input.
Median()
{
    sort -n | awk '{ V[NR] = $1 } END { if (NR) print (NR % 2) ? V[(NR + 1) / 2] : (V[NR / 2] + V[NR / 2 + 1]) / 2 }'
}

# All runs on one platform, each program start followed by a bare window's, then their summary.
RunPlatform()
{
    local Platform=$1 Shot=${2:-} Results Bare HomeFile
    Results=$(mktemp)
    Bare=$(mktemp)
    HomeFile=$(mktemp)
    echo "$Platform ($Runs runs, ${Settle}s settle):"
    for ((Run = 1; Run <= Runs; Run++)); do
        RunOnce "$Platform" "$Results" "$Shot" "$HomeFile"
        Shot=""
        if [[ -x $BareWindow && -s $HomeFile ]]; then
            RunBare "$Platform" "$Bare" "$(cat "$HomeFile")"
        fi
    done
    echo "  start to first paint (ms):          $(cut -d' ' -f1 "$Results" | Summary)"
    echo "  start to home page asked (ms):      $(cut -d' ' -f2 "$Results" | Summary)"
    echo "  start to home page loaded (ms):     $(cut -d' ' -f3 "$Results" | Summary)"
    echo "  bare window to that page (ms):      $(Summary <"$Bare")"
    local Program BareMedian
    Program=$(cut -d' ' -f3 "$Results" | Median)
    BareMedian=$(Median <"$Bare")
    if [[ -n $Program && -n $BareMedian ]]; then
        echo "  start-up ratio, program to bare:    $(awk -v P="$Program" -v B="$BareMedian" 'BEGIN { printf "%.2f", P / B }') (medians)"
    else
        echo "  start-up ratio: no bare window runs (build the vemto_bare_window target)"
    fi
    echo "  main process VmRSS (KiB):           $(cut -d' ' -f4 "$Results" | Summary)"
    echo "  QtWebEngineProcess VmRSS sum (KiB): $(cut -d' ' -f5 "$Results" | Summary)"
    echo "  all processes' PSS (KiB):           $(cut -d' ' -f7 "$Results" | Summary)"
    rm -f "$Results" "$Bare" "$HomeFile"
}

if $OnXServer; then
    RunPlatform xcb "${SCREENSHOT:-}"
    exit
fi

[[ -x $Program ]] || { echo "no program at $Program; build the VemtoCode target first" >&2; exit 2; }
echo "program: $Program"
RunPlatform offscreen
if command -v xvfb-run >/dev/null; then
    # One X server for every run, so its own start is not counted.
    xvfb-run -a -s "-screen 0 1280x1024x24" "$Here/program_bench.sh" --x-server "$ProgramFolder"
else
    echo "xcb: skipped, xvfb-run is not installed"
fi
