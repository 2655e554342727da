# shellcheck shell=bash disable=SC2034 # lenient is for the scripts that source this
# Sourced by the shell checks (release/check_release, docs/check_examples): what each
# needs. A check script's header lists its subcommands, one a line, as
# "#   SCRIPT SUBCOMMAND ARGUMENTS...", up to its first line that is not a comment.

# The tests' folder, and glibc converter configuration under which UTF-8 is
# ISO-8859-1, which takes every byte.
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
lenient=$tests/fixtures/lenient-gconv

# Scratch space, gone when the check ends.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    printf 'FAILED: %s\n' "$*" >&2
    exit 1
}

# run_subcommand "$@": runs the subcommand the arguments name; with none, or one
# the header does not list, prints the header's usage and exits 2.
run_subcommand() {
    local script usage
    script=$(basename "$0")
    usage=$(sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0")
    if [ $# -eq 0 ] || ! grep -qE "^ +$script $1( |\$)" <<<"$usage"; then
        printf 'usage:\n%s\n' "$usage" >&2
        exit 2
    fi
    "$@"
}
