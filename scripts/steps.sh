# The quiet steps of run.sh and install.sh: what a step prints goes to a log
# under build-logs/, and a step that fails is named with that log and its
# last lines. Sourced; the caller defines `root` and `log` (the log's path).

# WORD as a POSIX shell reads it back: bare when it holds only letters,
# digits and -_./:,+=@%, else in single quotes (a ' in it as '\'').
quoted() {
    if [[ "$1" =~ ^[A-Za-z0-9_./:,+=@%-]+$ ]]; then
        printf '%s' "$1"
    else
        printf "'%s'" "${1//\'/\'\\\'\'}"
    fi
}

# Starts the log afresh.
start_log() {
    mkdir -p "$(dirname "$log")"
    : > "$log"
}

# Runs COMMAND... with its output added to the log; when it fails, says
# that WHAT failed, names the log, shows its last lines and exits 1.
logged_step() {
    local what="$1"
    shift
    echo "== $what: $*" >> "$log"
    "$@" >> "$log" 2>&1 && return 0
    echo "$(basename "$0"): $what failed; all it printed is in $log, which ends:" >&2
    tail -n 15 "$log" | sed 's/^/    /' >&2
    exit 1
}

# What the set-up installed, as it said in the log ("" for nothing).
installed_by_setup() { sed -n 's/^Installing: //p' "$log" | tr '\n' ' ' | sed 's/ $//'; }
