#!/usr/bin/env bash
# Runs the windowed 64-bit applier under Wine on a virtual display and works its window from
# outside with tarnwel_gui_driver, as a user would: its layout, the startup run with its search
# question, a run error and a second run, the busy window, the accelerators, the links, the file
# dialog, and the boxes of a bad patch and of a missing one. Leaves screenshots of the window
# after a run (build-win64/gui-scratch/window.png) and after a run error (window-error.png).
# Prints one line per check and exits non-zero when any fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=$root/build-win64/tarnwel.exe
driver=$root/build-win64/tests/tarnwel_gui_driver.exe
builder=$root/build/tarnwel-build
scratch=$root/build-win64/gui-scratch
wine=/usr/lib/wine/wine64
export WINEPREFIX=$root/build-win64/wineprefix
export WINEDEBUG=-all
# Code page 950, the one the window's texts are written in.
export LC_ALL=zh_TW.UTF-8
# A zone with summer time: the stamps of the applied files must not depend on the season.
export TZ=Europe/Berlin
source "$root/tests/windows/checks.sh"

for program in "$exe" "$driver" "$builder" "$wine" /usr/bin/Xvfb /usr/bin/import; do
  [ -x "$program" ] || { echo "missing $program (run scripts/build.sh first)"; exit 1; }
done

# --- A display of our own: Xvfb picks a free number and tells it on a descriptor.
rm -rf "$scratch"
mkdir -p "$scratch"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
stop_display() { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }
trap stop_display EXIT
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "Xvfb did not start:"; cat "$scratch/xvfb.log"; exit 1; }
export DISPLAY=:$(cat "$scratch/display")

# Without a window manager Wine draws caption and frame itself.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1 ||
  { echo "cannot prepare the Wine prefix"; exit 1; }

# The links open their address through the handler of its scheme; in this prefix the handler
# of each scheme adds the address to a file of its own instead.
for scheme in mailto https; do
  printf '@echo %%~1>>"%s"\r\n' "$(winpath "$scratch/$scheme.txt")" >"$scratch/$scheme.bat"
  "$wine" reg add "HKCR\\$scheme\\shell\\open\\command" /ve /d "\"$(winpath "$scratch/$scheme.bat")\" \"%1\"" /f \
    >/dev/null 2>&1 || { echo "cannot set the $scheme handler"; exit 1; }
done

# start FOLDER PROGRAM ARGS...: starts the program in FOLDER, in the background, for two minutes
# at most. finish then waits for it and sets $code.
start() {
  local folder=$1; shift
  (cd "$folder" && exec timeout 120 "$wine" "$@" >"$scratch/program.log" 2>&1) &
  program_pid=$!
}
finish() {
  wait "$program_pid"
  code=$?
}
# screenshot FILE: the main window as the display shows it now.
screenshot() {
  drive window screen-rect || return 1
  read -r left top width height <"$said"
  import -window root -crop "${width}x${height}+${left}+${top}" +repage "$scratch/$1" 2>/dev/null && [ -s "$scratch/$1" ]
}

# drive STEP...: runs the driver; $said holds what it printed, in UTF-8.
said=$scratch/said.txt
drive() {
  timeout 100 "$wine" "$driver" "$@" >"$scratch/said.raw" 2>"$scratch/driver.log"
  local status=$?
  tr -d '\r' <"$scratch/said.raw" | iconv -f CP950 -t UTF-8 >"$said"
  [ "$status" = 0 ] && return
  echo "         the driver failed ($status) in: $*"
  sed 's/^/         | /' "$scratch/driver.log" "$said"
  return 1
}

# said_is: the driver's words were exactly those on stdin.
said_is() { text_is "$said"; }

exit_is() {
  [ "$code" = "$1" ] && return
  echo "         exit code $code, expected $1"
  return 1
}

# --- Releases and patches, made natively first.
old=$root/examples/releases/1.0
new=$root/examples/releases/2.0
description=$'Sample Viewer 2.0 update\nBrings release 1.0 to 2.0: a faster start and plugins.\nReplaced files stay in the folder "backup".'
"$builder" create --quiet --description "$description" -o "$scratch/update.pat" "$old" "$new" &&
  "$builder" create --quiet --description "$description" --exe "$exe" -o "$scratch/update.exe" "$old" "$new" ||
  { echo "tarnwel-build create failed"; exit 1; }
head -c -100 "$scratch/update.pat" >"$scratch/truncated.pat"
patch=$(winpath "$scratch/update.pat")

question() { echo "box caption=找到升級程式目標 owner=main text=這升級程式能被套用到 \"$1\". 你要套用升級程式嗎? buttons=YN"; }
declined='\r\n這升級程式無法套用或你已拒絕作升級的要求. 請使用 "瀏覽" 按鈕來選擇\r\n目標軟體處, 然後再按 "套用" 按鈕.'
run_error="box caption=錯誤  owner=main text=$declined  buttons=O"
declined_lines='line: 
line: 這升級程式無法套用或你已拒絕作升級的要求. 請使用 "瀏覽" 按鈕來選擇
line: 目標軟體處, 然後再按 "套用" 按鈕.'
checking() { echo "line: 檢查是否這升級程式能夠套用到 \"$1\" ..."; }
applied_lines='line: 
line: Tests Ok. Now applying the patch.
line: 
line: Patching file "bin\engine.dll": (ok)
line: Writing embedded file "bin\plugins\markdown.plg".
line: Patching file "docs\changes.txt": (ok)
line: Patching file "readme.txt": (ok)
line: 
line: Ok, patch applied successfully.'
checked_lines='line: Checking patchinfo for file "bin\engine.dll": (ok)
line: Skipping embedded file "bin\plugins\markdown.plg".
line: Checking patchinfo for file "docs\changes.txt": (ok)
line: Checking patchinfo for file "readme.txt": (ok)'
# Child visibility and enabled state, from child 0 (exit) to 5 (output list).
all_usable='child 0 visible=1 enabled=1
child 1 visible=1 enabled=1
child 2 visible=1 enabled=1
child 3 visible=1 enabled=1
child 4 visible=1 enabled=1
child 5 visible=1 enabled=1'
after_success='child 0 visible=1 enabled=1
child 1 visible=0 enabled=1
child 2 visible=1 enabled=0
child 3 visible=1 enabled=0
child 4 visible=1 enabled=1
child 5 visible=1 enabled=1'

# --- 1. The self-applying windowed update, started inside the installed folder: the search
# offers the folder itself, Yes applies, the exit button ends the program.
echo "== startup run of a windowed self-applying update, answered Yes"
current=$scratch/current
cp -a "$old" "$current"
start "$current" "$scratch/update.exe"
check "asks about the current folder" drive window boxes
check "the question names the current folder" said_is <<<"$(question "  目前的資料夾   ")"
check "Yes applies the patch" drive press yes wait-hidden 1 lines controls
check "the output lines of the run" said_is <<EOF
$(checking "  目前的資料夾   ")
$applied_lines
$after_success
EOF
check "the window and its controls" drive metrics text-width " 套用到：" layout
full_x=$(awk '/^fullscreen/ { print $2 }' "$said")
full_y=$(awk '/^fullscreen/ { print $3 }' "$said")
label=$(awk '/^text-width/ { print $2 }' "$said")
# Wine shrinks a list box to whole lines as Windows does: 125 pixels become 109 here. Edits and
# lists report a scroll bar's style only while it shows; the output list shows its vertical one.
check "class, place, style and text of the window and of each control" said_is <<EOF
fullscreen $full_x $full_y
text-width $label
window class=Tarnwel GUI x=$(((full_x - 600) / 2)) y=$(((full_y - 405) / 2)) w=600 h=405 client=594x380 style=14c80000 exstyle=00000100 text=升級套用程式使用了 Quorbile 技術 (https://tarnwel.org/)
child 0 class=Button x=519 y=342 w=65 h=25 style=50000300 exstyle=00000000 text=結束 
child 1 class=Button x=449 y=342 w=65 h=25 style=40000300 exstyle=00000000 text= 套用 
child 2 class=Button x=519 y=160 w=65 h=25 style=58000300 exstyle=00000000 text= 瀏覽  
child 3 class=Edit x=$((label + 25)) y=160 w=$((475 - label)) h=25 style=58000000 exstyle=00000200 text=
child 4 class=Edit x=10 y=25 w=575 h=125 style=50200804 exstyle=00000200 text=${description//$'\n'/\\r\\r\\n}
child 5 class=ListBox x=9 y=215 w=575 h=109 style=50204000 exstyle=00000200 text=
EOF
check "a screenshot of the window" screenshot window.png
check "the exit button ends the program" drive click 0 wait-gone
finish
check "exit code 0" exit_is 0
check "the folder is release 2.0" same_tree "$current" "$new" --exclude=backup
check "the icon PATCHICON: one 32 x 32 image in 16 colours" drive icon "$(winpath "$exe")"
check "the icon as built" said_is <<<"icon images=1 32x32 colours=16 bits=4"

# --- 2. No to the question: the run error in its box and in the list; the window stays Idle,
# where the close box closes at once.
echo "== startup run answered No"
cp -a "$old" "$scratch/declined"
start "$scratch/declined" "$exe" "$patch"
check "No declines" drive window press no boxes
check "the run error box" said_is <<<"$run_error"
check "OK closes it" drive press ok lines controls
check "the run error ends the output list; every control stays usable" said_is <<EOF
$(checking "  目前的資料夾   ")
$declined_lines
$all_usable
EOF
check "a screenshot of the window after the run error" screenshot window-error.png
# Posted messages run in order: when the file dialog opens, Alt+E and Alt+A have been handled.
check "Alt+E and Alt+A with an empty edit do nothing, Alt+B opens the dialog" \
  drive set-edit "" syschar E syschar a syschar b boxes
check "only the file dialog is open" said_is <<<"box caption=Select target to apply patch to: owner=main text=搜尋位置(&I): text=檔案名稱(&N): text=檔案類型(&T): buttons=OC"
check "cancelled, nothing has changed" drive press cancel lines controls
check "the lines and controls as before" said_is <<EOF
$(checking "  目前的資料夾   ")
$declined_lines
$all_usable
EOF
check "clicks on the two links and right of them" drive lbutton 100 355 lbutton 200 355 lbutton 300 355
check "the close box closes at once" drive close wait-gone
finish
check "exit code 0" exit_is 0
check "the folder is still release 1.0" same_tree "$scratch/declined" "$old"
# The links' programs run on by themselves; give them time.
for _ in $(seq 150); do [ -s "$scratch/mailto.txt" ] && [ -s "$scratch/https.txt" ] && break; sleep 0.2; done
check "each link started its address once, the click beside them nothing" diff -u \
  <(printf '%s\n' mailto:author@tarnwel.org https://tarnwel.org/author/) \
  <(cat "$scratch/mailto.txt" "$scratch/https.txt" 2>/dev/null | tr -d '\r')

# --- 3. A target where nothing fits: the run error; the user types the right folder and applies.
echo "== a run error, then another target typed and applied"
mkdir -p "$scratch/empty"
target=$scratch/typed
cp -a "$old" "$target"
start "$scratch" "$exe" "$patch" "$(winpath "$scratch/empty")"
check "the search finds nothing" drive window boxes
check "the run error box" said_is <<<"$run_error"
check "typed target applied" drive press ok set-edit "$(winpath "$target")\\" click 1 wait-hidden 1 lines controls
check "the second run's lines" said_is <<EOF
$(checking "$(winpath "$target")\\")
$checked_lines
$applied_lines
$after_success
EOF
# After the run Alt+B still acts; Wine opens a folder named "folder\." at its parent, with the
# folder's name as the file name (Windows opens inside it).
check "Alt+B still opens the dialog" drive syschar b dialog
check "the dialog starts at the typed folder" said_is <<EOF
dialog caption=Select target to apply patch to:
edit 1148 text=typed
EOF
check "cancelled; Alt+E closes at once" drive press cancel syschar e wait-gone
finish
check "exit code 0" exit_is 0
check "the typed folder is release 2.0" same_tree "$target" "$new" --exclude=backup
check "the empty folder stays empty" [ -z "$(ls -A "$scratch/empty")" ]

# --- 4. Busy: a search through many folders. Buttons, accelerators and the close box start,
# end or re-enter nothing; a confirmed close stops the search, and the window goes once the run
# has ended.
echo "== a long search, closed"
many=$scratch/many
mkdir -p "$many"
(cd "$many" && mkdir $(seq -f 'folder%05g' 1 20000))
start "$scratch" "$exe" "$patch" "$(winpath "$many")"
check "clicks and accelerators during the search, then the close box" \
  drive window wait-lines 1 click 0 click 1 click 2 syschar e syschar b syschar a close boxes
check "the only box asks to confirm" said_is <<<"box caption=Confirm owner=main text=Really quit and stop ongoing process?! buttons=YN"
check "Yes ends the search" drive press yes boxes lines
check "the run error follows" said_is <<EOF
$run_error
$(checking "$(winpath "$many")")
$declined_lines
EOF
check "the window closes by itself after OK" drive press ok wait-gone
finish
check "exit code 0" exit_is 0

# --- 5. Boxes without a usable window.
echo "== a bad patch and no patch"
start "$scratch" "$exe" "$(winpath "$scratch/truncated.pat")"
check "the Patch Error box" drive window boxes window-state
check "owned by the hidden window" said_is <<EOF
box caption=Patch Error owner=main text=\r\nError, "$(winpath "$scratch/truncated.pat")" unreadable or not a patchfile.  buttons=O
main window hidden
EOF
check "OK ends the program" drive press ok
finish
check "exit code 255" exit_is 255

start "$scratch" "$exe"
check "the usage box" drive boxes window-state
check "without owner and before any window" said_is <<EOF
box caption=Commandline usage owner=none text=Usage: Patchname [old] \r\n\r\nold: path to older data\r\n buttons=O
main window none
EOF
check "OK ends the program" drive press ok
finish
check "exit code 1" exit_is 1

report_checks
