# The format check that HACKING.md shows: it passes here, it fails where any one of the files that
# it names is not formatted, and it names every file of the project that a compile reads, whatever
# the file's name. record-reads tells those, for each compile of this run.
#
# Sourced by .ci/run in the project's directory. Reads fail, run, rejects, copy_project, scratch,
# home and CI_READS from .ci/run, and shown from markdown.bash. Defines check_format.

check_format() {
    local file named misformatted=$scratch/misformatted formatted=() read=()
    shown 'clang-format --dry-run '
    run "$REPLY"
    # The files named, as the check's shell expands them here.
    mapfile -d '' -t formatted < <(bash -c 'clang-format() {
        local word
        for word; do [[ $word == -* ]] || printf "%s\0" "$word"; done
    }
    '"$REPLY")
    for file in "${formatted[@]}"; do
        rm -rf "$misformatted"
        copy_project "$misformatted"
        printf 'int  misformatted;\n' >>"$misformatted/$file"
        rejects "$misformatted" "$REPLY" "with $file misformatted"
    done
    # What the compiles of this run read, as paths in this project: a file in the reader's home,
    # where README.md copies the examples, stands for the file of examples/ that it was copied
    # from, if there is one. Files of the system, of the builds and of installs are not the
    # project's.
    local path
    while IFS= read -r path; do
        if [[ $path == "$PWD"/* && $path != "$PWD"/build/* ]]; then
            read+=("${path#"$PWD"/}")
        elif [[ $path == "$home"/* && -e examples/${path#"$home"/} ]]; then
            read+=("examples/${path#"$home"/}")
        fi
    done < <(sort -u "$CI_READS" | xargs -r -d '\n' realpath -m --)
    while IFS= read -r file; do
        for named in "${formatted[@]}"; do
            [[ $file == "$named" ]] && continue 2
        done
        fail "a compile reads $file, and the format check does not name it"
    done < <(printf '%s\n' "${read[@]}" | sort -u)
}
