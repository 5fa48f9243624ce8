# Shared by the robustness checks: a program directory with two locations, the operations a
# user runs on it (through qvrtool and through 433main driven by key scripts), and the state
# of the database files compared between runs.
#
# Needs: BIN (the built programs), HLP (the built help file), W (an empty work directory).

SYSCALLS=openat,creat,write,pwrite64,writev,pwritev,rename,renameat,renameat2,unlink,unlinkat
SYSCALLS=$SYSCALLS,mkdir,mkdirat,ftruncate,truncate,fsync,fdatasync,utimensat,link,linkat,rmdir

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

sha() { if [ -f "$1" ]; then sha256sum <"$1" | cut -c1-16; else echo -; fi; }

# The state of a program directory: the list, each listed location's two files, the
# configuration file and the backup set on drive B (the directory BACKUP).
state() {
  local dir=$1 list=$1/433DAT/FILELIST.VLM
  echo "list $(sha "$list")"
  if [ -f "$list" ]; then
    local records=$(($(stat -c %s "$list") / 270)) n site
    for ((n = 1; n < records; n++)); do
      site=$(tail -c +$((n * 270 + 267)) "$list" | head -c 4)
      echo "site $site $(sha "$dir/433DAT/INDX$site.DTA") $(sha "$dir/433DAT/GRAF$site.DTA")"
    done
  fi
  echo "cnf $(sha "$dir/433QVR.CNF")"
  echo "backup $(sha "$dir/BACKUP/SiteIDH") $(sha "$dir/BACKUP/SiteIDX") $(sha "$dir/BACKUP/SiteGRF")"
}

# Runs 433main in a program directory with a key script (a file of scripts/), headless, on
# the virtual clock; any further arguments go in front (strace). What it prints goes to
# shots/output.txt.
run_main() {
  local dir=$1 script=$2
  shift 2
  { (cd "$dir" && exec "$@" env QVR_PRESENTER=headless QVR_CLOCK="virtual:1994-12-06 12:00:00" \
    QVR_SCRIPT="$W/scripts/$script" "$BIN/433main" /PDLOAD >"$W/shots/output.txt" 2>&1); } 2>/dev/null
}

run_tool() {
  local dir=$1
  shift
  { (cd "$dir" && exec "$BIN/qvrtool" "$@" >/dev/null 2>&1); } 2>/dev/null
}

# The inputs and the key scripts of the operations.
prepare_inputs() {
  mkdir -p "$W/in" "$W/scripts" "$W/shots"
  local s
  for s in demo rms waveform_ac sensor; do
    "$BIN/qvrsim" "$SCENARIOS/$s.json" --transfer "$W/in/$s.tr" >/dev/null
  done
  "$BIN/qvrsim" "$SCENARIOS/demo.json" --disk "$W/in/demo.img" >/dev/null
  # The first location is the active one for Rename, Delete, Backup and the plot.
  local select=$'Alt-L\ntype "s"\nEnter\n'
  printf '%s' "$select" >"$W/scripts/select.txt"
  printf '%sAlt-L\ntype "n"\ntype "Renamed place"\nEnter\n' "$select" >"$W/scripts/rename.txt"
  printf '%sAlt-L\ntype "d"\nEnter\nEsc\n' "$select" >"$W/scripts/delete.txt"
  printf '%sAlt-L\ntype "b"\ntype "b"\nEnter\n' "$select" >"$W/scripts/backup.txt"
  printf 'Alt-L\ntype "r"\ntype "b"\nEnter\n' >"$W/scripts/restore.txt"
  # Change Parameters: the direct link's initialization becomes "String", then Save.
  # From "Ok": Cancel, Save, then the channel initialization group (None -> String).
  printf 'Alt-C\ntype "c"\nTab 3\nDown\nShift-Tab\nEnter\nEsc\n' >"$W/scripts/save.txt"
  printf '%sAlt-S\ntype "r"\nwait 1\nshot %s\nEsc\n' "$select" "$W/shots/plot.png" \
    >"$W/scripts/plot.txt"
  # Disk -> Read 433 Data Disk from drive A, then the new location's name.
  printf 'Alt-D\ntype "r"\nEnter\nEnter\nwait 1\ntype "Disk place"\nEnter\nSpace\n' \
    >"$W/scripts/diskread.txt"
  printf 'Alt-X\ntype "y"\n' >"$W/scripts/quit.txt"
}

# The program directory every operation starts from: the help file, the settings (drive A a
# data disk image, drive B the directory BACKUP), 433QVR.CNF and two locations.
make_base() {
  local dir=$1
  mkdir -p "$dir/BACKUP"
  cp "$HLP" "$dir/433QVR.HLP"
  printf 'A:=%s\nB:=BACKUP\n' "$W/in/demo.img" >"$dir/PLATFORM.INI"
  run_main "$dir" quit.txt
  run_tool "$dir" import "$W/in/demo.tr" "Plant one" || fail "import into the base"
  run_tool "$dir" import "$W/in/rms.tr" "Second place" || fail "import into the base"
}
