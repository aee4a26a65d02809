# Reads README.md into what CI runs and compares: its commands, its example program, the CMake
# projects around it and the output blocks. Then checks that its links lead somewhere, and gives
# the helpers that take and run its commands.
# Sourced by .ci/run, in the project's directory, after what it defines before the line that
# sources this file.

# The README as a reader sees it, parsed by cmark-gfm, the reference parser of GitHub's Markdown,
# into XML. There every code block and every piece of raw HTML is an element of its own, whose
# text holds no '<', since '<' is escaped, and whose sourcepos begins with its first line in the
# README.
xml=$(cmark-gfm --sourcepos --to xml -e table -e strikethrough -e autolink -e tagfilter \
    -e tasklist README.md)

# Sh blocks hold commands, the one cpp block is the example program, the first cmake block the
# CMake project around it, the second a library project and the third a project that finds that
# library, and plain ones show output: the first that of the program, the first after the example
# that of the example. A reader sees every block, in a blockquote or a list item too, and raw
# HTML, which may show yet more, so any other block and any HTML but a comment fails the run and
# names its line. A comment hides what it holds from the reader, and it is skipped.
commands=() example='' cmake_lists='' library_lists='' finder_lists='' program_output=''
example_output=''
unescape() {
    local text=$1
    text=${text//'&lt;'/'<'} text=${text//'&gt;'/'>'} text=${text//'&quot;'/'"'}
    REPLY=${text//'&amp;'/'&'}
}
element='<(code_block|html_block|html_inline) sourcepos="([0-9]+):[^"]*"( info="([^"]*)")?'
element+=' xml:space="preserve">([^<]*)</(code_block|html_block|html_inline)>'
rest=$xml parsed=0
while [[ $rest =~ $element ]]; do
    rest=${rest#*"${BASH_REMATCH[0]}"}
    ((++parsed))
    kind=${BASH_REMATCH[1]} at="README.md:${BASH_REMATCH[2]}" info=${BASH_REMATCH[4]}
    unescape "${BASH_REMATCH[5]}"
    text=$REPLY
    if [[ $kind != code_block ]]; then
        comment=${text#'<!--'}
        comment=${comment%$'\n'}
        [[ $comment != "$text" && $comment == *'-->' && ${comment%%'-->'*}'-->' == "$comment" ]] ||
            fail "$at: HTML that CI does not handle: $text"
        continue
    fi
    unescape "$info"
    case $REPLY in
    sh)
        while IFS= read -r line; do
            [[ -z $line || $line == '#'* ]] || commands+=("$line")
        done <<<"$text"
        ;;
    cpp)
        [[ -z $example ]] || fail "$at: a second example program"
        example=$text
        ;;
    cmake)
        if [[ -z $cmake_lists ]]; then
            cmake_lists=$text
        elif [[ -z $library_lists ]]; then
            library_lists=$text
        elif [[ -z $finder_lists ]]; then
            finder_lists=$text
        else
            fail "$at: a fourth CMake project"
        fi
        ;;
    '')
        if [[ -z $program_output ]]; then
            program_output=$text
        elif [[ -n $example && -z $example_output ]]; then
            example_output=$text
        else
            fail "$at: a block of output that CI does not compare"
        fi
        ;;
    *) fail "$at: a code block that CI does not handle: $REPLY" ;;
    esac
done
elements=$(grep -Eo '<(code_block|html_block|html_inline) ' <<<"$xml" | wc -l)
((parsed == elements)) || fail "read $parsed of the $elements code blocks and HTML in README.md"
[[ -n $example && -n $example_output && -n $cmake_lists && -n $library_lists &&
    -n $finder_lists ]] ||
    fail "README.md lacks the example program, its output, or one of its three CMake projects"

# Each link within the project leads somewhere: to a file that is there, to a line of it, or to a
# heading of the README, as "#anchor" or "README.md#anchor", that makes that anchor. A link to
# another site is not followed: CI has no network. GitHub makes a heading's anchor of its text:
# lowercased, each space made a hyphen, each character dropped but a letter or a digit, of any
# script, a hyphen and an underscore, and to a heading whose anchor an earlier one has taken it
# adds -1, or -2, and so on. The shell reads letters by its locale, so it takes a UTF-8 one here.
anchors=' ' rest=$xml
declare -A taken=()
while [[ $rest == *'<heading '* ]]; do
    rest=${rest#*'<heading '}
    heading=$(grep -oE '<(text|code) [^>]*>[^<]*<' <<<"${rest%%'</heading>'*}" |
        sed -E 's/^<[^>]*>//; s/<$//' | tr -d '\n')
    unescape "$heading"
    anchor=$(LC_ALL=C.UTF-8 bash -c 'heading=${1,,} heading=${heading//[^[:alnum:] _-]/}
        printf "%s" "${heading// /-}"' anchor "$REPLY")
    # The keys start with '#', since an anchor may be empty and a key may not.
    unique=$anchor
    while [[ -n ${taken["#$unique"]+taken} ]]; do
        taken["#$anchor"]=$((${taken["#$anchor"]} + 1))
        unique=$anchor-${taken["#$anchor"]}
    done
    taken["#$unique"]=0
    anchors+="#$unique "
done
while IFS= read -r link; do
    unescape "$link"
    link=$REPLY file=${link%%'#'*}
    [[ $link != *://* && $link != mailto:* ]] || continue
    [[ -z $file || -e $file ]] || fail "README.md links to $file, which the project does not hold"
    [[ $link == *'#'* ]] || continue
    if [[ -n $file && ! $file -ef README.md ]]; then
        # GitHub numbers the lines of a file that it does not render, and #L<n> or #L<n>-L<m>
        # marks them. The headings of another Markdown file are not read here.
        lines=$(wc -l <"$file")
        [[ $file != *.md && ${link#*'#'} =~ ^L([1-9][0-9]*)(-L([1-9][0-9]*))?$ ]] &&
            ((BASH_REMATCH[1] <= lines && ${BASH_REMATCH[3]:-0} <= lines)) ||
            fail "README.md links to $link, which is no line of that file, or a heading that" \
                "CI does not check"
        continue
    fi
    [[ $anchors == *" #${link#*'#'} "* ]] || fail "README.md links to $link, which no heading has"
done < <(grep -oE ' destination="[^"]*"' <<<"$xml" | sed -E 's/^ destination="//; s/"$//')
ran=()

# Runs a README command as a careful script would: a failure anywhere, a pipeline's first
# command included, stops it and fails CI with the failing command's own message.
run() {
    bash -eo pipefail -c "$1"
}

# Sets $command to the one README command that begins with $1.
readme() {
    local found=() line
    for line in "${commands[@]}"; do
        if [[ $line == "$1"* ]]; then
            found+=("$line")
        fi
    done
    ((${#found[@]} == 1)) ||
        fail "README.md has ${#found[@]} commands that begin with '$1', not one"
    command=${found[0]}
    ran+=("$command")
    echo "+ $command" >&2
}
